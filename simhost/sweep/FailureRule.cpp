#include "simhost/sweep/FailureRule.h"

#include <algorithm>
#include <iterator>

#include "host/PluginFacts.h"

namespace simhost {

namespace {

// The suites in the order the plug-in's table acquires them at every message.
#define SIMHOST_SWEEP_TABLE_ROW(Name, slot) k##Name##SuiteName,
const char* const kTableOrder[] = {TRAX_SUITE_LIST(SIMHOST_SWEEP_TABLE_ROW)};
#undef SIMHOST_SWEEP_TABLE_ROW

// Entries that answer with a value (not a number, null, no keys), or that
// cannot fail at all: the name compare, the alert, the icon's type, the item
// texts and notifications.
const EntryId kCannotFail[] = {kCompareNames,
                               SIMHOST_ENTRY_ID(AdmBasic, ShowAlert),
                               SIMHOST_ENTRY_ID(Icon, IconType),
                               SIMHOST_ENTRY_ID(Item, SetNotifyProc),
                               SIMHOST_ENTRY_ID(Item, DefaultNotify),
                               SIMHOST_ENTRY_ID(Item, SetItemText)};

// Entries whose failure leaves the message's result as it was, their results
// not tested: a release, the tool lookup by name, the undo at a drag, the hit
// release, the style read, the list strings, the module handle for the
// cursor, a freed block.
const EntryId kResultsLeft[] = {
    kRelease, SIMHOST_ENTRY_ID(Tool, ToolNumberByName), SIMHOST_ENTRY_ID(Undo, UndoRecentChanges),
    SIMHOST_ENTRY_ID(HitTest, ReleaseHit), SIMHOST_ENTRY_ID(PathStyle, ReadCurrentPathStyle),
    SIMHOST_ENTRY_ID(AdmBasic, ReadListString), SIMHOST_ENTRY_ID(Access, GetAccessRef),
    SIMHOST_ENTRY_ID(Access, GetModuleInstance), SIMHOST_ENTRY_ID(Blocks, FreeBlock),
    SIMHOST_ENTRY_ID(User, NumberToText), SIMHOST_ENTRY_ID(User, TextToNumber)};
// Whole suites and calls likewise: the dialogs, the math (values), the cursor and the keys.
const std::string_view kCallersLeft[] = {kDialogSuiteName, kRealMathSuiteName, kLoadCursorCall, kKeyboardStateCall};

bool IsAny(std::string_view suite, int entry, std::span<const EntryId> ids) {
    return std::any_of(ids.begin(), ids.end(), [&](const EntryId& id) { return Is(suite, entry, id); });
}

}  // namespace

std::string FirstQuoted(const std::string& arguments) {
    const size_t open = arguments.find('"');
    const size_t close = arguments.find('"', open + 1);
    return open == std::string::npos || close == std::string::npos ? "" : arguments.substr(open + 1, close - open - 1);
}

bool Unreported(ErrorCode result) { return result == kNoError || result == kErrorSuiteFailed || result == kErrorStop; }

bool CannotFail(std::string_view suite, int entry) {
    // Setting the cursor has nothing to fail with.
    return IsAny(suite, entry, kCannotFail) || suite == kSetCursorCall;
}

ErrorCode ExpectedResult(std::string_view suite, int entry, const std::string& arguments, ErrorCode code,
                         ErrorCode unfailed) {
    // The tool's icon answers with an unusable icon, which fails the startup.
    const bool secondIcon = arguments.find(std::to_string(kToolSecondIconBaseId)) != std::string::npos;
    if (Is(suite, entry, SIMHOST_ENTRY_ID(Icon, IconFromResource))) return secondIcon ? unfailed : kErrorNoIcon;
    const bool callerLeft = std::ranges::find(kCallersLeft, suite) != std::end(kCallersLeft);
    const bool leavesResult = CannotFail(suite, entry) || IsAny(suite, entry, kResultsLeft) || callerLeft;
    return leavesResult ? unfailed : code;
}

int TableRow(std::string_view suite) {
    const auto found = std::find(std::begin(kTableOrder), std::end(kTableOrder), suite);
    return static_cast<int>(found - std::begin(kTableOrder));
}

int WalkAlerts(int walkRow) { return walkRow > TableRow(kAdmBasicSuiteName) ? 1 : 0; }

bool ErrorBoxCanShow(int walkRow) { return walkRow < 0 || walkRow > TableRow(kItemSuiteName); }

bool RefusalKeepsALine(std::string_view suite, int entry) {
    return Is(suite, entry, SIMHOST_ENTRY_ID(Undo, UndoRecentChanges));
}

bool RefusalKeepsABlock(std::string_view suite, int entry) {
    return Is(suite, entry, SIMHOST_ENTRY_ID(Blocks, FreeBlock));
}

bool RefusalKeepsAHit(std::string_view suite, int entry) {
    return Is(suite, entry, SIMHOST_ENTRY_ID(HitTest, ReleaseHit));
}

void SweepEachCall(int calls, std::span<const ErrorCode> codes,
                   const std::function<bool(int number, ErrorCode code)>& run) {
    for (int number = 1; number <= calls; ++number) {
        for (const ErrorCode code : codes) {
            if (!run(number, code)) return;
        }
    }
}

}  // namespace simhost
