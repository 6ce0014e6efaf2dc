// Writing the host's document as an SVG picture. The document's y axis points
// up; the picture flips it, so (0, 0) is the artboard's lower left corner.
#pragma once

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simhost/document/Document.h"
#include "simhost/formats/Budget.h"

namespace simhost {

// The document as SVG: its frame, then visible layers, visible art, in paint
// order. None, with *error, when the grid would pass budget.gridLines or the
// text budget.pictureBytes (the writer stops there: no gigabytes on the way).
std::optional<std::string> RenderSvg(const Document& document, std::string* error,
                                     const InputBudget& budget = kDefaultBudget);

// The picture of a document with no layers in `frame`: the ground, the guides
// and the title, as RenderSvg writes them.
std::optional<std::string> RenderFrameSvg(const Frame& frame, std::string* error,
                                          const InputBudget& budget = kDefaultBudget);

// How many guide lines the frame's isometric grid draws over its artboard
// (0 without a grid); a count past any budget may be given as infinity.
double IsometricGridLines(const Frame& frame);

// The reason given for a picture past `limit` bytes.
std::string PictureTooLarge(size_t limit);

// One art as RenderSvg draws it, in a picture `height` units high: the
// element's name (empty for art it leaves out: hidden, a path with no points,
// or one with a point beyond the numbers), the attributes that place it (a
// path's outline; a text's origin), those of its style, each in the order
// written, and a text's characters.
struct ArtDrawing {
    // An element's attributes in the order written: at most five, held in
    // place, since a drawing of many paths makes two lists for each.
    class Attributes {
    public:
        using Attribute = std::pair<std::string_view, std::string>;
        Attributes() = default;
        Attributes(std::initializer_list<Attribute> attributes) {
            for (const Attribute& attribute : attributes) emplace_back(attribute.first, attribute.second);
        }
        // Throws std::out_of_range past the fifth.
        void emplace_back(std::string_view name, std::string value) {
            items_.at(size_) = Attribute(name, std::move(value));
            ++size_;
        }
        const Attribute* begin() const { return items_.data(); }
        const Attribute* end() const { return items_.data() + size_; }
        size_t size() const { return size_; }
        bool operator==(const Attributes& other) const {
            return std::equal(begin(), end(), other.begin(), other.end());
        }

    private:
        std::array<Attribute, 5> items_;
        size_t size_ = 0;
    };
    std::string element;
    bool toolLine = false;  // a path the tool made: class "trax-line"
    // A path's points and handles lie within it, and so does its outline:
    // left, top, right, bottom, in whole units of the picture (the stroke is not in it).
    std::array<double, 4> box{};
    Attributes place;
    Attributes style;
    std::string text;
};
ArtDrawing DrawArt(const Art& art, float height);

// "#rrggbb" of a colour with channels from 0 to 1.
std::string ColorText(const RgbColor& color);

// Writes `content` to a temporary file beside `path` and renames it into
// place, so a reader never sees half a file; a link, a device or a pipe at
// `path` is written through instead, and stays. False with *error set, and no
// file written, when it cannot be written or is longer than `limit`.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content, std::string* error,
                         size_t limit = kDefaultBudget.pictureBytes);

}  // namespace simhost
