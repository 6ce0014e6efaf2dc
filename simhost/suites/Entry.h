// The one adaptor between a C table slot and a host entry's behaviour.
// `Entry<Suite, Number, Body>` is the C-callable slot: it does what every
// host call shares, in this order,
//   1. traces the call with its arguments (shown by type, TraceText.h);
//   2. counts it and takes an armed fault (FaultList);
//   3. runs the during-call hook (Faults::SetDuringCall), which may call the module back;
//   4. runs Body, or on a fault the entry's failure;
//   5. completes the trace with the result;
// and Body, a plain function of the current HostState and the slot's
// arguments, holds only the entry's argument checks and its work.
//
// An entry that returns a code fails with the fault's code. One that returns
// a value fails as the entry's own failure would, given by `Failure` (a
// function of no arguments, or of the same ones as Body); without one, a
// fault leaves the call as it is: an entry that cannot fail.
#pragma once

#include <concepts>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "host/HostTypes.h"
#include "simhost/document/HostCodes.h"
#include "simhost/suites/HostState.h"
#include "simhost/suites/TraceText.h"

// The C-callable entry of slot `slot` of suite Name: the body of the same
// name, and optionally its Failure and Arguments (see Entry below). Its
// number is the slot's place in the table's layout in host/, written nowhere here.
#define SIMHOST_ENTRY(Name, slot, ...) \
    ::simhost::Entry<k##Name##SuiteName, TRAX_ENTRY_NUMBER(Name##Suite, slot), slot __VA_OPT__(, ) __VA_ARGS__>

namespace simhost {

// What an entry that returns a code answers: the code, and on success the
// text of what it wrote, for the trace ("0 art#3").
struct Reply {
    Reply(ErrorCode code) : code(code) {}  // a bare code is a reply
    ErrorCode code;
    std::string written;
};

inline Reply Success(std::string written) {
    Reply reply(kNoError);
    reply.written = std::move(written);
    return reply;
}

// The text `write` makes for the trace, made only while the trace is on:
// formatting numbers for every call is most of what a call costs.
template <typename Write>
std::string Traced(const HostState& state, Write write) {
    return state.trace.enabled ? write() : std::string();
}

// Success, with the text of what it wrote made only while the trace is on.
template <std::invocable Write>
Reply Success(const HostState& state, Write write) {
    return Success(Traced(state, write));
}

// What an entry that returns a value answers: the value and its text for the trace.
template <typename T>
struct Answer {
    T value;
    std::string text;
};

// What an entry that returns nothing answers: the trace's text alone.
template <>
struct Answer<void> {
    std::string text;
};

namespace entry_detail {

// The C slot's return type for each kind of answer, the value it returns and its trace text.
template <typename Answered>
struct Returned;

template <>
struct Returned<Reply> {
    using Type = ErrorCode;
    static ErrorCode Value(const Reply& reply) { return reply.code; }
    static std::string Text(const Reply& reply) {
        return CodeText(reply.code) + (reply.written.empty() || reply.code != kNoError ? "" : " " + reply.written);
    }
};

template <typename T>
struct Returned<Answer<T>> {
    using Type = T;
    static T Value(const Answer<T>& answer) { return answer.value; }
    static const std::string& Text(const Answer<T>& answer) { return answer.text; }
};

template <>
struct Returned<Answer<void>> {
    using Type = void;
    static void Value(const Answer<void>&) {}
    static const std::string& Text(const Answer<void>& answer) { return answer.text; }
};

template <const char* const& Suite, int Number, auto Body, auto Failure, auto Arguments, typename BodyType>
struct Slot;

template <const char* const& Suite, int Number, auto Body, auto Failure, auto Arguments, typename Answered,
          typename... Args>
struct Slot<Suite, Number, Body, Failure, Arguments, Answered (*)(HostState&, Args...)> {
    using Result = Returned<Answered>;

    static typename Result::Type Call(Args... args) {
        HostState& state = *HostState::Current();
        size_t place = TraceLog::kNotTraced;
        if (state.trace.enabled) place = state.trace.Begin(Suite, Number, ArgumentsOf(state, args...));
        // The sweep's fault outranks one a session armed for the same call, so
        // that the call a sweep arms always fails with the sweep's code.
        const ErrorCode armed = state.faults.Take(Suite, Number);
        const ErrorCode swept = state.callFault.Count();
        // Past the work meter every call fails: a module that calls on and on cannot make the host work on.
        const ErrorCode spent = state.meter.Charge(WorkPrice::kHostCall) ? kNoError : kErrorWorkSpent;
        const ErrorCode fault = swept != kNoError ? swept : armed != kNoError ? armed : spent;
        if (state.duringCall) state.duringCall(Suite, Number);
        const Answered answered = fault != kNoError ? Failed(state, fault, args...) : Body(state, args...);
        if (place != TraceLog::kNotTraced) state.trace.End(place, Result::Text(answered));
        return Result::Value(answered);
    }

    static std::string ArgumentsOf(const HostState& state, Args... args) {
        if constexpr (std::is_null_pointer_v<decltype(Arguments)>) {
            return ArgumentsText(state, args...);
        } else {
            return Arguments(state, args...);
        }
    }

    static Answered Failed(HostState& state, ErrorCode fault, Args... args) {
        if constexpr (std::is_same_v<Answered, Reply>) {
            static_assert(std::is_null_pointer_v<decltype(Failure)>, "an entry that returns a code fails with it");
            return fault;
        } else if constexpr (std::is_null_pointer_v<decltype(Failure)>) {
            return Body(state, args...);
        } else if constexpr (std::is_invocable_v<decltype(Failure)>) {
            return Failure();
        } else {
            return Failure(state, args...);
        }
    }
};

}  // namespace entry_detail

// The slot of entry `Number` of suite `Suite` whose behaviour is `Body`.
template <const char* const& Suite, int Number, auto Body, auto Failure = nullptr>
inline constexpr auto Entry = &entry_detail::Slot<Suite, Number, Body, Failure, nullptr, decltype(Body)>::Call;

// The same, the trace showing its arguments as `Arguments` (a function of
// the state and the slot's arguments) writes them.
template <const char* const& Suite, int Number, auto Body, auto Arguments>
inline constexpr auto EntryShownBy = &entry_detail::Slot<Suite, Number, Body, nullptr, Arguments, decltype(Body)>::Call;

// Failures of entries that return a value.
inline Answer<float> NotANumber() { return {std::numeric_limits<float>::quiet_NaN(), "nan (fault)"}; }
template <typename Pointer>
Answer<Pointer> Null() {
    return {nullptr, "null (fault)"};
}

// A slot of an entry the plug-in never calls: the call is counted, so that a test sees it.
inline void UnimplementedEntry() { ++HostState::Current()->unimplementedCalls; }

// A table whose every slot is UnimplementedEntry, before the entries the
// plug-in calls are set.
template <typename Table>
Table UnimplementedTable() {
    static_assert(sizeof(Table) % sizeof(HostProc) == 0, "a suite is a table of pointer-sized slots");
    Table table;
    HostProc unimplemented = &UnimplementedEntry;
    for (size_t offset = 0; offset < sizeof(Table); offset += sizeof(HostProc)) {
        std::memcpy(reinterpret_cast<char*>(&table) + offset, &unimplemented, sizeof unimplemented);
    }
    return table;
}

}  // namespace simhost
