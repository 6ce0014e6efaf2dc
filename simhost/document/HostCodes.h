// The substitute host's own result codes (FourChars and 'S!Fd',
// kErrorSuiteFailed, are in host/HostTypes.h).
#pragma once

#include <string>

#include "host/HostTypes.h"

namespace simhost {

constexpr ErrorCode kErrorOutOfMemory = -108;                // a block could not be allocated
constexpr ErrorCode kErrorBadParameter = FourChars("parm");   // a null, stale or out-of-range argument
constexpr ErrorCode kErrorNoDocument = FourChars("!doc");     // no layer to draw in
constexpr ErrorCode kErrorLocked = FourChars("!lck");         // art or layer locked (or hidden)
constexpr ErrorCode kErrorWrongArtType = FourChars("!typ");   // a path operation on art that is no path
constexpr ErrorCode kErrorNoPreference = FourChars("!pre");   // no such preference
constexpr ErrorCode kErrorNotFound = FourChars("!fnd");       // no toolbox tool of that name
constexpr ErrorCode kErrorNotHeld = FourChars("!hld");        // a release without a matching acquisition
constexpr ErrorCode kErrorWorkSpent = FourChars("!wrk");      // the session's work meter refused the call's work

// Text of a code as the trace prints it: 'parm' or a decimal number.
std::string CodeText(ErrorCode code);

}  // namespace simhost
