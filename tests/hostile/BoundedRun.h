// A program run as a user runs it, in a child process bounded in address
// space and in processor time, what it writes kept in files: how the
// hostile-input tests run the real simhost.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "simhost/platform/AddressSanitizer.h"

namespace simhost_test {

// AddressSanitizer's shadow memory reserves terabytes of address space, so a
// sanitizer build runs its children without the address limit (the
// sanitizers watch them instead).
using simhost::kUnderAddressSanitizer;

// How far the wall-clock backstop lies beyond the processor limit
// (tests/CMakeLists.txt sets it, and every ctest TIMEOUT from it).
inline constexpr int kWallPerProcessor = TRAX_WALL_PER_PROCESSOR;

// The child is judged by processor time, which a busy machine does not
// stretch: past `processor` it is stopped (RLIMIT_CPU). The wall clock only
// backs that up against a hang that burns no processor, kWallPerProcessor
// times as long.
struct RunLimits {
    size_t addressBytes = 0;              // the child's address space (RLIMIT_AS); 0 for none
    std::chrono::seconds processor{60};   // its user and system time
    std::chrono::seconds Wall() const { return processor * kWallPerProcessor; }
};

struct BoundedRun {
    bool exited = false;    // it ended by itself, with `status`
    int status = -1;
    // How it ended when not: past its processor time, by another signal, at
    // the backstop, or not started.
    std::string otherwise;
    std::string out, err;   // what it wrote to its stdout and stderr
};

// Runs `arguments` (the program's path first) in DIR, its working folder, its
// stdout and stderr going to DIR/stdout.txt and DIR/stderr.txt.
BoundedRun RunBounded(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                      const RunLimits& limits);

}  // namespace simhost_test
