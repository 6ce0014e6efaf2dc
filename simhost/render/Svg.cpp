#include "simhost/render/Svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <system_error>

#include "simhost/render/SvgWriter.h"

namespace simhost {

namespace {

// "X Y" of a point in the picture's coordinates (y down).
void AppendXY(std::string& d, Point p, float height) {
    AppendSvgNumber(d, p.x);
    d += ' ';
    AppendSvgNumber(d, height - p.y);
}

std::string PathData(const Art& art, float height) {
    std::string d;
    const auto& s = art.segments;
    auto curve = [&](const PathSegment& from, const PathSegment& to) {
        d += " C";
        AppendXY(d, from.outHandle, height);
        d += ' ';
        AppendXY(d, to.inHandle, height);
        d += ' ';
        AppendXY(d, to.point, height);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 0) {
            d += 'M';
            AppendXY(d, s[0].point, height);
            continue;
        }
        curve(s[i - 1], s[i]);
    }
    if (art.closed && s.size() > 1) {
        curve(s.back(), s.front());
        d += " Z";
    }
    return d;
}

// Straight pieces are written as lines: smaller, and exact in any viewer.
std::string SimplePathData(const Art& art, float height) {
    const auto& s = art.segments;
    const bool straight = std::all_of(s.begin(), s.end(), [](const PathSegment& g) {
        return g.inHandle.x == g.point.x && g.inHandle.y == g.point.y && g.outHandle.x == g.point.x &&
               g.outHandle.y == g.point.y;
    });
    if (!straight) return PathData(art, height);
    std::string d;
    d.reserve(s.size() * 16);
    for (size_t i = 0; i < s.size(); ++i) {
        d += i == 0 ? "M" : " L";
        AppendXY(d, s[i].point, height);
    }
    if (art.closed && s.size() > 1) d += " Z";
    return d;
}

ArtDrawing::Attributes PathStyleAttributes(const PathStyle& style) {
    ArtDrawing::Attributes attributes;
    attributes.emplace_back("fill", style.fillPaint != 0 ? ColorText(style.fillColor) : "none");
    if (style.strokePaint == 0) {
        attributes.emplace_back("stroke", "none");
        return attributes;
    }
    attributes.emplace_back("stroke", ColorText(style.strokeColor));
    attributes.emplace_back("stroke-width", SvgNumber(style.strokeWidth));
    attributes.emplace_back("stroke-linecap", style.lineCap == 1 ? "round" : style.lineCap == 2 ? "square" : "butt");
    attributes.emplace_back("stroke-linejoin", style.lineJoin == 1 ? "round" : style.lineJoin == 2 ? "bevel" : "miter");
    return attributes;
}

const double kTan30 = std::tan(std::numbers::pi / 6.0);

// One family of the isometric lattice: its lines are base + k * step for the
// whole numbers k from first to last (none when last < first).
struct GridFamily {
    double base = 0, step = 0, first = 0, last = -1;
    double Count() const {
        const double count = last - first + 1;
        return std::isnan(count) ? HUGE_VAL : std::max(0.0, count);
    }
};

// The verticals (x = ox + k dx) and the 30° and 150° families, each line
// y = oy ± (x - ox) tan30 + k s, as far as they cross the artboard.
std::array<GridFamily, 3> GridFamilies(const Frame& p) {
    const double s = p.gridSpacing, dx = s * std::cos(std::numbers::pi / 6.0);
    const double w = p.width, h = p.height, ox = p.gridOrigin.x, oy = p.gridOrigin.y;
    std::array<GridFamily, 3> families;
    families[0] = GridFamily{ox, dx, std::ceil(-ox / dx), std::floor((w - ox) / dx)};
    const double span = w * kTan30, low = -span - s, high = h + span + s;
    for (int sign : {1, -1}) {
        const double c0 = oy - sign * ox * kTan30;  // the family's line through the origin, at x = 0
        families[sign == 1 ? 1 : 2] = GridFamily{c0, s, -std::ceil((c0 - low) / s), std::floor((high - c0) / s)};
    }
    return families;
}

// Guide lines of the isometric lattice. Each family is counted out with a
// whole number (adding a tiny spacing to a large coordinate would not move it).
void IsometricGrid(const Frame& p, SvgWriter& out) {
    const double w = p.width, h = p.height;
    auto line = [&](double x1, double y1, double x2, double y2) {
        out.Add(SvgElement("line").Set("x1", x1).Set("y1", h - y1).Set("x2", x2).Set("y2", h - y2));
    };
    const auto families = GridFamilies(p);
    for (size_t f = 0; f < families.size(); ++f) {
        const GridFamily& family = families[f];
        const auto count = static_cast<int64_t>(family.Count());
        for (int64_t i = 0; i < count; ++i) {
            const double at = family.base + (family.first + static_cast<double>(i)) * family.step;
            if (f == 0) {
                line(at, 0, at, h);
            } else {
                line(0, at, w, at + (f == 1 ? 1 : -1) * w * kTan30);
            }
        }
    }
}

}  // namespace

double IsometricGridLines(const Frame& frame) {
    if (!(frame.gridSpacing > 0.0f)) return 0;
    double lines = 0;
    for (const GridFamily& family : GridFamilies(frame)) lines += family.Count();
    return std::isfinite(lines) ? lines : HUGE_VAL;
}

std::string ColorText(const RgbColor& color) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "#";
    for (const float value : {color.red, color.green, color.blue}) {
        // Not printf: it is slow in WebAssembly, and every path's element has a colour.
        const float unit = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;  // NaN too is 0
        const auto channel = static_cast<unsigned>(std::lround(unit * 255.0f));
        text += kHex[channel >> 4];
        text += kHex[channel & 15];
    }
    return text;
}

// A path with a point beyond the numbers (a line dragged past the largest
// float) has nothing a picture can draw.
static bool Finite(const Art& art) {
    auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    return std::all_of(art.segments.begin(), art.segments.end(), [&](const PathSegment& s) {
        return finite(s.point) && finite(s.inHandle) && finite(s.outHandle);
    });
}

// The box of a path's points and handles, in the picture (y down from the top).
static std::array<double, 4> PictureBox(const Art& art, float height) {
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (const PathSegment& segment : art.segments) {
        for (const Point p : {segment.point, segment.inHandle, segment.outHandle}) {
            const double x = p.x, y = static_cast<double>(height) - p.y;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Outward to whole numbers, past what the outline's six digits may round
    // to: shorter to send, and still holding the path as drawn.
    const auto low = [](double v) { return std::floor(v - std::fabs(v) * 1e-5); };
    const auto high = [](double v) { return std::ceil(v + std::fabs(v) * 1e-5); };
    return {low(left), low(top), high(right), high(bottom)};
}

ArtDrawing DrawArt(const Art& art, float height) {
    ArtDrawing drawing;
    if ((art.attributes & kArtAttributeHidden) != 0) return drawing;
    if (art.type == kArtTypeText) {
        const RgbColor& color = art.style.fillPaint != 0 ? art.style.fillColor : art.style.strokeColor;
        drawing.element = "text";
        drawing.place = {{"x", SvgNumber(art.text.origin.x)}, {"y", SvgNumber(height - art.text.origin.y)}};
        drawing.style = {{"font-family", "Helvetica, Arial, sans-serif"},
                         {"font-size", SvgNumber(art.text.size)},
                         {"fill", ColorText(color)}};
        drawing.text = art.text.text;
        return drawing;
    }
    if (art.segments.empty() || !Finite(art)) return drawing;
    drawing.element = "path";
    drawing.toolLine = art.madeByPlugin;
    drawing.box = PictureBox(art, height);
    drawing.place.emplace_back("d", SimplePathData(art, height));
    drawing.style = PathStyleAttributes(art.style);
    return drawing;
}

// One art's element (none for art the picture leaves out), `height` the picture's.
static void AddArt(SvgWriter& out, const Art& art, float height) {
    const ArtDrawing drawing = DrawArt(art, height);
    if (drawing.element.empty()) return;
    SvgElement element(drawing.element);
    if (drawing.toolLine) element.Set("class", "trax-line");
    for (const auto& [name, value] : drawing.place) element.Set(name, value);
    for (const auto& [name, value] : drawing.style) element.Set(name, value);
    if (drawing.element == "text") {
        out.Add(element, drawing.text);
    } else {
        out.Add(element);
    }
}

// A group of each visible layer's art, `height` the picture's.
static void AddLayers(SvgWriter& out, const ArtStore& art, float height) {
    for (const Layer& layer : art.Layers()) {
        if (!layer.visible) continue;
        out.Open(SvgElement("g").Set("id", layer.name));
        for (int32_t id : layer.arts) {
            AddArt(out, *art.FindArt(id), height);
            if (out.Overflowed()) break;
        }
        out.Close();
    }
}

// The picture of `art`'s visible layers in `frame` (`art` null: the frame alone).
static std::optional<std::string> Render(const Frame& frame, const ArtStore* art, std::string* error,
                                         const InputBudget& budget) {
    const double gridLines = IsometricGridLines(frame);
    if (gridLines > static_cast<double>(budget.gridLines)) {
        *error = "the picture's grid would have more than " + std::to_string(budget.gridLines) + " lines";
        return std::nullopt;
    }
    const float h = frame.height;
    SvgWriter out(SvgElement("svg")
                      .Set("xmlns", "http://www.w3.org/2000/svg")
                      .Set("width", frame.width)
                      .Set("height", h)
                      .Set("viewBox", "0 0 " + SvgNumber(frame.width) + " " + SvgNumber(h)),
                  budget.pictureBytes);
    if (!frame.title.empty()) out.Add(SvgElement("title"), frame.title);
    out.Add(SvgElement("rect").Set("width", "100%").Set("height", "100%").Set("fill", frame.background));
    if (frame.gridSpacing > 0.0f) {
        out.Open(SvgElement("g").Set("id", "guides").Set("stroke", "#e6ebf0").Set("stroke-width", 0.5));
        IsometricGrid(frame, out);
        out.Close();
    }
    if (art != nullptr) {
        // A two-point path's element takes some 140 bytes.
        size_t arts = 0;
        for (const Layer& layer : art->Layers()) arts += layer.visible ? layer.arts.size() : 0;
        out.Reserve(160 * arts);
        AddLayers(out, *art, h);
    }
    std::string svg = out.Finish();
    if (out.Overflowed()) {
        *error = PictureTooLarge(budget.pictureBytes);
        return std::nullopt;
    }
    return svg;
}

std::optional<std::string> RenderSvg(const Document& document, std::string* error, const InputBudget& budget) {
    return Render(document.frame, &document, error, budget);
}

std::optional<std::string> RenderFrameSvg(const Frame& frame, std::string* error, const InputBudget& budget) {
    return Render(frame, nullptr, error, budget);
}

std::string PictureTooLarge(size_t limit) {
    return "the picture would pass " + std::to_string(limit) + " bytes, the most a picture may have";
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content, std::string* error,
                         size_t limit) {
    if (content.size() > limit) {
        *error = path.string() + ": " + PictureTooLarge(limit) + "; nothing written";
        return false;
    }
    // Only a plain file is replaced by a renamed one. Through a link, or into a
    // device or a pipe (/dev/null, /dev/stdout, a FIFO), the bytes are written
    // where it leads: renaming over it would put a file in place of the link,
    // or of the device itself.
    std::error_code statusFailure;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, statusFailure);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::ofstream out(path, std::ios::binary);
        out << content;
        out.close();
        if (!out) {
            *error = "cannot write " + path.string();
            return false;
        }
        return true;
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            *error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        *error = "cannot rename " + temporary.string() + " to " + path.string() + ": " + failure.message();
        return false;
    }
    return true;
}

}  // namespace simhost
