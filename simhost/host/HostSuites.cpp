// The 25 suites and the basic suite as plain C tables. Every entry finds the
// current host, records itself in the trace, honours an armed fault, checks
// its arguments and then does the work on the host's document.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "host/SuiteList.h"
#include "simhost/document/Handles.h"
#include "simhost/host/Host.h"
#include "simhost/document/HostCodes.h"
#include "simhost/platform/OsCalls.h"
#include "simhost/formats/ResourceDecode.h"
#include "simhost/host/Suites.h"

namespace simhost {

namespace {

// What a failing entry that returns a real number gives.
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// --- Argument texts for the trace ---

std::string Text(const char* text) { return text == nullptr ? "null" : "\"" + std::string(text) + "\""; }

// Nine significant digits are enough to tell any two distinct 32-bit floats apart, so a traced
// value reads back exactly. For example, 0.5 prints as "0.5" and 1e20 as "1e+20".
std::string Real(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

// A missing point reads "null" and is never dereferenced. The by-value overload passes the address
// of its own copy.
std::string PointText(const Point* p) { return p == nullptr ? "null" : "(" + Real(p->x) + ", " + Real(p->y) + ")"; }
std::string PointText(Point p) { return PointText(&p); }

// Handles print by kind and the id IdOf recovers, as in "art#3", not by address, so the text does
// not depend on memory layout.
template <typename Handle>
std::string HandleText(const char* kind, Handle handle) {
    return handle == nullptr ? "null" : std::string(kind) + "#" + std::to_string(IdOf(handle));
}

// The pointer is formatted before the null test, but a null still reads "null". This is Token's
// last resort for a pointer it cannot name.
std::string Address(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return p == nullptr ? "null" : buffer;
}

// The separator depends only on whether the text is still empty. So {"a", "b"} gives "a, b", while
// an empty leading part swallows the next separator: {"", "x"} gives "x".
std::string Join(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

// The host's side of every table: a friend of Host.
struct SuiteAccess {
    // Every entry reaches the host through Host::Current and dereferences it without a check. The
    // extern "C" wrappers at the end test for a current host before calling in.
    static Host& H() { return *Host::Current(); }
    // A fixed token rather than an object. GetAccessRef hands it out, GetModuleInstance accepts
    // nothing else, and Token names it "access".
    static AccessRef AccessToken() { return HandleOf<AccessRef>(0x5A); }

    // One traced call: armed faults fire before the work is done.
    class Call {
    public:
        // Member order fixes the steps: the trace record is opened, then the fault for this suite
        // and entry is taken, and only then does the during-call hook run. So a hook that calls
        // back into the module does so after this call is traced and before any of its work.
        Call(const char* suite, int entry, std::string arguments)
            : host_(H()), index_(host_.BeginTrace(suite, entry, std::move(arguments))),
              fault_(host_.TakeFault(suite, entry)) {
            if (host_.duringCall) host_.duringCall(suite, entry);
        }
        // Entries check this before their arguments, so a faulted call with bad arguments still
        // returns the fault's code.
        ErrorCode Fault() const { return fault_; }
        // The code's text is written into the trace record, and `out` is appended only on success.
        // A kNoError return with out "art#4" traces both; a failure traces the code alone,
        // whatever out holds.
        ErrorCode Return(ErrorCode code, const std::string& out = {}) {
            host_.EndTrace(index_, CodeText(code) + (out.empty() || code != kNoError ? "" : " " + out));
            return code;
        }
        // For entries that return a value rather than a code. The trace gets `text` exactly as
        // given, so each caller decides how a fault or bad arguments read.
        template <typename T>
        T Value(T value, const std::string& text) {
            host_.EndTrace(index_, text);
            return value;
        }

    private:
        Host& host_;
        size_t index_;
        ErrorCode fault_;
    };

    // Compares against the single token PluginToken hands out. Any other reference, null included,
    // is refused as a bad parameter by the entries that take one.
    static bool IsOurPlugin(PluginRef plugin) { return plugin == PluginToken(); }

    // The host's own tokens by name, so that traces of two runs compare equal.
    static std::string Token(const void* p) {
        // Names are tried in a fixed order: null, the plug-in and access tokens, the module
        // instance, a live block, a cursor record, a dialog and an item. Anything else falls back
        // to its raw address.
        Host& h = H();
        if (p == nullptr) return "null";
        if (p == PluginToken()) return "plugin";
        if (p == AccessToken()) return "access";
        if (h.library_ != nullptr && p == h.library_->Instance()) return "module";
        // Blocks are keyed by the pointer AllocateBlock returned, so a freed pointer is not found
        // here. The number printed is the allocation number, not the address.
        const auto block = h.blocks_.find(const_cast<void*>(p));
        if (block != h.blocks_.end()) return "block#" + std::to_string(block->second.id);
        // A cursor handle is the address of its record, which is what LoadCursor returned, so it
        // is matched by address against each record.
        for (const auto& [id, record] : h.cursors_) {
            if (&record == p) return "cursor " + std::to_string(id);
        }
        // The pointer is read as a Dialog or an Item only after the dialog host confirms it is
        // one.
        if (h.dialogs_.IsDialog(reinterpret_cast<DialogRef>(const_cast<void*>(p)))) {
            return "dialog \"" + static_cast<const DialogHost::Dialog*>(p)->record.name + "\"";
        }
        if (h.dialogs_.IsItem(reinterpret_cast<ItemRef>(const_cast<void*>(p)))) {
            return "item " + std::to_string(static_cast<const DialogHost::Item*>(p)->record.id);
        }
        return Address(p);
    }

    // The art behind a handle, or null for a null, stale or foreign one.
    static Art* ArtOf(ArtHandle handle) { return handle == nullptr ? nullptr : H().document_.FindArt(IdOf(handle)); }
    // Layer handles are 1-based, so id n maps to index n - 1. With three layers, ids 1 to 3 give 0
    // to 2, while id 0, id 4 or a null handle give -1.
    static int LayerIndexOf(LayerHandle handle) {
        const int index = IdOf(handle) - 1;
        const auto count = static_cast<int>(H().document_.Layers().size());
        return handle != nullptr && index >= 0 && index < count ? index : -1;
    }
    // The same 1-based scheme over the toolbox. AddTool hands out the toolbox size after its push
    // as the id, so tool id n is toolbox_[n - 1].
    static ToolboxTool* ToolOf(ToolHandle handle) {
        const int index = IdOf(handle) - 1;
        auto& tools = H().toolbox_;
        return handle != nullptr && index >= 0 && static_cast<size_t>(index) < tools.size() ? &tools[static_cast<size_t>(index)] : nullptr;
    }

    // --- Basic suite ---
    struct Registered {
        const char* name;
        int32_t version;
        const void* table;
    };
    static const Registered* FindSuite(const char* name, int32_t version);

    // Two faults can fire here. The basic suite's entry 0 fault is taken by Call, then a fault
    // armed through FailAcquire for the named suite. A null name skips the second and fails as a
    // bad parameter. Each success adds one hold for the name, so two acquisitions need two
    // releases.
    static ErrorCode AcquireSuite(const char* name, int32_t version, const void** suite) {
        Call call("basic", 0, Join({Text(name), std::to_string(version)}));
        Host& h = H();
        const ErrorCode fault = name != nullptr ? h.TakeFault(name, Host::kEntryAcquire) : kNoError;
        if (fault != kNoError) return call.Return(fault);
        if (name == nullptr || suite == nullptr) return call.Return(kErrorBadParameter);
        const Registered* found = FindSuite(name, version);
        if (found == nullptr) return call.Return(kErrorSuiteFailed);
        *suite = found->table;
        // Holds are counted per name only, not per version.
        ++h.holds_[name];
        return call.Return(kNoError);
    }

    // Mirrors AcquireSuite: basic entry 1's fault comes first, then a FailRelease fault for the
    // name, then the checks. An unregistered name or version gives kErrorSuiteFailed.
    static ErrorCode ReleaseSuite(const char* name, int32_t version) {
        Call call("basic", 1, Join({Text(name), std::to_string(version)}));
        Host& h = H();
        const ErrorCode fault = name != nullptr ? h.TakeFault(name, Host::kEntryRelease) : kNoError;
        if (fault != kNoError) return call.Return(fault);
        if (name == nullptr) return call.Return(kErrorBadParameter);
        if (FindSuite(name, version) == nullptr) return call.Return(kErrorSuiteFailed);
        // operator[] creates a zero count for a registered name never acquired. The next line
        // reports that as kErrorNotHeld, so the count never drops below zero.
        int& holds = h.holds_[name];
        if (holds == 0) return call.Return(kErrorNotHeld);
        --holds;
        return call.Return(kNoError);
    }

    // An exact byte comparison. A null on either side compares unequal instead of reaching strcmp,
    // so IsEqualName(null, null) gives 0.
    static int32_t IsEqualName(const char* a, const char* b) {
        Call call("basic", 2, Join({Text(a), Text(b)}));
        const int32_t same = a != nullptr && b != nullptr && std::strcmp(a, b) == 0 ? 1 : 0;
        return call.Value(same, std::to_string(same));
    }

    // Slots no Part calls: a call is counted so tests can see it.
    static void Unimplemented() { ++H().unimplementedCalls_; }

    // --- "SP Blocks Suite" ---
    static ErrorCode AllocateBlock(size_t size, const char* name, void** block) {
        // The size and name are traced before the fault check, so even a faulted allocation is
        // recorded.
        Call call(kBlocksSuiteName, 0, Join({std::to_string(size), Text(name)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (block == nullptr) return call.Return(kErrorBadParameter);
        // A zero size still allocates one byte, so the plug-in gets a non-null pointer it can
        // free; the fill that follows covers zero bytes in that case.
        void* memory = std::malloc(size == 0 ? 1 : size);
        if (memory == nullptr) return call.Return(kErrorOutOfMemory);
        // Not zeroed: a plug-in that reads a field before writing it sees noise.
        std::memset(memory, 0xA5, size);
        Host& h = H();
        // The record keeps the size, a copy of the name (empty for null) and the allocation number
        // from 1 that Token prints as block#n. The counter only grows, so numbers are not reused
        // after a free.
        h.blocks_[memory] = Host::Block{size, name != nullptr ? name : "", ++h.blocksAllocated_};
        *block = memory;
        return call.Return(kNoError, Token(memory));
    }

    // Only pointers AllocateBlock returned and not yet freed are found. Anything else, null or a
    // second free of the same pointer included, returns a bad parameter without touching memory.
    static ErrorCode FreeBlock(void* block) {
        Call call(kBlocksSuiteName, 1, Token(block));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        auto& blocks = H().blocks_;
        const auto it = blocks.find(block);
        if (it == blocks.end()) return call.Return(kErrorBadParameter);
        std::free(block);
        blocks.erase(it);
        return call.Return(kNoError);
    }

    // --- "SP Access Suite" ---

    static ErrorCode GetAccessRef(PluginRef plugin, AccessRef* access) {
        Call call(kAccessSuiteName, 2, Token(plugin));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (!IsOurPlugin(plugin) || access == nullptr) return call.Return(kErrorBadParameter);
        *access = AccessToken();
        return call.Return(kNoError, Token(*access));
    }

    static ErrorCode GetModuleInstance(AccessRef access, ModuleInstance* instance) {
        Call call(kAccessSuiteName, 6, Token(access));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        Host& h = H();
        // Also fails while no module is open, for example after Unload, since there is then no
        // instance to give.
        if (access != AccessToken() || instance == nullptr || h.library_ == nullptr) return call.Return(kErrorBadParameter);
        *instance = h.library_->Instance();
        return call.Return(kNoError, Token(*instance));
    }

    // --- "AI Plugin Suite" ---
    static ErrorCode ReadOptions(PluginRef plugin, int32_t* options) {
        Call call(kPluginSuiteName, 0, Token(plugin));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (!IsOurPlugin(plugin) || options == nullptr) return call.Return(kErrorBadParameter);
        *options = H().optionWord;
        return call.Return(kNoError, std::to_string(*options));
    }

    static ErrorCode WriteOptions(PluginRef plugin, int32_t options) {
        Call call(kPluginSuiteName, 1, Join({Token(plugin), std::to_string(options)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (!IsOurPlugin(plugin)) return call.Return(kErrorBadParameter);
        H().optionWord = options;
        return call.Return(kNoError);
    }

    // --- "AI Real Math Suite": computed in double, handed over as 32-bit floats ---
    static float DegreesToRadians(float degrees) {
        // The multiplication is done in double and rounded once to float, so 180 gives pi as a
        // float, 3.14159274. A fault returns NaN instead of a code.
        Call call(kRealMathSuiteName, 10, Real(degrees));
        if (call.Fault() != kNoError) return call.Value(kNotANumber, "nan (fault)");
        const auto result = static_cast<float>(static_cast<double>(degrees) * (std::numbers::pi / 180.0));
        return call.Value(result, Real(result));
    }

    static float RadiansToDegrees(float radians) {
        // For example, 1 radian gives 57.2957802 after the single rounding to float.
        Call call(kRealMathSuiteName, 11, Real(radians));
        if (call.Fault() != kNoError) return call.Value(kNotANumber, "nan (fault)");
        const auto result = static_cast<float>(static_cast<double>(radians) * (180.0 / std::numbers::pi));
        return call.Value(result, Real(result));
    }

    static void AddVectorToPoint(const Point* point, const Point* vector, Point* result) {
        // A void entry, so a fault can show only in the result, as NaN in both coordinates. With a
        // null result the fault has nowhere to go, and the call falls through to report bad
        // arguments. The sum is done in float: (1, 2) plus (3, -1) gives (4, 1).
        Call call(kRealMathSuiteName, 15, Join({PointText(point), PointText(vector)}));
        if (call.Fault() != kNoError && result != nullptr) {
            *result = Point{kNotANumber, kNotANumber};
            call.Value(0, "nan (fault)");
            return;
        }
        if (point == nullptr || vector == nullptr || result == nullptr) {
            call.Value(0, "bad arguments");
            return;
        }
        *result = Point{point->x + vector->x, point->y + vector->y};
        call.Value(0, PointText(result));
    }

    static float DirectionBetween(const Point* a, const Point* b) {
        // This is the angle of b as seen from a: atan2 of the y difference, then the x difference,
        // in radians from -pi to pi. For example, a (0, 0) and b (0, 1) give about 1.57079637.
        // Null points give 0, whereas a fault gives NaN.
        Call call(kRealMathSuiteName, 19, Join({PointText(a), PointText(b)}));
        if (call.Fault() != kNoError) return call.Value(kNotANumber, "nan (fault)");
        if (a == nullptr || b == nullptr) return call.Value(0.0f, "bad arguments");
        const auto result = static_cast<float>(
            std::atan2(static_cast<double>(b->y) - a->y, static_cast<double>(b->x) - a->x));
        return call.Value(result, Real(result));
    }

    static float DistanceBetween(const Point* a, const Point* b) {
        // hypot of the differences, computed in double before rounding to float: (0, 0) to (3, 4)
        // gives 5.
        Call call(kRealMathSuiteName, 20, Join({PointText(a), PointText(b)}));
        if (call.Fault() != kNoError) return call.Value(kNotANumber, "nan (fault)");
        if (a == nullptr || b == nullptr) return call.Value(0.0f, "bad arguments");
        const auto result = static_cast<float>(
            std::hypot(static_cast<double>(b->x) - a->x, static_cast<double>(b->y) - a->y));
        return call.Value(result, Real(result));
    }

    static void VectorFromPolar(float length, float radians, Point* vector) {
        // Converts polar to Cartesian in double. Length 2 at the float nearest pi/2 gives y 2 and
        // a tiny negative x, because that float is not exactly pi/2. As in AddVectorToPoint, a
        // fault writes NaN only when there is a vector to write.
        Call call(kRealMathSuiteName, 21, Join({Real(length), Real(radians)}));
        if (call.Fault() != kNoError && vector != nullptr) {
            *vector = Point{kNotANumber, kNotANumber};
            call.Value(0, "nan (fault)");
            return;
        }
        if (vector == nullptr) {
            call.Value(0, "bad arguments");
            return;
        }
        *vector = Point{static_cast<float>(static_cast<double>(length) * std::cos(static_cast<double>(radians))),
                        static_cast<float>(static_cast<double>(length) * std::sin(static_cast<double>(radians)))};
        call.Value(0, PointText(vector));
    }

    // --- "AI Art Suite" ---
    static ErrorCode CreateArt(int16_t type, int16_t paintOrder, ArtHandle reference, ArtHandle* created) {
        // A reference, when given, must name existing art; null means none. The document does the
        // placing and may refuse by itself, and its code passes through unchanged. The handle is
        // built from the id it fills in.
        Call call(kArtSuiteName, 0, Join({std::to_string(type), std::to_string(paintOrder), HandleText("art", reference)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (created == nullptr || (reference != nullptr && ArtOf(reference) == nullptr)) return call.Return(kErrorBadParameter);
        int32_t id = 0;
        const ErrorCode result = H().document_.CreateArt(type, paintOrder, IdOf(reference), &id);
        if (result != kNoError) return call.Return(result);
        *created = HandleOf<ArtHandle>(id);
        return call.Return(kNoError, HandleText("art", *created));
    }

    static ErrorCode FirstArtOfLayer(LayerHandle layer, ArtHandle* first) {
        Call call(kArtSuiteName, 4, HandleText("layer", layer));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        // A null layer reaches the document as index -1. A non-null handle that names no layer is
        // refused here, so -1 is passed only for a null handle.
        const int index = layer == nullptr ? -1 : LayerIndexOf(layer);
        if (first == nullptr || (layer != nullptr && index < 0)) return call.Return(kErrorBadParameter);
        int32_t id = 0;
        const ErrorCode result = H().document_.FirstArtOfLayer(index, &id);
        if (result != kNoError) return call.Return(result);
        *first = HandleOf<ArtHandle>(id);
        return call.Return(kNoError, HandleText("art", *first));
    }

    static ErrorCode LayerOfArt(ArtHandle art, LayerHandle* layer) {
        Call call(kArtSuiteName, 5, HandleText("art", art));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (ArtOf(art) == nullptr || layer == nullptr) return call.Return(kErrorBadParameter);
        *layer = HandleOf<LayerHandle>(H().document_.LayerOf(IdOf(art)) + 1);
        return call.Return(kNoError, HandleText("layer", *layer));
    }

    static ErrorCode TypeOfArt(ArtHandle art, int16_t* type) {
        Call call(kArtSuiteName, 6, HandleText("art", art));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        const Art* found = ArtOf(art);
        if (found == nullptr || type == nullptr) return call.Return(kErrorBadParameter);
        *type = found->type;
        return call.Return(kNoError, std::to_string(*type));
    }

    static ErrorCode ReadAttributes(ArtHandle art, int32_t mask, int32_t* attributes) {
        Call call(kArtSuiteName, 7, Join({HandleText("art", art), std::to_string(mask)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        const Art* found = ArtOf(art);
        if (found == nullptr || attributes == nullptr) return call.Return(kErrorBadParameter);
        *attributes = found->attributes & mask;
        return call.Return(kNoError, std::to_string(*attributes));
    }

    // --- "AI User Suite" ---
    static ErrorCode NumberToText(float value, int16_t precision, unsigned char* text) {
        Call call(kUserSuiteName, 4, Join({Real(value), std::to_string(precision)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        // The output is a length-prefixed text: byte 0 holds the length and the characters follow
        // with no terminator, so up to 256 bytes are written. Precision runs from 0 to 20
        // decimals, and even the largest float with 20 decimals fits the 400-byte buffer. For
        // example, 1.5 at precision 2 gives length 4, then "1.50".
        if (text == nullptr || precision < 0 || precision > 20) return call.Return(kErrorBadParameter);
        char buffer[400];
        const int length = std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(precision), static_cast<double>(value));
        // Keeps at most the first 255 characters. A negative snprintf result counts as an empty
        // text.
        const size_t kept = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), 255);
        text[0] = static_cast<unsigned char>(kept);
        std::memcpy(text + 1, buffer, kept);
        return call.Return(kNoError, Text(std::string(buffer, kept).c_str()));
    }

    // Reads the number a length-prefixed text begins with ("1abc" gives 1).
    static ErrorCode TextToNumber(const unsigned char* text, float* value) {
        // The text is built from its length prefix before the trace opens, so no more than text[0]
        // bytes past the prefix are read, and a null text traces as "null".
        const std::string s = text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
        Call call(kUserSuiteName, 5, text == nullptr ? "null" : Text(s.c_str()));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (text == nullptr || value == nullptr) return call.Return(kErrorBadParameter);
        // The accepted shape is scanned by hand before strtof sees anything: leading blanks and
        // tabs, an optional sign, then digits with an optional fraction.
        size_t at = 0;
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
        const size_t start = at;
        if (at < s.size() && (s[at] == '-' || s[at] == '+')) ++at;
        const size_t digitsStart = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        size_t digits = at - digitsStart;
        if (at < s.size() && s[at] == '.') {
            ++at;
            const size_t fraction = at;
            while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
            digits += at - fraction;
        }
        // At least one digit must appear on either side of the point. So "." and "-" fail as bad
        // parameters, while ".5" and "5." read as numbers.
        if (digits == 0) return call.Return(kErrorBadParameter);
        // An exponent counts only when digits follow it.
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
            size_t e = at + 1;
            if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
            // For "2e" or "2e+" the exponent is left out of the scan and 2 is read; "2e3" reads
            // 2000.
            if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
                while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
                at = e;
            }
        }
        *value = std::strtof(s.substr(start, at - start).c_str(), nullptr);
        return call.Return(kNoError, Real(*value));
    }

    // --- "AI Path Suite" ---
    static ErrorCode SetSegmentCount(ArtHandle path, int16_t count) {
        // Only checks that the handle names art. Whether it is a path and whether the count fits
        // are left to the document, whose code is returned as is.
        Call call(kPathSuiteName, 1, Join({HandleText("art", path), std::to_string(count)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (ArtOf(path) == nullptr) return call.Return(kErrorBadParameter);
        return call.Return(H().document_.SetSegmentCount(IdOf(path), count));
    }

    static ErrorCode StoreSegments(ArtHandle path, int16_t first, int16_t count, const PathSegment* segments) {
        std::string arguments = Join({HandleText("art", path), std::to_string(first), std::to_string(count)});
        // At most eight segments are spelled out in the trace, however many are stored. A null
        // segment pointer lists none but is still passed to the document.
        for (int i = 0; segments != nullptr && i < count && i < 8; ++i) {
            const PathSegment& s = segments[i];
            arguments += ", [" + PointText(s.point) + " in " + PointText(s.inHandle) + " out " + PointText(s.outHandle) +
                         " corner " + std::to_string(s.corner) + "]";
        }
        Call call(kPathSuiteName, 3, arguments);
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (ArtOf(path) == nullptr) return call.Return(kErrorBadParameter);
        return call.Return(H().document_.StoreSegments(IdOf(path), first, count, segments));
    }

    static ErrorCode SetClosed(ArtHandle path, int32_t closed) {
        Call call(kPathSuiteName, 7, Join({HandleText("art", path), std::to_string(closed)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (ArtOf(path) == nullptr) return call.Return(kErrorBadParameter);
        // Any nonzero value counts as closed.
        return call.Return(H().document_.SetClosed(IdOf(path), closed != 0));
    }

    // Entry 8: the path's closed flag.
    static ErrorCode ReadPathFlag(ArtHandle path, int32_t* value) {
        Call call(kPathSuiteName, 8, HandleText("art", path));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        const Art* art = ArtOf(path);
        if (art == nullptr || value == nullptr) return call.Return(kErrorBadParameter);
        // Unlike the path setters, this entry checks the art type itself and refuses art that is
        // not a path.
        if (art->type != kArtTypePath) return call.Return(kErrorWrongArtType);
        *value = art->closed ? 1 : 0;
        return call.Return(kNoError, std::to_string(*value));
    }

    // --- "AI Path Style Suite" ---
    static std::string StyleText(const PathStyle* s) {
        if (s == nullptr) return "null";
        return "fill " + std::to_string(s->fillPaint) + " stroke " + std::to_string(s->strokePaint) + " width " +
               Real(s->strokeWidth);
    }

    static ErrorCode ApplyPathStyle(ArtHandle art, const PathStyle* style) {
        Call call(kPathStyleSuiteName, 1, Join({HandleText("art", art), StyleText(style)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (ArtOf(art) == nullptr || style == nullptr) return call.Return(kErrorBadParameter);
        return call.Return(H().document_.ApplyStyle(IdOf(art), *style));
    }

    static ErrorCode ReadCurrentPathStyle(PathStyle* style, PathStyleMap* map) {
        Call call(kPathStyleSuiteName, 2, "");
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (style == nullptr) return call.Return(kErrorBadParameter);
        *style = H().document_.currentStyle;
        // The map is optional; when given, each of its eight fields is set to 1, whatever the
        // style holds.
        if (map != nullptr) *map = PathStyleMap{1, 1, 1, 1, 1, 1, 1, 1};
        return call.Return(kNoError, StyleText(style));
    }

    // --- "AI Undo Suite" ---
    static ErrorCode UndoRecentChanges() {
        Call call(kUndoSuiteName, 1, "");
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        // Reverts the document's open transaction. For a tool press, that is everything changed
        // since the press.
        H().document_.RevertTransaction();
        return call.Return(kNoError);
    }

    // --- "AI Layer Suite" ---
    static ErrorCode LayerFlag(int entry, LayerHandle layer, int32_t* value, bool Layer::*flag) {
        // The shared body of the two layer queries. The entry number only labels the trace, and
        // the member pointer picks the flag, so IsLayerEditable reads editable under entry 12.
        Call call(kLayerSuiteName, entry, HandleText("layer", layer));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        const int index = LayerIndexOf(layer);
        if (index < 0 || value == nullptr) return call.Return(kErrorBadParameter);
        *value = H().document_.LayerAt(index).*flag ? 1 : 0;
        return call.Return(kNoError, std::to_string(*value));
    }
    static ErrorCode IsLayerEditable(LayerHandle layer, int32_t* value) { return LayerFlag(12, layer, value, &Layer::editable); }
    static ErrorCode IsLayerVisible(LayerHandle layer, int32_t* value) { return LayerFlag(16, layer, value, &Layer::visible); }

    // --- "AI Preference Suite" ---
    static ErrorCode ReadRealPreference(const char* prefix, const char* key, double* value) {
        Call call(kPreferenceSuiteName, 4, Join({Text(prefix), Text(key)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (key == nullptr || value == nullptr) return call.Return(kErrorBadParameter);
        // A non-empty prefix is joined with a slash: prefix "tool" and key "angle" look up
        // "tool/angle". A null or empty prefix looks up the key alone.
        const std::string fullKey = prefix != nullptr && *prefix != '\0' ? std::string(prefix) + "/" + key : key;
        const auto& preferences = H().preferences_;
        const auto it = preferences.find(fullKey);
        // A missing key has its own code, distinct from bad arguments, and leaves *value
        // untouched.
        if (it == preferences.end()) return call.Return(kErrorNoPreference);
        *value = it->second;
        return call.Return(kNoError, Real(*value));
    }

    // --- "AI Tool Suite" ---
    static ErrorCode AddTool(PluginRef plugin, const char* name, const ToolDescription* description, int32_t options,
                             ToolHandle* tool) {
        // The description's fields are traced only when present. The null checks come after the
        // trace, so a call without a description is still recorded.
        std::string arguments = Join({Token(plugin), Text(name)});
        if (description != nullptr) {
            arguments += ", {" + Join({Text(description->title), Text(description->tooltip),
                                       HandleText("icon", description->icon), std::to_string(description->firstToolNumber),
                                       std::to_string(description->secondToolNumber)}) + "}";
        }
        Call call(kToolSuiteName, 0, arguments + ", " + std::to_string(options));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (!IsOurPlugin(plugin) || name == nullptr || description == nullptr || tool == nullptr)
            return call.Return(kErrorBadParameter);
        Host& h = H();
        ToolboxTool added;
        added.name = name;  // the host keeps its own copies of the texts
        // The tool number is the toolbox size before the push, that is, its 0-based position. The
        // handle id below is the size after it, so number n pairs with handle id n + 1.
        added.number = static_cast<int16_t>(h.toolbox_.size());
        added.fromPlugin = true;
        added.tooltip = description->tooltip != nullptr ? description->tooltip : "";
        added.firstToolNumber = description->firstToolNumber;
        added.secondToolNumber = description->secondToolNumber;
        added.options = options;
        // The description's icon is kept only if the host made it. An unknown icon is dropped and
        // the tool is added without it.
        if (h.FindIcon(IdOf(description->icon)) != nullptr) added.icons.push_back(IdOf(description->icon));
        h.toolbox_.push_back(added);
        *tool = HandleOf<ToolHandle>(static_cast<int32_t>(h.toolbox_.size()));
        return call.Return(kNoError, HandleText("tool", *tool));
    }

    // Returns the first tool whose name matches exactly. AddTool does not refuse a name already
    // taken, so a later tool with the same name is never found here.
    static ErrorCode ToolNumberByName(const char* name, int16_t* number) {
        Call call(kToolSuiteName, 10, Text(name));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (name == nullptr || number == nullptr) return call.Return(kErrorBadParameter);
        for (const ToolboxTool& tool : H().toolbox_) {
            if (tool.name != name) continue;
            *number = tool.number;
            return call.Return(kNoError, std::to_string(*number));
        }
        return call.Return(kErrorNotFound);
    }

    static ErrorCode AddToolIcon(ToolHandle tool, IconHandle icon) {
        Call call(kToolSuiteName, 25, Join({HandleText("tool", tool), HandleText("icon", icon)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        ToolboxTool* found = ToolOf(tool);
        if (found == nullptr || H().FindIcon(IdOf(icon)) == nullptr) return call.Return(kErrorBadParameter);
        // Icons are appended, so the same icon can be listed twice. Both the tool and the icon
        // must exist.
        found->icons.push_back(IdOf(icon));
        return call.Return(kNoError);
    }

    // --- "AI Hit Test Suite" ---
    static std::string HitText(const HitRecord& r) {
        return "{flag " + std::to_string(r.hitFlag) + " type " + std::to_string(r.hitType) + " segment " +
               std::to_string(r.segmentIndex) + " " + HandleText("art", r.art) + " at " + PointText(r.hitPoint) + "}";
    }

    static ErrorCode HitTestAt(ArtHandle art, const Point* point, int32_t options, HitRef* hit) {
        // Every hit test stores a record under a fresh id and hands it out, whatever the document
        // found. The record stays stored until ReleaseHit erases it.
        Call call(kHitTestSuiteName, 0, Join({HandleText("art", art), PointText(point), std::to_string(options)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        if (point == nullptr || hit == nullptr || (art != nullptr && ArtOf(art) == nullptr)) return call.Return(kErrorBadParameter);
        Host& h = H();
        HitRecord record{};
        h.document_.HitTest(*point, IdOf(art), &record);
        // The counter only grows, so a released hit's id is never handed out again and its stale
        // handle reads as a bad parameter.
        const int32_t id = h.nextHitId_++;
        h.hits_[id] = record;
        *hit = HandleOf<HitRef>(id);
        return call.Return(kNoError, HandleText("hit", *hit));
    }

    static ErrorCode ReleaseHit(HitRef hit) {
        Call call(kHitTestSuiteName, 2, HandleText("hit", hit));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        // erase returns 0 for an unknown or already released hit, which is reported as a bad
        // parameter.
        if (H().hits_.erase(IdOf(hit)) == 0) return call.Return(kErrorBadParameter);
        return call.Return(kNoError);
    }

    static ErrorCode ReadHit(HitRef hit, HitRecord* record) {
        Call call(kHitTestSuiteName, 3, HandleText("hit", hit));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        const auto& hits = H().hits_;
        const auto it = hits.find(IdOf(hit));
        if (it == hits.end() || record == nullptr) return call.Return(kErrorBadParameter);
        *record = it->second;
        return call.Return(kNoError, HitText(*record));
    }

    // --- "ADM Basic Suite" ---
    // Entry n of list L is string L + n (the host's own entry first); a missing one reads as empty.
    static ErrorCode ReadListString(PluginRef plugin, int32_t listId, int32_t index, char* buffer, int32_t capacity) {
        Call call(kAdmBasicSuiteName, 0, Join({Token(plugin), std::to_string(listId), std::to_string(index), std::to_string(capacity)}));
        if (call.Fault() != kNoError) return call.Return(call.Fault());
        Host& h = H();
        if (!IsOurPlugin(plugin) || buffer == nullptr || capacity <= 0 || h.resources_ == nullptr)
            return call.Return(kErrorBadParameter);
        // The id is summed in 64 bits so that list id plus index cannot overflow: list 20000,
        // entry 3, reads string 20003. An entry set on the host wins. Otherwise only ids from 0 to
        // 65535 are looked up in the string tables, and anything missing reads as empty.
        const int64_t id = static_cast<int64_t>(listId) + index;
        std::string text;
        if (const auto own = h.listEntries_.find(id); own != h.listEntries_.end()) {
            text = own->second;
        } else if (id >= 0 && id <= 0xFFFF) {
            text = LoadStringResource(*h.resources_, static_cast<uint16_t>(id)).value_or("");
        }
        // capacity is at least 1 here, so one byte is always left for the terminator: capacity 4
        // with text "Hello" gives "Hel".
        const size_t kept = std::min(text.size(), static_cast<size_t>(capacity) - 1);
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
        return call.Return(kNoError, Text(buffer));
    }

    static void ShowAlert(const char* text) {
        // The fault Call takes is never checked here, so the alert is always recorded, with a null
        // text kept as an empty one.
        Call call(kAdmBasicSuiteName, 3, Text(text));
        H().alerts_.push_back(text != nullptr ? text : "");
        call.Value(0, "");
    }

    // --- "ADM Dialog Suite" and "ADM Item Suite" ---
    static int32_t RunModal(PluginRef plugin, const char* name, int32_t templateId, int32_t style, DialogInitProc init,
                            void* userData) {
        Call call(kDialogSuiteName, 1,
                  Join({Token(plugin), Text(name), std::to_string(templateId), std::to_string(style), Token(userData)}));
        // A fault or a foreign plug-in returns kModalFailed without reaching the dialog host.
        // Otherwise the dialog host's result is passed back unchanged.
        if (call.Fault() != kNoError) return call.Value(kModalFailed, std::to_string(kModalFailed) + " (fault)");
        if (!IsOurPlugin(plugin)) return call.Value(kModalFailed, std::to_string(kModalFailed));
        const int32_t result = H().dialogs_.RunModal(name, templateId, init, userData);
        return call.Value(result, std::to_string(result));
    }

    static void* UserDataOf(DialogRef dialog) {
        Call call(kDialogSuiteName, 23, Token(dialog));
        if (call.Fault() != kNoError) return call.Value<void*>(nullptr, "null (fault)");
        // The dialog and item references in these entries are handed to the dialog host as they
        // are; what an unknown one gives is for the dialog host to decide.
        void* data = H().dialogs_.UserDataOf(dialog);
        return call.Value(data, Token(data));
    }

    static ItemRef ItemById(DialogRef dialog, int32_t itemId) {
        Call call(kDialogSuiteName, 68, Join({Token(dialog), std::to_string(itemId)}));
        if (call.Fault() != kNoError) return call.Value<ItemRef>(nullptr, "null (fault)");
        ItemRef item = H().dialogs_.ItemById(dialog, itemId);
        return call.Value(item, Token(item));
    }

    static void SetNotifyProc(ItemRef item, ItemNotifyProc notify) {
        // Void item entries do not check the fault Call takes, so they always do their work.
        Call call(kItemSuiteName, 10, Join({Token(item), Token(reinterpret_cast<const void*>(notify))}));
        H().dialogs_.SetNotifyProc(item, notify);
        call.Value(0, "");
    }

    static void DefaultNotify(ItemRef item, NotifierRef notifier) {
        Call call(kItemSuiteName, 12, Join({Token(item), Token(notifier)}));
        H().dialogs_.DefaultNotify(item, notifier);
        call.Value(0, "");
    }

    static void SetItemText(ItemRef item, const char* text) {
        Call call(kItemSuiteName, 72, Join({Token(item), Text(text)}));
        H().dialogs_.SetItemText(item, text);
        call.Value(0, "");
    }

    // --- "ADM Icon Suite": icons from the module's "PNGI" resources ---
    static IconHandle IconFromResource(PluginRef plugin, int32_t baseId, int32_t index) {
        // An icon is always added and its handle returned, even on a fault, a foreign plug-in or a
        // missing or undecodable "PNGI" resource. Such an icon keeps its default type, which
        // IconType reports. Base 200 with index 3 looks up "PNGI" 203, and an id outside 0 to
        // 65535 is not looked up.
        Call call(kIconSuiteName, 0, Join({Token(plugin), std::to_string(baseId), std::to_string(index)}));
        Host& h = H();
        IconRecord icon;
        icon.resourceId = baseId + index;
        // A fault here gives an icon that cannot be used, as a broken resource would.
        if (call.Fault() == kNoError && IsOurPlugin(plugin) && h.resources_ != nullptr && icon.resourceId >= 0 &&
            icon.resourceId <= 0xFFFF) {
            const auto* png = h.resources_->Find(ResourceName::Text("PNGI"),
                                                 ResourceName::Number(static_cast<uint16_t>(icon.resourceId)));
            std::string error;
            if (png != nullptr && DecodePng(*png, &error)) icon.type = kIconTypePicture;
        }
        h.icons_.push_back(icon);
        // Handle ids are 1-based positions in icons_, taken from its size after the push.
        const auto handle = HandleOf<IconHandle>(static_cast<int32_t>(h.icons_.size()));
        return call.Value(handle, HandleText("icon", handle) + " type " + std::to_string(icon.type));
    }

    static uint8_t IconType(IconHandle icon) {
        Call call(kIconSuiteName, 3, HandleText("icon", icon));
        // An unknown handle reads as kIconTypeUnusable instead of failing, and no fault is
        // checked.
        const IconRecord* found = H().FindIcon(IdOf(icon));
        const uint8_t type = found != nullptr ? found->type : kIconTypeUnusable;
        return call.Value(type, std::to_string(type));
    }

    // --- The OS calls ---
    static void* LoadCursor(ModuleInstance instance, const char* name) {
        const auto bits = reinterpret_cast<uintptr_t>(name);
        // A name whose pointer value fits in 16 bits is an integer resource id, as with the
        // Windows integer resource names. Only such ids are traced as numbers, and only they are
        // loaded.
        Call call("LoadCursorA", -1, Join({Token(instance), bits >> 16 == 0 ? std::to_string(bits) : Text(name)}));
        if (call.Fault() != kNoError) return call.Value<void*>(nullptr, "null (fault)");
        Host& h = H();
        // Only this module's own cursor groups, named by number.
        if (h.library_ == nullptr || instance != h.library_->Instance() || bits >> 16 != 0 || h.resources_ == nullptr)
            return call.Value<void*>(nullptr, "null");
        // The id is the pointer's low 16 bits: a name passed as 130 loads cursor group 130.
        const auto id = static_cast<uint16_t>(bits);
        std::string error;
        if (!LoadCursorGroup(*h.resources_, id, &error)) return call.Value<void*>(nullptr, "null");
        // Loading the same id again returns the same record. The record's address is the cursor
        // handle that SetCursor and Token see.
        Host::CursorRecord& record = h.cursors_[id];
        record.id = id;
        return call.Value<void*>(&record, "cursor " + std::to_string(id));
    }

    static void* SetCursor(void* cursor) {
        // Any pointer, null included, is accepted and counted as a set, and the previous cursor is
        // returned. No fault is checked.
        Call call("SetCursor", -1, Token(cursor));
        Host& h = H();
        void* previous = h.currentCursor_;
        h.currentCursor_ = cursor;
        ++h.cursorSets_;
        return call.Value(previous, Token(previous));
    }

    static int32_t GetKeyboardState(uint8_t* state) {
        Call call("GetKeyboardState", -1, "");
        // A failed read leaves the caller's buffer as it was.
        if (state == nullptr || call.Fault() != kNoError) return call.Value(0, "0");
        Host& h = H();
        // All 256 key states are cleared first, so only Shift and Alt, when held, read as down.
        std::memset(state, 0, 256);
        constexpr uint8_t kDown = 0x80;
        if (h.shiftDown) state[0x10] = state[0xA0] = kDown;  // Shift, left Shift
        if (h.altDown) state[0x12] = state[0xA4] = kDown;    // Alt, left Alt
        return call.Value(1, std::string("1") + (h.shiftDown ? " shift" : "") + (h.altDown ? " alt" : ""));
    }
};

namespace {

// Every slot starts as "unimplemented"; the entries a Part calls are then set.
template <typename Suite>
Suite Stubbed() {
    // Works only if a suite struct consists solely of pointer-sized slots. The assert catches a
    // size that is not a multiple of the slot size, though not a field of another kind.
    static_assert(sizeof(Suite) % sizeof(HostProc) == 0, "a suite is a table of pointer-sized slots");
    Suite suite;
    // The stub is copied byte by byte, since the slots have differing function types. A plug-in
    // that calls a slot no entry was set for reaches Unimplemented and is counted.
    HostProc stub = &SuiteAccess::Unimplemented;
    for (size_t offset = 0; offset < sizeof(Suite); offset += sizeof(HostProc)) {
        std::memcpy(reinterpret_cast<char*>(&suite) + offset, &stub, sizeof stub);
    }
    return suite;
}

using S = SuiteAccess;

// Each table is built once during static initialisation and stays const afterwards. Only the slots
// assigned here do any work.
const BlocksSuite blocks = [] {
    auto s = Stubbed<BlocksSuite>();
    s.AllocateBlock = S::AllocateBlock;
    s.FreeBlock = S::FreeBlock;
    return s;
}();
const AccessSuite access = [] {
    auto s = Stubbed<AccessSuite>();
    s.GetAccessRef = S::GetAccessRef;
    s.GetModuleInstance = S::GetModuleInstance;
    return s;
}();
const PluginSuite plugin = [] {
    auto s = Stubbed<PluginSuite>();
    s.ReadOptions = S::ReadOptions;
    s.WriteOptions = S::WriteOptions;
    return s;
}();
const RealMathSuite realMath = [] {
    auto s = Stubbed<RealMathSuite>();
    s.DegreesToRadians = S::DegreesToRadians;
    s.RadiansToDegrees = S::RadiansToDegrees;
    s.AddVectorToPoint = S::AddVectorToPoint;
    s.DirectionBetween = S::DirectionBetween;
    s.DistanceBetween = S::DistanceBetween;
    s.VectorFromPolar = S::VectorFromPolar;
    return s;
}();
const ArtSuite art = [] {
    auto s = Stubbed<ArtSuite>();
    s.CreateArt = S::CreateArt;
    s.FirstArtOfLayer = S::FirstArtOfLayer;
    s.LayerOfArt = S::LayerOfArt;
    s.TypeOfArt = S::TypeOfArt;
    s.ReadAttributes = S::ReadAttributes;
    return s;
}();
const UserSuite user = [] {
    auto s = Stubbed<UserSuite>();
    s.NumberToText = S::NumberToText;
    s.TextToNumber = S::TextToNumber;
    return s;
}();
const PathSuite path = [] {
    auto s = Stubbed<PathSuite>();
    s.SetSegmentCount = S::SetSegmentCount;
    s.StoreSegments = S::StoreSegments;
    s.SetClosed = S::SetClosed;
    s.ReadPathFlag = S::ReadPathFlag;
    return s;
}();
const PathStyleSuite pathStyle = [] {
    auto s = Stubbed<PathStyleSuite>();
    s.ApplyPathStyle = S::ApplyPathStyle;
    s.ReadCurrentPathStyle = S::ReadCurrentPathStyle;
    return s;
}();
const UndoSuite undo = [] {
    auto s = Stubbed<UndoSuite>();
    s.UndoRecentChanges = S::UndoRecentChanges;
    return s;
}();
const LayerSuite layer = [] {
    auto s = Stubbed<LayerSuite>();
    s.IsLayerEditable = S::IsLayerEditable;
    s.IsLayerVisible = S::IsLayerVisible;
    return s;
}();
const PreferenceSuite preference = [] {
    auto s = Stubbed<PreferenceSuite>();
    s.ReadRealPreference = S::ReadRealPreference;
    return s;
}();
const ToolSuite tool = [] {
    auto s = Stubbed<ToolSuite>();
    s.AddTool = S::AddTool;
    s.ToolNumberByName = S::ToolNumberByName;
    s.AddToolIcon = S::AddToolIcon;
    return s;
}();
const HitTestSuite hitTest = [] {
    auto s = Stubbed<HitTestSuite>();
    s.HitTestAt = S::HitTestAt;
    s.ReleaseHit = S::ReleaseHit;
    s.ReadHit = S::ReadHit;
    return s;
}();
const AdmBasicSuite admBasic = [] {
    auto s = Stubbed<AdmBasicSuite>();
    s.ReadListString = S::ReadListString;
    s.ShowAlert = S::ShowAlert;
    return s;
}();
const DialogSuite dialog = [] {
    auto s = Stubbed<DialogSuite>();
    s.RunModal = S::RunModal;
    s.UserDataOf = S::UserDataOf;
    s.ItemById = S::ItemById;
    return s;
}();
const ItemSuite item = [] {
    auto s = Stubbed<ItemSuite>();
    s.SetNotifyProc = S::SetNotifyProc;
    s.DefaultNotify = S::DefaultNotify;
    s.SetItemText = S::SetItemText;
    return s;
}();
const IconSuite icon = [] {
    auto s = Stubbed<IconSuite>();
    s.IconFromResource = S::IconFromResource;
    s.IconType = S::IconType;
    return s;
}();
// Suites no Part calls: acquirable tables all the same.
const MdMemorySuite mdMemory = Stubbed<MdMemorySuite>();
// Acquiring these succeeds like any other suite, but every call into them only adds to the
// unimplemented count.
const RealBezierSuite realBezier = Stubbed<RealBezierSuite>();
const MatchingArtSuite matchingArt = Stubbed<MatchingArtSuite>();
const DocumentViewSuite documentView = Stubbed<DocumentViewSuite>();
const RuntimeSuite runtime = Stubbed<RuntimeSuite>();
const ToolboxSuite toolbox = Stubbed<ToolboxSuite>();
const PathfinderSuite pathfinder = Stubbed<PathfinderSuite>();
const TrackerSuite tracker = Stubbed<TrackerSuite>();

// Expands one registry row per suite in TRAX_SUITE_LIST, pairing its name and version constants
// with the table named by the slot. FindSuite refuses a suite that has no row.
#define REGISTERED(Name, slot) S::Registered{k##Name##SuiteName, k##Name##SuiteVersion, &slot},
const S::Registered registry[] = {TRAX_SUITE_LIST(REGISTERED)};
#undef REGISTERED

// The three basic entries in trace-entry order: acquire (0), release (1) and equal-name (2).
const BasicSuite basic = {S::AcquireSuite, S::ReleaseSuite, S::IsEqualName};

// Any stable address will do: the plug-in only passes it back.
char pluginIdentity;

}  // namespace

// A linear search on exact name and version, so a known name with another version is not found.
// Callers check the name for null first, because strcmp is given it directly.
const SuiteAccess::Registered* SuiteAccess::FindSuite(const char* name, int32_t version) {
    for (const Registered& suite : registry) {
        if (std::strcmp(suite.name, name) == 0 && suite.version == version) return &suite;
    }
    return nullptr;
}

// The basic suite the host puts into every message header.
const BasicSuite* BasicSuiteTable() { return &basic; }
// The address of a private byte, which is the same for every host in the process.
PluginRef PluginToken() { return reinterpret_cast<PluginRef>(&pluginIdentity); }

}  // namespace simhost

#ifndef _WIN32
#include "host/Platform.h"

// Where no system provides them, the program exports the three Windows calls
// the module imports, and the host answers them.
extern "C" {

// With no current host, these give the usual failure results, null for the cursor calls and 0 for
// GetKeyboardState, and nothing is traced.
void* LoadCursorA(ModuleInstance instance, const char* name) {
    using simhost::Host, simhost::SuiteAccess;
    return Host::Current() != nullptr ? SuiteAccess::LoadCursor(instance, name) : nullptr;
}

void* SetCursor(void* cursor) {
    using simhost::Host, simhost::SuiteAccess;
    return Host::Current() != nullptr ? SuiteAccess::SetCursor(cursor) : nullptr;
}

int32_t GetKeyboardState(uint8_t state[256]) {
    using simhost::Host, simhost::SuiteAccess;
    return Host::Current() != nullptr ? SuiteAccess::GetKeyboardState(state) : 0;
}

}  // extern "C"
#endif
