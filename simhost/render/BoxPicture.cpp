/*
 * Renders a closed dialog box as an SVG picture. Base units from the template's font turn each
 * item's dialog-unit rectangle into pixels. Drawing::Render writes the frame and the optional
 * caption bar, then a client group shifted past the border and caption, and one group per visible
 * item. Each item is first drawn into a nested writer, so an item that no drawer handled gets a
 * dashed outline with its text instead. Text is measured with the font's advance table at 11
 * pixels, wrapped and cut to the item's rectangle.
 */
#include "simhost/render/BoxPicture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "simhost/formats/PngEncode.h"
#include "simhost/formats/ResourceDecode.h"
#include "simhost/render/BoxFont.h"
#include "simhost/render/SvgWriter.h"

namespace simhost {

namespace {

// Window styles of the box and its items.
constexpr uint32_t kVisible = 0x10000000;
// Two bits: Render treats the box as captioned only when both are set.
constexpr uint32_t kCaption = 0x00C00000;
constexpr uint32_t kSystemMenu = 0x00080000;
// Button kinds, in the low 4 bits.
constexpr uint32_t kButtonKindMask = 0xF;
// Compared with the style's low 4 bits; any other button kind is drawn as unsupported.
constexpr uint32_t kPushButton = 0x0;
constexpr uint32_t kDefaultPushButton = 0x1;
// Static kinds, in the low 5 bits, and two flags.
constexpr uint32_t kStaticKindMask = 0x1F;
// Compared with style & kStaticKindMask; a kind not listed here reaches the default in Static,
// draws nothing and so gets the unsupported outline.
enum StaticKind : uint32_t {
    kLeft = 0x0,
    kCentered = 0x1,
    kRight = 0x2,
    kBlackRect = 0x4,
    kGrayRect = 0x5,
    kWhiteRect = 0x6,
    kBlackFrame = 0x7,
    kGrayFrame = 0x8,
    kWhiteFrame = 0x9,
    kSimple = 0xB,
    kLeftNoWordWrap = 0xC,
    kBitmap = 0xE,
};
// When set, a static's text is shown as written, with no "&" prefixes removed.
constexpr uint32_t kNoPrefix = 0x80;
constexpr uint32_t kCenterImage = 0x200;

constexpr const char* kFaceColor = "#d4d0c8";
constexpr const char* kCaptionColor = "#0a246a";
constexpr const char* kShadowColor = "#808080";
constexpr const char* kDarkColor = "#404040";
constexpr int kFontPixels = 11;   // 8 points at 96 dots per inch
constexpr int kLineHeight = 13;   // the font's height: one line of text
constexpr int kAscent = 10;       // baseline below the top of a line

// Always eight zero-padded digits, most significant nibble first: 0x50010000 gives "0x50010000".
std::string Hex(uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kDigits[value >> shift & 0xF]);
    return text;
}

// lround rounds halves away from zero: RoundedMulDiv(7, 6, 4) is 10.5, giving 11.
int RoundedMulDiv(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

// Bytes of the character at the start of `text` as the picture shows it: a
// UTF-8 sequence, or one byte that shows as U+FFFD.
size_t ShownLength(std::string_view text) { return std::max<size_t>(1, Utf8SequenceLength(text)); }

// Advance of the character at the start of `text`, in the table's units.
int Advance(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    // Only printable ASCII indexes the table; every other byte, UTF-8 lead bytes included, takes
    // the other advance.
    if (c >= 0x20 && c < 0x7F) return kBoxFontAdvances[c - 0x20];
    return kBoxFontOtherAdvance;
}

// The start of `text` that fits in `width` (whole characters only).
std::string FitWidth(const std::string& text, int width) {
    const std::string_view all = text;
    size_t end = 0;
    int64_t advances = 0;
    while (end < all.size()) {
        advances += Advance(all.substr(end));
        // Compares font units against pixels without dividing: advances * 11 against width * units
        // per em, in 64 bits. The character that would pass the width is not included, and end
        // moves by whole sequences, so a UTF-8 character is never split.
        if (advances * kFontPixels > int64_t{width} * kBoxFontUnitsPerEm) break;
        end += ShownLength(all.substr(end));
    }
    return text.substr(0, end);
}

// True only when no character had to be cut.
bool Fits(const std::string& text, int width) { return FitWidth(text, width).size() == text.size(); }

// Mnemonic prefixes: "&x" shows x, "&&" shows "&".
std::string WithoutPrefixes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A trailing "&" is kept as it is; "&&" skips the first "&" and pushes the second, so
        // "A&&B" gives "A&B" and "&Open" gives "Open".
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

// The lines of a text: a carriage return, a line feed or both end a line;
// with `wrap`, a word that would pass `width` starts the next line.
std::vector<std::string> LayOutLines(const std::string& text, int width, bool wrap) {
    // Starts with one empty paragraph, so empty text still gives one empty line, and a trailing
    // line break gives an empty last line; "\r\n" ends a line only once.
    std::vector<std::string> paragraphs(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            paragraphs.emplace_back();
        } else {
            paragraphs.back().push_back(text[i]);
        }
    }
    if (!wrap) return paragraphs;
    std::vector<std::string> lines;
    for (const std::string& paragraph : paragraphs) {
        std::string line;
        bool empty = true;
        size_t at = 0;
        // The `<=` handles the last word after the final space; find's npos is clamped to the
        // size. Two spaces in a row give an empty word that is joined with a space.
        while (at <= paragraph.size()) {
            const size_t end = std::min(paragraph.find(' ', at), paragraph.size());
            const std::string word = paragraph.substr(at, end - at);
            const std::string longer = empty ? word : line + " " + word;
            // The first word on a line is always taken, even when it is wider than the width;
            // TextLines then cuts it.
            if (!empty && !Fits(longer, width)) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            empty = false;
            at = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

class Drawing {
public:
    Drawing(const ClosedBox& box, const ResourceSource* resources)
        : box_(box), resources_(resources), units_(DialogBaseUnits(box.fontName, box.pointSize)) {}

    std::string Render() {
        const PixelRect client = DialogUnitsToPixels(units_, 0, 0, box_.cx, box_.cy);
        const bool captioned = (box_.style & kCaption) == kCaption;
        const int captionHeight = captioned ? kBoxCaption : 0;
        // A 200 x 100 client area with a caption gives 206 x 124.
        const int width = client.width + 2 * kBoxBorder;
        const int height = client.height + captionHeight + 2 * kBoxBorder;
        SvgWriter out(SvgElement("svg")
                          .Set("xmlns", "http://www.w3.org/2000/svg")
                          .Set("xmlns:xlink", "http://www.w3.org/1999/xlink")
                          .Set("width", width)
                          .Set("height", height)
                          .Set("viewBox", "0 0 " + SvgNumber(width) + " " + SvgNumber(height))
                          .Set("font-family", kBoxFontFamily)
                          .Set("font-size", kFontPixels));
        out.Add(SvgElement("title"), box_.title);
        out.Add(SvgElement("desc"), box_.name + ", template " + std::to_string(box_.templateId) + ", closed with " +
                                        std::to_string(box_.result));
        // The half-pixel offset puts the 1-pixel stroke on the pixel centres just inside the
        // picture's edge.
        out.Add(SvgElement("rect")
                    .Set("class", "frame")
                    .Set("x", 0.5)
                    .Set("y", 0.5)
                    .Set("width", width - 1)
                    .Set("height", height - 1)
                    .Set("fill", kFaceColor)
                    .Set("stroke", kDarkColor));
        if (captioned) CaptionBar(width, out);
        // Items are placed in client coordinates; this translation moves them past the border and
        // caption.
        out.Open(SvgElement("g").Set("id", "client").Set(
            "transform", "translate(" + SvgNumber(kBoxBorder) + " " + SvgNumber(kBoxBorder + captionHeight) + ")"));
        for (const BoxItem& item : box_.items) Item(item, out);
        return out.Finish();
    }

private:
    void CaptionBar(int width, SvgWriter& out) const {
        const int inner = width - 2 * kBoxBorder;
        out.Open(SvgElement("g").Set("class", "caption"));
        out.Add(SvgElement("rect")
                    .Set("x", kBoxBorder)
                    .Set("y", kBoxBorder)
                    .Set("width", inner)
                    .Set("height", kBoxCaption)
                    .Set("fill", kCaptionColor));
        out.Add(SvgElement("text")
                    .Set("x", kBoxBorder + 3)
                    .Set("y", kBoxBorder + 13)
                    .Set("fill", "#ffffff")
                    .Set("font-weight", "bold")
                    .Set("xml:space", "preserve"),
                box_.title);
        if ((box_.style & kSystemMenu) != 0) {
            // The close button at the caption's right end.
            const int x = kBoxBorder + inner - 18;
            const int y = kBoxBorder + 2;
            out.Add(SvgElement("rect")
                        .Set("class", "close")
                        .Set("x", x)
                        .Set("y", y)
                        .Set("width", 16)
                        .Set("height", 14)
                        .Set("fill", kFaceColor)
                        .Set("stroke", kDarkColor));
            // Two 6-pixel diagonals from (x+5, y+4) form the cross.
            out.Add(SvgElement("path")
                        .Set("d", "M" + SvgNumber(x + 5) + " " + SvgNumber(y + 4) + " l6 6 m0 -6 l-6 6")
                        .Set("stroke", "#000000")
                        .Set("stroke-width", 1.5));
        }
        out.Close();
    }

    void Item(const BoxItem& item, SvgWriter& out) const {
        // An invisible item emits nothing, not even its group.
        if ((item.style & kVisible) == 0) return;
        const PixelRect r = DialogUnitsToPixels(units_, item.x, item.y, item.cx, item.cy);
        // The item is drawn here first, so whether it drew anything is known before its group is
        // opened.
        SvgWriter body = out.Nested();
        if (item.className == "button" && ((item.style & kButtonKindMask) == kPushButton ||
                                           (item.style & kButtonKindMask) == kDefaultPushButton)) {
            PushButton(item, r, body);
        } else if (item.className == "static") {
            Static(item, r, body);
        }
        // Falls to the outline for any other class, for non-push buttons, and for supported kinds
        // that emitted nothing, such as a static whose lines were all empty or cut.
        const bool drawn = !body.Empty();
        if (!drawn) Unsupported(item, r, body);
        SvgElement group("g");
        group.Set("class", "item").Set("data-id", item.id).Set("data-class", item.className).Set("data-style", Hex(item.style));
        group.Set("data-rect", SvgNumber(r.x) + " " + SvgNumber(r.y) + " " + SvgNumber(r.width) + " " + SvgNumber(r.height));
        if (!drawn) group.Set("data-drawn", "outline");
        out.Open(group);
        out.Append(body);
        out.Close();
    }

    static SvgElement Rect(const PixelRect& r) {
        SvgElement rect("rect");
        rect.Set("x", r.x).Set("y", r.y).Set("width", r.width).Set("height", r.height);
        return rect;
    }

    static void Outline(const PixelRect& r, const char* color, SvgWriter& out, const char* fill = "none") {
        // The stroke on the pixel centres inside the rectangle.
        out.Add(SvgElement("rect")
                    .Set("x", r.x + 0.5)
                    .Set("y", r.y + 0.5)
                    .Set("width", std::max(r.width - 1, 0))
                    .Set("height", std::max(r.height - 1, 0))
                    .Set("fill", fill)
                    .Set("stroke", color));
    }

    // Lines of text in the item's rectangle, aligned "start", "middle" or "end".
    // The screen cuts what passes the rectangle: a line whose baseline falls
    // below it is left out, and a line too long for it is cut.
    static void TextLines(const std::vector<std::string>& lines, const PixelRect& r, int top, const char* anchor,
                          SvgWriter& out) {
        const std::string_view a = anchor;
        // The anchor's x is the left edge, the centre, or the right edge.
        const int x = a == "middle" ? r.x + r.width / 2 : a == "end" ? r.x + r.width : r.x;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int baseline = top + static_cast<int>(i) * kLineHeight + kAscent;
            if (baseline > r.y + r.height) break;
            const std::string shown = FitWidth(lines[i], r.width);
            // An empty or fully cut line is skipped but still takes its line's place.
            if (shown.empty()) continue;
            out.Add(SvgElement("text").Set("x", x).Set("y", baseline).Set("text-anchor", anchor).Set("xml:space", "preserve"),
                    shown);
        }
    }

    static void PushButton(const BoxItem& item, const PixelRect& r, SvgWriter& out) {
        Outline(r, (item.style & kButtonKindMask) == kDefaultPushButton ? "#000000" : kDarkColor, out, kFaceColor);
        // The inner shadow bevel is inset by one pixel on each side.
        const PixelRect inner{r.x + 1, r.y + 1, r.width - 2, r.height - 2};
        Outline(inner, kShadowColor, out);
        // Centres one line: a height of 23 gives top r.y + 5 and baseline r.y + 15.
        const int top = r.y + (r.height - kLineHeight) / 2;
        TextLines({WithoutPrefixes(item.text)}, r, top, "middle", out);
    }

    void Static(const BoxItem& item, const PixelRect& r, SvgWriter& out) const {
        const uint32_t kind = item.style & kStaticKindMask;
        switch (kind) {
            case kLeft:
            case kCentered:
            case kRight:
            case kSimple:
            case kLeftNoWordWrap: {
                const std::string text = (item.style & kNoPrefix) != 0 ? item.text : WithoutPrefixes(item.text);
                // Only left, centred and right statics wrap words; simple and no-word-wrap statics
                // break only at line ends.
                const bool wrap = kind == kLeft || kind == kCentered || kind == kRight;
                const char* anchor = kind == kCentered ? "middle" : kind == kRight ? "end" : "start";
                TextLines(LayOutLines(text, r.width, wrap), r, r.y, anchor, out);
                return;
            }
            case kBlackRect: return out.Add(Rect(r).Set("fill", "#000000"));
            case kGrayRect: return out.Add(Rect(r).Set("fill", kShadowColor));
            case kWhiteRect: return out.Add(Rect(r).Set("fill", "#ffffff"));
            case kBlackFrame: return Outline(r, "#000000", out);
            case kGrayFrame: return Outline(r, kShadowColor, out);
            case kWhiteFrame: return Outline(r, "#ffffff", out);
            case kBitmap: return Bitmap(item, r, out);
            default: return;
        }
    }

    // A static bitmap shows the bitmap its text names ("#16502") at its own
    // size: at the item's corner, or centred in it.
    void Bitmap(const BoxItem& item, const PixelRect& r, SvgWriter& out) const {
        const auto bitmap = NamedBitmap(item.text);
        const std::vector<uint8_t> png =
            bitmap ? EncodePngRgb(bitmap->width, bitmap->height, bitmap->rgb) : std::vector<uint8_t>();
        // Covers a name that gives no bitmap as well as an encoding that came back empty.
        if (png.empty()) return out.Comment("no bitmap \"" + item.text + "\"");
        int x = r.x, y = r.y;
        if ((item.style & kCenterImage) != 0) {
            // Integer halves; a bitmap larger than the item gets a negative offset and spills past
            // the item's rectangle.
            x += (r.width - bitmap->width) / 2;
            y += (r.height - bitmap->height) / 2;
        }
        // Both href forms are set with the same data URI.
        const std::string uri = "data:image/png;base64," + Base64(png);
        out.Add(SvgElement("image")
                    .Set("x", x)
                    .Set("y", y)
                    .Set("width", bitmap->width)
                    .Set("height", bitmap->height)
                    .Set("preserveAspectRatio", "none")
                    .Set("href", uri)
                    .Set("xlink:href", uri));
    }

    std::optional<BitmapImage> NamedBitmap(const std::string& name) const {
        // The name must be "#" followed by one to five ASCII digits, with a value of at most
        // 0xFFFF. Without resources, no bitmap is looked up.
        if (resources_ == nullptr || name.size() < 2 || name[0] != '#') return std::nullopt;
        const std::string digits = name.substr(1);
        // Five digits at most keeps stol within range before the 0xFFFF check.
        if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const long id = std::stol(digits);
        if (id > 0xFFFF) return std::nullopt;
        std::string error;
        // The load's error text is not passed on; only the returned value is used.
        return LoadBitmap(*resources_, static_cast<uint16_t>(id), &error);
    }

    // An item this picture does not draw: its outline, dashed, and its text.
    static void Unsupported(const BoxItem& item, const PixelRect& r, SvgWriter& out) {
        // The text here is neither fitted nor cut to the rectangle.
        out.Add(Rect(r).Set("fill", "none").Set("stroke", kShadowColor).Set("stroke-dasharray", "2 2"));
        out.Add(SvgElement("text").Set("x", r.x + 2).Set("y", r.y + kAscent).Set("fill", kShadowColor).Set("xml:space", "preserve"),
                item.text);
    }

    // Held by reference, so the box must outlive the Drawing; RenderBoxSvg builds and uses one
    // within a single expression.
    const ClosedBox& box_;
    const ResourceSource* resources_;
    BaseUnits units_;
};

}  // namespace

BaseUnits DialogBaseUnits(const std::string& fontName, int pointSize) {
    // A point size of zero or less means the system font, 8 x 16.
    if (pointSize <= 0) return BaseUnits{8, 16};
    std::string name = fontName;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The font name is matched case-insensitively.
    if (name == "ms sans serif" && pointSize == 8) return BaseUnits{6, 13};
    // A sans-serif's line is about 1.22 em, its average letter about 0.46 of the line.
    const int height = std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0 * 1.22)));
    return BaseUnits{std::max(1, RoundedMulDiv(height, 6, 13)), height};
}

PixelRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy) {
    // Each edge is rounded on its own and the size is taken from the edges, so items that touch in
    // dialog units touch in pixels. With units 6 x 13, x = 7 and cx = 50, left = round(10.5) = 11
    // and right = round(85.5) = 86, giving a width of 75.
    const int left = RoundedMulDiv(x, units.x, 4);
    const int top = RoundedMulDiv(y, units.y, 8);
    const int right = RoundedMulDiv(x + cx, units.x, 4);
    const int bottom = RoundedMulDiv(y + cy, units.y, 8);
    return PixelRect{left, top, right - left, bottom - top};
}

std::string RenderBoxSvg(const ClosedBox& box, const ResourceSource* resources) {
    return Drawing(box, resources).Render();
}

}  // namespace simhost
