#include "shell/SuiteTable.h"

#include <stdio.h>

#define TRAX_DEFINE_SUITE_SLOT(Name, slot) const Name##Suite* slot##Suite;
TRAX_SUITE_LIST(TRAX_DEFINE_SUITE_SLOT)
#undef TRAX_DEFINE_SUITE_SLOT

int16_t suiteAcquireDepth;

// The host writes each table pointer through a generic slot pointer; the
// plug-in is built without strict aliasing, so the typed reads see the writes.
#define TRAX_SUITE_ROW(Name, slot) \
    {k##Name##SuiteName, k##Name##SuiteVersion, reinterpret_cast<const void**>(&slot##Suite)},

const SuiteTableEntry suiteTable[kSuiteTableRows] = {TRAX_SUITE_LIST(TRAX_SUITE_ROW)};

#undef TRAX_SUITE_ROW

static void ShowAcquireFailure(const SuiteTableEntry& row, ErrorCode code) {
    char text[256];
    snprintf(text, sizeof text, "Error: %d, suite: %s, version: %d!", static_cast<int>(code), row.name,
             static_cast<int>(row.version));
    admBasicSuite->ShowAlert(text);
}

ErrorCode AcquireSuiteTable(const BasicSuite* basic) {
    ErrorCode result = kNoError;
    if (suiteAcquireDepth == 0) {
        for (const SuiteTableEntry& row : suiteTable) {
            if (row.slot == nullptr) continue;
            result = basic->AcquireSuite(row.name, row.version, row.slot);
            if (result == kNoError) continue;
            // Before "ADM Basic Suite" is held there is no alert to show, but the
            // walk ends all the same: going on would let a later success hide
            // the failure and run a handler with an empty slot.
            if (admBasicSuite != nullptr) ShowAcquireFailure(row, result);
            break;
        }
    }
    ++suiteAcquireDepth;
    return result;
}

ErrorCode ReleaseSuiteTable(const BasicSuite* basic) {
    ErrorCode result = kNoError;
    if (suiteAcquireDepth == 1) {
        for (const SuiteTableEntry& row : suiteTable) {
            if (row.slot == nullptr) continue;
            result = basic->ReleaseSuite(row.name, row.version);
            if (result != kNoError) break;
            *row.slot = nullptr;
        }
    }
    // A "Reload" inside a call resets the count to 0; never let it go negative,
    // or no later call would acquire the table again.
    if (suiteAcquireDepth > 0) --suiteAcquireDepth;
    return result;
}
