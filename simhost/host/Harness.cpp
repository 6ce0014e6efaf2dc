/*
 * Arms faults on the shared host state's fault list and counts the failures reported to the user.
 * Acquire and release faults go into that same list under its own entry markers.
 */
#include "simhost/host/Harness.h"

#include "host/PluginFacts.h"

namespace simhost {

void Faults::FailCall(const std::string& suite, int entry, ErrorCode code, int nth) {
    state_.faults.Arm(suite, entry, code, nth);
}

void Faults::FailAcquire(const std::string& suite, ErrorCode code, int nth) {
    state_.faults.Arm(suite, FaultList::kAcquire, code, nth);
}

void Faults::FailRelease(const std::string& suite, ErrorCode code, int nth) {
    state_.faults.Arm(suite, FaultList::kRelease, code, nth);
}

int Probes::ErrorsReported() const {
    int errorBoxes = 0;
    for (const ClosedBox& box : state_.dialogs.Boxes()) {
        if (box.name == kErrorDialogName) ++errorBoxes;
    }
    // Each alert counts once, and so does each closed box that carries the error dialog's name.
    return static_cast<int>(state_.alerts.size()) + errorBoxes;
}

}  // namespace simhost
