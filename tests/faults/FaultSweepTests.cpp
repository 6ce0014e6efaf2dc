// Every host call of every handler path fails in turn, with a plain code,
// 'S!Fd' and 'STOP'. The plug-in is linked into this program and loaded by
// the substitute host, so the test sees the host's document, blocks, hit
// references and suite holds as well as the plug-in's slots and nesting count.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Globals.h"
#include "shell/SuiteTable.h"
#include "simhost/host/Host.h"
#include "simhost/document/HostCodes.h"
#include "host/PluginFacts.h"
#include "simhost/sweep/FailureRule.h"
#include "ui/ErrorReport.h"
#include "tests/faults/LinkedPlugin.h"

namespace {

using simhost::Host;

constexpr ErrorCode kPlainCode = 4242;  // a code the module's error list does not name
const ErrorCode kCodes[] = {kPlainCode, kErrorSuiteFailed, kErrorStop};

using trax_linked::kPathStart;
constexpr Point kNearPathStart = {100.5f, 100.0f};
constexpr Point kEmptySpace = {400.0f, 400.0f};

// One host call of a message, as a fault names it.
struct Site {
    enum Kind { kCall, kAcquire, kRelease } kind = kCall;
    std::string suite;  // the suite; for an acquisition or a release, the suite acquired or released
    int entry = 0;
    int nth = 1;        // its occurrence among the message's calls of the same kind, suite and entry
    bool inWalk = false;  // an acquisition or release of the suite table's walks
    std::string arguments;
    std::string text;   // as the trace shows it
};

using simhost::EntryId;

bool Is(const Site& s, EntryId id) { return s.kind == Site::kCall && simhost::Is(s.suite, s.entry, id); }

bool CannotFail(const Site& s) { return s.kind == Site::kCall && simhost::CannotFail(s.suite, s.entry); }

// What the message returns when the site fails, as the sweep of whole sessions has it.
ErrorCode ExpectedResult(const Site& s, ErrorCode code, ErrorCode unfailed) {
    const EntryId id = s.kind == Site::kAcquire   ? simhost::kAcquire
                       : s.kind == Site::kRelease ? simhost::kRelease
                                                  : EntryId{s.suite, s.entry};
    return simhost::ExpectedResult(id.suite, id.entry, s.arguments, code, unfailed);
}

// Calls of the error report whose failure drops the box: the message read and the modal run.
bool DropsTheErrorBox(const Site& s) {
    const std::string messageCapacity = std::to_string(sizeof(ErrorTexts{}.messageText));
    return (Is(s, SIMHOST_ENTRY_ID(AdmBasic, ReadListString)) &&
            s.arguments.find(std::to_string(kErrorStringListId)) != std::string::npos &&
            s.arguments.find(messageCapacity) != std::string::npos) ||
           Is(s, SIMHOST_ENTRY_ID(Dialog, RunModal));
}

bool Refused(const Site& s, bool (*keeps)(std::string_view, int)) {
    return s.kind == Site::kCall && keeps(s.suite, s.entry);
}

struct Scene {
    const char* name;
    // Brings the host to the moment before the message (module loaded).
    std::function<void(Host&)> setUp;
    std::function<ErrorCode(Host&)> send;
    bool drags = false;  // a press is open: at most one line, and it is released at the end
    ErrorCode baseline = kNoError;
    // The result when the key state cannot be read (no key counts as down).
    ErrorCode keysUnread = kNoError;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

void Started(Host& host) { ASSERT_EQ(host.Startup(), kNoError); }

void Pressed(Host& host) {
    Started(host);
    ASSERT_EQ(host.MouseDown(kPathStart), kNoError);
    ASSERT_EQ(host.MouseDrag(Point{180, 150}), kNoError);  // a line the next drag takes back
}

std::function<ErrorCode(Host&)> DragWith(bool shift, bool alt) {
    return [shift, alt](Host& host) {
        host.SetShift(shift);
        host.SetAlt(alt);
        const ErrorCode result = host.MouseDrag(Point{160, 130});
        host.SetShift(false);
        host.SetAlt(false);
        return result;
    };
}

const Scene kScenes[] = {
    {"Startup", [](Host&) {}, [](Host& h) { return h.Startup(); }},
    {"Shutdown", Started, [](Host& h) { return h.Shutdown(); }},
    {"About", Started, [](Host& h) { return h.About(); }},
    {"TrackCursorOverEmptySpace", Started, [](Host& h) { return h.TrackCursor(kEmptySpace); }},
    {"TrackCursorOverAPath", Started, [](Host& h) { return h.TrackCursor(kNearPathStart); }},
    {"MouseDownOnAPath", Started, [](Host& h) { return h.MouseDown(kNearPathStart); }, true},
    {"MouseDrag", Pressed, DragWith(false, false), true},
    {"MouseDragWithShift", Pressed, DragWith(true, false), true},
    {"MouseDragWithAlt", Pressed, DragWith(false, true), true},
    // A failing drag ('!pre': no constrain angle), so the error report runs and its calls fail in turn.
    {"ErrorReport",
     [](Host& h) {
         Pressed(h);
         h.RemovePreference(kConstrainAnglePreference);
     },
     DragWith(true, false), true, simhost::kErrorNoPreference, kNoError},
};

int PluginLines(Host& host) {
    int lines = 0;
    for (const auto& [layer, art] : host.document().ArtsInPaintOrder()) lines += art->madeByPlugin ? 1 : 0;
    return lines;
}

int ErrorBoxes(const Host& host) { return host.probes().ErrorsReported() - static_cast<int>(host.probes().Alerts().size()); }

bool TraceHas(const Host& host, EntryId id, const char* resultPrefix) {
    for (const auto& record : host.Trace()) {
        if (simhost::Is(record.suite, record.entry, id) && record.result.rfind(resultPrefix, 0) == 0) return true;
    }
    return false;
}

class FaultSweep : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(TRAX_RESOURCES_PATH)) GTEST_SKIP() << TRAX_RESOURCES_PATH << " has not been built";
    }
    void TearDown() override {
        host.reset();
        simhost::ResetLinkedPlugin();
    }

    // A fresh host with the linked plug-in and a document holding one path.
    void Begin() {
        host.reset();  // one host at a time
        std::string error;
        host = trax_linked::HostWithOnePath(TRAX_RESOURCES_PATH, &error);
        ASSERT_NE(host, nullptr) << error;
        ASSERT_NO_FATAL_FAILURE(GetParam().setUp(*host));
        host->ClearTrace();
    }

    // The calls the message makes when nothing fails.
    std::vector<Site> SitesOfAFaultlessRun() {
        Begin();
        const ErrorCode result = GetParam().send(*host);
        EXPECT_EQ(result, GetParam().baseline) << "the message without faults";
        EXPECT_EQ(suiteAcquireDepth, 0);
        std::vector<Site> sites;
        int acquisitions = 0, releases = 0;
        for (const auto& record : host->Trace()) {
            if (record.suite == "PluginMain") continue;
            Site site;
            site.suite = record.suite;
            site.entry = record.entry;
            site.arguments = record.arguments;
            site.text = simhost::FormatTrace(record);
            const bool acquire = simhost::Is(record.suite, record.entry, simhost::kAcquire);
            if (acquire || simhost::Is(record.suite, record.entry, simhost::kRelease)) {
                site.kind = acquire ? Site::kAcquire : Site::kRelease;
                site.suite = simhost::FirstQuoted(record.arguments);
                site.entry = 0;
                site.inWalk = acquire ? acquisitions++ < kSuiteTableRows : true;
                if (!acquire) ++releases;
            }
            for (const Site& before : sites) {
                site.nth += before.kind == site.kind && before.suite == site.suite && before.entry == site.entry ? 1 : 0;
            }
            sites.push_back(site);
        }
        // The release walk is the last 25 releases; an earlier one is a handler's own.
        int releaseIndex = 0;
        for (Site& site : sites) {
            if (site.kind == Site::kRelease) site.inWalk = releaseIndex++ >= releases - kSuiteTableRows;
        }
        return sites;
    }

    void Arm(const Site& site, ErrorCode code) {
        switch (site.kind) {
            case Site::kAcquire: host->faults().FailAcquire(site.suite, code, site.nth); break;
            case Site::kRelease: host->faults().FailRelease(site.suite, code, site.nth); break;
            case Site::kCall: host->faults().FailCall(site.suite, site.entry, code, site.nth); break;
        }
    }

    std::unique_ptr<Host> host;
};

TEST_P(FaultSweep, EachFailingHostCallKeepsTheFailureRuleAndLeaksNothing) {
    const Scene& scene = GetParam();
    const std::vector<Site> sites = SitesOfAFaultlessRun();
    ASSERT_GT(sites.size(), static_cast<size_t>(2 * kSuiteTableRows)) << "the message acquires and releases the table";

    simhost::SweepEachCall(static_cast<int>(sites.size()), kCodes, [&](int number, ErrorCode code) {
        const size_t k = static_cast<size_t>(number - 1);
        const Site& site = sites[k];
        if (CannotFail(site)) return true;
        {
            SCOPED_TRACE(testing::Message() << "call " << k << " of " << sites.size() << " fails: " << site.text
                                            << " with " << simhost::CodeText(code));
            Begin();
            if (testing::Test::HasFatalFailure()) return false;
            const int linesBefore = PluginLines(*host);
            const int cursorSetsBefore = host->CursorSets();
            const Point anchorBefore = pluginGlobals != nullptr ? pluginGlobals->anchorPoint : Point{};
            Arm(site, code);

            const ErrorCode result = scene.send(*host);

            // What is returned.
            ErrorCode expected = ExpectedResult(site, code, scene.baseline);
            if (site.suite == "GetKeyboardState") expected = scene.keysUnread;
            EXPECT_EQ(result, expected) << simhost::CodeText(result);
            if (result != expected) return false;

            // What is reported: the acquisition's alert once it can be shown, and one error box.
            const int walkRow = site.kind == Site::kAcquire && site.inWalk ? trax_linked::RowOfSuite(site.suite) : -1;
            EXPECT_EQ(host->probes().Alerts().size(), static_cast<size_t>(simhost::WalkAlerts(walkRow)));
            const bool reportable = !simhost::Unreported(result);
            const bool reportCanRun = simhost::ErrorBoxCanShow(walkRow) && !DropsTheErrorBox(site);
            EXPECT_EQ(ErrorBoxes(*host), reportable && reportCanRun ? 1 : 0);

            // The suite table: given back after the outermost call, but for the rows a refused release keeps.
            EXPECT_EQ(suiteAcquireDepth, 0);
            std::string keptByRefusal;
            if (site.kind == Site::kRelease && site.inWalk) {
                for (int row = trax_linked::RowOfSuite(site.suite); row < kSuiteTableRows; ++row) {
                    keptByRefusal += (keptByRefusal.empty() ? "" : ", ") + std::string(suiteTable[row].name);
                }
            }
            EXPECT_EQ(trax_linked::HeldSlots(), keptByRefusal);

            // What stays done. The undo's answer is not tested: a line the host
            // could not take back stays beside the new one.
            const bool undoRefused = Refused(site, simhost::RefusalKeepsALine) && linesBefore > 0;
            const int linesAtMost = scene.drags ? (undoRefused ? 2 : 1) : 0;
            EXPECT_LE(PluginLines(*host), linesAtMost) << "one line at most per press";
            if (std::string(scene.name) == "Startup") {
                EXPECT_EQ(host->probes().LiveBlocks(), TraceHas(*host, SIMHOST_ENTRY_ID(Blocks, AllocateBlock), "0") ? 1u : 0u);
                EXPECT_EQ((host->OptionWord() & 0x2) != 0,
                          TraceHas(*host, SIMHOST_ENTRY_ID(Plugin, WriteOptions), "0"));
                EXPECT_EQ(host->PluginTool() != nullptr, TraceHas(*host, SIMHOST_ENTRY_ID(Tool, AddTool), "0"));
            }
            if (std::string(scene.name) == "Shutdown") {
                EXPECT_EQ(host->GlobalsReference(), nullptr) << "shutdown always leaves the reference null";
            }
            if (std::string(scene.name).rfind("TrackCursor", 0) == 0 && result != kNoError) {
                EXPECT_EQ(host->CursorSets(), cursorSetsBefore) << "a failed hit test sets no cursor";
            }
            if (std::string(scene.name) == "MouseDownOnAPath" && result != kNoError) {
                EXPECT_EQ(pluginGlobals->anchorPoint.x, anchorBefore.x) << "a failed press keeps the anchor";
                EXPECT_EQ(pluginGlobals->anchorPoint.y, anchorBefore.y);
            }
            if (scene.drags && result == kNoError && scene.baseline == kNoError && linesBefore > 0 &&
                std::string(scene.name) != "MouseDownOnAPath") {
                EXPECT_EQ(PluginLines(*host), linesAtMost) << "a drag that succeeds leaves its line";
            }

            // Nothing leaks once the press ends and the module shuts down: no
            // blocks, hit references or suite holds but those the host refused to give back.
            host->faults().Clear();
            if (scene.drags) {
                EXPECT_EQ(host->MouseUp(Point{160, 130}), kNoError);
            }
            EXPECT_LE(PluginLines(*host), linesAtMost);
            host->Shutdown();
            const bool freeRefused = Refused(site, simhost::RefusalKeepsABlock);
            const bool hitReleaseRefused = Refused(site, simhost::RefusalKeepsAHit);
            int holdsRefused = 0;
            if (site.kind == Site::kRelease) {
                holdsRefused = site.inWalk ? kSuiteTableRows - trax_linked::RowOfSuite(site.suite) : 1;
            }
            EXPECT_EQ(host->probes().LiveBlocks(), freeRefused ? 1u : 0u);
            EXPECT_EQ(host->probes().OutstandingHits(), hitReleaseRefused ? 1u : 0u);
            EXPECT_EQ(host->probes().SuiteHolds(), holdsRefused);
            EXPECT_EQ(host->probes().UnimplementedCalls(), 0);
            EXPECT_EQ(suiteAcquireDepth, 0);
        }
        return !testing::Test::HasFailure();  // one failing call is enough to read
    });
}

INSTANTIATE_TEST_SUITE_P(HandlerPaths, FaultSweep, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
