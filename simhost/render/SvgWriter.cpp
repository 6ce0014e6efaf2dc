#include "simhost/render/SvgWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace simhost {

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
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

// The rule of XmlText; a comment has no quotes to end, so `"` stays there.
std::string Escaped(std::string_view text, bool quotes) {
    std::string out;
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
    return out;
}

}  // namespace

std::string XmlText(std::string_view text) { return Escaped(text, true); }

std::string SvgNumber(double value) {
    char buffer[32];
    const bool whole = std::fabs(value) < 1e15 && std::nearbyint(value) == value;
    std::snprintf(buffer, sizeof buffer, whole ? "%.0f" : "%.6g", value);
    return buffer;
}

SvgElement& SvgElement::Set(std::string_view attribute, std::string_view value) {
    attributes_ += ' ';
    attributes_ += attribute;
    attributes_ += "=\"" + XmlText(value) + '"';
    return *this;
}

SvgWriter::SvgWriter(const SvgElement& root, size_t limit) : limit_(limit) {
    Grow("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Open(root);
}

void SvgWriter::Grow(std::string_view text) {
    if (overflowed_ || text.size() > limit_ - out_.size()) {
        overflowed_ = true;
        return;
    }
    out_ += text;
}

void SvgWriter::Line(std::string_view text) {
    std::string line(2 * depth_, ' ');
    line += text;
    line += '\n';
    Grow(line);
}

void SvgWriter::Add(const SvgElement& element) { Line('<' + element.name_ + element.attributes_ + "/>"); }

void SvgWriter::Add(const SvgElement& element, std::string_view text) {
    Line('<' + element.name_ + element.attributes_ + '>' + XmlText(text) + "</" + element.name_ + '>');
}

void SvgWriter::Open(const SvgElement& element) {
    Line('<' + element.name_ + element.attributes_ + '>');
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
    return out_;
}

}  // namespace simhost
