// Fault sweeps of a whole session. The session is played once as it is, to
// number the host calls, then once per call and code from a fresh host with
// the module loaded anew, that call failing, and each run is checked against
// the plug-in's failure rule: the failing message returns the code (or what
// it returns anyway, where the plug-in by design does not test that call),
// the user is told at most once per message, the messages after it return
// what they returned without the fault, and nothing is left held but what the
// host itself refused to take back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/HostTypes.h"
#include "simhost/formats/Budget.h"
#include "simhost/host/Host.h"
#include "simhost/session/Session.h"

namespace simhost {

// Each call fails with these in turn: a code the module's error list does not
// name (so its general message shows), an unknown suite ('S!Fd', never
// reported) and 'STOP' (returned, reported silently).
inline constexpr ErrorCode kSweepCodes[] = {9, kErrorSuiteFailed, kErrorStop};

// The program's exit status when a run breaks the rule or runs away.
inline constexpr int kSweepBrokenStatus = 3;
// The program's exit status when the host did not fail a call the sweep armed
// to fail: the sweep itself went wrong, and such a run says nothing of the plug-in.
inline constexpr int kSweepErrorStatus = 4;

// A host call the sweep numbers: every call but the three OS calls, which
// the system answers on Windows, so that every platform numbers the same calls.
struct SweptCall {
    std::string suite;  // as the trace names it: "AI Art Suite", "basic"
    int entry = 0;
    std::string arguments;  // as the trace shows them
    int message = 0;        // the message it was made in, counted from 0
    int hostCall = 0;       // its number among all the calls the host counts (Probes::CallsMade)
};

// A message the module answered, and what it told the user.
struct SweptMessage {
    std::string selector;
    ErrorCode result = kNoError;
    int errorBoxes = 0;
    int alerts = 0;
    bool sent = true;  // false: a tool message the host did not send, for the module added no tool
};

// The run without a fault after a line it played: where a failing run that
// has come back to it may stop, for the rest would play as it did.
struct SweepCheckpoint {
    uint64_t fingerprint = 0;  // HostFingerprint
    size_t messages = 0;       // answered so far
    int boxes = 0;             // shown so far
    int alerts = 0;            // raised so far
    // Tallies a run compares before the fingerprint.
    int holds = 0;  // all told
    int refusedReleases = 0;
    std::vector<std::pair<int, int>> held;  // the suites held (place, holds), by the run without a fault
    size_t blocks = 0;
    size_t arts = 0;
    int32_t nextArt = 0;  // the id the next art gets: one art more or less made shifts it for good
    size_t undoSteps = 0;
};

// One play of the session: without a fault, or with numbered call `number` failing.
struct SweepRun {
    int number = 0;  // from 1; 0 for the run without a fault
    ErrorCode code = kNoError;
    std::optional<SweptCall> armed;  // the call armed to fail, once it was made
    bool failed = false;             // the host failed it with `code`
    std::vector<SweptCall> calls;     // the run without a fault: every numbered call, in order
    std::vector<SweptMessage> messages;
    // At the end: boxes shown (of any kind), alerts raised, lines the tool
    // left in the document, and blocks, hit records and suite holds not given back.
    int boxes = 0;
    int alerts = 0;
    int lines = 0;
    size_t blocks = 0;
    size_t hits = 0;
    int holds = 0;
    int refusedReleases = 0;  // releases of a suite not held, which the host refused
    std::string error;  // the module could not be loaded, or a command could not be carried out
    // The run without a fault: its state after each line, and a fault the
    // session armed that a failing run could fire ("FILE:LINE: reason"; empty when none).
    std::vector<SweepCheckpoint> checkpoints;
    std::string ownFault;
    // A failing run: it came back to the run without a fault after a line and
    // stopped there, the rest taken from that run.
    bool rejoined = false;
};

// Loads the module into a fresh host; false with *error.
using ModuleLoader = std::function<bool(Host& host, std::string* error)>;

// The loader of a sweep's runs: the first host (the plain play's) loads the
// module as a play does; the later ones share one opening of it, set back
// before each (ModuleLibrary::Rewind) where the platform can, since the
// loader's work is much of a short run's cost. Elsewhere each loads it anew.
// `prepare` readies each host first.
ModuleLoader SweepModuleLoader(const std::filesystem::path& module, const std::filesystem::path& resources,
                               std::function<void(Host&)> prepare);

// Plays `session` on a fresh host into which `load` loads the module. With
// `failing` (a call of the run without a fault), that call fails with `code`.
// A run that makes more than `callCap` numbered calls (0: no cap) says so on
// `out` and ends the program with kSweepBrokenStatus: a plug-in that would hang.
// With `plain` (the run without a fault), a failing run whose fingerprint
// after a line, once its call has failed, is the plain run's there stops, and
// takes the rest of its messages and tallies from it.
SweepRun PlaySweepRun(const Session& session, const ModuleLoader& load, const SweptCall* failing, int number,
                      ErrorCode code, int callCap, std::ostream& out, const SweepRun* plain = nullptr);

// Why the run without a fault cannot start a sweep (a message failed, the user
// was told of a failure, something was left held); empty when it can.
std::string FaultlessRunProblem(const SweepRun& faultless);

// A run measured against the failure rule and the run without a fault.
struct RunVerdict {
    // Why the run cannot be judged: the host made the armed call but did not
    // fail it, an error of the sweep and not of the plug-in; empty when it can.
    std::string sweepError;
    std::vector<std::string> breaches;  // how it breaks the rule; empty when it keeps it
};
RunVerdict JudgeRun(const SweepRun& faultless, const SweepRun& run);

// The transcript's line of a run:
// sweep 12 'S!Fd' call "AI Art Suite" 0 in "AI Mouse Drag" returned 'S!Fd' boxes 0 alerts 0 lines 0 ...
// and, when the host made the armed call without failing it:
// sweep 12 'S!Fd' unfailed call "AI Art Suite" 0 in "AI Mouse Drag" returned 0 boxes 0 ...
std::string RunLine(const SweepRun& run);

enum class SweepEnd {
    kKept,         // every run kept the rule
    kBroken,       // some did: their breaches are in the transcript
    kSweepError,   // the host did not fail a call it armed: those runs' errors are in the transcript
    kNoModule,     // the module could not be loaded
    kUnsweepable,  // the session cannot be played, or does not play without failures
};

struct SweepOptions {
    uint64_t mostCalls = kDefaultBudget.sweepCalls;  // the bound on the runs' calls together
    bool stopOnRejoin = true;  // false: every run plays to the end (to check that stopping changes nothing)
};

// What a sweep did, for tests and measurements; not in the transcript.
struct SweepCounts {
    int runs = 0;
    int rejoined = 0;  // runs that stopped where they came back to the run without a fault
};

// The bound on a sweep's work: the calls of the run without a fault times the
// runs, when it passes options.mostCalls, as the reason; empty within it.
std::string SweepTooLarge(size_t calls, const SweepOptions& options);

// Sweeps `session` (its file named `name`) and writes the transcript to
// `out`: a header, one line per run (and one per breach or sweep error), an
// end line. kSweepError outranks kBroken. No
// addresses and no timings: two platforms' transcripts compare byte for byte.
// A session past the bound, or one whose own fault a failing run could fire,
// is kUnsweepable before any failing run.
SweepEnd Sweep(const Session& session, const std::string& name, const ModuleLoader& load, std::ostream& out,
               std::string* error, const SweepOptions& options = {}, SweepCounts* counts = nullptr);

}  // namespace simhost
