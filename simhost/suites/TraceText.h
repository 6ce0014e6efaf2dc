// How the trace writes a call's arguments and results. Every entry's
// arguments are shown by their types (ArgumentText); out pointers are not
// shown, as what an entry writes through them is its result's text.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

#include "host/DialogProcs.h"
#include "host/Records.h"
#include "simhost/document/Handles.h"
#include "simhost/suites/HostState.h"

namespace simhost {

// A text in quotes, or null.
std::string Text(const char* text);
// A real number with 9 significant digits, exact for a 32-bit float.
std::string Real(double value);
std::string PointText(const Point* point);
std::string StyleText(const PathStyle* style);
std::string HitText(const HitRecord& record);

// A document handle by its kind and id: "art#3", or null.
template <typename Handle>
std::string HandleText(const char* kind, Handle handle) {
    return handle == nullptr ? "null" : std::string(kind) + "#" + std::to_string(IdOf(handle));
}

// Any pointer the host gave out, by what it is ("plugin", "block#2", "cursor
// 16000", "dialog \"About Dialog\"", ...), so that traces of two runs compare
// equal; another pointer by its address.
std::string Token(const HostState& state, const void* pointer);

// --- Arguments by type: the text of one, or nullopt for one not shown ---
inline std::optional<std::string> ArgumentText(const HostState&, std::integral auto value) { return std::to_string(value); }
inline std::optional<std::string> ArgumentText(const HostState&, float value) { return Real(value); }
// A text; a name below 65536 is a resource number, as the system reads it.
std::optional<std::string> ArgumentText(const HostState&, const char* text);
// A length-prefixed text.
std::optional<std::string> ArgumentText(const HostState&, const unsigned char* text);
inline std::optional<std::string> ArgumentText(const HostState&, const Point* point) { return PointText(point); }
inline std::optional<std::string> ArgumentText(const HostState&, const PathStyle* style) { return StyleText(style); }
// "{title, tooltip, icon, first, second}"; not shown when null.
std::optional<std::string> ArgumentText(const HostState& state, const ToolDescription* description);
inline std::optional<std::string> ArgumentText(const HostState& state, void* pointer) { return Token(state, pointer); }
inline std::optional<std::string> ArgumentText(const HostState& state, PluginRef handle) { return Token(state, handle); }
inline std::optional<std::string> ArgumentText(const HostState& state, AccessRef handle) { return Token(state, handle); }
inline std::optional<std::string> ArgumentText(const HostState& state, ModuleInstance handle) { return Token(state, handle); }
inline std::optional<std::string> ArgumentText(const HostState& state, DialogRef handle) { return Token(state, handle); }
inline std::optional<std::string> ArgumentText(const HostState& state, ItemRef handle) { return Token(state, handle); }
inline std::optional<std::string> ArgumentText(const HostState& state, NotifierRef handle) { return Token(state, handle); }
inline std::optional<std::string> ArgumentText(const HostState& state, ItemNotifyProc notify) {
    return Token(state, reinterpret_cast<const void*>(notify));
}
// The init procedure of a modal run is not shown.
inline std::optional<std::string> ArgumentText(const HostState&, DialogInitProc) { return std::nullopt; }
inline std::optional<std::string> ArgumentText(const HostState&, ArtHandle handle) { return HandleText("art", handle); }
inline std::optional<std::string> ArgumentText(const HostState&, LayerHandle handle) { return HandleText("layer", handle); }
inline std::optional<std::string> ArgumentText(const HostState&, HitRef handle) { return HandleText("hit", handle); }
inline std::optional<std::string> ArgumentText(const HostState&, IconHandle handle) { return HandleText("icon", handle); }
inline std::optional<std::string> ArgumentText(const HostState&, ToolHandle handle) { return HandleText("tool", handle); }
// An out pointer.
template <typename T>
    requires(std::is_object_v<T> && !std::is_const_v<T>)
std::optional<std::string> ArgumentText(const HostState&, T*) {
    return std::nullopt;
}

// The arguments shown, separated by ", ".
template <typename... Args>
std::string ArgumentsText(const HostState& state, Args... args) {
    std::string text;
    [[maybe_unused]] const auto append = [&text](std::optional<std::string> shown) {
        if (shown) text += (text.empty() ? "" : ", ") + *shown;
    };
    (append(ArgumentText(state, args)), ...);
    return text;
}

}  // namespace simhost
