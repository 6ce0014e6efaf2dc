/*
 * Splits one session line into word views and reads typed values from those words. Split checks
 * the line against the budget, refuses control characters, then walks plain words, quoted texts
 * and a trailing comment. The SessionLine readers parse the word at an index. A missing or
 * malformed word reads as false with no reason, so the caller shows the usage. Float and Flags
 * also leave a reason through Fail.
 */
#include "simhost/session/Words.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "simhost/session/Decimal.h"

namespace simhost {

namespace {

// Tab and carriage return part words as a space does (a CRLF file's lines end
// in a carriage return); every other control character is refused.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// The cast to unsigned char keeps bytes above 0x7F, such as UTF-8 text, from reading as negative
// and being refused.
bool IsRefusedControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !IsSpace(c)) || byte == 0x7F;
}

bool ParseFloat(std::string_view word, float* value) { return ReadDecimalFloat(word, value) == DecimalVerdict::kRead; }

bool ParseInteger(std::string_view word, int64_t* value) {
    if (word.empty()) return false;
    // A bare "0x" (two bytes) is not taken as hex; it is read as decimal and fails at the 'x'.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* begin = word.data() + (hex ? 2 : 0);
    const char* end = word.data() + word.size();
    int64_t parsed = 0;
    // Requiring rest == end rejects trailing text, so "12px" fails; an out-of-range value fails
    // through the errc.
    const auto [rest, failure] = std::from_chars(begin, end, parsed, hex ? 16 : 10);
    if (failure != std::errc() || rest != end) return false;
    *value = parsed;
    return true;
}

bool ParsePair(std::string_view word, Point* point) {
    // Only the first comma splits, so "1.5,-2" gives x 1.5 and y -2.
    const size_t comma = word.find(',');
    if (comma == std::string_view::npos) return false;
    return ParseFloat(word.substr(0, comma), &point->x) && ParseFloat(word.substr(comma + 1), &point->y);
}

}  // namespace

bool SessionLine::Split(std::string_view text, const InputBudget& budget, std::vector<std::string_view>* words,
                        std::string* error) {
    // The length is checked before any byte is scanned, so an over-long line is reported by its
    // size alone.
    if (text.size() > budget.sessionLineBytes) {
        *error = "the line has " + std::to_string(text.size()) + " bytes; a line has at most " +
                 std::to_string(budget.sessionLineBytes);
        return false;
    }
    for (size_t at = 0; at < text.size(); ++at) {
        if (!IsRefusedControl(text[at])) continue;
        char code[8];
        // The position is 1-based: a NUL at index 3 is reported as "\x00 at byte 4".
        std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
        *error = std::string("control character ") + code + " at byte " + std::to_string(at + 1) +
                 " (only spaces, tabs and carriage returns may part words)";
        return false;
    }
    // The word budget applies to plain words and quoted texts alike.
    auto add = [&](std::string_view word) {
        if (word.size() > budget.textBytes) {
            *error = "a word or text of " + std::to_string(word.size()) + " bytes; one has at most " +
                     std::to_string(budget.textBytes);
            return false;
        }
        words->emplace_back(word);
        return true;
    };
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (IsSpace(c)) {
            ++at;
            continue;
        }
        const bool wordEnds = at + 1 == text.size() || IsSpace(text[at + 1]);
        // A '#' ends the line only when it begins the first word or stands alone. In 'fill #1d3557
        // # note' the words are fill and #1d3557.
        if (c == '#' && (words->empty() || wordEnds)) break;
        // Quotes are seen only at a word's start, and a quote inside a plain word stays in it.
        // Text right after a closing quote starts a new word, and "" gives an empty word.
        if (c == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string_view::npos) {
                *error = "unterminated quoted text";
                return false;
            }
            if (!add(text.substr(at + 1, end - at - 1))) return false;
            at = end + 1;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        if (!add(text.substr(at, end - at))) return false;
        at = end;
    }
    return true;
}

bool SessionLine::Float(size_t i, float* value) const {
    if (i >= words_.size()) return false;
    // A word that is not decimal fails without a reason; only the range verdicts set one.
    switch (ReadDecimalFloat(words_[i], value)) {
        case DecimalVerdict::kRead: return true;
        case DecimalVerdict::kNotDecimal: return false;
        case DecimalVerdict::kTooLarge: return Fail("\"" + Text(i) + "\" is beyond a float's largest, 3.4028235e38");
        case DecimalVerdict::kTooSmall: return Fail("\"" + Text(i) + "\" is nearer 0 than a float's smallest, 1.4e-45");
    }
    return false;
}

// Word i gives x and word i + 1 gives y; x is already written if y then fails.
bool SessionLine::Point(size_t i, ::Point* point) const { return Float(i, &point->x) && Float(i + 1, &point->y); }

bool SessionLine::Integer(size_t i, int64_t min, int64_t max, int64_t* value) const {
    int64_t parsed = 0;
    // Both min and max are inclusive.
    if (i >= words_.size() || !ParseInteger(words_[i], &parsed) || parsed < min || parsed > max) return false;
    *value = parsed;
    return true;
}

bool SessionLine::Code(size_t i, ErrorCode* code) const {
    const std::string_view word = (*this)[i];
    // Four quoted characters pack with the first in the high byte: 'abcd' becomes 0x61626364.
    if (word.size() == 6 && word.front() == '\'' && word.back() == '\'') {
        uint32_t bits = 0;
        for (size_t at = 1; at < 5; ++at) bits = bits << 8 | static_cast<uint8_t>(word[at]);
        *code = static_cast<ErrorCode>(bits);
        return true;
    }
    int64_t value = 0;
    // The range lets negative input wrap through uint32_t, so -1 becomes 0xFFFFFFFF.
    if (!Integer(i, INT32_MIN, UINT32_MAX, &value)) return false;
    *code = static_cast<ErrorCode>(static_cast<uint32_t>(value));
    return true;
}

bool SessionLine::Color(size_t i, RgbColor* color) const {
    const std::string_view word = (*this)[i];
    if (word.size() != 7 || word[0] != '#') return false;
    unsigned value = 0;
    // For "#FF8000" the channels are 255/255, 128/255 and 0, giving 1.0, about 0.502 and 0.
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
    // The first matching name wins. A flag is only ever set to true, so the caller must initialise
    // it.
    for (const auto& [name, flag] : names) {
        if (Is(i, name)) {
            *flag = true;
            return true;
        }
    }
    return false;
}

bool SessionLine::Flags(size_t from, Names names) {
    // A start at or past the end succeeds with no word read, and a repeated word sets its flag
    // again.
    for (size_t i = from; i < words_.size(); ++i) {
        if (!Flag(i, names)) return Fail("unexpected \"" + Text(i) + "\"");
    }
    return true;
}

}  // namespace simhost
