// The calls the module makes outside the 25 suites: the basic suite, through
// which it acquires them, and the three OS calls it imports.
//
//   basic              AcquireSuite, ReleaseSuite, IsEqualName
//   LoadCursorA        LoadModuleCursor       (POSIX only: on Windows the
//   SetCursor          MakeCursorCurrent       system answers these three)
//   GetKeyboardState   ReadKeyboardState
//
// The registry below hands out the tables of the suites' own files. This file
// also defines the exported OS calls, so it must be linked into every program
// that loads the module: the Host's use of BasicSuiteTable() makes sure of it.
#include <array>
#include <cstring>
#include <string_view>

#ifndef _WIN32
#include "host/Platform.h"
#endif
#include "simhost/formats/ResourceDecode.h"
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

struct Registered {
    std::string_view name;  // its length known, so that most names are told apart without reading them
    int32_t version;
    const void* table;
    size_t slots;  // the table's entries
};

#define SIMHOST_REGISTERED(Name, slot) \
    {k##Name##SuiteName, k##Name##SuiteVersion, &slot##Table, sizeof(Name##Suite) / sizeof(HostProc)},
const Registered registry[] = {TRAX_SUITE_LIST(SIMHOST_REGISTERED)};
#undef SIMHOST_REGISTERED

// The suite's place in the registry (and in TRAX_SUITE_LIST), or -1.
int SearchSuite(std::string_view name, int32_t version) {
    for (size_t place = 0; place < std::size(registry); ++place) {
        if (registry[place].name == name && registry[place].version == version) return static_cast<int>(place);
    }
    return -1;
}

// The module names its suites by the same texts at every message (each
// message acquires and releases all of them): the place last found for a
// text at that address is tried first, and taken only when one comparison
// confirms the text and the version, so that a text changed in place is
// still searched for.
class SuiteFinder {
public:
    int Find(const char* name, int32_t version) {
        const size_t home = SlotOf(name);
        for (size_t probe = 0; probe < kProbes; ++probe) {
            const Remembered& slot = remembered_[(home + probe) % kSlots];
            if (slot.name != name) continue;
            const Registered& suite = registry[static_cast<size_t>(slot.place)];
            if (suite.version == version && std::strcmp(suite.name.data(), name) == 0) return slot.place;
            break;
        }
        const int place = SearchSuite(name, version);
        if (place >= 0) Remember(home, name, place);
        return place;
    }

private:
    static constexpr int kSlotBits = 6;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    // A name whose slot is taken goes to one of the next few, so that two
    // names sharing a slot do not push each other out at every message.
    static constexpr size_t kProbes = 4;
    struct Remembered {
        const char* name = nullptr;
        int place = 0;
    };

    // Multiplied, so that names laid out at any common spacing (a build with
    // padding between its texts puts them 32 or 64 bytes apart) spread over the slots.
    static size_t SlotOf(const char* name) {
        return static_cast<size_t>((uint64_t{reinterpret_cast<uintptr_t>(name)} * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
    }

    // In the first free slot (or the name's own) of its probes; else in its home slot.
    void Remember(size_t home, const char* name, int place) {
        for (size_t probe = 0; probe < kProbes; ++probe) {
            Remembered& slot = remembered_[(home + probe) % kSlots];
            if (slot.name == nullptr || slot.name == name) {
                slot = Remembered{name, place};
                return;
            }
        }
        remembered_[home] = Remembered{name, place};
    }

    std::array<Remembered, kSlots> remembered_{};
};

SuiteFinder suiteFinder;

// --- basic ---

Reply AcquireSuite(HostState& state, const char* name, int32_t version, const void** suite) {
    // A test can make the host refuse one suite (Faults::FailAcquire).
    const ErrorCode refused = name != nullptr ? state.faults.Take(name, FaultList::kAcquire) : kNoError;
    if (refused != kNoError) return refused;
    if (name == nullptr || suite == nullptr) return kErrorBadParameter;
    const int place = suiteFinder.Find(name, version);
    if (place < 0) return kErrorSuiteFailed;
    *suite = registry[static_cast<size_t>(place)].table;
    state.holds.Acquired(place);
    return kNoError;
}

Reply ReleaseSuite(HostState& state, const char* name, int32_t version) {
    const ErrorCode refused = name != nullptr ? state.faults.Take(name, FaultList::kRelease) : kNoError;
    if (refused != kNoError) return refused;
    if (name == nullptr) return kErrorBadParameter;
    const int place = suiteFinder.Find(name, version);
    if (place < 0) return kErrorSuiteFailed;
    return state.holds.Released(place) ? kNoError : kErrorNotHeld;
}

Answer<int32_t> IsEqualName(HostState& state, const char* a, const char* b) {
    const int32_t same = a != nullptr && b != nullptr && std::strcmp(a, b) == 0 ? 1 : 0;
    return {same, Traced(state, [same] { return std::to_string(same); })};
}

const BasicSuite basicTable = {
    Entry<kBasicSuite, TRAX_ENTRY_NUMBER(BasicSuite, AcquireSuite), AcquireSuite>,
    Entry<kBasicSuite, TRAX_ENTRY_NUMBER(BasicSuite, ReleaseSuite), ReleaseSuite>,
    Entry<kBasicSuite, TRAX_ENTRY_NUMBER(BasicSuite, IsEqualName), IsEqualName>,
};

// Any stable address will do: the plug-in only passes it back.
char pluginIdentity;

#ifndef _WIN32

// Only this module's own cursor groups, named by number.
Answer<void*> LoadModuleCursor(HostState& state, ModuleInstance instance, const char* name) {
    const auto bits = reinterpret_cast<uintptr_t>(name);
    if (state.module == nullptr || instance != state.module || bits >> 16 != 0 || state.resources == nullptr)
        return {nullptr, "null"};
    const auto id = static_cast<uint16_t>(bits);
    // A group once decoded is not decoded again: the module sets its cursor at every move.
    std::string error;
    if (!state.cursors.Loaded(id) && !LoadCursorGroup(*state.resources, id, &error)) return {nullptr, "null"};
    return {state.cursors.Load(id), Traced(state, [id] { return "cursor " + std::to_string(id); })};
}

Answer<void*> MakeCursorCurrent(HostState& state, void* cursor) {
    void* previous = state.cursors.Set(cursor);
    return {previous, Traced(state, [&] { return Token(state, previous); })};
}

// A failed read leaves the caller's buffer as it was.
Answer<int32_t> KeysUnread() { return {0, "0"}; }

Answer<int32_t> ReadKeyboardState(HostState& state, uint8_t* keys) {
    if (keys == nullptr) return KeysUnread();
    std::memset(keys, 0, 256);
    constexpr uint8_t kDown = 0x80;
    constexpr uint8_t kLeftShift = 0xA0;
    constexpr uint8_t kLeftAlt = 0xA4;
    if (state.shiftDown) keys[kVirtualKeyShift] = keys[kLeftShift] = kDown;
    if (state.altDown) keys[kVirtualKeyAlt] = keys[kLeftAlt] = kDown;
    return {1, Traced(state, [&] {
                return std::string("1") + (state.shiftDown ? " shift" : "") + (state.altDown ? " alt" : "");
            })};
}
#endif

}  // namespace

const BasicSuite* BasicSuiteTable() { return &basicTable; }
PluginRef PluginToken() { return reinterpret_cast<PluginRef>(&pluginIdentity); }

CallFamily FamilyOf(std::string_view name) {
    if (name == kBasicSuite) return CallFamily::kBasic;
    if (name == kLoadCursorCall || name == kSetCursorCall || name == kKeyboardStateCall) return CallFamily::kOsCall;
    for (const Registered& suite : registry) {
        if (name == suite.name) return CallFamily::kSuite;
    }
    return CallFamily::kNone;
}

std::vector<int> AnsweredEntries(std::string_view name) {
    const void* table = nullptr;
    size_t slots = 0;
    if (name == kBasicSuite) {
        table = &basicTable;
        slots = sizeof(BasicSuite) / sizeof(HostProc);
    }
    for (const Registered& suite : registry) {
        if (name == suite.name) {
            table = suite.table;
            slots = suite.slots;
        }
    }
    std::vector<int> answered;
    if (table == nullptr) return answered;
    const HostProc unanswered = &UnimplementedEntry;
    for (size_t n = 0; n < slots; ++n) {
        HostProc slot = nullptr;
        std::memcpy(&slot, static_cast<const char*>(table) + n * sizeof(HostProc), sizeof slot);
        if (slot != unanswered) answered.push_back(static_cast<int>(n));
    }
    return answered;
}

}  // namespace simhost

#ifndef _WIN32
// Where no system provides them, the program exports the three Windows calls
// the module imports, and the host answers them.
extern "C" {

void* LoadCursorA(ModuleInstance instance, const char* name) {
    using namespace simhost;
    if (HostState::Current() == nullptr) return nullptr;
    return Entry<kLoadCursorCall, -1, LoadModuleCursor, Null<void*>>(instance, name);
}

void* SetCursor(void* cursor) {
    using namespace simhost;
    if (HostState::Current() == nullptr) return nullptr;
    return Entry<kSetCursorCall, -1, MakeCursorCurrent>(cursor);
}

int32_t GetKeyboardState(uint8_t state[256]) {
    using namespace simhost;
    if (HostState::Current() == nullptr) return 0;
    return Entry<kKeyboardStateCall, -1, ReadKeyboardState, KeysUnread>(state);
}

}  // extern "C"
#endif
