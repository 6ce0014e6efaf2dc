// The failure rule a sweep checks each run against, over runs made by hand:
// a run that keeps it gives no breach, each way of breaking it gives the one
// breach that names it, and a run whose armed call the host did not fail is
// the sweep's error, judged no further.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "host/Messages.h"
#include "host/SuiteList.h"
#include "host/PluginFacts.h"
#include "simhost/sweep/FailureRule.h"
#include "simhost/sweep/Sweep.h"

namespace {

using simhost::SweepRun;
using simhost::SweptCall;
using simhost::SweptMessage;

// The first of the sweep's codes and the plain failure most cases arm; the expected breach texts
// print it as 9, beside 'S!Fd' and 'STOP'.
constexpr ErrorCode kPlain = simhost::kSweepCodes[0];

#define SWEEP_TEST_TABLE_ROW(Name, slot) k##Name##SuiteName,
// One suite name per row of TRAX_SUITE_LIST, in the list's order: Faultless acquires them all in
// this order at the start of every message and releases them in the same order at its end.
const char* const kTable[] = {TRAX_SUITE_LIST(SWEEP_TEST_TABLE_ROW)};
#undef SWEEP_TEST_TABLE_ROW

// The tool's two icon requests, as the trace shows them.
const std::string kFirstIconArguments = "plugin, " + std::to_string(kToolIconBaseId);
// Startup's calls add ", 1" to these; Number matches arguments by their start, so the bare prefix
// finds the full call.
const std::string kSecondIconArguments = "plugin, " + std::to_string(kToolSecondIconBaseId);

// A message of the run without a fault: its selector and the calls of its handler.
struct MessagePlan {
    const char* selector;
    std::vector<SweptCall> handlerCalls;
};

// The message index and host call number are not set here; Faultless fills them in as it lays the
// calls out.
SweptCall Call(simhost::EntryId id, const std::string& arguments = "") {
    return SweptCall{std::string(id.suite), id.entry, arguments};
}
// The arguments copy the trace's text, so Number can find a walk's acquisition or release of one
// suite by its quoted name; the two use different entries, so neither matches the other.
SweptCall Acquire(const char* suite) { return Call(simhost::kAcquire, "\"" + std::string(suite) + "\", 2, slot"); }
SweptCall Release(const char* suite) { return Call(simhost::kRelease, "\"" + std::string(suite) + "\", 2"); }

// The handlers' calls, named by their slots.
const SweptCall kAllocate = Call(SIMHOST_ENTRY_ID(Blocks, AllocateBlock));
const SweptCall kFree = Call(SIMHOST_ENTRY_ID(Blocks, FreeBlock));
const SweptCall kAddTool = Call(SIMHOST_ENTRY_ID(Tool, AddTool));
const SweptCall kHitTest = Call(SIMHOST_ENTRY_ID(HitTest, HitTestAt));
const SweptCall kHitRelease = Call(SIMHOST_ENTRY_ID(HitTest, ReleaseHit));
const SweptCall kUndo = Call(SIMHOST_ENTRY_ID(Undo, UndoRecentChanges));
const SweptCall kArtCall = Call(SIMHOST_ENTRY_ID(Art, CreateArt));
SweptCall Icon(const std::string& arguments) { return Call(SIMHOST_ENTRY_ID(Icon, IconFromResource), arguments); }

// "Shutdown" frees the globals through a hold of its own on the blocks suite.
const SweptCall kOwnBlocksHold = Call(simhost::kAcquire, "\"" + std::string(kBlocksSuiteName) + "\", 2, own");

// A run without a fault as the host would record it: every message walks the
// suite table, makes its handler's calls and releases the table.
SweepRun Faultless() {
    // Handler calls in the order the host would see them; Shutdown's own blocks hold is a second
    // acquisition of the blocks suite, told apart from the walk's by its "own" argument.
    const std::vector<MessagePlan> plans = {
        {kSelectorStartup,
         {kAllocate, kAddTool, Icon(kFirstIconArguments + ", 1"), Icon(kSecondIconArguments + ", 1")}},
        {kSelectorMouseDown, {kHitTest, kHitRelease}},
        {kSelectorMouseDrag, {kUndo, kArtCall}},
        {kSelectorShutdown, {kOwnBlocksHold, kFree, Release(kBlocksSuiteName)}},
    };
    SweepRun run;
    for (size_t m = 0; m < plans.size(); ++m) {
        std::vector<SweptCall> calls;
        for (const char* suite : kTable) calls.push_back(Acquire(suite));
        calls.insert(calls.end(), plans[m].handlerCalls.begin(), plans[m].handlerCalls.end());
        for (const char* suite : kTable) calls.push_back(Release(suite));
        for (SweptCall& call : calls) {
            call.message = static_cast<int>(m);
            // Host calls are numbered from 1 across the whole run, not per message, so a call's
            // number is its index in run.calls plus one, which Number and the armed lookup rely
            // on. With T suites, Startup takes 2T+4 calls and Mouse Down 2T+2, which puts the
            // drag's art call at 5T+8: the 133 a case below expects, for 25 suites.
            call.hostCall = static_cast<int>(run.calls.size()) + 1;
            run.calls.push_back(call);
        }
        run.messages.push_back(SweptMessage{plans[m].selector});
    }
    // The plain play leaves one line, the count the cases' Lines values are set against: a refused
    // undo may leave a second, but nothing may leave a third.
    run.lines = 1;
    return run;
}

// The number of the first call (from 1) of `message` that `call` matches:
// suite, entry, and the arguments' start.
int Number(const SweepRun& faultless, int message, const SweptCall& call) {
    // Calls are scanned in run order, so when several calls in the message match, the first one
    // wins.
    for (size_t i = 0; i < faultless.calls.size(); ++i) {
        const SweptCall& c = faultless.calls[i];
        if (c.message == message && c.suite == call.suite && c.entry == call.entry &&
            c.arguments.rfind(call.arguments, 0) == 0) {
            return static_cast<int>(i) + 1;
        }
    }
    // An unmatched case is reported and still gets call 1, a valid index, so the loop goes on to
    // the other cases.
    ADD_FAILURE() << "no such call";
    return 1;
}

// What the failing message returned and told the user.
struct Told {
    // The defaults are a message that returned no error and told the user nothing.
    ErrorCode result = kNoError;
    int errorBoxes = 0;
    int alerts = 0;
};

// Anything else the run saw, over the run without a fault's values.
using Also = std::function<void(SweepRun&)>;
template <auto Field>
Also Left(int count) {
    // run.*Field is an lvalue reference, so its reference is stripped before count is cast to the
    // field's own type; the returned Also overwrites that one counter of the run.
    return [count](SweepRun& run) { run.*Field = static_cast<std::remove_reference_t<decltype(run.*Field)>>(count); };
}
// Each of these sets one of the run's leftover counters: lines, blocks, hit records or suite
// holds.
const auto Lines = Left<&SweepRun::lines>;
const auto Blocks = Left<&SweepRun::blocks>;
const auto Hits = Left<&SweepRun::hits>;
const auto Holds = Left<&SweepRun::holds>;

struct RuleCase {
    const char* what;
    int message;     // of the failing call
    SweptCall call;  // matched as Number matches it
    ErrorCode code;
    Told told;
    Also also;           // may be null
    const char* breach;  // a piece of the one breach (or "sweep error: ...") expected; null: none
};

// Message indices in plan order; breach texts number messages from 1, so kDown shows as "message
// 2".
constexpr int kStartup = 0, kDown = 1, kDrag = 2, kShutdown = 3;
const SweptCall kFirstIcon = Icon(kFirstIconArguments);
// The plain code returned with one error box, which is what a handler's failing call is expected
// to produce.
const Told kPlainShown = {kPlain, 1};

// Each row arms one plain call with a code and states what its message returned and showed. It may
// adjust the run further, and it names the single breach expected, or none.
const RuleCase kCases[] = {
    // The result.
    {"a handler's call: its code, and one box", kDrag, kArtCall, kPlain, kPlainShown, nullptr, nullptr},
    {"the code swallowed", kDrag, kArtCall, kPlain, {}, nullptr, "returned 0, not 9"},
    {"the tool's icon fails the startup with '!ico'",
     kStartup,
     kFirstIcon,
     kErrorSuiteFailed,
     {kErrorNoIcon, 1},
     nullptr,
     nullptr},
    {"the tool's icon's failure returned as it came",
     kStartup,
     kFirstIcon,
     kErrorSuiteFailed,
     {kErrorSuiteFailed},
     nullptr,
     "returned 'S!Fd', not '!ico'"},
    {"the second icon's failure is not tested",
     kStartup,
     Icon(kSecondIconArguments),
     kPlain,
     {},
     nullptr,
     nullptr},
    {"a refused release's code passed on", kDrag, Release(kArtSuiteName), kPlain, kPlainShown, Holds(20),
     "returned 9, not 0"},
    // The boxes and the alert.
    {"'S!Fd' is never shown", kDrag, kArtCall, kErrorSuiteFailed, {kErrorSuiteFailed}, nullptr, nullptr},
    {"'STOP' shown in a box", kDrag, kArtCall, kErrorStop, {kErrorStop, 1}, nullptr, "error boxes"},
    {"two boxes for one failure", kDrag, kArtCall, kPlain, {kPlain, 2}, nullptr, "showed 2 error boxes"},
    {"no box for a reported failure", kDrag, kArtCall, kPlain, {kPlain}, nullptr, "showed 0 error boxes for 9, not 1"},
    {"the walk's last acquisition: the alert and the box",
     kDrag,
     Acquire(kTrackerSuiteName),
     kPlain,
     {kPlain, 1, 1},
     nullptr,
     nullptr},
    {"an acquisition before the item suite: the alert, no box",
     kDrag,
     Acquire(kDialogSuiteName),
     kPlain,
     {kPlain, 0, 1},
     nullptr,
     nullptr},
    {"the item suite's own acquisition: the alert, no box",
     kDrag,
     Acquire(kItemSuiteName),
     kPlain,
     {kPlain, 0, 1},
     nullptr,
     nullptr},
    {"an alert without the alert's suite",
     kDrag,
     Acquire(kAdmBasicSuiteName),
     kPlain,
     {kPlain, 0, 1},
     nullptr,
     "raised 1 alerts"},
    {"a box without the item suite",
     kDrag,
     Acquire(kDialogSuiteName),
     kPlain,
     {kPlain, 1, 1},
     nullptr,
     "showed 1 error boxes for 9, not 0"},
    {"an alert before the alert's suite is held",
     kDrag,
     Acquire(kArtSuiteName),
     kPlain,
     {kPlain, 0, 1},
     nullptr,
     "raised 1 alerts"},
    {"an alert for a failure that is no acquisition",
     kDrag,
     kArtCall,
     kPlain,
     {kPlain, 1, 1},
     nullptr,
     "raised 1 alerts"},
    {"an alert in another message", kDrag, kArtCall, kPlain, kPlainShown, [](SweepRun& r) { r.alerts = 1; },
     "the run 1, not 0"},
    {"another failing message shows two boxes", kDrag, kArtCall, kPlain, kPlainShown,
     [](SweepRun& r) {
         // Mouse Down's record is replaced by one that returned the plain code and showed two
         // boxes, while the armed failure sits in the drag.
         r.messages[kDown] = SweptMessage{kSelectorMouseDown, kPlain, 2};
     },
     "message 2, \"AI Mouse Down\", showed 2 error boxes for 9"},
    {"a box in a message that returned 0", kDrag, kArtCall, kPlain, kPlainShown,
     [](SweepRun& r) { r.messages[kDown].errorBoxes = 1; }, "message 2, \"AI Mouse Down\", showed 1 error boxes for 0"},
    // The messages after the failing one.
    {"a later message returns another code", kDown, kHitTest, kPlain, kPlainShown,
     [](SweepRun& r) { r.messages[kDrag].result = kErrorSuiteFailed; },
     "message 3, \"AI Mouse Drag\", returned 'S!Fd' after the failure, 0 without a fault"},
    {"a later message missing", kDown, kHitTest, kPlain, kPlainShown,
     [](SweepRun& r) { r.messages.pop_back(); }, "the run had 3 messages, 4 without a fault"},
    {"a message more", kDown, kHitTest, kPlain, kPlainShown,
     [](SweepRun& r) { r.messages.push_back(SweptMessage{kSelectorShutdown}); },
     "the run had 5 messages, 4 without a fault"},
    {"another message in a later one's place", kDown, kHitTest, kPlain, kPlainShown,
     [](SweepRun& r) { r.messages[kDrag].selector = kSelectorMouseUp; },
     "message 3, \"AI Mouse Up\", came where \"AI Mouse Drag\" came without a fault"},
    {"a failed \"Startup\" leaves the host no tool to send the pointer's messages to", kStartup,
     kAddTool, kPlain, kPlainShown, [](SweepRun& r) { r.messages[kDown].sent = r.messages[kDrag].sent = false; },
     nullptr},
    {"a tool message not sent after a \"Startup\" that did not fail", kStartup, Icon(kSecondIconArguments),
     kPlain, {}, [](SweepRun& r) { r.messages[kDrag].sent = false; },
     "message 3, \"AI Mouse Drag\", was not sent after a \"Startup\" that did not fail"},
    // What stays done and what stays held.
    {"the undo's refusal is not tested: its line stays", kDrag, kUndo, kPlain, {}, Lines(2), nullptr},
    {"a third line", kDrag, kUndo, kPlain, {}, Lines(3), "3 lines left"},
    {"a second line without the undo's refusal", kDrag, kArtCall, kPlain, kPlainShown, Lines(2), "2 lines left"},
    {"a refused hit release keeps its record", kDown, kHitRelease, kPlain, {}, Hits(1), nullptr},
    {"a hit record left by the hit test's failure", kDown, kHitTest, kPlain, kPlainShown, Hits(1),
     "1 hit records left"},
    {"a refused free keeps the block", kShutdown, kFree, kPlain, {}, Blocks(1), nullptr},
    {"\"Shutdown\" without the blocks suite keeps the block",
     kShutdown,
     Acquire(kBlocksSuiteName),
     kPlain,
     {kPlain},
     Blocks(1),
     nullptr},
    {"its own hold on the blocks suite refused", kShutdown, kOwnBlocksHold, kPlain, kPlainShown, Blocks(1), nullptr},
    {"a block left by a drag's failure", kDrag, kArtCall, kPlain, kPlainShown, Blocks(1), "1 blocks left"},
    {"a refused release in the walk keeps the rest of the table",
     kStartup,
     Release(kAccessSuiteName),
     kPlain,
     {},
     Holds(24),
     nullptr},
    {"and no more", kStartup, Release(kAccessSuiteName), kPlain, {}, Holds(25), "25 suite holds left"},
    {"holds left by a failed acquisition",
     kDown,
     Acquire(kPathSuiteName),
     kPlain,
     {kPlain},
     Holds(1),
     "1 suite holds left"},
    // Runs that did not replay the session.
    {"the failing call was not made",
     kDrag,
     kArtCall,
     kPlain,
     {},
     [](SweepRun& r) { r.armed.reset(); },
     "was not made"},
    {"the armed call made and never failed: the sweep's error, whatever the run shows",
     kDrag,
     kArtCall,
     kPlain,
     {},
     [](SweepRun& r) {
         // Each of these changes would be a breach on its own, yet the expected outcome is the
         // sweep error alone: an armed call that the host did not fail stops the judging.
         r.failed = false;
         r.lines = 5;
         r.messages[kShutdown].result = kPlain;
     },
     "sweep error: the host did not fail call 133 (\"AI Art Suite\" 0), armed to fail with 9: the run is not judged"},
    {"the replay made another call", kDrag, kArtCall, kPlain, kPlainShown, [](SweepRun& r) { r.armed->entry = 4; },
     "does not replay the same calls"},
    {"the run could not be played", kDrag, kArtCall, kPlain, kPlainShown,
     [](SweepRun& r) { r.error = "cannot load the module"; }, "could not be played: cannot load the module"},
};

TEST(SweepRule, EachRunIsJudgedByTheRuleItBreaks) {
    // Every case is measured against this one plain run, which is first checked to be one a sweep
    // would accept.
    const SweepRun faultless = Faultless();
    ASSERT_EQ(simhost::FaultlessRunProblem(faultless), "");
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const RuleCase& c = kCases[i];
        SweepRun run = faultless;
        // Each case's run starts from the plain run's messages and counters with its call list
        // emptied; what differs from the plain play is then set below, case by case.
        run.calls.clear();
        // The armed call is a copy of the matched plain call, so it carries the message index and
        // host call number that line up with the plain run.
        run.number = Number(faultless, c.message, c.call);
        run.code = c.code;
        run.armed = faultless.calls[static_cast<size_t>(run.number - 1)];
        run.failed = true;
        // The told result, boxes and alerts go on the armed call's message and also become the
        // run's totals; the plain run shows none, so these are the whole run's.
        SweptMessage& message = run.messages[static_cast<size_t>(run.armed->message)];
        message.result = c.told.result;
        message.errorBoxes = run.boxes = c.told.errorBoxes;
        message.alerts = run.alerts = c.told.alerts;
        // Applied last, so a case can override anything set above, such as dropping the armed call
        // or clearing failed.
        if (c.also) c.also(run);
        const simhost::RunVerdict verdict = simhost::JudgeRun(faultless, run);
        std::vector<std::string> breaches = verdict.breaches;
        // A sweep error is added as one more entry, so a case that expects it also requires that
        // no breach came with it.
        if (!verdict.sweepError.empty()) breaches.push_back("sweep error: " + verdict.sweepError);
        std::string all;
        for (const std::string& breach : breaches) all += "\n  " + breach;
        if (c.breach == nullptr) {
            EXPECT_TRUE(breaches.empty()) << "case " << i << " (" << c.what << "):" << all;
        } else {
            // Exactly one entry must come back, holding the expected piece; extra breaches fail
            // the case even when one of them matches.
            ASSERT_EQ(breaches.size(), 1u) << "case " << i << " (" << c.what << "):" << all;
            EXPECT_NE(breaches[0].find(c.breach), std::string::npos)
                << "case " << i << " (" << c.what << "): " << breaches[0];
        }
    }
}

// A sweep starts only from a session that plays without failures: otherwise
// the rule has nothing to measure a run against.
TEST(SweepRule, TheRunWithoutAFaultMustPlayCleanly) {
    struct Case {
        const char* what;
        std::function<void(SweepRun&)> spoil;
        const char* problem;
    };
    // Each case spoils a freshly built plain run in one way; a hold left is expected under the
    // same words as a block left.
    const Case cases[] = {
        {"a message fails", [](SweepRun& r) { r.messages[2].result = kErrorStop; },
         "message 3, \"AI Mouse Drag\", returns 'STOP' without a fault"},
        {"an error box", [](SweepRun& r) { r.messages[1].errorBoxes = 1; }, "reports failures"},
        {"an alert", [](SweepRun& r) { r.alerts = 1; }, "reports failures"},
        {"a block left", [](SweepRun& r) { r.blocks = 1; }, "leaves blocks"},
        {"a hold left", [](SweepRun& r) { r.holds = 1; }, "leaves blocks"},
        {"no host calls", [](SweepRun& r) { r.calls.clear(); }, "makes no host calls"},
        {"a tool message not sent", [](SweepRun& r) { r.messages[1].sent = false; },
         "message 2, \"AI Mouse Down\", is not sent without a fault: the module added no tool"},
        {"a command fails", [](SweepRun& r) { r.error = "s.session:3: no tool"; }, "s.session:3: no tool"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SweepRun run = Faultless();
        cases[i].spoil(run);
        EXPECT_NE(simhost::FaultlessRunProblem(run).find(cases[i].problem), std::string::npos)
            << "case " << i << " (" << cases[i].what << "): " << simhost::FaultlessRunProblem(run);
    }
}

// The bound is on the calls of the plain play times the runs, three a call:
// exactly at it a sweep runs, one call more and it is refused, and a count
// whose product does not fit is refused rather than wrapped round.
TEST(SweepRule, TheBoundIsTheCallsTimesTheRuns) {
    struct Case {
        size_t calls;
        uint64_t most;
        bool refused;
    };
    // The product checked is calls × calls × 3, since each of a call's three runs replays the
    // plain play's calls. With 37837 calls this is 37837² × 3 = 4 294 915 707, within 2^32 = 4 294
    // 967 296; with 37838 it is 4 295 142 732, past it. SIZE_MAX / 2 overflows 64 bits and must be
    // refused, not wrapped.
    const Case cases[] = {
        {0, 1, false},
        {1, 3, false},
        {1, 2, true},
        {37837, uint64_t{1} << 32, false},  // 4 294 915 707 calls
        {37838, uint64_t{1} << 32, true},   // 4 295 142 732 calls
        {SIZE_MAX / 2, UINT64_MAX, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        simhost::SweepOptions options;
        options.mostCalls = cases[i].most;
        // An empty reason means the sweep may run; a refusal must name the plain play's call
        // count.
        const std::string reason = simhost::SweepTooLarge(cases[i].calls, options);
        EXPECT_EQ(!reason.empty(), cases[i].refused) << "case " << i << ": " << reason;
        if (cases[i].refused) {
            EXPECT_NE(reason.find("its " + std::to_string(cases[i].calls) + " host calls"), std::string::npos)
                << "case " << i << ": " << reason;
        }
    }
}

}  // namespace
