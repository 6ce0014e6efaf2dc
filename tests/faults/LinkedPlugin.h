// The linked plug-in (simhost/linked) as the tests, benchmarks and fuzzing
// harnesses use it: a host over one path, and the plug-in's suite slots in reach.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "simhost/host/Host.h"
#include "simhost/linked/LinkedPlugin.h"

namespace trax_linked {

// The start of a path anchored at (100, 100) that runs to (200, 100).
constexpr Point kPathStart = {100.0f, 100.0f};
// A host with the linked plug-in loaded (not started) over a document whose
// one layer, "Art", holds that path. Null with *error set on failure.
std::unique_ptr<simhost::Host> HostWithOnePath(const std::filesystem::path& resources, std::string* error);

// Names the suites whose slots are filled, in table order; empty when none is.
std::string HeldSlots();
// The suite table row of suite `name`, or -1.
int RowOfSuite(const std::string& name);

}  // namespace trax_linked
