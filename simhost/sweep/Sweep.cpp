#include "simhost/sweep/Sweep.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "host/SuiteList.h"
#include "simhost/document/HostCodes.h"
#include "simhost/sweep/FailureRule.h"
#include "simhost/sweep/Fingerprint.h"

namespace simhost {

namespace {

bool Is(const SweptCall& call, EntryId id) { return Is(call.suite, call.entry, id); }
bool IsAcquisition(const SweptCall& call) { return Is(call, kAcquire); }
bool IsRelease(const SweptCall& call) { return Is(call, kRelease); }

// The row of the suite table whose acquisition `call` (a call of the run
// without a fault, at `index`) is, when it is one of the walk that opens every
// message; -1 for any other call.
int WalkRow(const SweepRun& faultless, size_t index) {
    const SweptCall& call = faultless.calls[index];
    if (!IsAcquisition(call)) return -1;
    int ordinal = 0;
    for (size_t i = 0; i < index; ++i) {
        const SweptCall& before = faultless.calls[i];
        ordinal += before.message == call.message && IsAcquisition(before) ? 1 : 0;
    }
    const int row = TableRow(FirstQuoted(call.arguments));
    return ordinal < kSuiteCount && row == ordinal ? ordinal : -1;
}

// Releases the message of call `index` makes from that call on, when nothing fails.
int ReleasesFrom(const SweepRun& faultless, size_t index) {
    int releases = 0;
    for (size_t i = index; i < faultless.calls.size(); ++i) {
        const SweptCall& call = faultless.calls[i];
        releases += call.message == faultless.calls[index].message && IsRelease(call) ? 1 : 0;
    }
    return releases;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The suite a call names, after the basic suite's entry: the suite it acquires or releases.
std::string CallText(const SweptCall& call) {
    std::string text = Quoted(call.suite) + " " + std::to_string(call.entry);
    if (IsAcquisition(call) || IsRelease(call)) text += " " + Quoted(FirstQuoted(call.arguments));
    return text;
}

// Error boxes and alerts so far, for each message's share of them.
struct Told {
    int errorBoxes = 0;
    int alerts = 0;
};

Told ToldSoFar(const Host& host) {
    const int alerts = static_cast<int>(host.probes().Alerts().size());
    return Told{host.probes().ErrorsReported() - alerts, alerts};
}

SweepCheckpoint Checkpoint(const Host& host, size_t messages) {
    SweepCheckpoint checkpoint;
    checkpoint.messages = messages;
    checkpoint.boxes = static_cast<int>(host.State().dialogs.Boxes().size());
    checkpoint.alerts = static_cast<int>(host.probes().Alerts().size());
    checkpoint.holds = host.probes().SuiteHolds();
    checkpoint.refusedReleases = host.State().holds.Refused();
    checkpoint.blocks = host.probes().LiveBlocks();
    checkpoint.arts = host.State().document.ArtCount();
    checkpoint.nextArt = host.State().document.NextArtId();
    checkpoint.undoSteps = host.State().document.UndoSteps();
    return checkpoint;
}

// The suites the plain play holds after a line, for a run to compare with its own.
std::vector<std::pair<int, int>> Held(const Host& host) {
    std::vector<std::pair<int, int>> held;
    const auto& holds = host.State().holds.PerSuite();
    for (size_t place = 0; place < holds.size(); ++place) {
        if (holds[place] != 0) held.emplace_back(static_cast<int>(place), holds[place]);
    }
    return held;
}

// Holds a refused release left over change nothing to come while the plain
// play refuses no release from here on: every release finds its suite held
// either way. Fewer holds than the plain play's would.
bool HoldsCover(const Host& host, const SweepCheckpoint& plain, int plainRefusedAtEnd) {
    const auto& holds = host.State().holds.PerSuite();
    for (const auto& [place, count] : plain.held) {
        if (holds[static_cast<size_t>(place)] < count) return false;
    }
    return host.probes().SuiteHolds() == plain.holds || plain.refusedReleases == plainRefusedAtEnd;
}

// The tallies first, which differ for good in most runs that do not come
// back (a block or a line kept): the fingerprint reads every art and block.
bool SameState(SweepCheckpoint run, const SweepCheckpoint& plain, int plainRefusedAtEnd, const Host& host) {
    if (run.messages != plain.messages || run.blocks != plain.blocks || run.arts != plain.arts ||
        run.nextArt != plain.nextArt || run.undoSteps != plain.undoSteps ||
        !HoldsCover(host, plain, plainRefusedAtEnd)) {
        return false;
    }
    return HostFingerprint(host) == plain.fingerprint;
}

// A run that came back to the plain play after the line of `at`: the rest
// of its messages are the plain play's, and so are its state at the end and
// what the plain play added to the tallies after that line.
void TakeTheRest(const SweepRun& plain, const SweepCheckpoint& at, SweepRun* run) {
    run->messages.insert(run->messages.end(), plain.messages.begin() + static_cast<std::ptrdiff_t>(at.messages),
                         plain.messages.end());
    run->boxes += plain.boxes - at.boxes;
    run->alerts += plain.alerts - at.alerts;
    run->lines = plain.lines;
    run->blocks = plain.blocks;
    run->hits = plain.hits;
    run->holds += plain.holds - at.holds;
}

// Keeps *places beside the host's armed faults: `clear-faults` empties both,
// and a `fail` line adds its place.
void TrackFaults(const Host& host, const std::string& where, std::vector<std::string>* places) {
    const size_t armed = host.State().faults.Armed().size();
    places->resize(std::min(places->size(), armed));
    places->resize(armed, where);
}

// A fault the session armed that is still armed when its plain play ends and
// could fire in a failing run: one that never fired, or one that fails every
// call. Fired there on a call the plain play never makes (an error box's), it
// would be taken for the plug-in's doing.
std::string OwnFaultProblem(const Host& host, const std::vector<std::string>& places) {
    const auto& armed = host.State().faults.Armed();
    for (size_t i = 0; i < armed.size() && i < places.size(); ++i) {
        if (armed[i].nth == 0) {
            return places[i] + ": this fault fails every such call to the end of the session, so a failing run's "
                               "calls would fail too; end it with clear-faults before sweeping";
        }
        if (armed[i].fired == 0) {
            return places[i] + ": this fault never fires in the play without the sweep's fault, yet stays armed: a "
                               "failing run could fire it and take it for the plug-in's; end it with clear-faults or "
                               "leave it out before sweeping";
        }
    }
    return "";
}

// A host's hold on the module the sweep keeps open.
class KeptModule final : public ModuleLibrary {
public:
    explicit KeptModule(std::shared_ptr<ModuleLibrary> module) : module_(std::move(module)) {}
    void* Symbol(const char* name) const override { return module_->Symbol(name); }
    ModuleInstance Instance() const override { return module_->Instance(); }

private:
    std::shared_ptr<ModuleLibrary> module_;
};

// Opens the module for the runs to share, and reads its resources as a play
// would (from the module where the loader reads them, else from the .res
// file); leaves `opened` null where the platform cannot set it back or
// anything fails, and each run then loads the module anew.
void KeepOpened(const std::filesystem::path& module, const std::filesystem::path& resources,
                std::shared_ptr<ModuleLibrary>& opened, std::shared_ptr<const ResourceSource>& read,
                std::string& place) {
    std::string unused;
    std::shared_ptr<ModuleLibrary> library = ModuleLibrary::Open(module, &unused);
    if (library == nullptr || !library->Rewind()) return;
    if (resources.empty() && ModuleLibrary::ResourcesInModule()) {
        read = library->ReadResources(&unused, kDefaultBudget);
        place = module.string();
    } else {
        place = (resources.empty() ? std::filesystem::path(module).replace_extension(".res") : resources).string();
        read = OpenResources(place, &unused);
    }
    if (read != nullptr) opened = std::move(library);
}

}  // namespace

ModuleLoader SweepModuleLoader(const std::filesystem::path& module, const std::filesystem::path& resources,
                               std::function<void(Host&)> prepare) {
    struct Kept {
        std::shared_ptr<ModuleLibrary> module;
        std::shared_ptr<const ResourceSource> resources;
        std::string place;  // where the resources were read
        int loads = 0;
    };
    auto kept = std::make_shared<Kept>();
    return [=](Host& host, std::string* why) {
        prepare(host);
        // Opened once the plain play's host has closed it, so that it opens as
        // the loader leaves it; its resources are read then, once for every run.
        if (++kept->loads == 2) KeepOpened(module, resources, kept->module, kept->resources, kept->place);
        if (kept->module == nullptr) return host.Load(module, resources, why);
        const std::shared_ptr<ModuleLibrary> shared = kept->module;
        const auto open = [shared](std::string* error) -> std::unique_ptr<ModuleLibrary> {
            if (shared->Rewind()) return std::make_unique<KeptModule>(shared);
            *error = "the module could not be set back";
            return nullptr;
        };
        return host.LoadLinked(open, kept->resources, kept->place, why);
    };
}

std::string SweepTooLarge(size_t calls, const SweepOptions& options) {
    const uint64_t runs = uint64_t{calls} * std::size(kSweepCodes);
    if (calls != 0 && (runs / calls != std::size(kSweepCodes) || uint64_t{calls} > options.mostCalls / runs)) {
        return "a sweep of its " + std::to_string(calls) + " host calls would play " + std::to_string(runs) +
               " runs of up to as many calls each, more than the " + std::to_string(options.mostCalls) +
               " calls a sweep may make; sweep a shorter session";
    }
    return "";
}

namespace {

// The plain play's state at the end of a line, which a failing run that
// reaches it again has rejoined; and where each fault still armed was armed.
void KeepCheckpoint(Host& host, const std::string& where, SweepRun* run, std::vector<std::string>* faultPlaces) {
    run->checkpoints.push_back(Checkpoint(host, run->messages.size()));
    run->checkpoints.back().fingerprint = HostFingerprint(host);
    run->checkpoints.back().held = Held(host);
    TrackFaults(host, where, faultPlaces);
}

// What a run leaves once its session has played: what the user was told, and
// what stays drawn and held.
void ReadWhatIsLeft(Host& host, const PlayResult& result, SweepRun* run) {
    run->boxes = static_cast<int>(host.dialogs().Boxes().size());
    run->alerts = static_cast<int>(host.probes().Alerts().size());
    run->lines = result.linesDrawn;
    run->blocks = host.probes().LiveBlocks();
    run->hits = host.probes().OutstandingHits();
    run->holds = host.probes().SuiteHolds();
    run->refusedReleases = host.State().holds.Refused();
}

// Keeps the run's calls (the plain play's every call, a failing run's armed
// one) and its messages with what each told the user; ends the program past
// `callCap` calls, as a plug-in that does not end would never return.
void WatchCalls(Host& host, const SweptCall* failing, int callCap, std::ostream& out, SweepRun* run) {
    // A failing run writes down its armed call alone: formatting every call's
    // arguments for the trace is most of what a call costs.
    const auto traceNext = [&host, failing] {
        host.SetTracing(failing == nullptr || host.probes().CallsMade() + 1 == failing->hostCall);
    };
    traceNext();
    host.faults().SetDuringCall([&host, &out, run, failing, callCap, traceNext, numbered = 0](
                                    std::string_view suite, int entry) mutable {
        traceNext();
        if (entry < 0) return;  // an OS call
        if (callCap > 0 && ++numbered > callCap) {
            out << "sweep " << run->number << " " << CodeText(run->code) << " stopped: more than " << callCap
                << " host calls, the plug-in does not end" << std::endl;
            std::_Exit(kSweepBrokenStatus);
        }
        const int made = host.probes().CallsMade();
        if (failing != nullptr && made != failing->hostCall) return;
        SweptCall call{std::string(suite), entry, host.Trace().empty() ? "" : host.Trace().back().arguments,
                       static_cast<int>(run->messages.size()), made};
        if (failing != nullptr) run->armed = std::move(call);
        if (failing == nullptr) run->calls.push_back(std::move(call));
    });
    host.messageDone = [&host, run, told = Told{}](const char* selector, ErrorCode result) mutable {
        const Told now = ToldSoFar(host);
        run->messages.push_back(
            SweptMessage{selector, result, now.errorBoxes - told.errorBoxes, now.alerts - told.alerts});
        told = now;
    };
}

}  // namespace

SweepRun PlaySweepRun(const Session& session, const ModuleLoader& load, const SweptCall* failing, int number,
                      ErrorCode code, int callCap, std::ostream& out, const SweepRun* plain) {
    SweepRun run;
    run.number = number;
    run.code = code;
    Host host;
    if (!load(host, &run.error)) return run;
    if (failing != nullptr) host.faults().FailNthCall(failing->hostCall, code);
    WatchCalls(host, failing, callCap, out, &run);

    // Skipped messages keep their places, so that a run's messages line up with the plain play's.
    PlayOptions options;
    options.messageNotSent = [&run](const char* selector) {
        run.messages.push_back(SweptMessage{selector, kNoError, 0, 0, false});
    };
    std::vector<std::string> faultPlaces;  // where each fault still armed was armed
    size_t line = 0;
    options.afterStep = [&](const std::string& where) {
        if (failing == nullptr) {
            KeepCheckpoint(host, where, &run, &faultPlaces);
            return true;
        }
        const size_t at = line++;
        // Before its call has failed a run is the plain play itself.
        if (plain == nullptr || host.faults().FailedNthCall() != failing->hostCall || at >= plain->checkpoints.size()) {
            return true;
        }
        run.rejoined =
            SameState(Checkpoint(host, run.messages.size()), plain->checkpoints[at], plain->refusedReleases, host);
        return !run.rejoined;
    };
    PlayResult result;
    std::ostream discarded(nullptr);
    if (!session.Play(host, discarded, options, &result, &run.error) && run.error.empty()) {
        run.error = "the session could not be played";
    }
    host.faults().SetDuringCall(nullptr);
    host.messageDone = nullptr;
    run.failed = run.armed && host.faults().FailedNthCall() == failing->hostCall;
    ReadWhatIsLeft(host, result, &run);
    if (run.rejoined) TakeTheRest(*plain, plain->checkpoints[line - 1], &run);
    if (failing == nullptr) run.ownFault = OwnFaultProblem(host, faultPlaces);
    return run;
}

std::string FaultlessRunProblem(const SweepRun& faultless) {
    if (!faultless.error.empty()) return faultless.error;
    for (size_t i = 0; i < faultless.messages.size(); ++i) {
        const SweptMessage& message = faultless.messages[i];
        if (!message.sent) {
            return "message " + std::to_string(i + 1) + ", " + Quoted(message.selector) +
                   ", is not sent without a fault: the module added no tool";
        }
        if (message.result != kNoError) {
            return "message " + std::to_string(i + 1) + ", " + Quoted(message.selector) + ", returns " +
                   CodeText(message.result) +
                   " without a fault; a sweep starts from a session that plays without failures";
        }
    }
    int errorBoxes = 0;
    for (const SweptMessage& message : faultless.messages) errorBoxes += message.errorBoxes;
    if (errorBoxes != 0 || faultless.alerts != 0) return "the session reports failures without a fault";
    if (faultless.blocks != 0 || faultless.hits != 0 || faultless.holds != 0) {
        return "the module leaves blocks, hit records or suite holds without a fault";
    }
    if (faultless.calls.empty()) return "the session makes no host calls";
    return "";
}

namespace {

// The call a run failed, as the plain play made it, and the message it failed in.
struct FailedCall {
    size_t index;                  // in the plain play's calls
    const SweptCall& call;         // the plain play's
    size_t at;                     // the message's place in the run
    const SweptMessage& message;   // the run's
};

// The call the run failed and its message, once the run is shown to have
// failed the call the plain play made at that place; none, with why in
// `verdict`, otherwise.
std::optional<FailedCall> FindFailedCall(const SweepRun& faultless, const SweepRun& run, RunVerdict* verdict) {
    std::vector<std::string>& breaches = verdict->breaches;
    const size_t index = static_cast<size_t>(run.number - 1);
    if (run.number < 1 || index >= faultless.calls.size()) {
        breaches.push_back("call " + std::to_string(run.number) + " is not among the " +
                           std::to_string(faultless.calls.size()) + " calls of the run without a fault");
        return std::nullopt;
    }
    const SweptCall& call = faultless.calls[index];
    if (run.armed && !run.failed) {
        verdict->sweepError = "the host did not fail call " + std::to_string(run.number) + " (" +
                              CallText(*run.armed) + "), armed to fail with " + CodeText(run.code) +
                              ": the run is not judged";
        return std::nullopt;
    }
    if (!run.error.empty()) breaches.push_back("the run could not be played: " + run.error);
    if (!run.armed) {
        breaches.push_back("call " + std::to_string(run.number) + " (" + CallText(call) + ") was not made");
        return std::nullopt;
    }
    // Arguments aside: pointers among them need not repeat.
    if (CallText(*run.armed) != CallText(call) || run.armed->message != call.message) {
        breaches.push_back("the replay's call " + std::to_string(run.number) + " is " + CallText(*run.armed) +
                           ", not " + CallText(call) + ": the session does not replay the same calls");
        return std::nullopt;
    }
    const size_t at = static_cast<size_t>(call.message);
    if (at >= run.messages.size()) {
        breaches.push_back("the message of call " + std::to_string(run.number) + " did not return");
        return std::nullopt;
    }
    return FailedCall{index, call, at, run.messages[at]};
}

// The failing message's result, and what the user is told: an acquisition the
// walk could not make raises the alert once the alert's suite is held, and a
// reported failure shows its box once the box's suites are held; no other
// message shows more than its own failure's box.
void JudgeTheTelling(const SweepRun& faultless, const SweepRun& run, const FailedCall& failed,
                     std::vector<std::string>& breaches) {
    const auto& [index, call, at, message] = failed;
    const ErrorCode expected = ExpectedResult(call.suite, call.entry, call.arguments, run.code, kNoError);
    if (message.result != expected) {
        breaches.push_back(Quoted(message.selector) + " returned " + CodeText(message.result) + ", not " +
                           CodeText(expected));
    }
    const int walkRow = WalkRow(faultless, index);
    const int alerts = WalkAlerts(walkRow);
    if (message.alerts != alerts || run.alerts != alerts) {
        breaches.push_back(Quoted(message.selector) + " raised " + std::to_string(message.alerts) +
                           " alerts and the run " + std::to_string(run.alerts) + ", not " + std::to_string(alerts));
    }
    const int errorBoxes = !Unreported(message.result) && ErrorBoxCanShow(walkRow) ? 1 : 0;
    if (message.errorBoxes != errorBoxes) {
        breaches.push_back(Quoted(message.selector) + " showed " + std::to_string(message.errorBoxes) +
                           " error boxes for " + CodeText(message.result) + ", not " + std::to_string(errorBoxes));
    }
    for (size_t i = 0; i < run.messages.size(); ++i) {
        const SweptMessage& other = run.messages[i];
        if (i == at) continue;
        if (other.errorBoxes > (Unreported(other.result) ? 0 : 1)) {
            breaches.push_back("message " + std::to_string(i + 1) + ", " + Quoted(other.selector) + ", showed " +
                               std::to_string(other.errorBoxes) + " error boxes for " + CodeText(other.result));
        }
    }
}

// The messages still to come: the refusal leaves nothing broken for them.
// Only a "Startup" that failed may leave the host without the module's tool,
// and so without the tool's messages to send.
void JudgeTheMessagesAfter(const SweepRun& faultless, const SweepRun& run, const FailedCall& failed,
                           std::vector<std::string>& breaches) {
    const SweptMessage& message = failed.message;
    if (run.messages.size() != faultless.messages.size()) {
        breaches.push_back("the run had " + std::to_string(run.messages.size()) + " messages, " +
                           std::to_string(faultless.messages.size()) + " without a fault");
    }
    const bool startupFailed = message.selector == kSelectorStartup && message.result != kNoError;
    for (size_t i = failed.at + 1; i < std::min(run.messages.size(), faultless.messages.size()); ++i) {
        const SweptMessage& later = run.messages[i];
        const SweptMessage& clean = faultless.messages[i];
        const std::string which = "message " + std::to_string(i + 1) + ", " + Quoted(later.selector) + ", ";
        if (later.selector != clean.selector) {
            breaches.push_back(which + "came where " + Quoted(clean.selector) + " came without a fault");
        } else if (!later.sent && !startupFailed) {
            breaches.push_back(which + "was not sent after a \"Startup\" that did not fail: the module lost its tool");
        } else if (later.sent && later.result != clean.result) {
            breaches.push_back(which + "returned " + CodeText(later.result) + " after the failure, " +
                               CodeText(clean.result) + " without a fault");
        } else {
            continue;
        }
        break;  // the first is enough: the ones after it are likely its echo
    }
}

// What stays done, and what stays held: only what the host refused to take back.
void JudgeWhatIsLeft(const SweepRun& faultless, const SweepRun& run, const FailedCall& failed,
                     std::vector<std::string>& breaches) {
    const auto& [index, call, at, message] = failed;
    const bool undoRefused = RefusalKeepsALine(call.suite, call.entry);
    if (run.lines > faultless.lines + (undoRefused ? 1 : 0)) {
        breaches.push_back(std::to_string(run.lines) + " lines left, " + std::to_string(faultless.lines) +
                           " without a fault");
    }
    const bool freeRefused =
        RefusalKeepsABlock(call.suite, call.entry) ||
        (IsAcquisition(call) && message.selector == kSelectorShutdown);
    if (run.blocks > (freeRefused ? 1u : 0u)) breaches.push_back(std::to_string(run.blocks) + " blocks left");
    if (run.hits > (RefusalKeepsAHit(call.suite, call.entry) ? 1u : 0u))
        breaches.push_back(std::to_string(run.hits) + " hit records left");
    const int holdsKept = IsRelease(call) ? ReleasesFrom(faultless, index) : 0;
    if (run.holds < 0 || run.holds > holdsKept) breaches.push_back(std::to_string(run.holds) + " suite holds left");
}

}  // namespace

RunVerdict JudgeRun(const SweepRun& faultless, const SweepRun& run) {
    RunVerdict verdict;
    const std::optional<FailedCall> failed = FindFailedCall(faultless, run, &verdict);
    if (!failed) return verdict;
    JudgeTheTelling(faultless, run, *failed, verdict.breaches);
    JudgeTheMessagesAfter(faultless, run, *failed, verdict.breaches);
    JudgeWhatIsLeft(faultless, run, *failed, verdict.breaches);
    return verdict;
}

std::string RunLine(const SweepRun& run) {
    std::string line = "sweep " + std::to_string(run.number) + " " + CodeText(run.code);
    if (run.armed) {
        line += std::string(run.failed ? "" : " unfailed") + " call " + CallText(*run.armed) + " in ";
        const auto at = static_cast<size_t>(run.armed->message);
        if (at < run.messages.size()) {
            line += Quoted(run.messages[at].selector) + " returned " + CodeText(run.messages[at].result);
        } else {
            line += "a message that did not return";
        }
    } else {
        line += " call not made";
    }
    return line + " boxes " + std::to_string(run.boxes) + " alerts " + std::to_string(run.alerts) + " lines " +
           std::to_string(run.lines) + " blocks " + std::to_string(run.blocks) + " hits " + std::to_string(run.hits) +
           " holds " + std::to_string(run.holds);
}

namespace {

// False, with the reason, for a plain play the sweep cannot judge runs against.
bool Sweepable(const SweepRun& faultless, const std::string& name, const SweepOptions& options, std::string* error) {
    if (const std::string problem = FaultlessRunProblem(faultless); !problem.empty()) {
        *error = name + ": " + problem;
    } else if (!faultless.ownFault.empty()) {
        *error = faultless.ownFault;
    } else if (const std::string tooLarge = SweepTooLarge(faultless.calls.size(), options); !tooLarge.empty()) {
        *error = name + ": " + tooLarge;
    } else {
        return true;
    }
    return false;
}

// "sweep end runs N breaking K (ids)", and the unfailed runs only when there are some.
void WriteSweepEnd(int runs, const std::vector<std::string>& broken, const std::vector<std::string>& unfailed,
                   std::ostream& out) {
    const auto list = [&out](const char* what, const std::vector<std::string>& ids) {
        out << " " << what << " " << ids.size();
        for (size_t i = 0; i < ids.size(); ++i) out << (i == 0 ? " (" : ", ") << ids[i];
        out << (ids.empty() ? "" : ")");
    };
    out << "sweep end runs " << runs;
    list("breaking", broken);
    // Only a sweep that went wrong says so: the end line of one that did not is as it always was.
    if (!unfailed.empty()) list("unfailed", unfailed);
    out << "\n";
}

}  // namespace

SweepEnd Sweep(const Session& played, const std::string& name, const ModuleLoader& load, std::ostream& out,
               std::string* error, const SweepOptions& options, SweepCounts* counts) {
    // Every run plays the session again: its lines are parsed once, here.
    Session session = played;
    session.KeepSteps();
    bool loaded = true;
    const ModuleLoader loadOnce = [&](Host& host, std::string* why) { return loaded = load(host, why); };
    const SweepRun faultless = PlaySweepRun(session, loadOnce, nullptr, 0, kNoError, 0, out);
    if (!loaded) {
        *error = faultless.error;
        return SweepEnd::kNoModule;
    }
    if (!Sweepable(faultless, name, options, error)) return SweepEnd::kUnsweepable;
    const int calls = static_cast<int>(faultless.calls.size());
    out << "sweep " << Quoted(name) << " calls " << calls << " runs "
        << calls * static_cast<int>(std::size(kSweepCodes)) << " codes";
    for (const ErrorCode code : kSweepCodes) out << " " << CodeText(code);
    out << "\n";
    // A failure may add an error report or cut a message short, never multiply the calls.
    const int callCap = 4 * calls + 1000;
    std::vector<std::string> broken, unfailed;
    SweepEachCall(calls, kSweepCodes, [&](int number, ErrorCode code) {
        const SweptCall& failing = faultless.calls[static_cast<size_t>(number - 1)];
        const SweepRun run = PlaySweepRun(session, load, &failing, number, code, callCap, out,
                                          options.stopOnRejoin ? &faultless : nullptr);
        if (counts != nullptr) {
            ++counts->runs;
            counts->rejoined += run.rejoined ? 1 : 0;
        }
        out << RunLine(run) << "\n";
        const std::string id = std::to_string(number) + " " + CodeText(code);
        const RunVerdict verdict = JudgeRun(faultless, run);
        if (!verdict.sweepError.empty()) {
            out << "error " << id << ": " << verdict.sweepError << "\n";
            unfailed.push_back(id);
        }
        for (const std::string& breach : verdict.breaches) out << "breach " << id << ": " << breach << "\n";
        if (!verdict.breaches.empty()) broken.push_back(id);
        out.flush();  // a crash leaves every run before it in the transcript
        return true;
    });
    WriteSweepEnd(calls * static_cast<int>(std::size(kSweepCodes)), broken, unfailed, out);
    if (!unfailed.empty()) return SweepEnd::kSweepError;
    return broken.empty() ? SweepEnd::kKept : SweepEnd::kBroken;
}

}  // namespace simhost
