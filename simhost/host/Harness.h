// What a test, a session or the fault sweep reaches inside a Host beside its
// messages: the faults they arm (Faults) and what they check afterwards
// (Probes). Both work on the Host's state; a Host hands them out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/suites/HostState.h"

namespace simhost {

// Faults armed on the module's host calls, and the hook that runs inside each call.
class Faults {
public:
    explicit Faults(HostState& state) : state_(state) {}

    // Fails the nth next call (0: every call) of `suite` entry `entry` with `code`.
    // The OS calls are named by themselves ("LoadCursorA"), with entry -1.
    void FailCall(const std::string& suite, int entry, ErrorCode code, int nth = 1);
    // Fails the nth next acquisition (release) of suite `suite` with `code`.
    void FailAcquire(const std::string& suite, ErrorCode code, int nth = 1);
    void FailRelease(const std::string& suite, ErrorCode code, int nth = 1);
    // Fails the kth host call from now on (1: the next one), whatever it is:
    // any suite entry, the basic suite's three, the OS calls. It fails as a
    // fault armed by FailCall for that entry would, and before one: the fault
    // sweep's hook, which Clear leaves armed.
    void FailNthCall(int k, ErrorCode code) { state_.callFault.Arm(k, code); }
    // The number (as Probes::CallsMade counts) of the call FailNthCall failed; 0 while none.
    int FailedNthCall() const { return state_.callFault.FailedCall(); }
    // Disarms every fault FailCall, FailAcquire and FailRelease armed.
    void Clear() { state_.faults.Clear(); }

    // Runs at every host call the module makes (suites, basic suite, OS calls),
    // after the call is traced and before it does its work: a host that calls
    // the module back from inside a call, as from a dialog or an alert. Null: none.
    using DuringCall = std::function<void(std::string_view suite, int entry)>;
    void SetDuringCall(DuringCall hook) { state_.duringCall = std::move(hook); }

private:
    HostState& state_;
};

// What the module holds and what it told the user, for a test to check.
class Probes {
public:
    explicit Probes(const HostState& state) : state_(state) {}

    // The host calls the module has made, every one counted in order (the
    // calls of entries the plug-in never calls, and PluginMain, aside).
    int CallsMade() const { return state_.callFault.CallsMade(); }
    size_t LiveBlocks() const { return state_.blocks.Live(); }
    size_t OutstandingHits() const { return state_.hits.Outstanding(); }
    int SuiteHolds() const { return state_.holds.Total(); }  // acquisitions not yet released, over all suites
    int UnimplementedCalls() const { return state_.unimplementedCalls; }
    const std::vector<std::string>& Alerts() const { return state_.alerts; }
    // Alerts plus error boxes: every failure the user was told about.
    int ErrorsReported() const;

private:
    const HostState& state_;
};

}  // namespace simhost
