// `simhost --sweep` over the sessions beside this file: every run keeps the
// failure rule, the transcript numbers each host call of a plain play once,
// in the play's order, and a host that breaks the rule is caught, with the
// early stop as without it; past its bound, or with a fault of its own left
// armed, a session is refused before any run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BoundedRun.h"
#include "HostFixture.h"
#include "ResWriter.h"
#include "simhost/app/Arguments.h"
#include "simhost/document/HostCodes.h"
#include "simhost/formats/ResourceReader.h"
#include "simhost/sweep/FailureRule.h"
#include "simhost/sweep/Sweep.h"
#include "ui/Dialogs.h"

namespace simhost_test {
namespace {

const std::filesystem::path kSessions = SWEEP_SESSIONS_DIR;

// A session swept, and what its play must show for the sweep to cover what it is there for.
struct SweptSession {
    const char* file;
    std::vector<const char*> covers;  // pieces of its trace
};

const SweptSession kSweptSessions[] = {
    {"about.session",
     {"PluginMain (\"SP Interface\", \"Startup\")", "ADM Dialog Suite 1 (plugin, \"About Dialog\"",
      "PluginMain (\"SP Interface\", \"Shutdown\")"}},
    {"hover.session", {"{flag 1 type 0 segment 0 art#1", "{flag 1 type 3 segment 0 art#1"}},
    // A session's `clear-faults` leaves the sweep's fault armed: the calls
    // after it fail too, and their runs keep the rule.
    {"clear-faults.session", {"{flag 1 type 0 segment 0 art#1", "{flag 1 type 3 segment 0 art#1"}},
    {"press.session",
     {"PluginMain (\"AI Tool\", \"AI Mouse Down\")", "GetKeyboardState () -> 1 shift", "GetKeyboardState () -> 1 alt",
      "PluginMain (\"AI Tool\", \"AI Mouse Up\")"}},
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The calls a plain play traces, as the sweep names them ("SUITE" ENTRY ["ACQUIRED"] in "SELECTOR"):
// the module's messages and the OS calls (traced without an entry number) aside.
std::vector<std::string> TracedCalls(const std::string& trace) {
    const std::string start = "trace ", message = "trace PluginMain (";
    std::vector<std::string> calls;
    std::string selector;
    for (const std::string& line : LinesOf(trace)) {
        const size_t open = line.find(" (");
        if (line.rfind(message, 0) == 0) {
            selector = simhost::FirstQuoted(line.substr(line.find(", ")));
            continue;
        }
        if (line.rfind(start, 0) != 0 || open == std::string::npos) continue;
        const std::string name = line.substr(start.size(), open - start.size());  // "AI Art Suite 0"
        const size_t space = name.rfind(' ');
        const std::string suite = name.substr(0, space), entry = name.substr(space + 1);
        if (space == std::string::npos || entry.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string text = "\"" + suite + "\" " + entry;
        if (suite == simhost::kBasicSuite && entry != std::to_string(simhost::kCompareNames.entry))
            text += " \"" + simhost::FirstQuoted(line.substr(open)) + "\"";
        calls.push_back(text + " in \"" + selector + "\"");
    }
    return calls;
}

// A run's line of the transcript, read back; `ok` false for any other line.
struct RunLine {
    bool ok = false;
    std::string number, code, call, message, result;  // message with its quotes
    int boxes = 0;
};

// sweep K CODE call CALL in "MESSAGE" returned RESULT boxes B alerts A lines L blocks X hits H holds D
RunLine ReadRunLine(const std::string& line) {
    RunLine run;
    std::istringstream words(line);
    std::string sweep, call;
    if (!(words >> sweep >> run.number >> run.code >> call) || sweep != "sweep" || call != "call") return run;
    const size_t in = line.rfind(" in \"");
    const size_t from = line.find(" call ") + 6;
    if (in == std::string::npos || in < from) return run;
    run.call = line.substr(from, in - from);
    const size_t close = line.find('"', in + 5);
    if (close == std::string::npos) return run;
    run.message = line.substr(in + 4, close - in - 3);
    std::istringstream rest(line.substr(close + 1));
    std::string returned;
    rest >> returned >> run.result;
    for (const char* field : {"boxes", "alerts", "lines", "blocks", "hits", "holds"}) {
        std::string word;
        int value = -1;
        if (!(rest >> word >> value) || word != field || value < 0) return run;
        if (word == "boxes") run.boxes = value;
    }
    std::string more;
    run.ok = returned == "returned" && !(rest >> more);
    return run;
}

struct Transcript {
    int status = -1;
    std::string text;
    std::string err;
};

Transcript RunSweep(const std::string& arguments, const TempDir& dir) {
    Transcript run;
    run.status = RunProgram(arguments, dir.path(), &run.err);
    run.text = ReadText(dir.path() / "stdout.txt");
    return run;
}

std::string Quote(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// The build's resources without the error box's template, written into `dir`:
// no reported failure reaches the user. Empty when they cannot be written.
std::filesystem::path ResourcesWithoutErrorBox(const TempDir& dir) {
    std::string error;
    const auto resources = simhost::OpenResources(TRAX_RESOURCES_PATH, &error);
    if (resources == nullptr) return {};
    auto entries = CopyEntries(*resources);
    constexpr uint16_t kDialogType = 5, kErrorBox = kErrorDialogId;
    const auto path = dir.path() / "TraxTool.res";
    const bool removed =
        RemoveEntry(entries, simhost::ResourceName::Number(kDialogType), simhost::ResourceName::Number(kErrorBox));
    return removed && WriteResFile(path, entries) ? path : std::filesystem::path();
}

class SweepProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = MissingProgram();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
    TempDir dir;
};

TEST_F(SweepProgram, EveryCallOfThePlayFailsOnceWithEachCodeAndKeepsTheRule) {
    for (const SweptSession& swept : kSweptSessions) {
        SCOPED_TRACE(swept.file);
        const auto session = kSessions / swept.file;
        std::string err;
        ASSERT_EQ(
            RunProgram("--trace --svg " + Quote(dir.path() / "play.svg") + " " + Quote(session), dir.path(), &err), 0)
            << err;
        const std::string trace = ReadText(dir.path() / "stdout.txt");
        for (const char* piece : swept.covers)
            EXPECT_NE(trace.find(piece), std::string::npos) << "the play shows " << piece;
        const std::vector<std::string> calls = TracedCalls(trace);
        ASSERT_FALSE(calls.empty());

        const Transcript sweep = RunSweep("--sweep " + Quote(session), dir);
        ASSERT_EQ(sweep.status, 0) << sweep.err
                                   << sweep.text.substr(sweep.text.size() > 4000 ? sweep.text.size() - 4000 : 0);
        EXPECT_EQ(sweep.err, "");
        const std::vector<std::string> lines = LinesOf(sweep.text);
        const size_t runs = calls.size() * std::size(simhost::kSweepCodes);
        ASSERT_EQ(lines.size(), runs + 2) << "a header, a line per run and the end, no breach";
        EXPECT_EQ(lines.front(), "sweep \"" + std::string(swept.file) + "\" calls " + std::to_string(calls.size()) +
                                     " runs " + std::to_string(runs) + " codes 9 'S!Fd' 'STOP'");
        EXPECT_EQ(lines.back(), "sweep end runs " + std::to_string(runs) + " breaking 0");
        for (size_t i = 0; i < runs; ++i) {
            const size_t number = i / std::size(simhost::kSweepCodes) + 1;
            const ErrorCode code = simhost::kSweepCodes[i % std::size(simhost::kSweepCodes)];
            const std::string& line = lines[i + 1];
            const RunLine run = ReadRunLine(line);
            ASSERT_TRUE(run.ok) << "run " << i << ": " << line;
            EXPECT_EQ(run.number, std::to_string(number)) << "run " << i << ": " << line;
            EXPECT_EQ(run.code, simhost::CodeText(code)) << "run " << i << ": " << line;
            EXPECT_EQ(run.call + " in " + run.message, calls[number - 1]) << "run " << i << ": " << line;
        }
    }
}

// Without the error box's template no reported failure reaches the user: the
// sweep names every run that shows a box with the template and none without
// it, and fails.
TEST_F(SweepProgram, RunsWithoutTheirErrorBoxBreakTheRule) {
    const auto withoutErrorBox = ResourcesWithoutErrorBox(dir);
    ASSERT_FALSE(withoutErrorBox.empty());
    const std::string hover = Quote(kSessions / "hover.session");

    const Transcript kept = RunSweep("--sweep " + hover, dir);
    ASSERT_EQ(kept.status, 0) << kept.err;
    const Transcript broken = RunSweep("--resources " + Quote(withoutErrorBox) + " --sweep " + hover, dir);
    EXPECT_EQ(broken.status, simhost::kSweepBrokenStatus) << broken.err;

    const std::vector<std::string> keptLines = LinesOf(kept.text);
    std::vector<std::string> expected, breaches, ids;
    for (const std::string& line : keptLines) {
        const RunLine run = ReadRunLine(line);
        if (!run.ok || run.boxes == 0) continue;
        ids.push_back(run.number + " " + run.code);
        expected.push_back("breach " + ids.back() + ": " + run.message + " showed 0 error boxes for " + run.result +
                           ", not 1");
    }
    for (const std::string& line : LinesOf(broken.text)) {
        if (line.rfind("breach ", 0) == 0) breaches.push_back(line);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(breaches, expected);
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? " (" : ", ") + id;
    std::string end = keptLines.back();  // "sweep end runs N breaking 0"
    end.replace(end.rfind("breaking 0"), std::string::npos, "breaking " + std::to_string(ids.size()) + list + ")");
    EXPECT_EQ(LinesOf(broken.text).back(), end);
}

TEST_F(SweepProgram, WhatCannotBeSweptIsRefused) {
    {
        std::ofstream failing(dir.path() / "failing.session");
        failing << "fail \"AI Hit Test Suite\" 0 9\nmove 10 10\n";
    }
    const std::string hover = Quote(kSessions / "hover.session");
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--sweep " + hover + " --svg out.svg", 2, "--sweep draws no picture"},
        {"--sweep " + hover + " " + hover, 2, "it takes no SESSION"},
        {"--machine --sweep " + hover, 2, "--machine"},
        {"--sweep " + Quote(dir.path() / "missing.session"), 2, "cannot read session file"},
        {"--sweep " + Quote(dir.path() / "failing.session"), 2,
         "failing.session: message 2, \"AI Track Cursor\", returns 9 without a fault"},
        {"--module " + Quote(dir.path() / "none.so") + " --resources " + Quote(TRAX_RESOURCES_PATH) + " --sweep " +
             hover,
         1, "cannot load"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Transcript sweep = RunSweep(cases[i].arguments, dir);
        EXPECT_EQ(sweep.status, cases[i].status) << "case " << i << ": " << sweep.err;
        EXPECT_NE(sweep.err.find(cases[i].says), std::string::npos) << "case " << i << ": " << sweep.err;
        EXPECT_EQ(sweep.text.find("sweep 1 "), std::string::npos) << "case " << i << ": no run is played";
    }
}

// A sweep in this program, without its early stop or with it.
struct Swept {
    simhost::SweepEnd end = simhost::SweepEnd::kNoModule;
    std::string transcript, error;
    simhost::SweepCounts counts;
};

// With `keepModule`, the runs share one opening of the module set back before
// each, as the program's sweeps do; without, each loads it anew.
Swept SweepFile(const std::filesystem::path& file, const std::filesystem::path& resources, bool stopOnRejoin,
                bool keepModule) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Swept swept;
    const auto session = simhost::Session::Parse(text.str(), file.filename().string(), &swept.error);
    if (!session) return swept;
    const simhost::ModuleLoader load =
        keepModule ? simhost::SweepModuleLoader(TRAX_MODULE_PATH, resources, [](simhost::Host&) {})
                   : [&resources](simhost::Host& host, std::string* why) {
                         return host.Load(TRAX_MODULE_PATH, resources, why);
                     };
    simhost::SweepOptions options;
    options.stopOnRejoin = stopOnRejoin;
    std::ostringstream out;
    swept.end = simhost::Sweep(*session, file.filename().string(), load, out, &swept.error, options, &swept.counts);
    swept.transcript = out.str();
    return swept;
}

// A failing run that has come back to its plain play stops there and takes
// the rest from it. Swept both ways, each bundled session gives the same
// transcript, run for run and breach for breach, and so does a host whose
// error box cannot show, where runs break the rule: the shortcut hides nothing.
// So do runs that share one opening of the module, set back before each.
TEST_F(SweepProgram, RunsThatStopWhereTheyRejoinTheirPlainPlayGiveTheFullRunsTranscript) {
    const auto withoutErrorBox = ResourcesWithoutErrorBox(dir);
    ASSERT_FALSE(withoutErrorBox.empty());

    struct Case {
        const char* session;
        std::filesystem::path resources;
        simhost::SweepEnd end;
    };
    const Case cases[] = {
        {"about.session", TRAX_RESOURCES_PATH, simhost::SweepEnd::kKept},
        {"hover.session", TRAX_RESOURCES_PATH, simhost::SweepEnd::kKept},
        {"clear-faults.session", TRAX_RESOURCES_PATH, simhost::SweepEnd::kKept},
        {"press.session", TRAX_RESOURCES_PATH, simhost::SweepEnd::kKept},
        {"hover.session", withoutErrorBox, simhost::SweepEnd::kBroken},
        {"press.session", withoutErrorBox, simhost::SweepEnd::kBroken},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Swept full = SweepFile(kSessions / c.session, c.resources, false, false);
        const Swept shortcut = SweepFile(kSessions / c.session, c.resources, true, false);
        const Swept kept = SweepFile(kSessions / c.session, c.resources, true, true);
        ASSERT_EQ(full.end, c.end) << "case " << i << " (" << c.session << "): " << full.error;
        EXPECT_EQ(shortcut.end, c.end) << "case " << i << " (" << c.session << "): " << shortcut.error;
        EXPECT_EQ(shortcut.transcript, full.transcript) << "case " << i << " (" << c.session << ")";
        EXPECT_EQ(kept.transcript, full.transcript) << "case " << i << " (" << c.session << "), one module kept";
        EXPECT_EQ(full.counts.rejoined, 0) << "case " << i << " (" << c.session << ")";
        EXPECT_EQ(shortcut.counts.runs, full.counts.runs) << "case " << i << " (" << c.session << ")";
        // The shortcut was taken, so the two transcripts compare what it skipped.
        EXPECT_GT(shortcut.counts.rejoined, 0) << "case " << i << " (" << c.session << ")";
    }
}

// A session the sweep's bound refuses, written at test time: its plain play
// is quick, its sweep would take hours.
struct LargeSweep {
    const char* what;
    std::string session;
};

std::string Repeated(const std::string& head, const std::string& line, int times) {
    std::string text = head;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Past the bound the sweep ends with its reason after the plain play alone:
// in little memory, without a line of transcript, and within a processor time
// (CMakeLists.txt) that the plain play keeps to with room to spare and its
// failing runs, hours of them, would pass: a sweep that began them is stopped
// there, and does not end by itself.
TEST_F(SweepProgram, PastItsBoundASweepIsRefusedBeforeAnyFailingRun) {
    const std::string document = "document 200 120\npath 40,40 160,40\n";
    const LargeSweep cases[] = {
        {"2000 hovers", Repeated(document, "move 100 41\nmove 40.5 40.5\n", 1000)},
        {"a press with 600 drag steps", document + "down 40.5 40.5\ndrag-to 160 100 600\nup 160 100\n"},
        {"1500 presses and releases", Repeated(document, "down 100 100\nup 100 100\n", 750)},
    };
    constexpr size_t kMemoryLimit = size_t{512} << 20;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto session = dir.path() / ("large-" + std::to_string(i) + ".session");
        std::ofstream(session, std::ios::binary) << cases[i].session;
        const BoundedRun run =
            RunBounded({SIMHOST_PROGRAM_PATH, "--sweep", session.string()}, dir.path(),
                       {kUnderAddressSanitizer ? 0 : kMemoryLimit, std::chrono::seconds(SWEEP_REFUSAL_PROCESSOR_SECONDS)});
        ASSERT_TRUE(run.exited) << "case " << i << " (" << cases[i].what << "): " << run.otherwise;
        EXPECT_EQ(run.status, 2) << "case " << i << " (" << cases[i].what << "): " << run.err;
        EXPECT_NE(run.err.find("large-" + std::to_string(i) + ".session: a sweep of its "), std::string::npos)
            << "case " << i << " (" << cases[i].what << "): " << run.err;
        EXPECT_NE(run.err.find(" calls a sweep may make"), std::string::npos)
            << "case " << i << " (" << cases[i].what << "): " << run.err;
        EXPECT_EQ(run.out, "") << "case " << i << " (" << cases[i].what << "): no run is played";
    }
}

// The help's row of --sweep gives the bound the sweep keeps, from the budget.
TEST(SweepHelp, GivesTheBound) {
    std::ostringstream out;
    simhost::WriteHelp(out);
    std::string help;
    for (const char c : out.str()) {  // the row's lines joined
        if (c != ' ' && c != '\n') help += c;
    }
    EXPECT_NE(help.find("callstimesitsrunspass" + std::to_string(simhost::kDefaultBudget.sweepCalls) +
                        "isrefused(status2)beforeanyrun."),
              std::string::npos)
        << out.str();
}

// A fault of the session's own that is still armed when its plain play ends
// could fire in a failing run where the plain play made no such call (the
// error box's): the sweep refuses the session, naming the line, rather than
// blaming the plug-in. One that fired and is spent, or was cleared, is swept.
TEST_F(SweepProgram, ASessionsOwnFaultLeftArmedIsRefusedWithItsLine) {
    struct Case {
        const char* what;
        std::string session;
        int status;
        const char* says;  // on standard error; empty for a sweep that runs
    };
    const std::string hover = "document 200 120\npath 40,40 160,40\nmove 40.5 40.5\n";
    const Case cases[] = {
        {"a box's call failing every time, no box in the play",
         hover + "fail \"ADM Dialog Suite\" 1 9 every\nmove 100 41\n", 2, "own.session:4: this fault fails every such call"},
        {"the same for every call, though it fires", "document 200 100\nfail \"ADM Dialog Suite\" 1 9 every\nabout\n",
         2, "own.session:2: this fault fails every such call"},
        {"a tenth hit test of two", hover + "fail \"AI Hit Test Suite\" 0 9 10\nmove 100 41\n", 2,
         "own.session:4: this fault never fires"},
        {"an acquisition that never comes", hover + "fail-acquire \"AI Pathfinder Suite\" 9 500\nmove 100 41\n", 2,
         "own.session:4: this fault never fires"},
        {"the first of two, cleared", hover + "fail \"ADM Dialog Suite\" 1 9 every\nclear-faults\n"
                                               "fail \"AI Hit Test Suite\" 0 9 7\nmove 100 41\n",
         2, "own.session:6: this fault never fires"},
        {"armed and cleared", hover + "fail \"ADM Dialog Suite\" 1 9 every\nclear-faults\nmove 100 41\n", 0, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::ofstream(dir.path() / "own.session", std::ios::binary) << cases[i].session;
        const Transcript sweep = RunSweep("--sweep " + Quote(dir.path() / "own.session"), dir);
        EXPECT_EQ(sweep.status, cases[i].status) << "case " << i << " (" << cases[i].what << "): " << sweep.err;
        if (cases[i].status != 0) {
            EXPECT_NE(sweep.err.find(cases[i].says), std::string::npos)
                << "case " << i << " (" << cases[i].what << "): " << sweep.err;
            EXPECT_EQ(sweep.text, "") << "case " << i << " (" << cases[i].what << "): no run is played";
        } else {
            EXPECT_EQ(sweep.err, "") << "case " << i << " (" << cases[i].what << ")";
            EXPECT_NE(sweep.text.find("\nsweep end runs "), std::string::npos) << "case " << i;
        }
    }
}

}  // namespace
}  // namespace simhost_test
