// The plug-in's failure rule, as every fault sweep checks it: which host calls
// can fail at all, what a message returns when one does, what the user is
// told, and what a call the host refused may leave behind. Calls are named as
// the trace names them (suite, entry number, arguments).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "host/BasicSuite.h"
#include "host/HostTypes.h"
#include "host/SuiteList.h"
#include "simhost/suites/Suites.h"

namespace simhost {

// One host entry: a suite's name (or "basic", or an OS call's name) and the slot's number.
struct EntryId {
    std::string_view suite;
    int entry;
};
#define SIMHOST_ENTRY_ID(Name, slot) ::simhost::EntryId{k##Name##SuiteName, TRAX_ENTRY_NUMBER(Name##Suite, slot)}
inline constexpr EntryId kAcquire{kBasicSuite, TRAX_ENTRY_NUMBER(BasicSuite, AcquireSuite)};
inline constexpr EntryId kRelease{kBasicSuite, TRAX_ENTRY_NUMBER(BasicSuite, ReleaseSuite)};
inline constexpr EntryId kCompareNames{kBasicSuite, TRAX_ENTRY_NUMBER(BasicSuite, IsEqualName)};

inline bool Is(std::string_view suite, int entry, EntryId id) { return suite == id.suite && entry == id.entry; }

// The first quoted text of trace arguments: the suite a basic-suite call names.
std::string FirstQuoted(const std::string& arguments);

// The results the user is not told of: success, an unknown suite ('S!Fd') and 'STOP'.
bool Unreported(ErrorCode result);

// Calls that have no way to fail: no result, or none the host can make a failure of.
bool CannotFail(std::string_view suite, int entry);

// What a message returns when the host call (suite, entry, arguments, as the
// trace names them) fails with `code`, where it returns `unfailed` without
// the failure: the code, but for the results the plug-in does not test and
// the entries that answer with a value, whose failure it meets in its own way.
ErrorCode ExpectedResult(std::string_view suite, int entry, const std::string& arguments, ErrorCode code,
                         ErrorCode unfailed);

// The row of `suite` in the suite table the plug-in walks at every message;
// kSuiteCount for a name not in it.
int TableRow(std::string_view suite);
// The alerts a message raises when the walk's acquisition at `walkRow` fails
// (-1: the failing call is no acquisition of the walk): one, once the alert's suite is held.
int WalkAlerts(int walkRow);
// Whether a failure can show its error box: not before the walk holds the box's suites.
bool ErrorBoxCanShow(int walkRow);

// What a refused call may leave behind it: a line the undo did not take
// back, a block not freed, a hit record not given back.
bool RefusalKeepsALine(std::string_view suite, int entry);
bool RefusalKeepsABlock(std::string_view suite, int entry);
bool RefusalKeepsAHit(std::string_view suite, int entry);

// The loop every fault sweep shares: `run` once per call of the run without
// a fault (numbered from 1 to `calls`) and per code, in that order, until it returns false.
void SweepEachCall(int calls, std::span<const ErrorCode> codes,
                   const std::function<bool(int number, ErrorCode code)>& run);

}  // namespace simhost
