/*
 * Stands in for the host in unit tests. Every suite table it hands the plug-in is filled with
 * entries that record each call (its suite, entry number, arguments and result as text) in the
 * current FakeHost's calls, then answer from fields the test set on that host. A call reaches a
 * slot built by FakeSlot: its FakeHostCall records it, decides from the test's failure rules
 * whether a code-returning entry fails, and runs the duringCall hook before the body works on
 * FakeHost::Current(). The tables are built once per suite type and shared, so all state lives on
 * the host of the moment, which each constructor makes current and each destructor sets back; a
 * FakeHost must exist before the plug-in calls in. Slots no body fills record an unexpected call
 * and fail the test.
 */
#include "host/PluginFacts.h"
#include "tests/fakehost/FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>
#include <utility>

#include "host/Platform.h"
#include "host/SuiteList.h"
#include "tests/fakehost/ListText.h"
#include "tool/CursorTracking.h"

namespace {

// The host every entry answers from: set by the newest FakeHost and set back to the one before it
// when that one is destroyed, so hosts nest like a stack.
FakeHost* current = nullptr;

std::string Num(long long value) { return std::to_string(value); }

// Printed with the stream's default six significant digits, so 1234567.0 shows as 1.23457e+06.
std::string Real(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string Str(const char* text) { return text != nullptr ? text : "null"; }

// Byte 0 is the count, so {3,'a','b','c'} shows as "3:abc"; the counted bytes are taken as they
// are, a NUL included.
std::string Pascal(const unsigned char* text) {
    if (text == nullptr) return "null";
    return Num(text[0]) + ":" + std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

std::string PointText(const Point* point) {
    if (point == nullptr) return "null";
    return "(" + Real(point->x) + "," + Real(point->y) + ")";
}

std::string Out(const void* pointer) { return pointer != nullptr ? "out" : "null"; }

template <typename Proc>
std::string ProcText(Proc proc) {
    return proc != nullptr ? "proc" : "null";
}

// The text of an argument or result, by its type: numbers in decimal, C
// texts as they are, length-prefixed ones as "n:text", points as "(x,y)",
// handles and untyped pointers in hex, procedures as "proc", and any other
// pointer, which the host writes or reads whole, as "out".
template <typename T, typename = void>
constexpr bool kComplete = false;
// This specialization applies only where sizeof(T) is well formed, so a pointer to a type that is
// only declared (an opaque handle) is told apart from a pointer to a full structure.
template <typename T>
constexpr bool kComplete<T, std::void_t<decltype(sizeof(T))>> = true;

// The branch is chosen at compile time by the declared type; the text and point types are tested
// before the general pointer case, since they are pointers too.
template <typename T>
std::string Shown(T value) {
    if constexpr (std::is_same_v<T, const char*>) {
        return Str(value);
    } else if constexpr (std::is_same_v<T, const unsigned char*>) {
        return Pascal(value);
    } else if constexpr (std::is_same_v<T, const Point*>) {
        return PointText(value);
    } else if constexpr (std::is_pointer_v<T>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_function_v<Pointee>) {
            return ProcText(value);
        } else if constexpr (std::is_void_v<Pointee> || !kComplete<Pointee>) {
            // Handles to types never defined, and untyped pointers, show their address, which
            // tells one handle from another; a pointer to a defined structure shows "out" instead.
            return FakeHost::Hex(value);
        } else {
            return Out(value);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        return Real(value);
    } else {
        // Integers and bools go through long long, so a bool shows as 0 or 1.
        return Num(value);
    }
}

}  // namespace

// One recorded call: the constructor records it, decides whether it fails and
// runs the re-entry hook; Done stores the result.
struct FakeHostCall {
    FakeHost& host;
    // The record's position rather than a reference to it: the hook and the body may add calls,
    // and growing the vector would leave a reference dangling.
    size_t index;
    // 0: the call goes on to its body; any other code is returned in its place.
    ErrorCode failure = 0;

    FakeHostCall(const char* suite, int entry, std::vector<std::string> args, bool fallible,
                 const std::string& site = "")
        : host(FakeHost::Current()), index(host.calls.size()) {
        host.calls.push_back({suite, entry, std::move(args), ""});
        // Only entries that answer with a code are counted and can fail; FailNthFallible measures
        // from this count.
        if (fallible) {
            ++host.fallibleCalls;
            // The nth-fallible rule is looked at first, so it wins over a named rule; the named
            // rules below still count this call as seen.
            if (host.failNthFallible != 0 && host.fallibleCalls == host.failNthFallible)
                failure = host.failNthFallibleCode;
            // The suite-and-entry key ("NAME 3") is checked before the site key ("acquire NAME");
            // the first rule that fires sets the code.
            Check(std::string(suite) + " " + Num(entry));
            if (!site.empty()) Check(site);
        }
        if (host.duringCall) {
            // A copy, because the hook may itself call the host and grow the record, which would
            // move the original.
            const FakeHost::Call copy = host.calls[index];
            host.duringCall(copy);
        }
    }

    void Check(const std::string& site) {
        auto it = host.failures.find(site);
        if (it == host.failures.end()) return;
        FakeHost::Failure& rule = it->second;
        ++rule.seen;
        // Every visit counts, even one that another rule already failed. nth 0 fails every call on
        // the key; with nth 2, seen runs 1, 2, 3 and the rule fires only at 2.
        if (failure == 0 && (rule.nth == 0 || rule.seen == rule.nth)) failure = rule.code;
    }

    template <typename T>
    T Done(T result) {
        // Stored by index, because the body may have added calls since the constructor ran.
        host.calls[index].result = Shown(result);
        return result;
    }
};

namespace {

// What an entry that returns a code answers. Such an entry can be made to
// fail; one that answers with a value or nothing cannot.
struct Code {
    // Implicit, so a body can write `return kNoError;` while its declared return type alone marks
    // the entry fallible.
    Code(ErrorCode value) : value(value) {}  // a bare code is an answer
    ErrorCode value;
};

// The one adaptor between a C table slot and a fake entry: it records the
// call (its suite and number, the arguments by type, the result), takes a
// failure set by the test, runs the re-entry hook and then Body, which holds
// only the entry's checks and work. `Site` names a further failure key
// ("acquire NAME"); `Arguments` shows arguments the types cannot.
template <const char* const& Suite, int Number, auto Body, auto Site, auto Arguments, typename BodyType>
struct FakeSlot;

// Taking the body's function type apart gives the slot exactly the body's parameters, so the table
// entry has the C signature the body declares.
template <const char* const& Suite, int Number, auto Body, auto Site, auto Arguments, typename Answer,
          typename... Args>
struct FakeSlot<Suite, Number, Body, Site, Arguments, Answer (*)(Args...)> {
    // A fallible entry returns the bare ErrorCode to the plug-in; the Code wrapper stays inside
    // the fake.
    static constexpr bool kFallible = std::is_same_v<Answer, Code>;
    using Returned = std::conditional_t<kFallible, ErrorCode, Answer>;

    static Returned Call(Args... args) {
        std::string site;
        // The site key is worked out from the arguments before the call is recorded, because the
        // constructor checks it.
        if constexpr (!std::is_null_pointer_v<decltype(Site)>) site = Site(args...);
        FakeHostCall call(Suite, Number, ArgumentsOf(args...), kFallible, site);
        if constexpr (kFallible) {
            // An armed failure returns before the body runs, so out-parameters are left unwritten
            // and no state changes.
            if (call.failure != 0) return call.Done(call.failure);
            return call.Done(Body(args...).value);
        } else if constexpr (std::is_void_v<Answer>) {
            Body(args...);
        } else {
            return call.Done(Body(args...));
        }
    }

    static std::vector<std::string> ArgumentsOf(Args... args) {
        // Without an Arguments function, each argument is shown by its type; with one, that
        // function alone decides the texts.
        if constexpr (std::is_null_pointer_v<decltype(Arguments)>) {
            return {Shown(args)...};
        } else {
            return Arguments(args...);
        }
    }
};

// One static function for each set of template arguments, one per suite entry, usable as a plain C
// function pointer in a table.
template <const char* const& Suite, int Number, auto Body, auto Site = nullptr, auto Arguments = nullptr>
inline constexpr auto FakeEntry = &FakeSlot<Suite, Number, Body, Site, Arguments, decltype(Body)>::Call;

// The C-callable entry of slot `slot` of suite Name: the body of the same name.
#define FAKE_ENTRY(Name, slot) FakeEntry<k##Name##SuiteName, TRAX_ENTRY_NUMBER(Name##Suite, slot), slot>

}  // namespace

// ---------------------------------------------------------------- the record

std::string FakeHost::Call::Name() const { return suite + " " + Num(entry); }

// For example "NAME 3(0x10, 2) -> 0"; a call with no result (a void one, or one still running) has
// no arrow.
std::string FakeHost::Call::Text() const {
    std::string text = Name() + "(";
    for (size_t i = 0; i < args.size(); ++i) text += (i == 0 ? "" : ", ") + args[i];
    text += ")";
    if (!result.empty()) text += " -> " + result;
    return text;
}

std::string FakeHost::Hex(const void* pointer) {
    if (pointer == nullptr) return "null";
    char text[32];
    // Cast through uintmax_t so the format fits every pointer width.
    std::snprintf(text, sizeof text, "0x%jx", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

// A negative entry takes every entry of the suite.
std::vector<FakeHost::Call> FakeHost::CallsTo(const std::string& suite, int entry) const {
    std::vector<Call> found;
    for (const Call& call : calls)
        if (call.suite == suite && (entry < 0 || call.entry == entry)) found.push_back(call);
    return found;
}

std::vector<std::string> FakeHost::SuiteCallNames(bool withUser32) const {
    std::vector<std::string> names;
    // Basic calls (acquisitions and releases) are always left out; USER32 calls are left out only
    // when withUser32 is false.
    for (const Call& call : calls)
        if (call.suite != kBasic && (withUser32 || call.suite != kUser32)) names.push_back(call.Name());
    return names;
}

std::vector<std::string> FakeHost::Texts(const std::string& suite, int entry) const {
    std::vector<std::string> texts;
    for (const Call& call : CallsTo(suite, entry)) texts.push_back(call.Text());
    return texts;
}

std::vector<std::string> FakeHost::Walk(int basicEntry) const {
    std::vector<std::string> names;
    // Each basic call's first argument is the suite name it passed, so walking the acquire entry
    // lists the suites in the order they were asked for; a recorded call with no arguments makes
    // at() throw.
    for (const Call& call : CallsTo(kBasic, basicEntry)) names.push_back(call.args.at(0));
    return names;
}

// Only paths this host made through CreateArt are found; any other handle gives null, which the
// path entries answer with kNotFound.
FakeHost::Path* FakeHost::PathOf(ArtHandle handle) {
    for (Path& path : paths)
        if (path.handle == handle) return &path;
    return nullptr;
}

size_t FakeHost::LivePaths() const {
    size_t live = 0;
    // Undone paths stay in the list, which keeps handle numbering intact, but they are not
    // counted.
    for (const Path& path : paths) live += path.undone ? 0 : 1;
    return live;
}

// ---------------------------------------------------------------- failures

void FakeHost::Fail(const std::string& suite, int entry, ErrorCode code, int nth) {
    // Setting a key again replaces its rule and starts its count from 0.
    failures[suite + " " + Num(entry)] = {code, nth, 0};
}

void FakeHost::FailAcquire(const std::string& name, ErrorCode code, int nth) {
    failures["acquire " + name] = {code, nth, 0};
}

void FakeHost::FailRelease(const std::string& name, ErrorCode code, int nth) {
    failures["release " + name] = {code, nth, 0};
}

void FakeHost::FailNthFallible(int nth, ErrorCode code) {
    // Relative to the fallible calls made so far: with 5 already made, nth 2 fails the 7th, the
    // second one from now.
    failNthFallible = fallibleCalls + nth;
    failNthFallibleCode = code;
}

void FakeHost::ClearFailures() {
    failures.clear();
    // A failNthFallible of 0 turns that rule off; its code is left as it was and is unused until
    // the rule is armed again.
    failNthFallible = 0;
}

// ---------------------------------------------------------------- the suites

namespace {

FakeHost& Host() { return FakeHost::Current(); }

// Basic suite. An acquisition or release fails too by the suite it names.
#define BASIC_ENTRY(slot, ...) \
    FakeEntry<FakeHost::kBasic, TRAX_ENTRY_NUMBER(BasicSuite, slot), slot __VA_OPT__(, ) __VA_ARGS__>

std::string AcquireSite(const char* name, int32_t, const void**) { return "acquire " + Str(name); }
std::string ReleaseSite(const char* name, int32_t) { return "release " + Str(name); }

Code AcquireSuite(const char* name, int32_t version, const void** suite) {
    const void* table = FakeHost::TableOf(Str(name), version);
    // An unknown name, a version the registry does not list, or a name the test put in
    // missingSuites all answer kNotFound and leave *suite unwritten.
    if (table == nullptr || Host().missingSuites.count(name) != 0) return FakeHost::kNotFound;
    *suite = table;
    // A count per name: each success adds one and each release takes one away, so a name left
    // above zero was still held at the end.
    ++Host().holds[name];
    return kNoError;
}

Code ReleaseSuite(const char* name, int32_t) {
    // No release is refused: releasing a name never acquired leaves its count at -1.
    --Host().holds[name];
    return kNoError;
}

int32_t IsEqualName(const char* a, const char* b) {
    return static_cast<int32_t>(std::strcmp(a, b) == 0);
}

// "SP Blocks Suite"
Code AllocateBlock(size_t size, const char* name, void** block) {
    void* memory = std::malloc(size);
    std::memset(memory, 0xCD, size);  // the plug-in must not rely on a fresh block's contents
    // Sizes are kept by address, so FreeBlock can tell this host's blocks from any other pointer
    // and the destructor can free what the plug-in left.
    Host().blocks[memory] = size;
    Host().blockNames.push_back(Str(name));
    *block = memory;
    return kNoError;
}

Code FreeBlock(void* block) {
    // A pointer this host never handed out, or one already freed, answers kNotFound and is never
    // passed to free.
    if (Host().blocks.erase(block) == 0) return FakeHost::kNotFound;
    std::free(block);
    return kNoError;
}

// "SP Access Suite"
Code GetAccessRef(PluginRef plugin, AccessRef* access) {
    // Only the fake plug-in and access constants are accepted; any other reference answers
    // kNotFound.
    if (plugin != FakeHost::kPlugin) return FakeHost::kNotFound;
    *access = FakeHost::kAccess;
    return kNoError;
}

Code GetModuleInstance(AccessRef access, ModuleInstance* instance) {
    if (access != FakeHost::kAccess) return FakeHost::kNotFound;
    *instance = FakeHost::kModule;
    return kNoError;
}

// "AI Plugin Suite"
Code ReadOptions(PluginRef, int32_t* options) {
    *options = Host().optionWord;
    return kNoError;
}

Code WriteOptions(PluginRef, int32_t options) {
    // A single word that the plug-in writes and reads back, and that the test can seed or inspect.
    Host().optionWord = options;
    return kNoError;
}

// "AI Real Math Suite": real geometry, radians at the interface.
constexpr double kPi = 3.14159265358979323846;

// Computed in double and narrowed once: 180 degrees gives pi, 90 gives pi/2.
float DegreesToRadians(float degrees) {
    return static_cast<float>(degrees * kPi / 180.0);
}

float RadiansToDegrees(float radians) {
    return static_cast<float>(radians * 180.0 / kPi);
}

void AddVectorToPoint(const Point* point, const Point* vector, Point* result) {
    *result = Point{point->x + vector->x, point->y + vector->y};
}

float DirectionBetween(const Point* a, const Point* b) {
    // atan2 gives radians from -pi to pi: from (0,0) to (0,1) it is pi/2, and to (-1,0) it is pi.
    return std::atan2(b->y - a->y, b->x - a->x);
}

// From (0,0) to (3,4) this gives 5.
float DistanceBetween(const Point* a, const Point* b) {
    return std::hypot(b->x - a->x, b->y - a->y);
}

void VectorFromPolar(float length, float radians, Point* vector) {
    *vector = Point{length * std::cos(radians), length * std::sin(radians)};
}

// "AI Art Suite"
const FakeHost::ArtAnswers& AnswersOf(ArtHandle art) {
    // A static default, so a handle the test gave no answers for reads zeroed values and the
    // returned reference stays valid.
    static const FakeHost::ArtAnswers kDefault;
    const auto it = Host().art.find(art);
    return it != Host().art.end() ? it->second : kDefault;
}

Code CreateArt(int16_t type, int16_t paintOrder, ArtHandle reference, ArtHandle* created) {
    FakeHost::Path path;
    // Handles are numbered from 1 in the order made, and paths are never removed, so each handle
    // is unique within this host.
    path.handle = FakeHost::CreatedArt(static_cast<int>(Host().paths.size()) + 1);
    path.type = type;
    path.paintOrder = paintOrder;
    path.reference = reference;
    Host().paths.push_back(path);
    *created = path.handle;
    return kNoError;
}

Code FirstArtOfLayer(LayerHandle, ArtHandle* first) {
    *first = Host().referenceArt;
    return kNoError;
}

Code LayerOfArt(ArtHandle art, LayerHandle* layer) {
    *layer = AnswersOf(art).layer;
    return kNoError;
}

Code TypeOfArt(ArtHandle art, int16_t* type) {
    *type = AnswersOf(art).type;
    return kNoError;
}

Code ReadAttributes(ArtHandle art, int32_t mask, int32_t* attributes) {
    *attributes = AnswersOf(art).attributes & mask;
    return kNoError;
}

// "AI User Suite": number texts, length-prefixed.
Code NumberToText(float value, int16_t precision, unsigned char* text) {
    // Leaves room past 255 characters so a long number is still formatted before the count byte
    // caps it; the caller's text must hold the count byte plus up to 255 characters.
    char digits[300];
    // 2.5 at precision 1 gives "2.5", so text[0] is 3 and the three characters follow.
    const int length = std::snprintf(digits, sizeof digits, "%.*f", static_cast<int>(precision), value);
    text[0] = static_cast<unsigned char>(length > 255 ? 255 : length);
    std::memcpy(text + 1, digits, text[0]);
    return kNoError;
}

Code TextToNumber(const unsigned char* text, float* value) {
    // Byte 0 gives the count, so the text need not end in a NUL; text with no leading number reads
    // 0.
    const std::string digits(reinterpret_cast<const char*>(text) + 1, text[0]);
    *value = std::strtof(digits.c_str(), nullptr);  // the leading number: "1abc" reads 1
    return kNoError;
}

// "AI Path Suite"
Code SetSegmentCount(ArtHandle path, int16_t count) {
    FakeHost::Path* made = Host().PathOf(path);
    if (made == nullptr) return FakeHost::kNotFound;
    made->segmentCount = count;
    return kNoError;
}

Code StoreSegments(ArtHandle path, int16_t first, int16_t count, const PathSegment* segments) {
    FakeHost::Path* made = Host().PathOf(path);
    // The stored range must lie within the count set before: with 4 segments, first 3 with count 1
    // is accepted, while first 3 with count 2 is refused.
    if (made == nullptr || first < 0 || count < 0 || first + count > made->segmentCount)
        return FakeHost::kNotFound;
    // Resized to the count on every store, so after a smaller count, segments already stored
    // beyond it are trimmed.
    made->segments.resize(static_cast<size_t>(made->segmentCount));
    for (int16_t i = 0; i < count; ++i) made->segments[static_cast<size_t>(first + i)] = segments[i];
    return kNoError;
}

Code SetClosed(ArtHandle path, int32_t closed) {
    FakeHost::Path* made = Host().PathOf(path);
    if (made == nullptr) return FakeHost::kNotFound;
    made->closed = closed;
    return kNoError;
}

Code ReadPathFlag(ArtHandle path, int32_t* value) {
    *value = AnswersOf(path).pathFlag;
    return kNoError;
}

// "AI Path Style Suite"
Code ApplyPathStyle(ArtHandle art, const PathStyle* style) {
    FakeHost::Path* made = Host().PathOf(art);
    if (made == nullptr) return FakeHost::kNotFound;
    made->style = *style;
    return kNoError;
}

Code ReadCurrentPathStyle(PathStyle* style, PathStyleMap* map) {
    *style = Host().currentStyle;
    *map = Host().currentStyleMap;
    return kNoError;
}

// "AI Undo Suite": takes back every path made since the last undo.
Code UndoRecentChanges() {
    // Every path is marked, not only the latest, so LivePaths counts none until more are made.
    for (FakeHost::Path& path : Host().paths) path.undone = true;
    return kNoError;
}

// "AI Layer Suite"
const FakeHost::LayerAnswers& LayerAnswersOf(LayerHandle layer) {
    // As in AnswersOf, an unknown layer reads the default answers.
    static const FakeHost::LayerAnswers kDefault;
    const auto it = Host().layers.find(layer);
    return it != Host().layers.end() ? it->second : kDefault;
}

Code IsLayerEditable(LayerHandle layer, int32_t* value) {
    *value = LayerAnswersOf(layer).editable;
    return kNoError;
}

Code IsLayerVisible(LayerHandle layer, int32_t* value) {
    *value = LayerAnswersOf(layer).visible;
    return kNoError;
}

// "AI Preference Suite"
Code ReadRealPreference(const char* prefix, const char* key, double* value) {
    // Only the constrain angle with no prefix is known, and only while the test has set it;
    // anything else is kNotFound with *value unwritten.
    if (prefix != nullptr || key == nullptr || std::strcmp(key, kConstrainAnglePreference) != 0 ||
        !Host().constrainAngle.has_value())
        return FakeHost::kNotFound;
    *value = *Host().constrainAngle;
    return kNoError;
}

// "AI Tool Suite"
Code AddTool(PluginRef, const char* name, const ToolDescription* description, int32_t options,
                  ToolHandle* tool) {
    FakeHost::AddedTool added;
    added.name = Str(name);
    added.title = Str(description->title);
    added.tooltip = Str(description->tooltip);
    added.reserved = description->reserved;
    added.icon = description->icon;
    added.firstToolNumber = description->firstToolNumber;
    added.secondToolNumber = description->secondToolNumber;
    added.options = options;
    // Only the last tool added is kept; its texts are copied, with a null title stored as "null".
    Host().addedTool = added;
    *tool = Host().toolHandle;
    return kNoError;
}

Code ToolNumberByName(const char* name, int16_t* number) {
    // Numbers come only from the table the test fills; an unknown name is kNotFound.
    const auto it = Host().toolNumbers.find(Str(name));
    if (it == Host().toolNumbers.end()) return FakeHost::kNotFound;
    *number = it->second;
    return kNoError;
}

Code AddToolIcon(ToolHandle tool, IconHandle icon) {
    Host().toolIcons.emplace_back(tool, icon);
    return kNoError;
}

// "AI Hit Test Suite"
Code HitTestAt(ArtHandle, const Point*, int32_t, HitRef* hit) {
    *hit = FakeHost::kHit;
    return kNoError;
}

Code ReleaseHit(HitRef) {
    // Nothing to give back, since HitTestAt allocates nothing.
    return kNoError;
}

Code ReadHit(HitRef hit, HitRecord* record) {
    if (hit != FakeHost::kHit) return FakeHost::kNotFound;
    *record = Host().hit;
    return kNoError;
}

// "ADM Basic Suite"
Code ReadListString(PluginRef plugin, int32_t listId, int32_t index, char* buffer, int32_t capacity) {
    if (plugin != FakeHost::kPlugin) return FakeHost::kNotFound;
    std::string text;
    // An exact (list, index) entry wins, then the test's source function; otherwise the text is
    // empty.
    const auto it = Host().strings.find({listId, index});
    if (it != Host().strings.end()) {
        text = it->second;
    } else if (Host().stringSource) {
        text = Host().stringSource(listId, index);
    }
    // A buffer with no room gets nothing written, not even a terminator.
    if (capacity <= 0) return kNoError;
    WriteListText(text, buffer, static_cast<size_t>(capacity), Host().stringsUnterminated);
    return kNoError;
}

void ShowAlert(const char* text) {
    Host().alerts.push_back(Str(text));
}

// "ADM Dialog Suite" and "ADM Item Suite": dialogs and items are numbered
// handles; items 1 to 4 of every dialog exist.
FakeHost::DialogRun* RunOf(DialogRef dialog) {
    // A dialog handle is matched against the handle each recorded run gets from its place in the
    // list.
    const uintptr_t value = reinterpret_cast<uintptr_t>(dialog);
    for (size_t n = 0; n < Host().dialogs.size(); ++n)
        if (value == reinterpret_cast<uintptr_t>(FakeHost::DialogOf(n))) return &Host().dialogs[n];
    return nullptr;
}

FakeHost::DialogItem* ItemOf(ItemRef item) {
    for (size_t n = 0; n < Host().dialogs.size(); ++n)
        for (int32_t id = 1; id <= 4; ++id)
            if (item == FakeHost::ItemOf(n, id)) return &Host().dialogs[n].items[static_cast<size_t>(id)];
    return nullptr;
}

int32_t RunModal(PluginRef, const char* name, int32_t templateId, int32_t style, DialogInitProc init,
                 void* userData) {
    FakeHost::DialogRun run;
    run.name = Str(name);
    run.templateId = templateId;
    run.style = style;
    run.init = init;
    run.userData = userData;
    Host().dialogs.push_back(run);
    // The run is recorded before init is called, so init can already ask for its user data and
    // items; afterwards it is reached by index n, because an init that opens another dialog grows
    // the list.
    const size_t n = Host().dialogs.size() - 1;
    if (init != nullptr) {
        const ErrorCode initResult = init(FakeHost::DialogOf(n));
        Host().dialogs[n].initResult = initResult;
    }
    // The answer is the one the test set, whatever the dialog did.
    return Host().modalResult;
}

void* UserDataOf(DialogRef dialog) {
    FakeHost::DialogRun* run = RunOf(dialog);
    return run != nullptr ? run->userData : nullptr;
}

ItemRef ItemById(DialogRef dialog, int32_t itemId) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(dialog);
    ItemRef item = nullptr;
    // Ids outside 1 to 4, or a dialog never run, give null.
    for (size_t n = 0; n < Host().dialogs.size(); ++n)
        if (value == reinterpret_cast<uintptr_t>(FakeHost::DialogOf(n)) && itemId >= 1 && itemId <= 4)
            item = FakeHost::ItemOf(n, itemId);
    return item;
}

void SetNotifyProc(ItemRef item, ItemNotifyProc notify) {
    // Unknown items are ignored.
    if (FakeHost::DialogItem* found = ItemOf(item)) found->notify = notify;
}

void DefaultNotify(ItemRef, NotifierRef) {}

void SetItemText(ItemRef item, const char* text) {
    if (FakeHost::DialogItem* found = ItemOf(item)) found->text = Str(text);
}

// "ADM Icon Suite"
IconHandle IconFromResource(PluginRef, int32_t baseId, int32_t index) { return FakeHost::IconOf(baseId, index); }

uint8_t IconType(IconHandle icon) {
    uint8_t type = 0;
    // The last matching entry wins; an icon the test gave no type reads 0.
    for (const auto& [key, value] : Host().iconTypes)
        if (FakeHost::IconOf(key.first, key.second) == icon) type = value;
    return type;
}

// The name of each suite's table type, from host/SuiteList.h.
template <typename Table>
constexpr const char* kSuiteNameOf = nullptr;
#define SUITE_NAME_OF(Name, slot) \
    template <>                   \
    constexpr const char* kSuiteNameOf<Name##Suite> = k##Name##SuiteName;
// One specialization per suite in the list, so each table type carries its name into the
// unexpected-call records.
TRAX_SUITE_LIST(SUITE_NAME_OF)
#undef SUITE_NAME_OF

// Entries no test expects the plug-in to call: each records itself and fails the test.
constexpr size_t kMaxEntries = 80;

template <typename Table, size_t E>
void Unexpected() {
    // Recorded as not fallible, so it does not move the nth-fallible count, and with no arguments,
    // since the slot's signature is not known here.
    FakeHostCall call(kSuiteNameOf<Table>, static_cast<int>(E), {}, false);
    Host().calls[call.index].result = "unexpected";
    // ADD_FAILURE marks the test failed but lets it go on, so the rest of the run is still
    // recorded.
    ADD_FAILURE() << "the plug-in called " << kSuiteNameOf<Table> << " entry " << E << ", which it never uses";
}

template <typename Table, size_t... E>
std::array<HostProc, kMaxEntries> UnexpectedRow(std::index_sequence<E...>) {
    // Slot E of the row is Unexpected<Table, E>, so the record names the slot's own number.
    return {&Unexpected<Table, E>...};
}

// The entries the plug-in uses, suite by suite.
void Fill(BlocksSuite& t) {
    t.AllocateBlock = FAKE_ENTRY(Blocks, AllocateBlock);
    t.FreeBlock = FAKE_ENTRY(Blocks, FreeBlock);
}
void Fill(AccessSuite& t) {
    t.GetAccessRef = FAKE_ENTRY(Access, GetAccessRef);
    t.GetModuleInstance = FAKE_ENTRY(Access, GetModuleInstance);
}
void Fill(PluginSuite& t) {
    t.ReadOptions = FAKE_ENTRY(Plugin, ReadOptions);
    t.WriteOptions = FAKE_ENTRY(Plugin, WriteOptions);
}
void Fill(RealMathSuite& t) {
    t.DegreesToRadians = FAKE_ENTRY(RealMath, DegreesToRadians);
    t.RadiansToDegrees = FAKE_ENTRY(RealMath, RadiansToDegrees);
    t.AddVectorToPoint = FAKE_ENTRY(RealMath, AddVectorToPoint);
    t.DirectionBetween = FAKE_ENTRY(RealMath, DirectionBetween);
    t.DistanceBetween = FAKE_ENTRY(RealMath, DistanceBetween);
    t.VectorFromPolar = FAKE_ENTRY(RealMath, VectorFromPolar);
}
void Fill(ArtSuite& t) {
    t.CreateArt = FAKE_ENTRY(Art, CreateArt);
    t.FirstArtOfLayer = FAKE_ENTRY(Art, FirstArtOfLayer);
    t.LayerOfArt = FAKE_ENTRY(Art, LayerOfArt);
    t.TypeOfArt = FAKE_ENTRY(Art, TypeOfArt);
    t.ReadAttributes = FAKE_ENTRY(Art, ReadAttributes);
}
void Fill(UserSuite& t) {
    t.NumberToText = FAKE_ENTRY(User, NumberToText);
    t.TextToNumber = FAKE_ENTRY(User, TextToNumber);
}
void Fill(PathSuite& t) {
    t.SetSegmentCount = FAKE_ENTRY(Path, SetSegmentCount);
    t.StoreSegments = FAKE_ENTRY(Path, StoreSegments);
    t.SetClosed = FAKE_ENTRY(Path, SetClosed);
    t.ReadPathFlag = FAKE_ENTRY(Path, ReadPathFlag);
}
void Fill(PathStyleSuite& t) {
    t.ApplyPathStyle = FAKE_ENTRY(PathStyle, ApplyPathStyle);
    t.ReadCurrentPathStyle = FAKE_ENTRY(PathStyle, ReadCurrentPathStyle);
}
void Fill(UndoSuite& t) { t.UndoRecentChanges = FAKE_ENTRY(Undo, UndoRecentChanges); }
void Fill(LayerSuite& t) {
    t.IsLayerEditable = FAKE_ENTRY(Layer, IsLayerEditable);
    t.IsLayerVisible = FAKE_ENTRY(Layer, IsLayerVisible);
}
void Fill(PreferenceSuite& t) { t.ReadRealPreference = FAKE_ENTRY(Preference, ReadRealPreference); }
void Fill(ToolSuite& t) {
    t.AddTool = FAKE_ENTRY(Tool, AddTool);
    t.ToolNumberByName = FAKE_ENTRY(Tool, ToolNumberByName);
    t.AddToolIcon = FAKE_ENTRY(Tool, AddToolIcon);
}
void Fill(HitTestSuite& t) {
    t.HitTestAt = FAKE_ENTRY(HitTest, HitTestAt);
    t.ReleaseHit = FAKE_ENTRY(HitTest, ReleaseHit);
    t.ReadHit = FAKE_ENTRY(HitTest, ReadHit);
}
void Fill(AdmBasicSuite& t) {
    t.ReadListString = FAKE_ENTRY(AdmBasic, ReadListString);
    t.ShowAlert = FAKE_ENTRY(AdmBasic, ShowAlert);
}
void Fill(DialogSuite& t) {
    t.RunModal = FAKE_ENTRY(Dialog, RunModal);
    t.UserDataOf = FAKE_ENTRY(Dialog, UserDataOf);
    t.ItemById = FAKE_ENTRY(Dialog, ItemById);
}
void Fill(ItemSuite& t) {
    t.SetNotifyProc = FAKE_ENTRY(Item, SetNotifyProc);
    t.DefaultNotify = FAKE_ENTRY(Item, DefaultNotify);
    t.SetItemText = FAKE_ENTRY(Item, SetItemText);
}
void Fill(IconSuite& t) {
    t.IconFromResource = FAKE_ENTRY(Icon, IconFromResource);
    t.IconType = FAKE_ENTRY(Icon, IconType);
}
// Suites the plug-in never calls: every slot is unexpected.
void Fill(MdMemorySuite&) {}
void Fill(RealBezierSuite&) {}
void Fill(MatchingArtSuite&) {}
void Fill(DocumentViewSuite&) {}
void Fill(RuntimeSuite&) {}
void Fill(ToolboxSuite&) {}
void Fill(PathfinderSuite&) {}
void Fill(TrackerSuite&) {}

// The table of one suite: every slot records an unexpected call until Fill sets the entries the plug-in uses.
template <typename Table>
const Table* TableOf() {
    // Every slot must be pointer-sized and the table no longer than the row, or the copy below
    // would read past the row.
    static_assert(sizeof(Table) % sizeof(void*) == 0 && sizeof(Table) <= kMaxEntries * sizeof(void*));
    // Built once per suite type and shared by every fake host; the entries reach the current host
    // through Current, not through the table.
    static const Table table = [] {
        const std::array<HostProc, kMaxEntries> row = UnexpectedRow<Table>(std::make_index_sequence<kMaxEntries>());
        Table made;
        // The row fills every slot first; Fill then overwrites the slots the plug-in uses.
        std::memcpy(static_cast<void*>(&made), row.data(), sizeof(Table));
        Fill(made);
        return made;
    }();
    return &table;
}

struct Registered {
    int32_t version;
    const void* table;
};

const std::map<std::string, Registered>& Registry() {
#define REGISTERED(Name, slot) {k##Name##SuiteName, {k##Name##SuiteVersion, TableOf<Name##Suite>()}},
    // Built from the same suite list as the tables, so every suite with a table is registered
    // under its name and version.
    static const std::map<std::string, Registered> registry = {TRAX_SUITE_LIST(REGISTERED)};
#undef REGISTERED
    return registry;
}

}  // namespace

const void* FakeHost::TableOf(const std::string& name, int32_t version) {
    const auto it = Registry().find(name);
    // A version other than the listed one finds no table, just as an unknown name does.
    if (it == Registry().end() || it->second.version != version) return nullptr;
    return it->second.table;
}

// ---------------------------------------------------------------- lifetime

FakeHost::FakeHost() : previous(current) {
    // The basic suite belongs to each host, and its acquire and release entries carry site keys,
    // so a test can fail one suite's acquisition or release by name.
    basicSuite.AcquireSuite = BASIC_ENTRY(AcquireSuite, AcquireSite);
    basicSuite.ReleaseSuite = BASIC_ENTRY(ReleaseSuite, ReleaseSite);
    // No site and no code are returned, so IsEqualName cannot be made to fail.
    basicSuite.IsEqualName = BASIC_ENTRY(IsEqualName);
    // Made current only once its basic suite is ready.
    current = this;
}

FakeHost::~FakeHost() {
    // Blocks the plug-in never freed are freed here, after a test has had the chance to see them
    // in blocks.
    for (const auto& [block, size] : blocks) std::free(block);
    current = previous;
}

FakeHost& FakeHost::Current() {
    // A call after every fake host is gone has no state to answer from, so the process stops with
    // a message.
    if (current == nullptr) {
        std::fprintf(stderr, "FakeHost: the plug-in called the host while no fake host exists\n");
        std::abort();
    }
    return *current;
}

// ---------------------------------------------------------------- USER32

namespace {

// A cursor handle is this base plus the resource id, so MakeCursorCurrent gets the id back by
// subtracting it.
constexpr uintptr_t kCursorHandleBase = 0xC0000;

// The cursor is named by its resource id in the pointer's low word.
uintptr_t CursorId(const char* name) { return reinterpret_cast<uintptr_t>(name) & 0xFFFF; }

// The name is a resource id carried in a pointer, not a text, so it is shown as a number; shown as
// a C text, it would be read through as one.
std::vector<std::string> CursorArguments(ModuleInstance instance, const char* name) {
    return {FakeHost::Hex(instance), Num(static_cast<long long>(CursorId(name)))};
}

void* LoadCursorFromModule(ModuleInstance instance, const char* name) {
    const uintptr_t id = CursorId(name);
    // The module carries its three cursors and nothing else.
    const bool known = instance == FakeHost::kModule && id >= kCursorPlain && id <= kCursorOnAnchor;
    if (!known || Host().cursorLoadFails) return nullptr;
    // loadedCursor keeps the id of the last cursor loaded.
    Host().loadedCursor = static_cast<int>(id);
    return reinterpret_cast<void*>(kCursorHandleBase + id);
}

void* MakeCursorCurrent(void* cursor) {
    const int previousId = Host().currentCursor;
    // Null makes no cursor current, which is kept as -1.
    Host().currentCursor =
        cursor != nullptr ? static_cast<int>(reinterpret_cast<uintptr_t>(cursor) - kCursorHandleBase) : -1;
    // The previous cursor is handed back as its handle, or null when there was none.
    return previousId >= 0 ? reinterpret_cast<void*>(kCursorHandleBase + static_cast<uintptr_t>(previousId)) : nullptr;
}

int32_t ReadKeys(uint8_t* state) {
    // Copies as many bytes as the test's keys hold, and always reports success.
    std::memcpy(state, Host().keys.data(), Host().keys.size());
    return 1;
}

}  // namespace

// Given C linkage under the USER32 names, so each such call the plug-in makes is recorded under
// kUser32 like a suite entry; none of the three returns a code, so no failure rule can make them
// fail.
extern "C" void* LoadCursorA(ModuleInstance instance, const char* name) {
    return FakeEntry<FakeHost::kUser32, FakeHost::kLoadCursorA, LoadCursorFromModule, nullptr, CursorArguments>(
        instance, name);
}

extern "C" void* SetCursor(void* cursor) {
    return FakeEntry<FakeHost::kUser32, FakeHost::kSetCursor, MakeCursorCurrent>(cursor);
}

extern "C" int32_t GetKeyboardState(uint8_t state[256]) {
    return FakeEntry<FakeHost::kUser32, FakeHost::kGetKeyboardState, ReadKeys>(state);
}
