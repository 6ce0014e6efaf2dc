#include "simhost/render/Svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <system_error>

#include "simhost/render/SvgWriter.h"

namespace simhost {

namespace {

std::string PathData(const Art& art, float height) {
    std::string d;
    const auto& s = art.segments;
    auto xy = [height](Point p) { return SvgNumber(p.x) + " " + SvgNumber(height - p.y); };
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 0) {
            d += "M" + xy(s[0].point);
            continue;
        }
        d += " C" + xy(s[i - 1].outHandle) + " " + xy(s[i].inHandle) + " " + xy(s[i].point);
    }
    if (art.closed && s.size() > 1) {
        d += " C" + xy(s.back().outHandle) + " " + xy(s.front().inHandle) + " " + xy(s.front().point) + " Z";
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
    for (size_t i = 0; i < s.size(); ++i) {
        d += (i == 0 ? "M" : " L") + SvgNumber(s[i].point.x) + " " + SvgNumber(height - s[i].point.y);
    }
    if (art.closed && s.size() > 1) d += " Z";
    return d;
}

void SetStyle(SvgElement& path, const PathStyle& style) {
    path.Set("fill", style.fillPaint != 0 ? ColorText(style.fillColor) : "none");
    if (style.strokePaint == 0) {
        path.Set("stroke", "none");
        return;
    }
    path.Set("stroke", ColorText(style.strokeColor)).Set("stroke-width", style.strokeWidth);
    path.Set("stroke-linecap", style.lineCap == 1 ? "round" : style.lineCap == 2 ? "square" : "butt");
    path.Set("stroke-linejoin", style.lineJoin == 1 ? "round" : style.lineJoin == 2 ? "bevel" : "miter");
}

// Guide lines of the isometric lattice: verticals and the 30° and 150° families.
void IsometricGrid(const Picture& p, SvgWriter& out) {
    const double s = p.gridSpacing;
    const double tan30 = std::tan(std::numbers::pi / 6.0);
    const double dx = s * std::cos(std::numbers::pi / 6.0);
    const double w = p.width, h = p.height;
    auto line = [&](double x1, double y1, double x2, double y2) {
        out.Add(SvgElement("line").Set("x1", x1).Set("y1", h - y1).Set("x2", x2).Set("y2", h - y2));
    };
    const double ox = p.gridOrigin.x, oy = p.gridOrigin.y;
    for (double x = ox - std::floor(ox / dx) * dx; x <= w; x += dx) line(x, 0, x, h);
    // y = oy + (x - ox) * tan30 + k * s, and y = oy - (x - ox) * tan30 + k * s, over the artboard.
    const double span = w * tan30;
    for (int sign : {1, -1}) {
        const double c0 = oy - sign * ox * tan30;  // the family's line through the origin, at x = 0
        const double low = -span - s, high = h + span + s;
        for (double c = c0 - std::ceil((c0 - low) / s) * s; c <= high; c += s) line(0, c, w, c + sign * w * tan30);
    }
}

}  // namespace

std::string ColorText(const RgbColor& color) {
    auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", channel(color.red), channel(color.green), channel(color.blue));
    return buffer;
}

// A path with a point beyond the numbers (a line dragged past the largest
// float) has nothing a picture can draw.
static bool Finite(const Art& art) {
    auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    return std::all_of(art.segments.begin(), art.segments.end(), [&](const PathSegment& s) {
        return finite(s.point) && finite(s.inHandle) && finite(s.outHandle);
    });
}

// One art's element (none for hidden art, an empty path or one beyond the numbers), `height` the picture's.
static void AddArt(SvgWriter& out, const Art& art, float height) {
    if ((art.attributes & kArtAttributeHidden) != 0) return;
    if (art.type == kArtTypeText) {
        const RgbColor& color = art.style.fillPaint != 0 ? art.style.fillColor : art.style.strokeColor;
        out.Add(SvgElement("text")
                    .Set("x", art.text.origin.x)
                    .Set("y", height - art.text.origin.y)
                    .Set("font-family", "Helvetica, Arial, sans-serif")
                    .Set("font-size", art.text.size)
                    .Set("fill", ColorText(color)),
                art.text.text);
        return;
    }
    if (art.segments.empty() || !Finite(art)) return;
    SvgElement path("path");
    if (art.madeByPlugin) path.Set("class", "trax-line");
    path.Set("d", SimplePathData(art, height));
    SetStyle(path, art.style);
    out.Add(path);
}

std::string ArtElement(const Art& art, float height) {
    SvgWriter out = SvgWriter::Fragment();
    AddArt(out, art, height);
    std::string element = out.Finish();
    if (!element.empty()) element.pop_back();  // the line's end
    return element;
}

std::string RenderSvg(const Document& document, const Picture& picture) {
    const float h = picture.height;
    SvgWriter out(SvgElement("svg")
                      .Set("xmlns", "http://www.w3.org/2000/svg")
                      .Set("width", picture.width)
                      .Set("height", h)
                      .Set("viewBox", "0 0 " + SvgNumber(picture.width) + " " + SvgNumber(h)));
    if (!picture.title.empty()) out.Add(SvgElement("title"), picture.title);
    out.Add(SvgElement("rect").Set("width", "100%").Set("height", "100%").Set("fill", picture.background));
    if (picture.gridSpacing > 0.0f) {
        out.Open(SvgElement("g").Set("id", "guides").Set("stroke", "#e6ebf0").Set("stroke-width", 0.5));
        IsometricGrid(picture, out);
        out.Close();
    }
    for (const Layer& layer : document.Layers()) {
        if (!layer.visible) continue;
        out.Open(SvgElement("g").Set("id", layer.name));
        for (int32_t id : layer.arts) {
            AddArt(out, *document.FindArt(id), h);
        }
        out.Close();
    }
    return out.Finish();
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content, std::string* error) {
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
