// What the user writes and sets: "AI User Suite" (host/UserSuite.h), number
// texts as the user types them, and "AI Preference Suite"
// (host/PreferenceSuite.h).
//
//   AI User Suite: NumberToText, TextToNumber
//   AI Preference Suite: ReadRealPreference
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// --- "AI User Suite" ---

// A length-prefixed text of at most 255 characters.
Reply NumberToText(HostState& state, float value, int16_t precision, unsigned char* text) {
    if (text == nullptr || precision < 0 || precision > 20) return kErrorBadParameter;
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(precision), static_cast<double>(value));
    const size_t kept = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), 255);
    text[0] = static_cast<unsigned char>(kept);
    std::memcpy(text + 1, buffer, kept);
    return Success(state, [&] { return Text(std::string(buffer, kept).c_str()); });
}

// The number a length-prefixed text begins with ("1abc" gives 1).
Reply TextToNumber(HostState& state, const unsigned char* text, float* value) {
    if (text == nullptr || value == nullptr) return kErrorBadParameter;
    const std::string content(reinterpret_cast<const char*>(text) + 1, text[0]);
    size_t at = 0;
    while (at < content.size() && (content[at] == ' ' || content[at] == '\t')) ++at;
    const size_t start = at;
    if (at < content.size() && (content[at] == '-' || content[at] == '+')) ++at;
    const size_t digitsStart = at;
    while (at < content.size() && content[at] >= '0' && content[at] <= '9') ++at;
    size_t digits = at - digitsStart;
    if (at < content.size() && content[at] == '.') {
        ++at;
        const size_t fraction = at;
        while (at < content.size() && content[at] >= '0' && content[at] <= '9') ++at;
        digits += at - fraction;
    }
    if (digits == 0) return kErrorBadParameter;
    // An exponent counts only when digits follow it.
    if (at < content.size() && (content[at] == 'e' || content[at] == 'E')) {
        size_t e = at + 1;
        if (e < content.size() && (content[e] == '-' || content[e] == '+')) ++e;
        if (e < content.size() && content[e] >= '0' && content[e] <= '9') {
            while (e < content.size() && content[e] >= '0' && content[e] <= '9') ++e;
            at = e;
        }
    }
    *value = std::strtof(content.substr(start, at - start).c_str(), nullptr);
    return Success(state, [&] { return Real(*value); });
}

// --- "AI Preference Suite" ---

// The key is "prefix/key", or the key alone with no prefix.
Reply ReadRealPreference(HostState& state, const char* prefix, const char* key, double* value) {
    if (key == nullptr || value == nullptr) return kErrorBadParameter;
    const std::string fullKey = prefix != nullptr && *prefix != '\0' ? std::string(prefix) + "/" + key : key;
    const auto it = state.preferences.find(fullKey);
    if (it == state.preferences.end()) return kErrorNoPreference;
    *value = it->second;
    return Success(state, [&] { return Real(*value); });
}

}  // namespace

const UserSuite userTable = [] {
    UserSuite table = UnimplementedTable<UserSuite>();
    table.NumberToText = SIMHOST_ENTRY(User, NumberToText);
    table.TextToNumber = SIMHOST_ENTRY(User, TextToNumber);
    return table;
}();

const PreferenceSuite preferenceTable = [] {
    PreferenceSuite table = UnimplementedTable<PreferenceSuite>();
    table.ReadRealPreference = SIMHOST_ENTRY(Preference, ReadRealPreference);
    return table;
}();

}  // namespace simhost
