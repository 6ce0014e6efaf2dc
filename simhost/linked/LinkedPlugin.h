// The plug-in linked into the program that hosts it (the page's WebAssembly
// program, tests, benchmarks and fuzzing harnesses), loaded by the substitute
// host as if it were the module file. Each load gives the plug-in the state a
// fresh module has (every process-wide value zero), as the system's loader would.
#pragma once

#include <filesystem>
#include <string>

#include "simhost/host/Host.h"

namespace simhost {

// Loads the linked plug-in into `host` with the module's resources (a .res
// file). False with *error set when they cannot be read.
bool LoadLinkedPlugin(Host& host, const std::filesystem::path& resources, std::string* error);

// The plug-in as a fresh load leaves it: no globals, nesting count 0, every suite slot null.
void ResetLinkedPlugin();

}  // namespace simhost
