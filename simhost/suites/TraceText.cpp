/*
 * Turns host-call arguments and results into trace text, with any null pointer read as "null" and
 * reals written to 9 significant digits. Token names each pointer the host gave out by its role
 * (plugin, access, module, block number, cursor id, dialog name, item id) so that traces of two
 * runs match, and falls back to the address for anything else. The ArgumentText overloads defined
 * here feed ArgumentsText in the header.
 */
#include "simhost/suites/TraceText.h"

#include <cstdio>

#include "simhost/suites/SuiteCommon.h"

namespace simhost {

std::string Text(const char* text) { return text == nullptr ? "null" : "\"" + std::string(text) + "\""; }

std::string Real(double value) {
    char buffer[32];
    // For example, 0.1f becomes "0.100000001".
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

std::string PointText(const Point* point) {
    return point == nullptr ? "null" : "(" + Real(point->x) + ", " + Real(point->y) + ")";
}

std::string StyleText(const PathStyle* style) {
    if (style == nullptr) return "null";
    return "fill " + std::to_string(style->fillPaint) + " stroke " + std::to_string(style->strokePaint) + " width " +
           Real(style->strokeWidth);
}

std::string HitText(const HitRecord& record) {
    return "{flag " + std::to_string(record.hitFlag) + " type " + std::to_string(record.hitType) + " segment " +
           std::to_string(record.segmentIndex) + " " + HandleText("art", record.art) + " at " +
           PointText(&record.hitPoint) + "}";
}

std::string Token(const HostState& state, const void* pointer) {
    if (pointer == nullptr) return "null";
    if (pointer == PluginToken()) return "plugin";
    if (pointer == AccessToken()) return "access";
    if (state.module != nullptr && pointer == state.module) return "module";
    // A block number of zero means the pointer is not in the block table.
    if (const int block = state.blocks.NumberOf(pointer); block != 0) return "block#" + std::to_string(block);
    if (const auto cursor = state.cursors.IdOf(pointer)) return "cursor " + std::to_string(*cursor);
    // The dialog and item checks take non-const handle types, so the const is cast away before
    // converting.
    auto* mutablePointer = const_cast<void*>(pointer);
    if (state.dialogs.IsDialog(reinterpret_cast<DialogRef>(mutablePointer))) {
        return "dialog \"" + static_cast<const DialogHost::Dialog*>(pointer)->record.name + "\"";
    }
    if (state.dialogs.IsItem(reinterpret_cast<ItemRef>(mutablePointer))) {
        return "item " + std::to_string(static_cast<const DialogHost::Item*>(pointer)->record.id);
    }
    char address[32];
    std::snprintf(address, sizeof address, "%p", pointer);
    return address;
}

std::optional<std::string> ArgumentText(const HostState&, const char* text) {
    const auto bits = reinterpret_cast<uintptr_t>(text);
    // A non-null pointer with nothing above its low 16 bits, such as 128, prints as the number
    // "128" and is not read as text.
    if (text != nullptr && bits >> 16 == 0) return std::to_string(bits);
    return Text(text);
}

std::optional<std::string> ArgumentText(const HostState&, const unsigned char* text) {
    if (text == nullptr) return "null";
    // The first byte is the length, so {3,'a','b','c'} gives "\"abc\"".
    const std::string content(reinterpret_cast<const char*>(text) + 1, text[0]);
    return Text(content.c_str());
}

// Each field is written by its own overload, joined by ", " and set in braces.
std::optional<std::string> ArgumentText(const HostState& state, const ToolDescription* description) {
    if (description == nullptr) return std::nullopt;
    return "{" +
           ArgumentsText(state, description->title, description->tooltip, description->icon,
                         description->firstToolNumber, description->secondToolNumber) +
           "}";
}

}  // namespace simhost
