// What the host hands the module in every message (BasicSuite.cpp).
#pragma once

#include "host/BasicSuite.h"
#include "host/HostTypes.h"

namespace simhost {

// The basic suite, through which the module acquires the 25 suites.
const BasicSuite* BasicSuiteTable();
// The plug-in reference the host gives the module in every message.
PluginRef PluginToken();

}  // namespace simhost
