// What the host hands the module in every message (BasicSuite.cpp).
#pragma once

#include <string_view>
#include <vector>

#include "host/BasicSuite.h"
#include "host/HostTypes.h"

namespace simhost {

// The names the trace and the faults give the basic suite and the three Windows calls.
inline constexpr const char* kBasicSuite = "basic";
inline constexpr const char* kLoadCursorCall = "LoadCursorA";
inline constexpr const char* kSetCursorCall = "SetCursor";
inline constexpr const char* kKeyboardStateCall = "GetKeyboardState";

// The basic suite, through which the module acquires the 25 suites.
const BasicSuite* BasicSuiteTable();
// The plug-in reference the host gives the module in every message.
PluginRef PluginToken();

// What a name stands for among the host's calls, as the trace and the faults
// name them: one of the 25 suites, the basic suite ("basic"), one of the
// three Windows calls the module imports ("LoadCursorA", "SetCursor",
// "GetKeyboardState"; the system answers them on Windows), or nothing.
enum class CallFamily { kNone, kSuite, kBasic, kOsCall };
CallFamily FamilyOf(std::string_view name);
// The entries of suite `name` (or of "basic") that the host answers, in
// order; a fault on any other slot would never fire. Empty for other names.
std::vector<int> AnsweredEntries(std::string_view name);

}  // namespace simhost
