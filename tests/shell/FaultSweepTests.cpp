// A whole session with each of its host calls failing in turn: every call
// still ends with the suite table given back, and every failure reaches the
// host as the call's result and is shown at most once.
#include <gtest/gtest.h>

#include "host/PluginFacts.h"
#include "shell/SuiteTable.h"
#include "simhost/sweep/FailureRule.h"
#include "tests/fakehost/PluginFixture.h"
#include "ui/Dialogs.h"

namespace {

class FaultSweep : public PluginTest {
protected:
    struct Step {
        const char* caller;
        const char* selector;
        Point cursor;
    };
    static constexpr Step kSession[] = {
        {kCallerInterface, kSelectorStartup, {0, 0}},   {kCallerTool, kSelectorTrackCursor, {5, 5}},
        {kCallerTool, kSelectorMouseDown, {5, 5}},      {kCallerTool, kSelectorMouseDrag, {40, 10}},
        {kCallerTool, kSelectorMouseDrag, {60, 30}},    {kCallerTool, kSelectorMouseUp, {60, 30}},
        {kCallerInterface, kSelectorAbout, {0, 0}},     {kCallerInterface, kSelectorShutdown, {0, 0}},
    };

    // Plays the session; the host drops a plug-in whose startup failed.
    // Returns how many calls returned `code`.
    int Play(ErrorCode code) {
        int failures = 0;
        for (const Step& step : kSession) {
            message.cursor = step.cursor;
            const ErrorCode result = Send(step.caller, step.selector);
            EXPECT_TRUE(result == kNoError || result == code) << step.selector << " returned " << result;
            EXPECT_EQ(suiteAcquireDepth, 0) << "after " << step.selector;
            if (result == code) ++failures;
            if (result != kNoError && std::string(step.selector) == kSelectorStartup) break;
        }
        return failures;
    }
};

TEST_F(FaultSweep, EachFailingHostCallOfASessionIsReturnedAndShownAtMostOnce) {
    constexpr ErrorCode kCode = 4242;
    host.strings[{kErrorStringListId, 1}] = "4242";
    host.strings[{kErrorStringListId, 2}] = "Injected failure";
    host.hit.hitFlag = 1;  // a path under the pointer, so the whole hit test runs
    host.hit.hitType = 0;
    host.hit.art = FakeHandle<ArtHandle>(0xA100);

    const int before = host.fallibleCalls;
    ASSERT_EQ(Play(kCode), 0);
    const int sessionCalls = host.fallibleCalls - before;
    ASSERT_GT(sessionCalls, 40);

    // A refused release leaves slots held until the next call: check the count only.
    expectIdleAfterCalls = false;
    const ErrorCode codes[] = {kCode};
    simhost::SweepEachCall(sessionCalls, codes, [&](int n, ErrorCode code) {
        SCOPED_TRACE(testing::Message() << "call " << n << " of the session fails");
        ResetPlugin();
        host.dialogs.clear();
        host.FailNthFallible(n, code);
        const int failures = Play(code);
        size_t errorBoxes = 0;
        for (const FakeHost::DialogRun& box : host.dialogs) {
            if (box.name != kErrorDialogName) continue;
            ++errorBoxes;
            // Without "ADM Item Suite" (its acquisition failed) the box keeps its template texts.
            const bool textsSet = !host.CallsTo(kItemSuiteName, TRAX_ENTRY_NUMBER(ItemSuite, SetItemText)).empty();
            if (!box.items[kItemMessage].text.has_value() && !textsSet) continue;
            EXPECT_EQ(box.items[kItemMessage].text, "Injected failure");
            EXPECT_EQ(box.items[kItemCode].text, "4242");
        }
        EXPECT_LE(errorBoxes, static_cast<size_t>(failures));
        return true;
    });
    host.ClearFailures();
    ResetPlugin();
    expectIdleAfterCalls = true;
}

}  // namespace
