// What a host must know of this plug-in to run it and to judge what it did:
// the names it gives its boxes, the tool it groups its own with, the icon it
// asks for second, and the preference it reads. The plug-in takes them from
// here too, so both sides hold one copy.
#pragma once

#include "HostTypes.h"

// The boxes' names (the host builds each from the module's template of that name).
constexpr const char* kAboutDialogName = "About Dialog";
constexpr const char* kErrorDialogName = "Error Dialog";

// The host's toolbox tool the Trax tool is grouped with.
constexpr const char* kGroupWithToolName = "Tarvink";

// Icon requests name a resource base id + index; the second base id is the
// tool's other icon, which a host may answer with an unusable icon.
constexpr int32_t kToolIconBaseId = 16050;
constexpr int32_t kToolSecondIconBaseId = 16055;

// The host preference that holds the constrain angle, in degrees.
constexpr const char* kConstrainAnglePreference = "constrain/angle";
