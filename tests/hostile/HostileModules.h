// Hostile module files, made when a test runs rather than kept in the tree.
// Each asks a reader of module bytes for far more than the budget lets it
// take: one long name shared by tens of thousands of entries, an icon of a
// gigabyte of pixels, a table walked at every look-up. One generator serves
// the native program tests and the Wine check (through hostile_module).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/formats/ResourceReader.h"

namespace simhost_test {

struct HostileCase {
    const char* name;      // as hostile_module and the test names know it
    const char* fileName;  // what the generator writes: a PE module (.dll) or a resource file (.res)
    // How the native simhost is given the file: --resources FILE, or
    // --module STEM.so with the .res beside it (read before the module is).
    bool byModule = false;
    bool needsBase = false;  // made from the module's own resources (TraxTool.res)
    int status = 1;          // simhost's exit status
    // With status 1 or 2: what the message says after "simhost: FILE: ".
    // With status 0: a part of the program's report.
    std::string expected;
    std::function<std::vector<uint8_t>(const std::vector<simhost::ResourceEntry>& base)> make;
    uintmax_t sparseSize = 0;  // the file is then grown to this size with a hole (no disk taken)
};

const std::vector<HostileCase>& HostileCases();
const HostileCase* FindHostileCase(std::string_view name);

// Writes `hostile` to `path`, from the entries of the resource file `base`
// when it needs them. False with *error set.
bool WriteHostileFile(const HostileCase& hostile, const std::filesystem::path& base, const std::filesystem::path& path,
                      std::string* error);

}  // namespace simhost_test
