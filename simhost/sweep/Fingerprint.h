// A fingerprint of what a host's next messages depend on: the document with
// its undo, what the module holds (its blocks, bytes and all, and hit
// records), what it added (tool, icons), the keys, preferences and faults
// still armed. Two plays of one session whose fingerprints (and suite holds,
// which the sweep compares itself) agree after the same line play the rest
// alike. Tallies (boxes shown, alerts raised, calls counted, the budget's
// meters) are left out: a run that showed one more box than another may still
// play the rest as the other does.
#pragma once

#include <cstdint>

#include "simhost/host/Host.h"

namespace simhost {

uint64_t HostFingerprint(const Host& host);

}  // namespace simhost
