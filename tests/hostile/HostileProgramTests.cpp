// The real simhost on hostile module files (HostileModules.cpp), run as a
// user runs it, in a child process whose address space is bounded as a
// 32-bit program's is, and more: each file must end with its exit status
// and one line "simhost: FILE: reason", and a refused file leaves no picture
// (nor a part of one) behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostileModules.h"

namespace {

namespace fs = std::filesystem;
using simhost_test::HostileCase;
using simhost_test::HostileCases;

// AddressSanitizer's shadow memory reserves terabytes of address space: its
// build runs the program without the limit (the sanitizers watch it instead).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimit = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressLimit = false;
#else
constexpr bool kAddressLimit = true;
#endif
#else
constexpr bool kAddressLimit = true;
#endif

// A quarter of what a 32-bit simhost.exe has: the faults these files showed
// asked for 2 GiB and 16 GiB.
constexpr rlim_t kAddressBytes = rlim_t{512} << 20;
// Processor seconds before the kernel stops a program that loops.
constexpr rlim_t kCpuSeconds = 60;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProgramRun {
    int status = -1;  // exit status; -1 when a signal ended it
    int signal = 0;
    std::string out, err;
};

// Runs simhost with `arguments` in `dir`, its output to DIR/stdout.txt and DIR/stderr.txt.
ProgramRun RunSimhost(const std::vector<std::string>& arguments, const fs::path& dir) {
    const std::string outPath = (dir / "stdout.txt").string(), errPath = (dir / "stderr.txt").string();
    std::vector<std::string> words = {SIMHOST_PROGRAM_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(126);
        const rlimit cpu{kCpuSeconds, kCpuSeconds + 5};
        const rlimit address{kAddressBytes, kAddressBytes};
        if (setrlimit(RLIMIT_CPU, &cpu) != 0 || (kAddressLimit && setrlimit(RLIMIT_AS, &address) != 0)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return run;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "trax-hostile-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

class HostileModuleTest : public ::testing::TestWithParam<size_t> {};

TEST_P(HostileModuleTest, SimhostEndsWithItsStatusAndOneLineWithinTheLimits) {
    const size_t i = GetParam();
    const HostileCase& hostile = HostileCases()[i];
    const std::string label = "case " + std::to_string(i) + " (" + hostile.name + ")";
    if (!fs::exists(SIMHOST_PROGRAM_PATH)) GTEST_FAIL() << label << ": " << SIMHOST_PROGRAM_PATH << " is not built";
    if (!kAddressLimit) std::cout << label << ": the sanitizer build runs simhost without the address-space limit\n";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty()) << label << ": no temporary folder";
    const fs::path file = dir.path() / hostile.fileName;
    std::string error;
    ASSERT_TRUE(simhost_test::WriteHostileFile(hostile, TRAX_RESOURCES_PATH, file, &error)) << label << ": " << error;
    // Natively the module's resources lie beside it: the module itself (never
    // loaded here) is named by the .res file's stem.
    fs::path module = file;
    module.replace_extension(".so");
    const fs::path picture = dir.path() / "picture.svg";
    const std::vector<std::string> arguments = {hostile.byModule ? "--module" : "--resources",
                                                hostile.byModule ? module.string() : file.string(),
                                                "--svg", picture.string(),
                                                "--boxes", (dir.path() / "boxes").string()};
    const ProgramRun run = RunSimhost(arguments, dir.path());

    ASSERT_EQ(run.signal, 0) << label << ": simhost ended by signal " << run.signal << "\n" << run.err;
    EXPECT_EQ(run.status, hostile.status) << label << "\n" << run.err;
    if (hostile.status == 0) {
        EXPECT_NE(run.out.find(hostile.expected), std::string::npos)
            << label << ": the report does not say \"" << hostile.expected << "\":\n" << run.out;
        EXPECT_TRUE(fs::exists(picture)) << label << ": no picture";
        return;
    }
    const std::string start = "simhost: " + file.string() + ": " + hostile.expected;
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << label << ": the message does not start \"" << start << "\":\n" << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << label << ": not one line:\n" << run.err;
    EXPECT_LT(run.err.size(), 400u) << label << ": a long message";
    const std::set<std::string> expected = {hostile.fileName, "stdout.txt", "stderr.txt"};
    EXPECT_EQ(FileNames(dir.path()), expected) << label << ": files left behind";
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
    std::string name = HostileCases()[info.param].name;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileModuleTest, ::testing::Range<size_t>(0, HostileCases().size()), CaseName);

}  // namespace
