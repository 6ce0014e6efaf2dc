// Startup, tool registration and shutdown through the real module.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "ResWriter.h"
#include "host/PluginFacts.h"
#include "shell/Lifetime.h"
#include "simhost/document/HostCodes.h"
#include "simhost/sweep/FailureRule.h"

namespace simhost_test {
namespace {

using simhost::ResourceName;

// The resources of the tool's two icons: index 1 under each base id.
constexpr uint16_t kFirstIcon = kToolIconBaseId + 1;
constexpr uint16_t kSecondIcon = kToolSecondIconBaseId + 1;

// Adds nothing to HostTest; the tests below use its host, its started flag and its helpers
// LoadModule, StartModule, CallsOf, CopyEntries and ExpectOneLineFrom.
class StartupTest : public HostTest {};

TEST_F(StartupTest, SuccessfulStartupCallsTheHostInOrderAndRegistersTheTool) {
    LoadModule();
    // The trace is cleared after loading so that it holds only the calls Startup makes.
    host->ClearTrace();
    ASSERT_EQ(host->Startup(), 0);
    started = true;

    // The calls of the handler: everything but the basic suite and the entry point itself.
    struct Expected {
        simhost::EntryId call;
        std::string argumentsContain;
    };
    const std::string toolTexts = std::to_string(kToolStringListId) + ", ";
    const simhost::EntryId readText = SIMHOST_ENTRY_ID(AdmBasic, ReadListString);
    const simhost::EntryId icon = SIMHOST_ENTRY_ID(Icon, IconFromResource);
    const simhost::EntryId iconType = SIMHOST_ENTRY_ID(Icon, IconType);
    const Expected expected[] = {
        {SIMHOST_ENTRY_ID(Blocks, AllocateBlock), "\"globals\""},
        {SIMHOST_ENTRY_ID(Plugin, ReadOptions), ""},
        {SIMHOST_ENTRY_ID(Plugin, WriteOptions), ""},
        {readText, toolTexts + "1, 256"},
        {readText, toolTexts + "2, 256"},
        {icon, std::to_string(kToolIconBaseId) + ", 1"},
        {iconType, ""},
        {SIMHOST_ENTRY_ID(Tool, ToolNumberByName), "\"" + std::string(kGroupWithToolName) + "\""},
        {SIMHOST_ENTRY_ID(Tool, AddTool), "\"Trax\""},
        {icon, std::to_string(kToolSecondIconBaseId) + ", 1"},
        {iconType, ""},
        {SIMHOST_ENTRY_ID(Tool, AddToolIcon), ""},
    };
    // Only the handler's own calls are kept, so they can be compared one by one and in order with
    // expected.
    std::vector<simhost::TraceRecord> calls;
    for (const auto& record : host->Trace()) {
        if (record.suite != simhost::kBasicSuite && record.suite != "PluginMain") calls.push_back(record);
    }
    // The count is asserted first, so the indexed loop cannot read past either array.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].suite, expected[i].call.suite) << "call " << i;
        EXPECT_EQ(calls[i].entry, expected[i].call.entry) << "call " << i;
        // Only a substring of each call's arguments is checked; an empty argumentsContain matches
        // any arguments because find of an empty string returns 0.
        EXPECT_NE(calls[i].arguments.find(expected[i].argumentsContain), std::string::npos)
            << "call " << i << ": " << calls[i].arguments;
    }

    // The plugin's tool is the last toolbox entry, and it is grouped under the entry at index 3,
    // whose name is kGroupWithToolName.
    const simhost::ToolboxTool& tool = host->Toolbox().back();
    EXPECT_TRUE(tool.fromPlugin);
    EXPECT_EQ(tool.name, "Trax");
    EXPECT_EQ(tool.tooltip, "Trax Tool");
    EXPECT_EQ(tool.firstToolNumber, host->Toolbox()[3].number) << "grouped with \"Tarvink\"";
    EXPECT_EQ(host->Toolbox()[3].name, kGroupWithToolName);
    EXPECT_EQ(tool.secondToolNumber, -2);
    EXPECT_EQ(tool.options, 1);
    ASSERT_EQ(tool.icons.size(), 2u);
    EXPECT_EQ(host->FindIcon(tool.icons[0])->resourceId, kFirstIcon);
    EXPECT_EQ(host->FindIcon(tool.icons[1])->resourceId, kSecondIcon);
    // One block stays live after startup: the one the first expected call allocates as "globals".
    EXPECT_EQ(host->probes().LiveBlocks(), 1u) << "the globals block";
    EXPECT_EQ(host->probes().ErrorsReported(), 0);
}

TEST_F(StartupTest, OptionWordGetsBitTwoAndKeepsTheOthers) {
    const struct {
        int32_t before;
        int32_t after;
    } cases[] = {{0x5, 0x7}, {0x2, 0x2}, {0, 0x2}, {-1, -1}};
    // The module is loaded only when it is not already loaded, so one loaded module can serve
    // several start and shutdown rounds. Bit 0x2 is ORed in and the other bits are kept: 0x5
    // becomes 0x7, 0x2 and -1 stay as they are, and 0 becomes 0x2.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        if (!host->Loaded()) LoadModule();
        host->SetOptionWord(cases[i].before);
        ASSERT_EQ(host->Startup(), 0);
        EXPECT_EQ(host->OptionWord(), cases[i].after);
        ASSERT_EQ(host->Shutdown(), 0);
    }
}

// An icon the host cannot make (resource missing, or not a PNG) has type 6.
TEST_F(StartupTest, UnusableIconsEndStartupAtTheFirstAndAreSkippedAtTheSecond) {
    const struct {
        uint16_t resource;
        bool remove;  // else: replaced by bytes that are no PNG
        ErrorCode result;
        // Each case gives the icon resource to break, the code Startup must return, and how many
        // icons the tool ends up with.
        size_t icons;
    } cases[] = {{kFirstIcon, true, kErrorNoIcon, 0},
                 {kFirstIcon, false, kErrorNoIcon, 0},
                 {kSecondIcon, true, 0, 1},
                 {kSecondIcon, false, 0, 1}};
    LoadModule();
    // The resources are copied once, so each case starts again from the unchanged set and breaks
    // only its own icon.
    const auto original = CopyEntries(*host->Resources());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        auto entries = original;
        const auto type = ResourceName::Text("PNGI");
        const auto name = ResourceName::Number(cases[i].resource);
        if (cases[i].remove) {
            ASSERT_TRUE(RemoveEntry(entries, type, name));
        } else {
            // The entry is kept, but its data is overwritten with 191 bytes of 0x42.
            FindEntry(entries, type, name)->data.assign(191, 0x42);
        }
        TempDir dir;
        ASSERT_TRUE(WriteResFile(dir.path() / "TraxTool.res", entries));
        // The old host is destroyed before a new one is made, so trace, probes and toolbox start
        // empty and the module loads from the rewritten file.
        host.reset();
        host = std::make_unique<simhost::Host>();
        LoadModule(dir.path() / "TraxTool.res");
        host->SetOptionWord(0x5);

        EXPECT_EQ(host->Startup(), cases[i].result);
        // Each case starts from 0x5 and must end at 0x7, so this holds even when startup fails.
        EXPECT_EQ(host->OptionWord(), 0x7) << "the option bit is set before the icons are made";
        const bool added = !CallsOf(kToolSuiteName).empty();
        // Any call into the tool suite counts as adding the tool, and such a call is allowed only
        // when startup succeeds.
        EXPECT_EQ(added, cases[i].result == 0) << "the toolbox is not touched after a first unusable icon";
        EXPECT_EQ(host->PluginTool() != nullptr, cases[i].result == 0);
        if (host->PluginTool() != nullptr) {
            EXPECT_EQ(host->Toolbox().back().icons.size(), cases[i].icons);
        }
        for (const auto& call : CallsOf(kToolSuiteName)) {
            EXPECT_NE(call.entry, TRAX_ENTRY_NUMBER(ToolSuite, AddToolIcon)) << "no second icon to give";
        }
        // A failed startup reports exactly one error.
        EXPECT_EQ(host->probes().ErrorsReported(), cases[i].result == 0 ? 0 : 1);
        EXPECT_EQ(host->Shutdown(), 0);
        // Whether startup failed or not, shutdown leaves no block live.
        EXPECT_EQ(host->probes().LiveBlocks(), 0u);
    }
}

TEST_F(StartupTest, ShutdownNullsTheGlobalsReferenceEvenWhenItCannotFreeTheBlock) {
    StartModule();
    int sentinel = 0;

    // The call's own walk acquires "SP Blocks Suite" first; the handler's hold is the second.
    host->faults().FailAcquire("SP Blocks Suite", 0x54455354, 2);
    // A non-null reference is set before each Shutdown so that clearing it to null can be seen.
    host->SetGlobalsReference(&sentinel);
    EXPECT_EQ(host->Shutdown(), 0x54455354);
    EXPECT_EQ(host->GlobalsReference(), nullptr);
    EXPECT_EQ(host->probes().LiveBlocks(), 1u) << "the block is not freed without the suite";

    // With the fault removed, the second Shutdown frees the block. started is cleared because the
    // module is already shut down here.
    host->faults().Clear();
    host->SetGlobalsReference(&sentinel);
    EXPECT_EQ(host->Shutdown(), 0);
    EXPECT_EQ(host->GlobalsReference(), nullptr);
    EXPECT_EQ(host->probes().LiveBlocks(), 0u);
    started = false;
}

// The host may close the module between calls: the globals travel through it.
TEST_F(StartupTest, UnloadAndReloadHandTheGlobalsThroughTheHost) {
    StartModule();
    host->document().AddLayer("Art");
    // The press at (10, 10) is made before the unload, so its anchor has to survive the unload.
    ASSERT_EQ(host->MouseDown(Point{10, 10}), 0);
    ASSERT_EQ(host->Unload(), 0);
    EXPECT_FALSE(host->Loaded());
    EXPECT_NE(host->GlobalsReference(), nullptr) << "Unload hands the globals block to the host";

    std::string error;
    ASSERT_TRUE(host->Reload(&error)) << error;
    // The reloaded module starts the line at the anchor of the press before the unload.
    ASSERT_EQ(host->MouseDrag(Point{110, 10}), 0);
    ASSERT_EQ(host->MouseUp(Point{110, 10}), 0);
    ExpectOneLineFrom(Point{10, 10});
}

}  // namespace
}  // namespace simhost_test
