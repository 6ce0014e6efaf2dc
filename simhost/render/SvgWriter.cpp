#include "simhost/render/SvgWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace simhost {

size_t Utf8SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool notACharacter = code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
    return overlong || surrogate || notACharacter ? 0 : length;
}

namespace {

// The rule of XmlText, appended to `out`; a comment has no quotes to end, so `"` stays there.
void AppendEscaped(std::string& out, std::string_view text, bool quotes) {
    // Most text (numbers, names, colours) is printable ASCII that needs no escape: copied whole.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"';
    });
    if (plain) {
        out += text;
        return;
    }
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        const size_t length = Utf8SequenceLength(text.substr(at));
        if (length == 0 || (static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
            out += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += quotes ? "&quot;" : "\""; break;
            default: out.append(text.substr(at, length));
        }
        at += length;
    }
}

std::string Escaped(std::string_view text, bool quotes) {
    std::string out;
    AppendEscaped(out, text, quotes);
    return out;
}

// "%.6g" of a value from 0.0001 up to a million, written without printf,
// whose formatting of floating point (long double arithmetic in software)
// is slow in WebAssembly. The value is scaled to six whole digits in double
// arithmetic, less than 1e-9 off the exact product, so a product more than
// 1e-6 from half way between two roundings rounds as the exact one; one
// nearer is left to printf, which rounds exactly. False when it is left.
bool AppendSixDigits(std::string& out, double value) {
    static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e6)) return false;
    // The exponent of the leading digit, which scales the value to six whole
    // digits (a product of at least 100000 rounds to no less).
    int exponent = 5;
    double scaled = magnitude;
    while (scaled < 100000) {
        if (--exponent < -4) return false;
        scaled = magnitude * kPowers[5 - exponent];
    }
    const double rounded = std::nearbyint(scaled);
    if (std::fabs(std::fabs(scaled - rounded) - 0.5) < 1e-6) return false;
    auto digits = static_cast<int64_t>(rounded);
    if (digits == 1000000) digits = 100000, ++exponent;  // rounded up to the next power of ten
    if (exponent > 5) return false;                    // a million and more: "%.6g" writes an exponent
    char text[6];
    for (int i = 5; i >= 0; --i, digits /= 10) text[i] = static_cast<char>('0' + digits % 10);
    int last = 5;  // the last digit kept: trailing zeros after the point go
    while (last > exponent && last > 0 && text[last] == '0') --last;
    if (value < 0) out += '-';
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(text, static_cast<size_t>(last + 1));
        return true;
    }
    out.append(text, static_cast<size_t>(exponent + 1));
    if (last > exponent) {
        out += '.';
        out.append(text + exponent + 1, static_cast<size_t>(last - exponent));
    }
    return true;
}

}  // namespace

std::string XmlText(std::string_view text) { return Escaped(text, true); }

std::string SvgNumber(double value) {
    std::string text;
    AppendSvgNumber(text, value);
    return text;
}

void AppendSvgNumber(std::string& out, double value) {
    char buffer[32];
    const bool whole = std::fabs(value) < 1e15 && std::nearbyint(value) == value;
    if (whole && !(value == 0 && std::signbit(value))) {
        const auto [end, failure] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
        out.append(buffer, end);
        return;
    }
    if (!whole && AppendSixDigits(out, value)) return;
    const int length = std::snprintf(buffer, sizeof buffer, whole ? "%.0f" : "%.6g", value);
    out.append(buffer, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
}

SvgElement& SvgElement::Set(std::string_view attribute, std::string_view value) {
    attributes_ += ' ';
    attributes_ += attribute;
    attributes_ += "=\"";
    AppendEscaped(attributes_, value, true);
    attributes_ += '"';
    return *this;
}

SvgWriter::SvgWriter(const SvgElement& root, size_t limit) : limit_(limit) {
    Grow("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Open(root);
}

void SvgWriter::Grow(std::string_view text) {
    const size_t mark = out_.size();
    out_ += text;
    Keep(mark);
}

void SvgWriter::Line(std::string_view text) {
    const size_t mark = out_.size();
    out_.append(2 * depth_, ' ');
    out_ += text;
    out_ += '\n';
    Keep(mark);
}

size_t SvgWriter::Start(const SvgElement& element) {
    const size_t mark = out_.size();
    out_.append(2 * depth_, ' ');
    out_ += '<';
    out_ += element.name_;
    out_ += element.attributes_;
    return mark;
}

// Text is written in place (no copy of a long path's text) and taken back
// whole when it passes the limit; once something was, nothing more is kept.
void SvgWriter::Keep(size_t mark) {
    if (overflowed_ || out_.size() > limit_) {
        out_.resize(mark);
        overflowed_ = true;
    }
}

void SvgWriter::Add(const SvgElement& element) {
    const size_t mark = Start(element);
    out_ += "/>\n";
    Keep(mark);
}

void SvgWriter::Add(const SvgElement& element, std::string_view text) {
    const size_t mark = Start(element);
    out_ += '>';
    AppendEscaped(out_, text, true);
    out_ += "</";
    out_ += element.name_;
    out_ += ">\n";
    Keep(mark);
}

void SvgWriter::Open(const SvgElement& element) {
    const size_t mark = Start(element);
    out_ += ">\n";
    Keep(mark);
    open_.push_back(element.name_);
    ++depth_;
}

void SvgWriter::Close() {
    if (open_.empty()) return;
    --depth_;
    Line("</" + open_.back() + '>');
    open_.pop_back();
}

void SvgWriter::Comment(std::string_view text) {
    // A comment cannot hold "--".
    std::string shown = Escaped(text, false);
    for (size_t at = shown.find("--"); at != std::string::npos; at = shown.find("--", at)) shown.insert(at + 1, " ");
    Line("<!-- " + shown + " -->");
}

std::string SvgWriter::Finish() {
    while (!open_.empty()) Close();
    return std::move(out_);
}

}  // namespace simhost
