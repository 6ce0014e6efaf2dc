// Hostile sessions through the real simhost program. Each must end in its
// time with its exit status and its `FILE:LINE: reason`, under a memory limit
// (left out where AddressSanitizer reserves its shadow memory), and leave no
// picture behind: no SVG, no half-written temporary, no box pictures.
//
// Each case is its own ctest test with its own TIMEOUT (CMakeLists.txt); the
// program stops the child a few seconds before, so a hang shows as a failure
// that names the case rather than as a killed test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HOSTILE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

// Far above what simhost needs for any session within its budget (about
// 200 MiB at the largest), far below what the faults fixed here took.
constexpr rlim_t kMemoryLimit = rlim_t{768} << 20;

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

// Runs simhost on `session` in `dir` with the memory limit; its exit status,
// or a description of how it ended otherwise.
struct Ending {
    bool exited = false;
    int status = 0;
    std::string otherwise;
};

Ending RunSimhost(const fs::path& dir, const fs::path& session, std::chrono::seconds limit) {
    const std::string program = SIMHOST_PROGRAM_PATH;
    const std::string svg = (dir / "out.svg").string();
    const std::string sessionPath = session.string();
    const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    const pid_t child = fork();
    if (child == 0) {
#if !defined(HOSTILE_UNDER_ASAN)
        const rlimit memory{kMemoryLimit, kMemoryLimit};
        if (setrlimit(RLIMIT_AS, &memory) != 0) _exit(120);
#endif
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0) _exit(121);
        execl(program.c_str(), program.c_str(), "--svg", svg.c_str(), sessionPath.c_str(), static_cast<char*>(nullptr));
        _exit(122);
    }
    Ending ending;
    if (child < 0) {
        ending.otherwise = "fork failed";
        return ending;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ending.otherwise = "did not end within " + std::to_string(limit.count()) + " s";
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) {
        ending.exited = true;
        ending.status = WEXITSTATUS(status);
    } else {
        ending.otherwise = "ended by signal " + std::to_string(WTERMSIG(status));
    }
    return ending;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
#if defined(HOSTILE_UNDER_ASAN)
    if (hostile.plainBuildOnly) GTEST_SKIP() << hostile.name << " takes minutes under the sanitizers";
#endif
    const fs::path dir = fs::temp_directory_path() / ("hostile-" + std::string(hostile.name) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path session = dir / "hostile.session";
    {
        std::ofstream file(session, std::ios::binary);
        file << hostile.session();
    }
    if (hostile.sparse) fs::resize_file(session, uintmax_t{4} << 30);

    const Ending ending = RunSimhost(dir, session, TimeLimit());
    const std::string err = ReadText(dir / "stderr.txt");
    EXPECT_TRUE(ending.exited) << hostile.name << ": " << ending.otherwise << "\n" << err.substr(0, 2000);
    EXPECT_EQ(ending.status, hostile.status) << hostile.name << "\n" << err.substr(0, 2000);
    EXPECT_NE(err.find(hostile.message), std::string::npos) << hostile.name << ": " << err.substr(0, 2000);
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
