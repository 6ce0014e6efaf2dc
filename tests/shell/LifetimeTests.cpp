// Startup (globals block, option bit, tool registration) and shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/PluginFacts.h"
#include "shell/Lifetime.h"
#include "shell/SuiteTable.h"
#include "tests/fakehost/PluginFixture.h"

namespace {

using Names = std::vector<std::string>;

// Each test starts with string list 16100 filled and the group tool's name mapped to tool number
// 42, so a plain startup has a title, a tooltip and a toolbox position to pass on.
class Lifetime : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // Index 0 is filled only so that a read of it would show; the expected calls ask for
        // indexes 1 and 2.
        host.strings[{16100, 0}] = "<Mac strings begin at index 1>";
        host.strings[{16100, 1}] = "Trax";
        host.strings[{16100, 2}] = "Trax Tool";
        host.toolNumbers[kGroupWithToolName] = 42;
    }

    // The calls OnStartup made: those after the acquisition walk, up to the release walk.
    Names StartupCalls() const {
        Names texts;
        // Skipping every basic-suite call drops both table walks and the name comparisons, which
        // leaves the handler's own host calls in the order they were made.
        for (const FakeHost::Call& call : host.calls)
            if (call.suite != FakeHost::kBasic) texts.push_back(call.Text());
        return texts;
    }
};

// Text of the handle the fake host gives for icon index 1 of a resource base, so it can be matched
// in call arguments and results.
std::string Icon(int32_t baseId) { return FakeHost::Hex(FakeHost::IconOf(baseId, 1)); }

TEST_F(Lifetime, StartupCallsTheHostInItsOrderWithItsArguments) {
    host.optionWord = 0x5;
    EXPECT_EQ(Send(kCallerInterface, kSelectorStartup), kNoError);

    const std::string plugin = FakeHost::Hex(FakeHost::kPlugin);
    // Each entry reads suite, entry number, arguments and result. The option write passes 7
    // because the option word 0x5 gains bit 0x2. Each icon request is followed by an Icon suite
    // entry 3 call on the returned handle before the toolbox sees it.
    const Names expected = {
        "SP Blocks Suite 0(" + std::to_string(sizeof(PluginGlobals)) + ", globals, out) -> 0",
        "AI Plugin Suite 0(" + plugin + ", out) -> 0",
        "AI Plugin Suite 1(" + plugin + ", 7) -> 0",
        "ADM Basic Suite 0(" + plugin + ", 16100, 1, out, 256) -> 0",
        "ADM Basic Suite 0(" + plugin + ", 16100, 2, out, 256) -> 0",
        "ADM Icon Suite 0(" + plugin + ", 16050, 1) -> " + Icon(16050),
        "ADM Icon Suite 3(" + Icon(16050) + ") -> 0",
        "AI Tool Suite 10(Tarvink, out) -> 0",
        "AI Tool Suite 0(" + plugin + ", Trax, out, 1, out) -> 0",
        "ADM Icon Suite 0(" + plugin + ", 16055, 1) -> " + Icon(16055),
        "ADM Icon Suite 3(" + Icon(16055) + ") -> 0",
        "AI Tool Suite 25(" + FakeHost::Hex(FakeHost::kTool) + ", " + Icon(16055) + ") -> 0",
    };
    EXPECT_EQ(StartupCalls(), expected);

    ASSERT_TRUE(host.addedTool.has_value());
    EXPECT_EQ(host.addedTool->title, "Trax");
    EXPECT_EQ(host.addedTool->tooltip, "Trax Tool");
    EXPECT_EQ(host.addedTool->icon, FakeHost::IconOf(kToolIconBaseId, 1));
    EXPECT_EQ(host.addedTool->firstToolNumber, 42);
    EXPECT_EQ(host.addedTool->secondToolNumber, -2);
    ASSERT_NE(pluginGlobals, nullptr);
    // The globals pointer must be a block the fake host still counts as allocated, and it must
    // hold the handle that AddTool returned.
    EXPECT_EQ(host.blocks.count(pluginGlobals), 1u);
    EXPECT_EQ(pluginGlobals->toolHandle, FakeHost::kTool);
}

TEST_F(Lifetime, TheOptionBitIsSetAndTheOtherBitsKept) {
    // Pairs of option word before and after startup, with bit 0x2 ORed in: 0x5 becomes 0x7 and 0x0
    // becomes 0x2. 0x2 and -1 (all bits set) stay as they are, and a high bit such as 0x40000000
    // survives.
    const int32_t cases[][2] = {{0x5, 0x7}, {0x2, 0x2}, {0x0, 0x2}, {-1, -1}, {0x40000000, 0x40000002}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": option word " << cases[i][0]);
        host.optionWord = cases[i][0];
        EXPECT_EQ(Send(kCallerInterface, kSelectorStartup), kNoError);
        EXPECT_EQ(host.optionWord, cases[i][1]);
    }
}

TEST_F(Lifetime, EachFailingStepEndsStartupWithItsCodeAndKeepsWhatWasDone) {
    struct Case {
        simhost::EntryId call;
        bool blockAllocated;
        bool optionWritten;
        bool toolAdded;
        size_t iconRequests;
    };
    // Rows are in startup order, and a failure stops the steps after it, so each row records what
    // the earlier steps left: AddTool fails after one icon request, AddToolIcon after the second.
    const Case cases[] = {
        {SIMHOST_ENTRY_ID(Blocks, AllocateBlock), false, false, false, 0},
        {SIMHOST_ENTRY_ID(Plugin, ReadOptions), true, false, false, 0},
        {SIMHOST_ENTRY_ID(Plugin, WriteOptions), true, false, false, 0},
        {SIMHOST_ENTRY_ID(Tool, AddTool), true, true, false, 1},
        {SIMHOST_ENTRY_ID(Tool, AddToolIcon), true, true, true, 2},
    };
    constexpr ErrorCode kCode = 31;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.call.suite << " " << c.call.entry << " fails");
        // Each case starts from an unloaded plug-in and a fresh option word.
        message.d.globals = nullptr;
        // Reload with a null globals pointer clears the plug-in's globals, so the startup below
        // allocates a new block.
        ASSERT_EQ(Send(kCallerAccess, kSelectorReload), kNoError);
        host.ClearCalls();
        // Blocks from earlier cases are never freed here, so the count is checked against this
        // case's start.
        const size_t blocksBefore = host.blocks.size();
        host.addedTool.reset();
        host.toolIcons.clear();
        host.optionWord = 0x1;
        host.Fail(c.call, kCode, 1);

        EXPECT_EQ(Send(kCallerInterface, kSelectorStartup), kCode);

        EXPECT_EQ(host.blocks.size(), blocksBefore + (c.blockAllocated ? 1u : 0u));
        EXPECT_EQ(pluginGlobals != nullptr, c.blockAllocated);
        // The word starts at 0x1, so a written word shows as 0x3.
        EXPECT_EQ(host.optionWord, c.optionWritten ? 0x3 : 0x1);
        EXPECT_EQ(host.addedTool.has_value(), c.toolAdded);
        EXPECT_TRUE(host.toolIcons.empty());
        EXPECT_EQ(host.CallsTo(SIMHOST_ENTRY_ID(Icon, IconFromResource)).size(), c.iconRequests);
        // Dialogs are not cleared between cases, so exactly one more box per case means each
        // failure is reported once.
        EXPECT_EQ(host.dialogs.size(), i + 1) << "the failure is reported";
    }
}

TEST_F(Lifetime, AnUnusableFirstIconFailsBeforeTheToolboxIsTouched) {
    host.iconTypes[{kToolIconBaseId, 1}] = 6;
    host.optionWord = 0x1;

    // Startup ends with the four-character code "!ico" after the option word was written (0x1
    // became 0x3) but before any Tool suite call.
    EXPECT_EQ(Send(kCallerInterface, kSelectorStartup), FourChars("!ico"));

    EXPECT_EQ(host.optionWord, 0x3);
    EXPECT_TRUE(host.CallsTo(kToolSuiteName).empty());
    ASSERT_NE(pluginGlobals, nullptr);
    // toolHandle still holds what the fresh block held.
    ToolHandle fresh;
    // Filling a handle with the same bytes as a fresh block shows that toolHandle was never
    // written.
    std::memset(&fresh, 0xCD, sizeof fresh);
    EXPECT_EQ(pluginGlobals->toolHandle, fresh);
}

TEST_F(Lifetime, AnUnusableSecondIconLeavesTheToolWithOneIcon) {
    host.iconTypes[{kToolSecondIconBaseId, 1}] = 6;
    // A refused second icon still lets startup succeed; only the step that attaches it is skipped.
    EXPECT_EQ(Send(kCallerInterface, kSelectorStartup), kNoError);
    EXPECT_TRUE(host.addedTool.has_value());
    EXPECT_TRUE(host.CallsTo(SIMHOST_ENTRY_ID(Tool, AddToolIcon)).empty());
    EXPECT_EQ(host.CallsTo(SIMHOST_ENTRY_ID(Icon, IconType)).size(), 2u);
}

TEST_F(Lifetime, ToolboxLookupAndStringReadsAreNotTested) {
    host.toolNumbers.clear();  // no "Tarvink": the lookup fails
    host.Fail(SIMHOST_ENTRY_ID(AdmBasic, ReadListString), 12);
    // The results of the toolbox lookup and the string reads are not checked, so startup succeeds
    // and AddTool gets tool number 0 and an empty title and tooltip.
    EXPECT_EQ(Send(kCallerInterface, kSelectorStartup), kNoError);
    ASSERT_TRUE(host.addedTool.has_value());
    EXPECT_EQ(host.addedTool->firstToolNumber, 0);
    EXPECT_EQ(host.addedTool->secondToolNumber, -2);
    EXPECT_EQ(host.addedTool->title, "");
    EXPECT_EQ(host.addedTool->tooltip, "");
}

TEST_F(Lifetime, TextsThatFillTheirBuffersAreStillHandedOnTerminated) {
    host.stringsUnterminated = true;
    // The string reads use 256-byte buffers (the "256" in the expected calls), so a 300-character
    // text and a 256-character text both arrive as 255 characters plus a terminator.
    host.strings[{16100, 1}] = std::string(300, 'T');
    host.strings[{16100, 2}] = std::string(256, 'P');
    EXPECT_EQ(Send(kCallerInterface, kSelectorStartup), kNoError);
    ASSERT_TRUE(host.addedTool.has_value());
    EXPECT_EQ(host.addedTool->title, std::string(255, 'T'));
    EXPECT_EQ(host.addedTool->name, std::string(255, 'T'));
    EXPECT_EQ(host.addedTool->tooltip, std::string(255, 'P'));
}

TEST_F(Lifetime, ShutdownFreesTheBlockThroughItsOwnHoldOnTheBlocksSuite) {
    StartUp();
    void* const block = pluginGlobals;
    int sentinel = 0;
    // A sentinel in the message shows that shutdown overwrites the message's globals pointer.
    message.d.globals = &sentinel;

    EXPECT_EQ(Send(kCallerInterface, kSelectorShutdown), kNoError);

    EXPECT_EQ(pluginGlobals, nullptr);
    EXPECT_EQ(message.d.globals, nullptr);
    EXPECT_TRUE(host.blocks.empty());
    EXPECT_EQ(host.Texts(SIMHOST_ENTRY_ID(Blocks, FreeBlock)),
              Names{"SP Blocks Suite 1(" + FakeHost::Hex(block) + ") -> 0"});
    // The walk's own acquisition, then the handler's; the handler's release comes before the walk's.
    Names blocksHolds;
    for (const FakeHost::Call& call : host.calls)
        if (call.suite == FakeHost::kBasic && call.entry < 2 && call.args[0] == kBlocksSuiteName)
            blocksHolds.push_back(call.Name() + " " + call.args[1]);
    EXPECT_EQ(blocksHolds, (Names{"basic 0 2", "basic 0 2", "basic 1 2", "basic 1 2"}));
    // The hold count back at 0 shows that each acquisition of the Blocks suite was matched by a
    // release.
    EXPECT_EQ(host.holds[kBlocksSuiteName], 0);
}

TEST_F(Lifetime, ShutdownWhoseAcquisitionFailsKeepsTheBlockButNullsTheMessagesReference) {
    StartUp();
    PluginGlobals* const block = pluginGlobals;
    int sentinel = 0;
    message.d.globals = &sentinel;
    host.FailAcquire(kBlocksSuiteName, 21, 2);  // the walk's acquisition succeeds, the handler's fails

    // Shutdown returns the failed acquisition's code 21 and still nulls the message's globals
    // pointer, but it frees nothing, so the plug-in's block stays allocated.
    EXPECT_EQ(Send(kCallerInterface, kSelectorShutdown), 21);

    EXPECT_EQ(message.d.globals, nullptr);
    EXPECT_EQ(pluginGlobals, block);
    EXPECT_EQ(host.blocks.count(block), 1u);
    EXPECT_TRUE(host.CallsTo(SIMHOST_ENTRY_ID(Blocks, FreeBlock)).empty());
}

}  // namespace
