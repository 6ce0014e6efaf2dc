// The 25 host suites the plug-in holds for the length of each outermost call.
#pragma once

#include "host/BasicSuite.h"
#include "host/SuiteList.h"

// One row of the suite table: what to acquire, and where to keep it.
typedef struct SuiteTableEntry {
    const char* name;
    int32_t version;
    const void** slot;  // receives the suite's table; a row without a slot is passed over
} SuiteTableEntry;

constexpr int kSuiteTableRows = kSuiteCount;

// Rows in acquisition (and release) order: those of host/SuiteList.h.
extern const SuiteTableEntry suiteTable[kSuiteTableRows];

// Suite slots, one per suite of host/SuiteList.h (blocksSuite, accessSuite,
// ...): the host's table while held, null otherwise.
#define TRAX_DECLARE_SUITE_SLOT(Name, slot) extern const Name##Suite* slot##Suite;
TRAX_SUITE_LIST(TRAX_DECLARE_SUITE_SLOT)
#undef TRAX_DECLARE_SUITE_SLOT

// Number of PluginMain calls now between their acquisition and their release.
extern int16_t suiteAcquireDepth;

// Acquires every row when no call holds the table yet. Returns 0, or the code
// of the acquisition that failed (the walk ends there).
ErrorCode AcquireSuiteTable(const BasicSuite* basic);

// Releases every row when the outermost call leaves. Returns 0, or the code of
// the first release the host refused (that row and later ones keep their slots).
ErrorCode ReleaseSuiteTable(const BasicSuite* basic);
