// The real simhost on hostile module files (HostileModules.cpp), run as a
// user runs it, in a child process whose address space is bounded as a
// 32-bit program's is, and more: each file must end with its exit status
// and one line "simhost: FILE: reason", and a refused file leaves no picture
// (nor a part of one) behind.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "BoundedRun.h"
#include "HostileModules.h"

namespace {

namespace fs = std::filesystem;
using simhost_test::HostileCase;
using simhost_test::HostileCases;

// A quarter of what a 32-bit simhost.exe has: the faults these files showed
// asked for 2 GiB and 16 GiB. A file that makes simhost loop is stopped by
// its processor time (CMakeLists.txt), which a busy machine does not stretch.
constexpr simhost_test::RunLimits kLimits = {size_t{512} << 20, std::chrono::seconds(HOSTILE_MODULE_PROCESSOR_SECONDS)};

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
    if (simhost_test::kUnderAddressSanitizer) {
        std::cout << label << ": the sanitizer build runs simhost without the address-space limit\n";
    }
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
    const std::vector<std::string> arguments = {SIMHOST_PROGRAM_PATH,
                                                hostile.byModule ? "--module" : "--resources",
                                                hostile.byModule ? module.string() : file.string(),
                                                "--svg", picture.string(),
                                                "--boxes", (dir.path() / "boxes").string()};
    const simhost_test::BoundedRun run = simhost_test::RunBounded(arguments, dir.path(), kLimits);

    ASSERT_TRUE(run.exited) << label << ": simhost " << run.otherwise << "\n" << run.err;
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
