// How a host writes a text of a string list into the plug-in's buffer.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

// Writes `text` into `buffer` of `room` bytes (at least one): cut to fit and
// terminated, or, for a host that does not terminate a text that does not
// fit (`unterminated`), over the whole buffer.
inline void WriteListText(const std::string& text, char* buffer, size_t room, bool unterminated) {
    if (unterminated && text.size() >= room) {
        std::memcpy(buffer, text.data(), room);
        return;
    }
    const size_t length = std::min(text.size(), room - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}
