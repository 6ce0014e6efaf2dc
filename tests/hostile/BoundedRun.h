// A program run as a user runs it, in a child process bounded in address
// space and in time, what it writes kept in files: how the hostile-input
// tests run the real simhost.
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

struct RunLimits {
    size_t addressBytes = 0;         // the child's address space (RLIMIT_AS); 0 for none
    std::chrono::seconds wall{60};   // past it the child is killed
};

struct BoundedRun {
    bool exited = false;    // it ended by itself, with `status`
    int status = -1;
    std::string otherwise;  // how it ended when not: a signal, the time limit, a failed start
    std::string out, err;   // what it wrote to its stdout and stderr
};

// Runs `arguments` (the program's path first) in DIR, its working folder, its
// stdout and stderr going to DIR/stdout.txt and DIR/stderr.txt.
BoundedRun RunBounded(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                      const RunLimits& limits);

}  // namespace simhost_test
