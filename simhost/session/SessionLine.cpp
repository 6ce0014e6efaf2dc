/*
 * Cuts a session line into words and reads typed values out of them. Split drops blanks, reads a
 * double-quoted run as one word and stops at a comment. The SessionLine accessors then read word i
 * as a float, a ranged integer, a code, a colour, a segment or a flag. Each returns false when the
 * word is missing or not of its form. A float goes first through a short decimal reading and only
 * otherwise through the library.
 */
#include "simhost/session/SessionLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

namespace simhost {

namespace {

// A carriage return counts as a blank, so a CRLF line's last word carries no '\r'.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

#if !defined(__cpp_lib_to_chars)
// [-]digits[.digits][e[+-]digits], with a digit before or after the point.
bool IsDecimal(std::string_view word) {
    // "-.5" and "1e+5" pass; ".", "1e" and "1.5x" do not.
    size_t at = word.starts_with('-') ? 1 : 0;
    auto digits = [&] {
        const size_t from = at;
        while (at < word.size() && word[at] >= '0' && word[at] <= '9') ++at;
        return at - from;
    };
    size_t mantissa = digits();
    if (at < word.size() && word[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == word.size();
}
#endif

// [-]digits[.digits] of at most 7 digits, read without the library (whose
// reading of floats is slow in WebAssembly): the digits make a whole number
// below 2^24 and the point a power of ten up to 10^10, both exact in a float,
// so one division rounds once, as the library's correctly rounded reading
// does. False when the word is not of that form (the library reads it).
bool ParseShortDecimal(std::string_view word, float* value) {
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    size_t at = word.starts_with('-') ? 1 : 0;
    uint32_t whole = 0;
    int digits = 0;  // significant ones, past the leading zeros
    int places = 0;  // after the point
    bool any = false;
    bool point = false;
    for (; at < word.size(); ++at) {
        const char c = word[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        any = true;
        if (point) ++places;
        // Leading zeros count as places, not digits: "0.00125" gives whole 125 and places 5, read
        // as 125 / 1e5.
        if (whole == 0 && c == '0') continue;
        if (++digits > 7) return false;
        whole = whole * 10 + static_cast<uint32_t>(c - '0');
    }
    // A word with no digit ("-" or "."), or 11 places or more, goes to the library; a second point
    // already failed as a non-digit.
    if (!any || places >= static_cast<int>(std::size(kPowers))) return false;
    const float magnitude = static_cast<float>(whole) / kPowers[places];
    *value = word.starts_with('-') ? -magnitude : magnitude;
    return true;
}

bool ParseFloat(std::string_view word, float* value) {
    if (word.empty()) return false;
    const char* begin = word.data();
    // One leading '+' is skipped, as neither reading takes it.
    if (*begin == '+') ++begin;
    const char* end = word.data() + word.size();
    if (ParseShortDecimal(std::string_view(begin, static_cast<size_t>(end - begin)), value)) return true;
    float parsed = 0.0f;
#if defined(__cpp_lib_to_chars)
    const auto [rest, failure] = std::from_chars(begin, end, parsed);
    // The whole word must be read; infinities, NaN and out-of-range values are refused.
    if (failure != std::errc() || rest != end || !std::isfinite(parsed)) return false;
#else
    // A library whose from_chars reads no floats (emscripten's): strtof reads
    // the same decimal form once the word is seen to be one (strtof alone
    // would also take spaces, hexadecimal and a second sign).
    if (!IsDecimal(std::string_view(begin, static_cast<size_t>(end - begin)))) return false;
    // The form is already checked, so no end pointer is needed; an overflow comes back infinite
    // and is refused below.
    parsed = std::strtof(std::string(begin, end).c_str(), nullptr);
    if (!std::isfinite(parsed)) return false;
#endif
    *value = parsed;
    return true;
}

bool ParseInteger(std::string_view word, int64_t* value) {
    if (word.empty()) return false;
    // A "0x" prefix counts only with something after it. "0x" alone and "-0x10" are read as
    // decimal and fail at the x.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* begin = word.data() + (hex ? 2 : 0);
    const char* end = word.data() + word.size();
    int64_t parsed = 0;
    const auto [rest, failure] = std::from_chars(begin, end, parsed, hex ? 16 : 10);
    if (failure != std::errc() || rest != end) return false;
    *value = parsed;
    return true;
}

bool ParsePair(std::string_view word, Point* point) {
    // Splits at the first comma: "1,2" gives (1, 2); "1,2,3" fails, as "2,3" is no float.
    const size_t comma = word.find(',');
    if (comma == std::string_view::npos) return false;
    return ParseFloat(word.substr(0, comma), &point->x) && ParseFloat(word.substr(comma + 1), &point->y);
}

}  // namespace

bool SessionLine::Split(std::string_view text, std::vector<std::string>* words, std::string* error) {
    size_t at = 0;
    // Words are added after any already in *words; on an unclosed quote, the words before it stay.
    while (at < text.size()) {
        const char c = text[at];
        if (IsSpace(c)) {
            ++at;
            continue;
        }
        const bool wordEnds = at + 1 == text.size() || IsSpace(text[at + 1]);
        // A '#' opens a comment when it is the line's first word or a word alone, so "color
        // #ff0000 # red" keeps "#ff0000" and drops "# red".
        if (c == '#' && (words->empty() || wordEnds)) break;
        // Only a word's first character opens a quote; the text up to the next quote is taken as
        // it is, blanks and '#' included, with no escapes, and the next word may follow the quote
        // with no blank.
        if (c == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string_view::npos) {
                *error = "unterminated quoted text";
                return false;
            }
            words->emplace_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        words->emplace_back(text.substr(at, end - at));
        at = end;
    }
    return true;
}

const std::string& SessionLine::operator[](size_t i) const {
    // A missing word reads as one static empty string, so callers may look past the end without a
    // bound check.
    static const std::string kNone;
    return i < words_.size() ? words_[i] : kNone;
}

bool SessionLine::Float(size_t i, float* value) const { return i < words_.size() && ParseFloat(words_[i], value); }

// Reads words i and i+1; x is written even when y then fails.
bool SessionLine::Point(size_t i, ::Point* point) const { return Float(i, &point->x) && Float(i + 1, &point->y); }

bool SessionLine::Integer(size_t i, int64_t min, int64_t max, int64_t* value) const {
    int64_t parsed = 0;
    if (i >= words_.size() || !ParseInteger(words_[i], &parsed) || parsed < min || parsed > max) return false;
    *value = parsed;
    return true;
}

bool SessionLine::Code(size_t i, ErrorCode* code) const {
    const std::string& word = (*this)[i];
    // The four quoted bytes are packed with the first in the top byte: 'ABCD' gives 0x41424344.
    if (word.size() == 6 && word.front() == '\'' && word.back() == '\'') {
        uint32_t bits = 0;
        for (size_t at = 1; at < 5; ++at) bits = bits << 8 | static_cast<uint8_t>(word[at]);
        *code = static_cast<ErrorCode>(bits);
        return true;
    }
    int64_t value = 0;
    // Both signed and unsigned 32-bit codes are allowed; a negative one keeps its two's complement
    // bits, so -1 becomes 0xFFFFFFFF.
    if (!Integer(i, INT32_MIN, UINT32_MAX, &value)) return false;
    *code = static_cast<ErrorCode>(static_cast<uint32_t>(value));
    return true;
}

bool SessionLine::Color(size_t i, RgbColor* color) const {
    const std::string& word = (*this)[i];
    // "#RRGGBB" only; each channel is scaled from 0–255 to 0–1, so "#ff8000" gives 1, 128/255 and
    // 0.
    if (word.size() != 7 || word[0] != '#') return false;
    unsigned value = 0;
    const auto [rest, failure] = std::from_chars(word.data() + 1, word.data() + 7, value, 16);
    if (failure != std::errc() || rest != word.data() + 7) return false;
    *color = RgbColor{static_cast<float>(value >> 16 & 0xFF) / 255.0f, static_cast<float>(value >> 8 & 0xFF) / 255.0f,
                      static_cast<float>(value & 0xFF) / 255.0f};
    return true;
}

bool SessionLine::Segment(size_t i, PathSegment* segment) const {
    const std::string_view word = (*this)[i];
    *segment = PathSegment{};
    const size_t first = word.find(':');
    if (first == std::string_view::npos) {
        if (!ParsePair(word, &segment->point)) return false;
        segment->inHandle = segment->outHandle = segment->point;
        segment->corner = 1;
        return true;
    }
    const size_t second = word.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    segment->corner = 0;
    return ParsePair(word.substr(0, first), &segment->point) &&
           ParsePair(word.substr(first + 1, second - first - 1), &segment->inHandle) &&
           ParsePair(word.substr(second + 1), &segment->outHandle);
}

bool SessionLine::Flag(size_t i, Names names) const {
    for (const auto& [name, flag] : names) {
        if (Is(i, name)) {
            *flag = true;
            return true;
        }
    }
    return false;
}

bool SessionLine::Flags(size_t from, Names names) {
    for (size_t i = from; i < words_.size(); ++i) {
        // Each word from `from` on must be a flag. The first that is not fails the line, naming
        // the word, with the flags before it already set; a repeated flag is just set again.
        if (!Flag(i, names)) return Fail("unexpected \"" + words_[i] + "\"");
    }
    return true;
}

}  // namespace simhost
