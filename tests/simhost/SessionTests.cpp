// Whole sessions: played in the host, and through the simhost program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HostFixture.h"
#include "simhost/session/LiveSession.h"
#include "simhost/session/Report.h"
#include "simhost/session/Session.h"
#include "simhost/session/Words.h"
#include "tool/CursorTracking.h"

namespace simhost_test {
namespace {

class SessionTest : public HostTest {
protected:
    // Loads the module and plays `text` with the machine-readable report.
    void Play(const std::string& text, const std::string& name) {
        std::string error;
        const auto session = simhost::Session::Parse(text, name, &error);
        ASSERT_TRUE(session) << error;
        LoadModule();
        simhost::PlayOptions options;
        options.machine = true;
        ASSERT_TRUE(session->Play(*host, out, options, &result, &error)) << error;
    }

    simhost::PlayResult result;
    std::ostringstream out;
};

// Strokes of every kind; the document must hold exactly these lines.
TEST_F(SessionTest, DocumentHoldsExactlyTheExpectedLines) {
    const char* text = R"(# end-to-end session
document 400 300
layer Art
path 0,0 200,0
tolerance 3
move 201 1
down 201 1
drag 250 30
drag 300 10
up 300 10
down 50 -2
drag-to 60 80 5
up 60 80
pref constrain/angle 10
down 20 100 shift
drag 120 110 shift
up 120 110 shift
keys alt
down 20 150
drag 77.5 151.25
up 77.5 151.25
keys none
down 0 200
drag 100 200
up 100 200
undo
)";
    Play(text, "e2e.session");
    if (HasFatalFailure()) return;

    const struct {
        Point start;
        double direction;
        double length;
    } expected[] = {
        {{200, 0}, 30, std::hypot(100.0, 10.0)},  // starts on the path's end anchor
        {{50, 0}, 90, std::hypot(10.0, 80.0)},    // starts on the segment below the press
        {{20, 100}, 10, std::hypot(100.0, 10.0)}, // Shift: 10 + k*45
        {{20, 150}, std::atan2(1.25, 57.5) * 180 / 3.14159265358979, std::hypot(57.5, 1.25)},  // Alt
    };
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), std::size(expected)) << out.str();
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].start.x, expected[i].start.x) << "line " << i;
        EXPECT_EQ(lines[i].start.y, expected[i].start.y) << "line " << i;
        EXPECT_NEAR(DirectionDegrees(lines[i]), expected[i].direction, 1e-4) << "line " << i;
        EXPECT_NEAR(Length(lines[i]), expected[i].length, 1e-3) << "line " << i;
    }
    EXPECT_EQ(result.linesDrawn, 4);
    EXPECT_EQ(result.errorsReported, 0);
    EXPECT_NE(out.str().find("cursor e2e.session:6 16002"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("summary lines 4 errors 0"), std::string::npos) << out.str();
    EXPECT_EQ(host->document().frame.width, 400.0f);
}

TEST(SessionResult, APathIsALineWhenItsPointsAreNotAllInOnePlace) {
    const struct {
        std::vector<Point> points;
        bool line;
    } cases[] = {
        {{}, false},                              // SetSegmentCount failed
        {{{5, 5}}, false},
        {{{0, 0}, {0, 0}}, false},                // the points were never stored
        {{{3, 4}, {3, 4}, {3, 4}}, false},
        {{{3, 4}, {3, 4.5f}}, true},
        {{{3, 4}, {9, 4}, {3, 4}}, true},         // closed on its start
        {{{-3e38f, 0}, {3e38f, 1}}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        simhost::Art art;
        for (const Point& p : cases[i].points) art.segments.push_back(PathSegment{p, p, p, 1});
        EXPECT_EQ(simhost::IsLine(art), cases[i].line) << "case " << i;
    }
}

// The page draws the frame apart from the art, from the document a session
// set it in: it must be the picture of that document up to its layers.
TEST_F(SessionTest, FrameSetBySessionIsThePictureBeforeItsLayers) {
    Play(R"(document 300 200
background #102030
title "Frame & art"
grid isometric 25 5 5
layer Art
path 10,10 90,40
)",
         "frame.session");
    if (HasFatalFailure()) return;
    const simhost::Document& document = host->document();
    EXPECT_EQ(document.frame.width, 300.0f);
    EXPECT_EQ(document.frame.height, 200.0f);
    EXPECT_EQ(document.frame.background, "#102030");
    EXPECT_EQ(document.frame.title, "Frame & art");
    EXPECT_EQ(document.frame.gridSpacing, 25.0f);
    std::string error;
    const std::string frame = simhost::RenderFrameSvg(document.frame, &error).value_or("");
    ASSERT_FALSE(frame.empty()) << error;
    const std::string picture = simhost::RenderSvg(document, &error).value_or("");
    ASSERT_FALSE(picture.empty()) << error;
    const std::string end = "</svg>\n";
    ASSERT_TRUE(frame.ends_with(end)) << frame;
    const std::string opened = frame.substr(0, frame.size() - end.size());
    EXPECT_TRUE(picture.starts_with(opened)) << "frame:\n" << frame << "picture:\n" << picture;
    EXPECT_NE(picture.find("<g id=\"Art\">", opened.size()), std::string::npos) << picture;
    EXPECT_NE(frame.find("<g id=\"guides\""), std::string::npos) << frame;
}

// Drags whose points the host refused to store leave paths that are no line:
// counted apart from the lines drawn.
TEST_F(SessionTest, DragsThatFailedAfterMakingTheirPathAreNoLinesDrawn) {
    Play(R"(document 300 200
layer Art
down 10 10
drag 90 10
up 90 10
fail "AI Path Suite" 3 '!lck' every
down 40 60
drag 120 100
up 120 100
down 40 120
drag 120 160
up 120 160
)",
         "failed-drags.session");
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.linesDrawn - result.emptyPaths, 1) << out.str();
    EXPECT_EQ(result.emptyPaths, 2) << out.str();
    EXPECT_EQ(result.errorsReported, 2) << out.str();
}

// The bundled demo must keep playing cleanly: every press lands where the
// drawing expects, so each snapped line runs along an isometric ray.
TEST_F(SessionTest, DemoSessionDrawsIsometricLinesWithoutErrors) {
    std::ifstream in(DEMO_SESSION_PATH);
    ASSERT_TRUE(in) << DEMO_SESSION_PATH;
    std::stringstream text;
    text << in.rdbuf();
    Play(text.str(), "demo.session");
    if (HasFatalFailure()) return;
    EXPECT_EQ(out.str().find("result "), std::string::npos) << "a message failed:\n" << out.str();
    EXPECT_EQ(result.errorsReported, 0);
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 30u);
    int offRay = 0;  // the Shift line and the Alt line
    for (const Line& line : lines) {
        const double direction = DirectionDegrees(line);
        const double fromRay = std::remainder(direction - 30.0, 60.0);
        if (std::abs(fromRay) > 1e-3) ++offRay;
    }
    EXPECT_EQ(offRay, 2);

    // Every line starts on other art: the press found an anchor or a segment.
    simhost::Document& document = host->document();
    document.tolerance = 0.01f;
    const auto arts = document.ArtsInPaintOrder();
    for (const auto& [layer, line] : arts) {
        if (!line->madeByPlugin) continue;
        bool attached = false;
        for (const auto& [otherLayer, other] : arts) {
            HitRecord hit{};
            if (other != line) document.HitTest(line->segments[0].point, other->id, &hit);
            attached = attached || hit.hitFlag != 0;
        }
        EXPECT_TRUE(attached) << "line " << line->id << " starts in open space";
    }
    std::string error;
    const std::string svg = simhost::RenderSvg(host->document(), &error).value_or("");
    ASSERT_FALSE(svg.empty()) << error;
    size_t drawn = 0;
    for (size_t at = svg.find("trax-line"); at != std::string::npos; at = svg.find("trax-line", at + 1)) ++drawn;
    EXPECT_EQ(drawn, lines.size());
}

// A view that zooms sets the tolerance to its pixels over the zoom, as a
// session line: a point d away from a path hits it when the tolerance is more
// than d and misses it when it is less, so a replay finds the same paths.
TEST_F(SessionTest, ToleranceLineSetsHowFarTheHitTestReaches) {
    constexpr int kPlain = kCursorPlain;
    constexpr int kOnSegment = kCursorOnSegment;
    const struct {
        const char* tolerance;  // 3 pixels at 400 % and at 25 %
        const char* distance;
        int cursor;
    } cases[] = {
        {"0.75", "0.7", kOnSegment},
        {"0.75", "0.8", kPlain},
        {"12", "11.9", kOnSegment},
        {"12", "12.1", kPlain},
    };
    std::string text = "document 200 100\nlayer Art\npath 0,0 100,0\n";
    int line = 3;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        text += std::string("tolerance ") + c.tolerance + "\nmove 50 " + c.distance + "\n";
        line += 2;
        expected.push_back("cursor tolerance.session:" + std::to_string(line) + " " + std::to_string(c.cursor) + "\n");
    }
    Play(text, "tolerance.session");
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NE(out.str().find(expected[i]), std::string::npos) << "case " << i << ": " << out.str();
    }
}

// A bad line of each command gives that command's usage, and the reason
// where the words alone do not show it. Every command has a case here.
TEST(SessionParse, BadLineGivesTheCommandsUsage) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"document 400", "usage: document W H"},
        {"document 400 -1", "usage: document W H (W and H must be positive)"},
        {"background red", "usage: background #rrggbb"},
        {"title A B", "usage: title \"TEXT\""},
        {"grid isometric 20 1", "usage: grid isometric SPACING [X Y] | grid none"},
        {"grid isometric 0", "usage: grid isometric SPACING [X Y] | grid none (SPACING must be positive)"},
        {"layer Art shown", "usage: layer NAME [hidden] [locked] (unexpected \"shown\")"},
        {"layer Art\nlayer Art", "usage: layer NAME [hidden] [locked] (layer \"Art\" is already defined)"},
        {"current-layer Art", "usage: current-layer NAME (no layer \"Art\" is defined above this line)"},
        {"layer Art\nlock-layer Art yes", "usage: lock-layer NAME on|off"},
        {"lock-layer Art on", "usage: lock-layer NAME on|off (no layer \"Art\" is defined above this line)"},
        {"style fill #12345", "usage: style [fill C|none] [stroke C|none] [width W] (\"#12345\" is not a colour)"},
        {"style", "usage: style [fill C|none] [stroke C|none] [width W]"},
        {"path closed 1,2 3;4", "usage: path [closed] [locked] [hidden] P P ... (\"3;4\" is not a point)"},
        {"path closed", "usage: path [closed] [locked] [hidden] P P ... (no point)"},
        {"text 1 2 12", "usage: text X Y SIZE \"TEXT\" [locked] [hidden]"},
        {"tolerance -1", "usage: tolerance T (T must be more than 0 and at most 1000)"},
        {"tolerance 0", "usage: tolerance T (T must be more than 0 and at most 1000)"},
        {"tolerance 1000.5", "usage: tolerance T (T must be more than 0 and at most 1000)"},
        {"tolerance inf", "usage: tolerance T"},
        {"pref constrain/angle", "usage: pref KEY VALUE | pref KEY none"},
        {"options 0x100000000", "usage: options WORD"},
        {"keys", "usage: keys [shift] [alt] | keys none"},
        {"move 10", "usage: move X Y [shift] [alt]"},
        {"down 1 2 ctrl", "usage: down X Y [shift] [alt] (unexpected \"ctrl\")"},
        {"drag 10 ten", "usage: drag X Y [shift] [alt]"},
        {"up", "usage: up X Y [shift] [alt]"},
        {"drag-to 1 2 2.5", "usage: drag-to X Y STEPS [shift] [alt] (STEPS must be a whole number from 1 to 1000)"},
        {"tool", "usage: tool NAME | tool default"},
        {"undo 2", "usage: undo"},
        {"redo 2", "usage: redo"},
        {"about box", "usage: about"},
        {"string 16050 x \"T\"", "usage: string LIST INDEX \"TEXT\""},
        {"unload now", "usage: unload"},
        {"reload now", "usage: reload"},
        {"fail \"AI Path Suite\" 3", "usage: fail \"SUITE\" ENTRY CODE [NTH|every]"},
        {"fail \"AI Path Suite\" 3 0", "usage: fail \"SUITE\" ENTRY CODE [NTH|every] (CODE must not be 0)"},
        // A fault that could never fire is refused: no such suite, an entry the host does not answer, a call
        // the system answers on Windows.
        {"fail \"No Such Suite\" 3 12", "usage: fail \"SUITE\" ENTRY CODE [NTH|every] (the host has no suite \"No Such Suite\")"},
        {"fail \"AI Path Suite\" 201 12",
         "usage: fail \"SUITE\" ENTRY CODE [NTH|every] (\"AI Path Suite\" has no entry 201 that the host answers; it "
         "answers 1, 3, 7, 8)"},
        {"fail \"AI Path Suite\" 0 12",
         "usage: fail \"SUITE\" ENTRY CODE [NTH|every] (\"AI Path Suite\" has no entry 0 that the host answers; it "
         "answers 1, 3, 7, 8)"},
        {"fail \"basic\" 3 12",
         "usage: fail \"SUITE\" ENTRY CODE [NTH|every] (\"basic\" has no entry 3 that the host answers; it answers 0, 1, 2)"},
        {"fail LoadCursorA -1 12",
         "usage: fail \"SUITE\" ENTRY CODE [NTH|every] (LoadCursorA is the system's own call on Windows, where no fault "
         "can reach it)"},
        {"fail-acquire \"AI Path Suite\" 12 0", "usage: fail-acquire \"SUITE\" CODE [NTH|every] (NTH must be 1 or more, or every)"},
        {"fail-acquire basic 12",
         "usage: fail-acquire \"SUITE\" CODE [NTH|every] (the basic suite is not acquired or released: fail \"basic\" "
         "ENTRY fails its calls)"},
        {"fail-release \"AI Path Suite\"", "usage: fail-release \"SUITE\" CODE [NTH|every]"},
        {"fail-release GetKeyboardState 12",
         "usage: fail-release \"SUITE\" CODE [NTH|every] (GetKeyboardState is the system's own call on Windows, where no "
         "fault can reach it)"},
        {"fail-release \"AI Path\" 12", "usage: fail-release \"SUITE\" CODE [NTH|every] (the host has no suite \"AI Path\")"},
        {"clear-faults all", "usage: clear-faults"},
    };
    std::set<std::string, std::less<>> tested;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = cases[i].line;
        const size_t lineStart = text.rfind('\n') + 1;  // the bad line is the last one
        const int lineNumber = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
        std::string error;
        EXPECT_FALSE(simhost::Session::Parse(text, "bad.session", &error)) << "case " << i;
        EXPECT_EQ(error, "bad.session:" + std::to_string(lineNumber) + ": " + cases[i].error) << "case " << i;
        tested.insert(text.substr(lineStart, text.find(' ', lineStart) - lineStart));
    }
    for (const simhost::SessionCommand& command : simhost::SessionCommands()) {
        EXPECT_TRUE(tested.contains(command.verb)) << "no bad line of \"" << command.verb << "\" is tested";
    }
}

// A fault on any call the host answers is armed: the basic suite's, a suite's
// entry, an acquisition and a release.
TEST(SessionParse, FaultOnACallTheHostAnswersIsAccepted) {
    const char* lines[] = {"fail basic 2 12", "fail \"AI Path Suite\" 8 'parm' every", "fail-acquire \"ADM Item Suite\" -108 2",
                           "fail-release \"AI Tool Suite\" 12"};
    for (size_t i = 0; i < std::size(lines); ++i) {
        std::string error;
        EXPECT_TRUE(simhost::Session::Parse(lines[i], "good.session", &error)) << "case " << i << ": " << error;
    }
}

// Every line of the --machine report has the form of exactly one row of the
// report's table, over every bundled session and the odd cases (a failed
// "Startup", an alert, nothing to undo), and every row shows up.
TEST(SimhostProgram, MachineReportLinesAreRowsOfItsTable) {
    const std::string missing = MissingProgram();
    if (!missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    std::vector<std::pair<std::filesystem::path, std::string>> runs;  // session, further options
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(DEMO_SESSION_PATH).parent_path())) {
        if (entry.path().extension() == ".session") runs.emplace_back(entry.path(), "");
    }
    std::sort(runs.begin(), runs.end());
    ASSERT_GE(runs.size(), 3u) << "the bundled sessions";
    const auto failedStartup = dir.path() / "failed-startup.session";
    std::ofstream(failedStartup) << "layer Art\nfail \"AI Tool Suite\" 0 12\nmove 10 10\nundo\nredo\n";
    const auto alert = dir.path() / "alert.session";
    std::ofstream(alert) << "fail-acquire \"ADM Dialog Suite\" 12\nmove 10 10\n";
    runs.emplace_back(failedStartup, "");
    runs.emplace_back(alert, "--trace");

    std::set<simhost::ReportLine> seen;
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto& [session, options] = runs[i];
        std::string err;
        ASSERT_EQ(RunProgram("--machine " + options + " --svg \"" + (dir.path() / "out.svg").string() + "\" \"" +
                                 session.string() + "\"",
                             dir.path(), &err),
                  0)
            << "run " << i << " (" << session.filename() << "): " << err;
        std::istringstream report(ReadText(dir.path() / "stdout.txt"));
        for (std::string line; std::getline(report, line);) {
            std::vector<simhost::ReportLine> rows;
            for (const simhost::ReportLineRow& row : simhost::ReportLineRows()) {
                if (simhost::HasForm(line, row)) rows.push_back(row.kind);
            }
            EXPECT_EQ(rows.size(), 1u) << "run " << i << " (" << session.filename() << "): \"" << line << "\" has the form of "
                                      << rows.size() << " rows";
            seen.insert(rows.begin(), rows.end());
        }
    }
    for (const simhost::ReportLineRow& row : simhost::ReportLineRows()) {
        EXPECT_TRUE(seen.contains(row.kind)) << "no report showed a line of \"" << row.form << "\"";
    }
}

// The report's documentation shows the table as the program has it.
TEST(SimhostProgram, MachineReportDocumentShowsTheTable) {
    const std::string doc = ReadText(MACHINE_REPORT_DOC);
    ASSERT_FALSE(doc.empty()) << MACHINE_REPORT_DOC;
    for (const simhost::ReportLineRow& row : simhost::ReportLineRows()) {
        const std::string expected = "| `" + std::string(row.form) + "` | " + std::string(row.meaning) + " |";
        EXPECT_NE(doc.find(expected), std::string::npos) << MACHINE_REPORT_DOC << " lacks the row\n" << expected;
    }
    for (const simhost::ReportField& field : simhost::ReportFields()) {
        const std::string expected = "| `" + std::string(field.name) + "` | " + std::string(field.meaning) + " |";
        EXPECT_NE(doc.find(expected), std::string::npos) << MACHINE_REPORT_DOC << " lacks the field\n" << expected;
    }
}

// A budget small enough that a short line passes each of its bounds.
simhost::InputBudget SmallBudget() {
    simhost::InputBudget budget;
    budget.sessionBytes = 64;
    budget.sessionLineBytes = 40;
    budget.textBytes = 10;
    budget.sessionLayers = 2;
    budget.pathPoints = 3;
    budget.sessionArts = 2;
    budget.sessionPoints = 5;
    budget.dragSteps = 10;
    // Room for "Startup" and a message or two, not for a drag of ten steps.
    budget.sessionWork = 100000;
    budget.sessionBoxes = 1;
    budget.documentSide = 1000;
    budget.gridLines = 100;
    return budget;
}

// What the parser refuses, naming the line: control characters, and what
// passes the budget. Tab and carriage return part words.
TEST(SessionParse, RefusesControlCharactersAndWhatPassesTheBudget) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::string error;  // empty: the text parses
    } cases[] = {
        {"layer A\nmove 1 2\0 alt"s, "bad.session:2: control character \\x00 at byte 9 (only spaces, tabs and carriage returns may part words)"},
        {"title \"a\x01\"", "bad.session:1: control character \\x01 at byte 9 (only spaces, tabs and carriage returns may part words)"},
        {"move 1 2\x7f", "bad.session:1: control character \\x7f at byte 9 (only spaces, tabs and carriage returns may part words)"},
        {"move\t1 2\r\ndown 1\t2 shift\r\n", ""},
        {"title \"" + std::string(11, 'x') + "\"", "bad.session:1: a word or text of 11 bytes; one has at most 10"},
        {"title \"" + std::string(10, 'x') + "\"", ""},
        {"#" + std::string(40, 'x'), "bad.session:1: the line has 41 bytes; a line has at most 40"},
        {"layer A\nlayer B\nlayer C", "bad.session:3: usage: layer NAME [hidden] [locked] (a session defines at most 2 layers)"},
        {"layer A\nlayer B\nlayer B", "bad.session:3: usage: layer NAME [hidden] [locked] (layer \"B\" is already defined)"},
        {"path 1,1 2,2 3,3 4,4", "bad.session:1: usage: path [closed] [locked] [hidden] P P ... (a path has at most 3 points)"},
        {"drag-to 1 2 11", "bad.session:1: usage: drag-to X Y STEPS [shift] [alt] (STEPS must be a whole number from 1 to 10)"},
        {"document 1001 5", "bad.session:1: usage: document W H (W and H must be at most 1000)"},
        {"move 1e-50 2", "bad.session:1: usage: move X Y [shift] [alt] (\"1e-50\" is nearer 0 than a float's smallest, 1.4e-45)"},
        {"pref a/b 4e38", "bad.session:1: usage: pref KEY VALUE | pref KEY none (\"4e38\" is beyond a float's largest, 3.4028235e38)"},
        {"move +-5 2", "bad.session:1: usage: move X Y [shift] [alt]"},
        {"# 30 bytes of comment, and its\n# 30 more bytes, 60 in all, yes\n##", "bad.session:3: the session passes 64 bytes in this line; a session has at most that"},
        {"# 30 bytes of comment, and its\n# 30 more bytes, 60 in all, yes\n#", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string error;
        const auto session = simhost::Session::Parse(cases[i].text, "bad.session", &error, SmallBudget());
        EXPECT_EQ(session.has_value(), cases[i].error.empty()) << "case " << i << ": " << error;
        EXPECT_EQ(error, cases[i].error) << "case " << i;
    }
}

// What is refused as the session plays, naming the line, before the line
// changes anything: the grid and the artboard together, the art made, the
// messages sent and the boxes opened.
TEST(SessionPlay, RefusesWhatPassesTheBudgetAtTheLineThatDoes) {
    const std::string missing = MissingBuildOutputs();
    if (!missing.empty()) GTEST_SKIP() << missing;
    // What the lines before the refused one left of the frame.
    struct Left {
        float width = 600, height = 400, gridSpacing = 0, gridX = 0;
    };
    const struct {
        const char* text;
        const char* error;  // the start of it
        Left frame;
    } cases[] = {
        {"document 100 100\ngrid isometric 1e-30", "bad.session:2: the isometric grid would draw 5.464e+32 guide lines over the 100 x 100 artboard; a picture has at most 100", {100, 100, 0, 0}},
        {"document 100 100\ngrid isometric 10 5 5\ndocument 1000 1000", "bad.session:3: the isometric grid would draw 5", {100, 100, 10, 5}},
        {"document 100 100\ngrid isometric 10\ngrid none\ndocument 1000 1000\ngrid isometric 10", "bad.session:5: the isometric grid would draw", {1000, 1000, 0, 0}},
        {"path 1,1 2,2\ntext 1 1 1 a\npath 3,3", "bad.session:3: the session has made 2 paths and texts, the most it may", {}},
        {"path 1,1 2,2 3,3\npath 3,3 4,4 5,5", "bad.session:2: the session's paths would have more than 5 points", {}},
        {"move 1 1\ndrag-to 5 5 10\nmove 2 2", "bad.session:2: the session's work passes its budget of 100000 work units", {}},
        {"about\nabout", "bad.session:2: the session has opened 1 boxes, the most it may", {}},
    };
    simhost::InputBudget budget = SmallBudget();
    budget.sessionBytes = 1024;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string error;
        const auto session = simhost::Session::Parse(cases[i].text, "bad.session", &error, budget);
        ASSERT_TRUE(session) << "case " << i << ": " << error;
        simhost::Host host;
        ASSERT_TRUE(host.Load(TRAX_MODULE_PATH, TRAX_RESOURCES_PATH, &error)) << error;
        simhost::PlayResult result;
        std::ostringstream out;
        EXPECT_FALSE(session->Play(host, out, simhost::PlayOptions{}, &result, &error)) << "case " << i;
        EXPECT_EQ(error.substr(0, std::string(cases[i].error).size()), cases[i].error) << "case " << i << ": " << error;
        const Left& left = cases[i].frame;
        const simhost::Frame& frame = host.document().frame;
        EXPECT_EQ(frame.width, left.width) << "case " << i;
        EXPECT_EQ(frame.height, left.height) << "case " << i;
        EXPECT_EQ(frame.gridSpacing, left.gridSpacing) << "case " << i;
        EXPECT_EQ(frame.gridOrigin.x, left.gridX) << "case " << i;
    }
}

// A line the meter cannot cover is refused before its message is sent. Each
// press lands inside a long path's box but far from its pieces: its price
// (every segment of the path) is far above what the press then costs (the
// few segments the index offers), so the meter runs low at a press.
TEST(SessionPlay, ALineRefusedForTheMeterSendsNothing) {
    const std::string missing = MissingBuildOutputs();
    if (missing.size() > 0) GTEST_SKIP() << missing;
    std::string text = "layer A\npath";
    for (int i = 0; i < 16000; ++i) text += i % 4 == 0 ? " 0,0" : i % 4 == 1 ? " 9,0" : i % 4 == 2 ? " 9,9" : " 0,9";
    text += "\n";
    for (int i = 0; i < 400; ++i) text += "drag-to 500 500 10\ndown 4.5 4.5\nup 4.5 4.5\n";
    simhost::InputBudget budget;
    budget.sessionWork = 60'000'000;  // the path takes some 50 000 000 of it
    std::string error;
    const auto session = simhost::Session::Parse(text, "meter.session", &error, budget);
    ASSERT_TRUE(session) << error;
    simhost::Host host;
    ASSERT_TRUE(host.Load(TRAX_MODULE_PATH, TRAX_RESOURCES_PATH, &error)) << error;
    std::vector<std::string> sent;
    host.messageDone = [&sent](const char* selector, ErrorCode) { sent.emplace_back(selector); };
    simhost::PlayResult result;
    std::ostringstream out;
    ASSERT_FALSE(session->Play(host, out, simhost::PlayOptions{}, &result, &error));

    const std::string prefix = "meter.session:";
    ASSERT_EQ(error.substr(0, prefix.size()), prefix) << error;
    const int line = std::stoi(error.substr(prefix.size()));
    EXPECT_EQ((line - 3) % 3, 1) << "the refused line is a press: " << error;
    EXPECT_NE(error.find("the session's work passes its budget of 60000000 work units"), std::string::npos) << error;
    const auto downs = std::count(sent.begin(), sent.end(), std::string(kSelectorMouseDown));
    EXPECT_EQ(downs, (line - 3) / 3) << "one press sent for each press line before the refused one";
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), kSelectorMouseDrag) << "the last message sent is the drag before the refused press";
}

// The module and a live session on it, as the page has them. One host holds
// the module at a time: a test lets one go before it makes the next.
struct LivePage {
    explicit LivePage(const simhost::InputBudget& budget = simhost::kDefaultBudget)
        : live(host, out, options, "page.session", budget) {
        std::string error;
        EXPECT_TRUE(host.Load(TRAX_MODULE_PATH, TRAX_RESOURCES_PATH, &error)) << error;
    }
    std::vector<std::string> LayerNames() {
        std::vector<std::string> names;
        for (const simhost::Layer& layer : host.document().Layers()) names.push_back(layer.name);
        return names;
    }

    simhost::Host host;
    std::ostringstream out;
    const simhost::PlayOptions options{};
    simhost::LiveSession live;
};

// The page's live session keeps the same rules, and keeps only the lines
// played, so that what it kept replays natively to the same drawing.
TEST(LiveSession, RefusesAsAFileDoesAndKeepsOnlyWhatItPlayed) {
    const std::string missing = MissingBuildOutputs();
    if (!missing.empty()) GTEST_SKIP() << missing;
    using namespace std::string_literals;
    const struct {
        std::string lines;
        const char* error;  // empty: played
    } steps[] = {
        {"layer A\ndown 10 10\n", ""},
        {"drag 1e-50 10\n", "page.session:3: usage: drag X Y [shift] [alt] (\"1e-50\" is nearer 0"},
        {"drag 60 12\0\n"s, "page.session:3: control character \\x00 at byte 11"},
        {"drag 60 12\nup 60 12\n", ""},
        {"grid isometric 0.01\n", "page.session:5: the isometric grid would draw"},
        {"# the session's 64 bytes are almost all kept by now\n", "page.session:5: the session passes 64 bytes"},
    };
    std::string error, kept;
    std::vector<std::string> drawn;
    {
        LivePage page(SmallBudget());
        for (size_t i = 0; i < std::size(steps); ++i) {
            error.clear();
            EXPECT_EQ(page.live.Play(steps[i].lines, &error), *steps[i].error == '\0') << "step " << i << ": " << error;
            EXPECT_EQ(error.substr(0, std::string(steps[i].error).size()), steps[i].error) << "step " << i << ": " << error;
        }
        EXPECT_EQ(page.host.document().frame.gridSpacing, 0.0f);
        kept = page.live.Text();
        drawn = simhost::DrawnLines(page.host.document());
    }
    EXPECT_EQ(kept, "layer A\ndown 10 10\ndrag 60 12\nup 60 12\n");
    ASSERT_EQ(drawn.size(), 1u);
    const auto replay = simhost::Session::Parse(kept, "page.session", &error, SmallBudget());
    ASSERT_TRUE(replay) << error;
    simhost::Host host;
    ASSERT_TRUE(host.Load(TRAX_MODULE_PATH, TRAX_RESOURCES_PATH, &error)) << error;
    simhost::PlayResult result;
    std::ostringstream out;
    ASSERT_TRUE(replay->Play(host, out, simhost::PlayOptions{}, &result, &error)) << error;
    EXPECT_EQ(simhost::DrawnLines(host.document()), drawn);
}

// A "tool" line naming no tool is refused after the module was started to
// look for it: the kept text starts it at the same place.
TEST(LiveSession, ARefusedLineThatStartedTheModuleIsKeptAsAStart) {
    const std::string missing = MissingBuildOutputs();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string error, kept;
    std::vector<std::string> layers;
    {
        LivePage page;
        EXPECT_FALSE(page.live.Play("tool NoSuchTool\n", &error));
        EXPECT_EQ(error, "page.session:1: the toolbox has no tool \"NoSuchTool\"");
        ASSERT_TRUE(page.live.Play("layer Art\n", &error)) << error;
        kept = page.live.Text();
        layers = page.LayerNames();
    }
    EXPECT_EQ(kept, "tool default\nlayer Art\n");
    EXPECT_EQ(layers, (std::vector<std::string>{"Layer 1", "Art"}));
    LivePage replay;
    ASSERT_TRUE(replay.live.Play(kept, &error)) << error;
    EXPECT_EQ(replay.LayerNames(), layers);
}

// A line refused as it is played (here for the meter, which the text kept
// before it spent) defines no layer: the same line again is refused for the
// same reason, not as a layer defined twice.
TEST(LiveSession, ALayerLineRefusedAsItPlaysDefinesNoLayer) {
    const std::string missing = MissingBuildOutputs();
    if (!missing.empty()) GTEST_SKIP() << missing;
    simhost::InputBudget budget;
    budget.sessionWork = 100;  // less than the first line's kept bytes are charged
    LivePage page(budget);
    std::string error;
    ASSERT_TRUE(page.live.Play("layer A\n", &error)) << error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        error.clear();
        EXPECT_FALSE(page.live.Play("layer B\n", &error)) << "attempt " << attempt;
        EXPECT_EQ(error, "page.session:2: " + page.host.meter().Reason()) << "attempt " << attempt;
    }
    EXPECT_EQ(page.live.Text(), "layer A\n");
}

// The page plays a session line by line and never ends it; the same text
// played as a file ends with "Startup" and "Shutdown". Both must leave the
// same layers, so that a drawing's session replays to the same picture.
TEST(LiveSession, EndsWithTheLayersAFileOfItsLinesEndsWith) {
    const std::string missing = MissingBuildOutputs();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const struct {
        const char* text;
        std::vector<std::string> layers;
    } cases[] = {
        {"document 200 100\n", {}},
        {"document 200 100\nlayer Art\n", {"Art"}},
        {"tool default\n", {"Layer 1"}},
        {"document 200 100\nmove 10 10\n", {"Layer 1"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string error;
        {
            LivePage page;
            ASSERT_TRUE(page.live.Play(cases[i].text, &error)) << "case " << i << ": " << error;
            EXPECT_EQ(page.LayerNames(), cases[i].layers) << "case " << i << " live";
        }
        const auto session = simhost::Session::Parse(cases[i].text, "file.session", &error);
        ASSERT_TRUE(session) << "case " << i << ": " << error;
        simhost::Host host;
        ASSERT_TRUE(host.Load(TRAX_MODULE_PATH, TRAX_RESOURCES_PATH, &error)) << "case " << i << ": " << error;
        simhost::PlayResult result;
        std::ostringstream out;
        ASSERT_TRUE(session->Play(host, out, {}, &result, &error)) << "case " << i << ": " << error;
        std::vector<std::string> names;
        for (const simhost::Layer& layer : host.document().Layers()) names.push_back(layer.name);
        EXPECT_EQ(names, cases[i].layers) << "case " << i << " file";
    }
}

TEST(SimhostProgram, BadSessionLineExitsWithTwoNamingFileAndLineAndWritesNothing) {
    const std::string missing = MissingProgram();
    if (!missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    const struct {
        const char* session;
        const char* message;
    } cases[] = {
        {"layer Art\nmove 10 10\ndrag 10 ten\n", "bad.session:3:"},
        {"layer Art\nfly 1 2\n", "bad.session:2: unknown command \"fly\""},
        {"layer Art\ndown 1 2 ctrl\n", "bad.session:2:"},
        {"layer Art\ntool NoSuchTool\ndown 1 2\n", "bad.session:2: the toolbox has no tool"},
        {"text 1 2 12 \"open\n", "bad.session:1: unterminated"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto session = dir.path() / "bad.session";
        std::ofstream(session) << cases[i].session;
        const auto svg = dir.path() / "out.svg";
        std::string err;
        EXPECT_EQ(RunProgram("--svg \"" + svg.string() + "\" \"" + session.string() + "\"", dir.path(), &err), 2)
            << "case " << i;
        EXPECT_NE(err.find(cases[i].message), std::string::npos) << "case " << i << ": " << err;
        EXPECT_FALSE(std::filesystem::exists(svg)) << "case " << i;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.svg.tmp")) << "case " << i;
    }

    const auto good = dir.path() / "good.session";
    std::ofstream(good) << "layer Art\ndown 10 10\ndrag 60 12\nup 60 12\n";
    std::string err;
    ASSERT_EQ(RunProgram("--svg \"" + (dir.path() / "good.svg").string() + "\" \"" + good.string() + "\"", dir.path(), &err), 0)
        << err;
    std::ifstream picture(dir.path() / "good.svg");
    std::stringstream svg;
    svg << picture.rdbuf();
    EXPECT_NE(svg.str().find("class=\"trax-line\""), std::string::npos) << svg.str();
}

}  // namespace
}  // namespace simhost_test
