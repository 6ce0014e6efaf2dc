// Hostile sessions through the real simhost program. Each must end in its
// time with its exit status and its `FILE:LINE: reason`, under a memory limit
// (left out where AddressSanitizer reserves its shadow memory), and leave no
// picture behind: no SVG, no half-written temporary, no box pictures.
//
// Each case is its own ctest test with its own TIMEOUT (CMakeLists.txt); the
// program stops the child a few seconds before, so a hang shows as a failure
// that names the case rather than as a killed test.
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
};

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
         "hostile.session:26712: the session's hit tests have looked at more than 134217728 art", false, true},
        {"ManyDragSteps", [] { return "layer Art\ndown 1 1\n" + Repeat("drag-to 500 500 1000\ndrag-to 1 1 1000\n", 501); },
         2, "hostile.session:1002: the session would send more than 1000000 messages to the module", false, true},
    };
    return cases;
}

// The seconds the child may take: HOSTILE_SECONDS (the ctest TIMEOUT less a margin), or 60.
std::chrono::seconds TimeLimit() {
    const char* seconds = std::getenv("HOSTILE_SECONDS");
    return std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : 60);
}

class HostileSession : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSession, EndsInTimeWithItsStatusAndLeavesNoPicture) {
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
    const fs::path session = dir / "hostile.session";
    {
        std::ofstream file(session, std::ios::binary);
        file << hostile.session();
    }
    if (hostile.sparse) fs::resize_file(session, uintmax_t{4} << 30);

    // In its own folder, so that a box picture written beside the session or
    // into the working folder is seen left behind.
    const simhost_test::BoundedRun run = simhost_test::RunBounded(
        {SIMHOST_PROGRAM_PATH, "--svg", (dir / "out.svg").string(), session.string()}, dir, {kMemoryLimit, TimeLimit()});
    const std::string err = run.err.substr(0, 2000);
    EXPECT_TRUE(run.exited) << hostile.name << ": " << run.otherwise << "\n" << err;
    EXPECT_EQ(run.status, hostile.status) << hostile.name << "\n" << err;
    EXPECT_NE(run.err.find(hostile.message), std::string::npos) << hostile.name << ": " << err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "hostile.session" && name != "stdout.txt" && name != "stderr.txt") left.push_back(name);
    }
    EXPECT_TRUE(left.empty()) << hostile.name << " left " << ::testing::PrintToString(left);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileSession, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Every case is registered with ctest (with its TIMEOUT), and only those.
TEST(HostileSessionCases, AreTheOnesCTestRuns) {
    std::string names;
    for (const HostileCase& hostile : Cases()) names += std::string(names.empty() ? "" : ",") + hostile.name;
    EXPECT_EQ(names, HOSTILE_CASES);
}

}  // namespace
