// Hostile sessions through the real simhost program. Each must end by
// itself with its exit status and its `FILE:LINE: reason` (the work meter's
// verdict, where it stops the session), within its processor time and under a
// memory limit (left out where AddressSanitizer reserves its shadow memory),
// print no more than the work meter lets a report have, and leave no picture
// behind (but the one of a session that ends well): no SVG, no half-written
// temporary, no box pictures.
//
// Each case is its own ctest test (CMakeLists.txt), which gives the child's
// processor time; its TIMEOUT lies past the wall-clock backstop, so that a
// hang shows as a failure that names the case rather than as a killed test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BoundedRun.h"

namespace {

namespace fs = std::filesystem;

// Far above what simhost needs for any session within its budget (about
// 200 MiB at the largest), far below what the faults fixed here took.
constexpr size_t kMemoryLimit = size_t{768} << 20;

// The most a report may print: the work budget buys 64 MiB of it.
constexpr size_t kMostReport = size_t{64} << 20;

// The meter's refusal, named on the line that passes it.
constexpr const char* kMeterSpent = ": the session's work passes its budget of 10000000000 work units";

std::string Repeat(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

std::string Numbered(const char* format, size_t count) {
    std::string out;
    char line[64];
    for (size_t i = 1; i <= count; ++i) {
        std::snprintf(line, sizeof line, format, i);
        out += line;
    }
    return out;
}

struct HostileCase {
    const char* name;
    std::function<std::string()> session;  // the session file's bytes
    int status;                            // the exit status
    std::string message;                   // in standard error
    bool sparse = false;                   // the file is a hole of 4 GiB of zero bytes instead
    // A million messages take minutes under the sanitizers: left to the plain build.
    bool plainBuildOnly = false;
    // The session lies this many characters of folder names deep.
    size_t folderChars = 0;
};

// 71 paths of 14 002 points on the edges of one small square, as many points
// as a session may have, and `moves` moves to the square's middle: every
// path's box holds the pointer, no piece comes within the tolerance.
std::string HeavyPaths(size_t moves) {
    std::string path = "path";
    const char* const corners[] = {" 0,0", " 9,0", " 9,9", " 0,9"};
    for (size_t i = 0; i < 14002; ++i) path += corners[i % 4];
    return "layer Art\n" + Repeat(path + "\n", 71) + Repeat("move 4.5 4.5\n", moves);
}

// gtest names a case by its name alone.
void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }

const std::vector<HostileCase>& Cases() {
    static const std::vector<HostileCase> cases = {
        {"TinyGridSpacing", [] { return std::string("document 100 100\ngrid isometric 1e-30\n"); }, 2,
         "hostile.session:2: the isometric grid would draw 5.464e+32 guide lines over the 100 x 100 artboard; a picture "
         "has at most 4096"},
        {"FineGridOnASmallDocument", [] { return std::string("document 100 100\ngrid isometric 0.0001\n"); }, 2,
         "hostile.session:2: the isometric grid would draw"},
        {"LargeDocumentUnderAGrid", [] { return std::string("grid isometric 10\ndocument 100000 100000\n"); }, 2,
         "hostile.session:2: the isometric grid would draw"},
        {"DocumentPastItsSide", [] { return std::string("document 1e30 1e30\ngrid isometric 1\n"); }, 2,
         "hostile.session:1: usage: document W H (W and H must be at most 100000)"},
        {"NumberNearerZeroThanAFloat", [] { return std::string("layer Art\nmove 1e-50 1\n"); }, 2,
         "hostile.session:2: usage: move X Y [shift] [alt] (\"1e-50\" is nearer 0 than a float's smallest, 1.4e-45)"},
        {"NulByte", [] { return std::string("layer Art\ndown 10 10\0drag 60 12\nup 60 12\n", 40); }, 2,
         "hostile.session:2: control character \\x00 at byte 11"},
        {"LongLine", [] { return "# " + std::string(size_t{1} << 20, 'x') + "\n"; }, 2,
         "hostile.session:1: the line has 1048578 bytes; a line has at most 65536"},
        {"LongText", [] { return "title \"" + std::string(5000, 'x') + "\"\n"; }, 2,
         "hostile.session:1: a word or text of 5000 bytes; one has at most 4096"},
        {"SessionPastItsSize", [] { return Repeat("# a comment line of sixty-four bytes, over and over and over...\n", 270000); },
         2, "hostile.session:262145: the session passes 16777216 bytes in this line"},
        // 4 GiB of zero bytes, on disk as a hole: read whole, it would pass the memory limit.
        {"FourGigabyteFile", [] { return std::string(); }, 2, "hostile.session:1: the session passes 16777216 bytes", true},
        // Within every bound of a session, but its picture is over 60 MB ('<' is written "&lt;").
        {"PicturePastItsSize", [] { return Repeat("text 1 1 1 \"" + std::string(4000, '<') + "\"\n", 4000); }, 1,
         "the picture would pass 33554432 bytes, the most a picture may have; nothing written"},
        // Within the 32 MiB bound on a picture (some 12 MB), but the moves before it leave too little of the
        // work budget to write it.
        {"PictureTheBudgetCannotPayFor",
         [] { return "layer Art\n" + Repeat("text 1 1 1 \"" + std::string(1000, '<') + "\"\n", 3000) + Repeat("move 300 300\n", 800000); },
         2, "hostile.session:end: the pictures are not written: the session's work passes its budget", false, true},
        {"ManyBoxes", [] { return Repeat("about\n", 300); }, 2,
         "hostile.session:257: the session has opened 256 boxes, the most it may"},
        {"ManyLayers", [] { return Numbered("layer L%zu\n", 1100); }, 2,
         "hostile.session:1025: usage: layer NAME [hidden] [locked] (a session defines at most 1024 layers)"},
        {"ManyTexts", [] { return Repeat("text 1 1 1 a\n", 100001); }, 2,
         "hostile.session:100001: the session has made 100000 paths and texts, the most it may"},
        {"ManyPoints", [] { return Repeat("path" + Repeat(" 1,1", 16000) + "\n", 70); }, 2,
         "hostile.session:66: the session's paths would have more than 1048576 points"},
        // 20 000 paths piled at one spot: every move looks at all of them.
        {"PiledUpArt", [] { return "layer Art\n" + Repeat("path 10,10 11,11\n", 20000) + Repeat("move 10 10\n", 10000); }, 2,
         kMeterSpent, false, true},
        {"ManyDragSteps", [] { return "layer Art\ndown 1 1\n" + Repeat("drag-to 500 500 1000\ndrag-to 1 1 1000\n", 1000); },
         2, kMeterSpent, false, true},
        // The segment index finds no piece near the pointer quickly: 20 000 moves fit.
        {"HeavyPathsFewMoves", [] { return HeavyPaths(20000); }, 0, ""},
        // 900 000 do not: the meter stops them within seconds.
        {"HeavyPathsManyMoves", [] { return HeavyPaths(900000); }, 2, kMeterSpent, false, true},
        // Each undo prints that there is nothing to undo, with the session's long path.
        {"UndoFloodFromALongFolder", [] { return Repeat("undo\n", (size_t{16} << 20) / 5); }, 2, kMeterSpent, false, false,
         3828},
    };
    return cases;
}

// The seconds of processor time the child may use: HOSTILE_PROCESSOR_SECONDS
// (each case's, from CMakeLists.txt), or RunLimits' own.
std::chrono::seconds ProcessorLimit() {
    const char* seconds = std::getenv("HOSTILE_PROCESSOR_SECONDS");
    return seconds != nullptr ? std::chrono::seconds(std::atoi(seconds)) : simhost_test::RunLimits{}.processor;
}

class HostileSession : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSession, EndsWithItsStatusAndLeavesNoPicture) {
    if (!fs::exists(SIMHOST_PROGRAM_PATH) || !fs::exists(TRAX_MODULE_PATH)) {
        GTEST_SKIP() << SIMHOST_PROGRAM_PATH << " or " << TRAX_MODULE_PATH << " has not been built";
    }
    const HostileCase& hostile = GetParam();
    if (hostile.plainBuildOnly && simhost_test::kUnderAddressSanitizer) {
        GTEST_SKIP() << hostile.name << " takes minutes under the sanitizers";
    }
    const fs::path dir = fs::temp_directory_path() / ("hostile-" + std::string(hostile.name) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path folder = dir;
    for (size_t left = hostile.folderChars; left > 1;) {  // names of up to 200 characters, each after a separator
        const size_t name = std::min<size_t>(left - 1, 200);
        folder /= std::string(name, 'f');
        left -= name + 1;
    }
    fs::create_directories(folder);
    const fs::path session = folder / "hostile.session";
    {
        std::ofstream file(session, std::ios::binary);
        file << hostile.session();
    }
    if (hostile.sparse) fs::resize_file(session, uintmax_t{4} << 30);

    // In its own folder, so that a box picture written beside the session or
    // into the working folder is seen left behind.
    const simhost_test::BoundedRun run = simhost_test::RunBounded(
        {SIMHOST_PROGRAM_PATH, "--svg", (dir / "out.svg").string(), session.string()}, dir, {kMemoryLimit, ProcessorLimit()});
    const std::string err = run.err.substr(0, 2000);
    EXPECT_TRUE(run.exited) << hostile.name << ": " << run.otherwise << "\n" << err;
    EXPECT_EQ(run.status, hostile.status) << hostile.name << "\n" << err;
    EXPECT_NE(run.err.find(hostile.message), std::string::npos) << hostile.name << ": " << err;
    EXPECT_LE(run.out.size(), kMostReport) << hostile.name;
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || name == "hostile.session" || name == "stdout.txt" || name == "stderr.txt") continue;
        if (name == "out.svg" && hostile.status == 0) continue;
        left.push_back(name);
    }
    EXPECT_EQ(fs::exists(dir / "out.svg"), hostile.status == 0) << hostile.name << ": the picture of a session that ends well";
    EXPECT_TRUE(left.empty()) << hostile.name << " left " << ::testing::PrintToString(left);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileSession, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Every case is registered with ctest (with its processor time), and only those.
TEST(HostileSessionCases, AreTheOnesCTestRuns) {
    std::string names;
    for (const HostileCase& hostile : Cases()) names += std::string(names.empty() ? "" : ",") + hostile.name;
    EXPECT_EQ(names, HOSTILE_CASES);
}

}  // namespace
