// What the operating system does for the host: the host's side of the three
// calls the module imports (LoadCursorA, SetCursor, GetKeyboardState), where
// the system serves them itself, and the system's boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/HostTypes.h"
#include "simhost/dialogs/SystemBoxes.h"

namespace simhost {

// Where the operating system answers those calls itself (Windows), the host
// sets the calling thread's key state before each message and reads the
// cursor back from the system; elsewhere these do nothing.
bool SystemServesModuleCalls();
void SetSystemModifierKeys(bool shift, bool alt);
// The id among `ids` whose cursor of `module` is the current one; nullopt for none.
std::optional<uint16_t> SystemCursorId(ModuleInstance module, const std::vector<uint16_t>& ids);
// The system's boxes for the module `instance`; null where the platform has none.
std::shared_ptr<SystemBoxes> MakeSystemBoxes(ModuleInstance instance);
// Standard output from now on ends its lines with "\n" alone, where the
// system would write "\r\n": output that must be the same on every platform.
void WriteStandardOutputAsIs();

}  // namespace simhost
