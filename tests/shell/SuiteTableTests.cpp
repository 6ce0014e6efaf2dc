// The suite table: which suites are held, in which order they are acquired and
// released, failures of either walk, and the nesting count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/SuiteTable.h"
#include "tests/fakehost/PluginFixture.h"
#include "ui/ErrorReport.h"

namespace {

// One expected suite: the name and version the plug-in must pass to the host when it acquires and
// when it releases that suite.
struct Row {
    const char* name;
    int32_t version;
};

// The host's suites, in the order the plug-in must walk them.
const Row kRows[] = {
    {kBlocksSuiteName, kBlocksSuiteVersion},
    {kAccessSuiteName, kAccessSuiteVersion},
    {kPluginSuiteName, kPluginSuiteVersion},
    {kMdMemorySuiteName, kMdMemorySuiteVersion},
    {kRealMathSuiteName, kRealMathSuiteVersion},
    {kArtSuiteName, kArtSuiteVersion},
    {kUserSuiteName, kUserSuiteVersion},
    {kPathSuiteName, kPathSuiteVersion},
    {kRealBezierSuiteName, kRealBezierSuiteVersion},
    {kPathStyleSuiteName, kPathStyleSuiteVersion},
    {kUndoSuiteName, kUndoSuiteVersion},
    {kMatchingArtSuiteName, kMatchingArtSuiteVersion},
    {kDocumentViewSuiteName, kDocumentViewSuiteVersion},
    {kLayerSuiteName, kLayerSuiteVersion},
    {kPreferenceSuiteName, kPreferenceSuiteVersion},
    {kRuntimeSuiteName, kRuntimeSuiteVersion},
    {kToolboxSuiteName, kToolboxSuiteVersion},
    {kPathfinderSuiteName, kPathfinderSuiteVersion},
    {kToolSuiteName, kToolSuiteVersion},
    {kHitTestSuiteName, kHitTestSuiteVersion},
    {kAdmBasicSuiteName, kAdmBasicSuiteVersion},
    {kDialogSuiteName, kDialogSuiteVersion},
    {kItemSuiteName, kItemSuiteVersion},
    {kIconSuiteName, kIconSuiteVersion},
    {kTrackerSuiteName, kTrackerSuiteVersion},
};
// The first test compares this count with kSuiteTableRows, so kRows and the shell's own table
// cannot differ in length without a failure.
constexpr size_t kRowCount = std::size(kRows);
// Zero-based positions in kRows: ADM Basic is row 20, ADM Dialog row 21 and ADM Item row 22. They
// must move with the rows if the table's order changes.
constexpr size_t kAdmBasicRow = 20;
constexpr size_t kDialogRow = 21;
constexpr size_t kItemRow = 22;

// Returns the names of the first count rows in table order, the form host.Walk is compared
// against. count must not exceed kRowCount, because kRows is indexed without a check.
std::vector<std::string> FirstNames(size_t count) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(kRows[i].name);
    return names;
}

// Gives these tests the PluginTest fixture under the name SuiteTable, so each test starts with a
// fresh fake host and plug-in.
class SuiteTable : public PluginTest {};

TEST_F(SuiteTable, BothWalksFollowTheTableOrderWithEachSuitesVersion) {
    ASSERT_EQ(kRowCount, static_cast<size_t>(kSuiteTableRows));
    // Any caller and selector is enough to make the plug-in acquire and then release the whole
    // table once; the call itself must still return kNoError.
    EXPECT_EQ(Send("Another Caller", "Another Selector"), kNoError);

    std::vector<std::string> acquisitions;
    std::vector<std::string> releases;
    for (const Row& row : kRows) {
        // Host call 0 of the basic suite is the acquire, taking name, version and an out slot;
        // call 1 is the release. Every one of them must return 0.
        acquisitions.push_back(std::string("basic 0(") + row.name + ", " + std::to_string(row.version) + ", out) -> 0");
        releases.push_back(std::string("basic 1(") + row.name + ", " + std::to_string(row.version) + ") -> 0");
    }
    EXPECT_EQ(host.Texts(FakeHost::kBasic, 0), acquisitions);
    EXPECT_EQ(host.Texts(FakeHost::kBasic, 1), releases);
    // Once the call returns, each suite's hold count must be back to zero, so every acquire was
    // matched by a release.
    for (const auto& [name, holds] : host.holds) EXPECT_EQ(holds, 0) << name;
}

TEST_F(SuiteTable, HandlersSeeEverySlotFilledWithTheHostsTable) {
    std::vector<const void*> seen;
    // The hook runs inside every host call, but it records only on the call named "AI Hit Test
    // Suite 0", which the mouse-down handler makes. It copies what each slot of suiteTable points
    // to at that moment.
    host.duringCall = [&](const FakeHost::Call& call) {
        if (call.Name() != "AI Hit Test Suite 0") return;
        for (const SuiteTableEntry& row : suiteTable) seen.push_back(*row.slot);
    };
    StartUp();
    EXPECT_EQ(SendTool(kSelectorMouseDown, Point{0, 0}), kNoError);
    // Fails if the hook never fired or fired more than once, since each firing appends kRowCount
    // entries.
    ASSERT_EQ(seen.size(), kRowCount);
    // Each slot must hold exactly the table the fake host hands out for that row's name and
    // version, in kRows order.
    for (size_t i = 0; i < kRowCount; ++i)
        EXPECT_EQ(seen[i], FakeHost::TableOf(kRows[i].name, kRows[i].version)) << "row " << i;
}

// An acquisition that fails ends the walk at its row. The alert needs "ADM
// Basic Suite" (row 20) to be held already, and the error box "ADM Dialog
// Suite" (row 21); the handler never runs and the whole table is released.
TEST_F(SuiteTable, AFailedAcquisitionEndsTheWalkAtItsRow) {
    // An arbitrary nonzero code; it reappears in the expected alert text.
    constexpr ErrorCode kCode = 1234;
    for (size_t k = 0; k < kRowCount; ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k << ": " << kRows[k].name);
        // Each row starts the plug-in afresh and clears the alerts and boxes recorded for earlier
        // rows, so each row is checked on its own.
        StartUp();
        host.alerts.clear();
        host.dialogs.clear();
        // Makes only the first acquisition of row k's suite fail, with kCode.
        host.FailAcquire(kRows[k].name, kCode, 1);

        EXPECT_EQ(SendTool(kSelectorMouseDown, Point{3, 4}), kCode);

        // Acquisitions run up to and including row k, then stop. For k = 3 that is the first four
        // names.
        EXPECT_EQ(host.Walk(0), FirstNames(k + 1));
        // The release still walks all kRowCount rows, including the rows that were never acquired.
        EXPECT_EQ(host.Walk(1), FirstNames(kRowCount));
        EXPECT_TRUE(host.CallsTo(kHitTestSuiteName).empty()) << "the handler ran";
        // Only rows after kAdmBasicRow fail while ADM Basic is already held, so only they can
        // raise the alert. Its text names the code, the failing suite and that suite's version.
        if (k > kAdmBasicRow) {
            EXPECT_EQ(host.alerts, std::vector<std::string>{"Error: 1234, suite: " + std::string(kRows[k].name) +
                                                             ", version: " + std::to_string(kRows[k].version) + "!"});
        } else {
            EXPECT_TRUE(host.alerts.empty());
        }
        // Reported once more in the error box when the box can show its texts
        // (rows after "ADM Item Suite"); before that the alert alone tells.
        EXPECT_EQ(host.dialogs.size(), k > kItemRow ? 1u : 0u);
    }
}

// kErrorSuiteFailed on the dialog row is alerted like any other code, but no second report through
// the error box is started.
TEST_F(SuiteTable, DialogSuiteFailingWithSuiteFailureIsAlertedButNotReported) {
    StartUp();
    host.FailAcquire(kDialogSuiteName, kErrorSuiteFailed, 1);

    EXPECT_EQ(SendTool(kSelectorMouseDown, Point{3, 4}), kErrorSuiteFailed);

    // The alert prints kErrorSuiteFailed as a plain decimal number.
    EXPECT_EQ(host.alerts, std::vector<std::string>{"Error: 1394689636, suite: ADM Dialog Suite, version: 3!"});
    // The walk stops at the dialog row, so 22 acquisitions are made.
    EXPECT_EQ(host.Walk(0), FirstNames(kDialogRow + 1));
    EXPECT_TRUE(host.CallsTo(kHitTestSuiteName).empty());
    // No ReadListString call reaches the host, so no reading of the error texts for a box was
    // begun.
    EXPECT_TRUE(host.CallsTo(SIMHOST_ENTRY_ID(AdmBasic, ReadListString)).empty()) << "reported a second time";
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_EQ(host.Walk(1).size(), kRowCount);
}

// A box without the item suite would show its placeholders "Message" and
// "Code"; the alert of the failed acquisition is all the user sees.
TEST_F(SuiteTable, WithoutTheItemSuiteTheAlertAloneTellsTheFailure) {
    StartUp();
    // Gives the error string list texts, so a box would have something to show if it were opened.
    host.strings[{kErrorStringListId, 1}] = "";
    host.strings[{kErrorStringListId, 0}] = "Something failed";
    // Code 8 on row 22: an alert follows because 22 > kAdmBasicRow, but no box because 22 is not >
    // kItemRow.
    host.FailAcquire(kItemSuiteName, 8, 1);

    EXPECT_EQ(SendTool(kSelectorMouseDown, Point{3, 4}), 8);

    EXPECT_EQ(host.alerts, std::vector<std::string>{"Error: 8, suite: ADM Item Suite, version: 4!"});
    EXPECT_TRUE(host.dialogs.empty());
    // Not one call into the item suite is made.
    EXPECT_TRUE(host.CallsTo(kItemSuiteName).empty());
}

TEST_F(SuiteTable, TheCountIsRaisedByAFailedAcquisitionAndLoweredByTheRelease) {
    host.FailAcquire(kArtSuiteName, 5, 1);
    // Calls the table's acquire directly, outside any plug-in call; the art suite's error is
    // returned.
    EXPECT_EQ(AcquireSuiteTable(host.Basic()), 5);
    // The depth counts the attempt even though it failed, so the caller must still make one
    // balancing release.
    EXPECT_EQ(suiteAcquireDepth, 1);
    // The failing row's slot is left null.
    EXPECT_EQ(artSuite, nullptr);
    EXPECT_EQ(ReleaseSuiteTable(host.Basic()), kNoError);
    EXPECT_EQ(suiteAcquireDepth, 0);
    EXPECT_TRUE(ShellIsIdle());
}

// Acquiring while already held only raises the depth; the host sees a walk only at the outermost
// acquire and the outermost release.
TEST_F(SuiteTable, OnlyTheOutermostHolderWalks) {
    EXPECT_EQ(AcquireSuiteTable(host.Basic()), kNoError);
    EXPECT_EQ(AcquireSuiteTable(host.Basic()), kNoError);
    EXPECT_EQ(suiteAcquireDepth, 2);
    // One walk of kRowCount acquisitions, not two.
    EXPECT_EQ(host.Walk(0).size(), kRowCount);

    EXPECT_EQ(ReleaseSuiteTable(host.Basic()), kNoError);
    EXPECT_EQ(suiteAcquireDepth, 1);
    // Releasing the inner hold walks nothing, and the slots keep their tables, as blocksSuite
    // shows.
    EXPECT_TRUE(host.Walk(1).empty());
    EXPECT_NE(blocksSuite, nullptr);

    EXPECT_EQ(ReleaseSuiteTable(host.Basic()), kNoError);
    // The outermost release walks every row.
    EXPECT_EQ(host.Walk(1).size(), kRowCount);
    EXPECT_TRUE(ShellIsIdle());
}

TEST_F(SuiteTable, AReleaseRefusedAtRowKLeavesThatRowAndLaterOnesHeld) {
    // The release is refused at the first row, at row 7, at the ADM Basic row and at the last row.
    const size_t stops[] = {0, 7, kAdmBasicRow, kRowCount - 1};
    for (size_t i = 0; i < std::size(stops); ++i) {
        const size_t k = stops[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": release refused at row " << k);
        StartUp();
        host.FailRelease(kRows[k].name, 55, 1);
        // Cleared for this call, because the refused release leaves suites held.
        expectIdleAfterCalls = false;

        EXPECT_EQ(SendTool(kSelectorMouseUp, Point{0, 0}), kNoError) << "the release's result is not returned";

        // The release walk stops at row k inclusive: rows 0 to k-1 are released, and row k is
        // refused.
        EXPECT_EQ(host.Walk(1), FirstNames(k + 1));
        EXPECT_TRUE(host.dialogs.empty()) << "the release's result is not reported";
        // The depth still drops to zero even though suites remain held.
        EXPECT_EQ(suiteAcquireDepth, 0);
        for (size_t row = 0; row < kRowCount; ++row) {
            // Released rows have their slots set to null; row k and every later row keep the
            // host's table.
            const void* expected = row < k ? nullptr : FakeHost::TableOf(kRows[row].name, kRows[row].version);
            EXPECT_EQ(*suiteTable[row].slot, expected) << "row " << row;
        }

        // The next call acquires every row again and releases them all.
        expectIdleAfterCalls = true;
        // Clearing failures and recorded calls lets the check below count only the next call's
        // walk.
        host.ClearFailures();
        host.ClearCalls();
        EXPECT_EQ(SendTool(kSelectorMouseUp, Point{0, 0}), kNoError);
        // Rows still held from the refused release are not skipped; the walk covers the full
        // table.
        EXPECT_EQ(host.Walk(0).size(), kRowCount);
    }
}

}  // namespace
