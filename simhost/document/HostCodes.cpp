/*
 * Formats a result code for the trace: between quotes as four characters when every byte is
 * printable ASCII, else as its decimal value.
 */
#include "simhost/document/HostCodes.h"

namespace simhost {

namespace {

bool IsFourChars(ErrorCode code) {
    const auto bits = static_cast<uint32_t>(code);
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = bits >> shift & 0xFF;
        // -108 fails here, since its most significant byte is 0xFF.
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

std::string CodeText(ErrorCode code) {
    if (IsFourChars(code)) {
        const auto bits = static_cast<uint32_t>(code);
        std::string text = "'";
        for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>(bits >> shift & 0xFF));
        return text + "'";
    }
    return std::to_string(code);
}

}  // namespace simhost
