#include "simhost/document/Document.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "simhost/document/Handles.h"
#include "simhost/document/HostCodes.h"
#include "simhost/formats/Budget.h"

namespace simhost {

namespace {

constexpr int16_t kMaxSegments = 32000;

double Distance(Point a, Point b) { return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y); }

bool SamePoint(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// Nearest point to p on the straight piece a-b, with its parameter.
Point NearestOnLine(Point a, Point b, Point p, double* t) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double u = 0.0;
    if (lengthSquared > 0.0) u = ((static_cast<double>(p.x) - a.x) * dx + (static_cast<double>(p.y) - a.y) * dy) / lengthSquared;
    u = std::clamp(u, 0.0, 1.0);
    *t = u;
    if (u == 0.0) return a;
    if (u == 1.0) return b;
    return Point{static_cast<float>(a.x + u * dx), static_cast<float>(a.y + u * dy)};
}

Point BezierAt(Point p0, Point p1, Point p2, Point p3, double t) {
    const double s = 1.0 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return Point{static_cast<float>(a * p0.x + b * p1.x + c * p2.x + d * p3.x),
                 static_cast<float>(a * p0.y + b * p1.y + c * p2.y + d * p3.y)};
}

// Nearest point on a cubic piece: a coarse scan, then a narrowing search
// around the best sample.
Point NearestOnCurve(Point p0, Point p1, Point p2, Point p3, Point p, double* t) {
    constexpr int kSamples = 64;
    double bestT = 0.0;
    double bestDistance = Distance(p0, p);
    for (int i = 1; i <= kSamples; ++i) {
        const double u = static_cast<double>(i) / kSamples;
        const double d = Distance(BezierAt(p0, p1, p2, p3, u), p);
        if (d < bestDistance) {
            bestDistance = d;
            bestT = u;
        }
    }
    double low = std::max(0.0, bestT - 1.0 / kSamples);
    double high = std::min(1.0, bestT + 1.0 / kSamples);
    for (int i = 0; i < 40; ++i) {
        const double m1 = low + (high - low) / 3.0;
        const double m2 = high - (high - low) / 3.0;
        if (Distance(BezierAt(p0, p1, p2, p3, m1), p) < Distance(BezierAt(p0, p1, p2, p3, m2), p)) {
            high = m2;
        } else {
            low = m1;
        }
    }
    *t = (low + high) / 2.0;
    if (*t <= 0.0) return p0;
    if (*t >= 1.0) return p3;
    return BezierAt(p0, p1, p2, p3, *t);
}

struct Candidate {
    bool found = false;
    int16_t type = 0;
    int16_t segment = 0;
    Point point{};
    double distance = 0.0;
    double parameter = 0.0;

    void Offer(int16_t candidateType, int16_t index, Point at, double d, double t) {
        if (found && d >= distance) return;
        *this = Candidate{true, candidateType, index, at, d, t};
    }
};

// Anchors take precedence over handles, and handles over the pieces between
// anchors. `near` are the segments (ascending) whose anchor, handles or piece
// after them may lie within the tolerance; the others cannot be hit. A curved
// piece asks `curve` first, which may refuse it: then nothing is found.
template <class Curve>
Candidate HitPath(const Art& art, std::span<const uint32_t> near, Point p, double tolerance, const Curve& curve) {
    Candidate anchors, handles, pieces;
    const auto& segments = art.segments;
    const size_t n = segments.size();
    for (const uint32_t i : near) {
        const PathSegment& s = segments[i];
        const auto index = static_cast<int16_t>(i);
        const double d = Distance(s.point, p);
        if (d <= tolerance) anchors.Offer(kHitTypeAnchor, index, s.point, d, 0.0);
        if (!SamePoint(s.inHandle, s.point)) {
            const double dIn = Distance(s.inHandle, p);
            if (dIn <= tolerance) handles.Offer(kHitTypeInHandle, index, s.inHandle, dIn, 0.0);
        }
        if (!SamePoint(s.outHandle, s.point)) {
            const double dOut = Distance(s.outHandle, p);
            if (dOut <= tolerance) handles.Offer(kHitTypeOutHandle, index, s.outHandle, dOut, 0.0);
        }
    }
    if (anchors.found) return anchors;
    if (handles.found) return handles;
    const size_t pieceCount = n < 2 ? 0 : (art.closed ? n : n - 1);
    for (const uint32_t i : near) {
        if (i >= pieceCount) break;
        const PathSegment& a = segments[i];
        const PathSegment& b = segments[(i + 1) % n];
        double t = 0.0;
        const bool straight = SamePoint(a.outHandle, a.point) && SamePoint(b.inHandle, b.point);
        if (!straight && !curve()) return Candidate{};
        const Point q = straight ? NearestOnLine(a.point, b.point, p, &t)
                                 : NearestOnCurve(a.point, a.outHandle, b.inHandle, b.point, p, &t);
        const double d = Distance(q, p);
        if (d <= tolerance) pieces.Offer(kHitTypeSegment, static_cast<int16_t>(i), q, d, t);
    }
    return pieces;
}

// Text is hit anywhere in its box; the hit lies on its origin.
Candidate HitText(const Art& art, Point p, double tolerance) {
    const TextArt& text = art.text;
    const double width = 0.6 * text.size * static_cast<double>(text.text.size());
    const double left = text.origin.x - tolerance, right = text.origin.x + width + tolerance;
    const double bottom = text.origin.y - 0.25 * text.size - tolerance;
    const double top = text.origin.y + 0.8 * text.size + tolerance;
    Candidate c;
    if (p.x >= left && p.x <= right && p.y >= bottom && p.y <= top) c.Offer(kHitTypeAnchor, 0, text.origin, Distance(text.origin, p), 0.0);
    return c;
}

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using IndexPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using IndexBox = bg::model::box<IndexPoint>;
using IndexEntry = std::pair<IndexBox, int32_t>;

enum class Extent { kNothing, kBox, kUnbounded };

// A box grown point by point; it knows when a coordinate was no finite number.
class BoxBuilder {
public:
    void Take(double x, double y) {
        finite_ = finite_ && std::isfinite(x) && std::isfinite(y);
        lowX_ = std::min(lowX_, x), lowY_ = std::min(lowY_, y);
        highX_ = std::max(highX_, x), highY_ = std::max(highY_, y);
    }
    void Take(Point p) { Take(p.x, p.y); }
    bool Finite() const { return finite_; }
    // Widened by a few float steps, for points rounded on the way.
    IndexBox Box() const {
        const double slack = 1e-6 * std::max({std::fabs(lowX_), std::fabs(lowY_), std::fabs(highX_), std::fabs(highY_)}) + 1e-6;
        return IndexBox(IndexPoint(lowX_ - slack, lowY_ - slack), IndexPoint(highX_ + slack, highY_ + slack));
    }

private:
    double lowX_ = HUGE_VAL, lowY_ = HUGE_VAL, highX_ = -HUGE_VAL, highY_ = -HUGE_VAL;
    bool finite_ = true;
};

// The box that holds everything the hit test can find on `art`: anchors,
// handles and the curves between them (a curve stays inside its control points).
Extent ExtentOf(const Art& art, IndexBox* box) {
    BoxBuilder builder;
    if (art.type == kArtTypePath) {
        if (art.segments.empty()) return Extent::kNothing;
        for (const PathSegment& s : art.segments) {
            builder.Take(s.point);
            builder.Take(s.inHandle);
            builder.Take(s.outHandle);
        }
    } else {
        const TextArt& text = art.text;
        const double width = 0.6 * text.size * static_cast<double>(text.text.size());
        builder.Take(text.origin.x, text.origin.y - 0.25 * text.size);
        builder.Take(text.origin.x + width, text.origin.y + 0.8 * text.size);
    }
    // Art with a coordinate that is no finite number cannot be filed by place.
    if (!builder.Finite()) return Extent::kUnbounded;
    *box = builder.Box();
    return Extent::kBox;
}

// The piece after segment i is a curve (a straight piece is far cheaper to test).
bool CurvedPiece(const Art& art, uint32_t i) {
    const auto& segments = art.segments;
    const PathSegment& a = segments[i];
    const PathSegment& b = segments[(i + 1) % segments.size()];
    return !SamePoint(a.outHandle, a.point) || !SamePoint(b.inHandle, b.point);
}

// The most a hit test may charge for `art`: every segment looked at and
// every curved piece tested.
uint64_t HitPriceOf(const Art& art) {
    uint64_t price = WorkPrice::kHitArt;
    if (art.type != kArtTypePath) return price;
    const auto& segments = art.segments;
    const size_t pieces = segments.size() < 2 ? 0 : (art.closed ? segments.size() : segments.size() - 1);
    for (size_t i = 0; i < pieces; ++i) {
        if (CurvedPiece(art, static_cast<uint32_t>(i))) price += WorkPrice::kHitCurve;
    }
    return price + segments.size() * WorkPrice::kHitSegment;
}

// The segments of one long path, each filed under the box of what the hit
// test can find on it: its anchor, its handles and the piece after it. A hit
// test then looks at the few segments near the point, not at the whole path.
class SegmentIndex {
public:
    using Entry = std::pair<IndexBox, uint32_t>;

    // Null when a coordinate is no finite number: such a path is walked whole.
    static std::unique_ptr<SegmentIndex> Of(const Art& art) {
        const auto& segments = art.segments;
        const size_t n = segments.size();
        std::vector<Entry> entries;
        entries.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            BoxBuilder builder;
            builder.Take(segments[i].point);
            builder.Take(segments[i].inHandle);
            builder.Take(segments[i].outHandle);
            if (n >= 2 && (art.closed || i + 1 < n)) {
                builder.Take(segments[(i + 1) % n].inHandle);
                builder.Take(segments[(i + 1) % n].point);
            }
            if (!builder.Finite()) return nullptr;
            entries.emplace_back(builder.Box(), static_cast<uint32_t>(i));
        }
        auto index = std::make_unique<SegmentIndex>();
        index->tree_ = Tree(entries.begin(), entries.end());
        return index;
    }

    // The segments whose box meets `near`, ascending; *looked counts the
    // boxes the search compared (all of them, where boxes overlap a lot).
    std::vector<uint32_t> Near(const IndexBox& near, uint64_t* looked) const {
        std::vector<uint32_t> found;
        const auto count = [looked](const Entry&) { return ++*looked != 0; };
        for (auto it = tree_.qbegin(bgi::satisfies(count) && bgi::intersects(near)); it != tree_.qend(); ++it) {
            found.push_back(it->second);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    using Tree = bgi::rtree<Entry, bgi::quadratic<16>>;
    Tree tree_;
};

// Where an art stands in the paint order: its layer, and a key that grows
// from the bottom of the layer to its top.
struct Place {
    int layer = 0;
    double key = 0.0;
};

}  // namespace

struct Document::ArtIndex {
    using Tree = bgi::rtree<IndexEntry, bgi::quadratic<16>>;  // the R* split trips gcc 12's bounds warnings on MinGW
    Tree tree;
    std::unordered_map<int32_t, IndexBox> filed;  // the box under which each art in `tree` is filed
    std::set<int32_t> unbounded;                  // art without a finite box: a candidate at every point
    std::unordered_map<int32_t, std::unique_ptr<SegmentIndex>> segments;  // of the long paths among `filed`
    std::unordered_map<int32_t, uint64_t> hitPrices;  // the most a hit test may charge for each art filed
    ArtIdSet stale;                               // art that may have changed since it was filed
    std::unordered_map<int32_t, Place> places;

    void Unfile(int32_t id) {
        const auto it = filed.find(id);
        if (it != filed.end()) {
            tree.remove(IndexEntry{it->second, id});
            filed.erase(it);
        }
        unbounded.erase(id);
        segments.erase(id);
        hitPrices.erase(id);
    }

    // Files art `id` under its box, in the tree or, when building one anew, in
    // `packed`; a path of `indexedFrom` segments or more gets a segment index.
    void File(int32_t id, const Art& art, size_t indexedFrom, std::vector<IndexEntry>* packed = nullptr) {
        IndexBox box;
        hitPrices[id] = HitPriceOf(art);
        switch (ExtentOf(art, &box)) {
            case Extent::kNothing: break;
            case Extent::kBox:
                if (packed != nullptr) {
                    packed->emplace_back(box, id);
                } else {
                    tree.insert(IndexEntry{box, id});
                }
                filed.emplace(id, box);
                if (art.type == kArtTypePath && art.segments.size() >= indexedFrom) {
                    if (auto index = SegmentIndex::Of(art)) segments.emplace(id, std::move(index));
                }
                break;
            case Extent::kUnbounded: unbounded.insert(id); break;
        }
    }

    double Key(int32_t id) const { return places.at(id).key; }

    // Files the art that may have changed again. When much of the document
    // has (a drawing just opened), the tree is built anew from every art in
    // one go: packed, far quicker than filing art one by one, and quicker to search.
    // Returns the segments filed.
    template <class Find>
    uint64_t Refresh(const Find& find, size_t indexedFrom) {
        if (stale.Size() == 0) return 0;
        const std::vector<int32_t> changed = stale.Take();
        uint64_t filedSegments = 0;
        auto fileArt = [&](int32_t id, const Art& art, std::vector<IndexEntry>* packed) {
            File(id, art, indexedFrom, packed);
            filedSegments += art.segments.size() + 1;
        };
        if (changed.size() * 8 < places.size()) {
            for (int32_t id : changed) {
                Unfile(id);
                const Art* art = find(id);
                if (art != nullptr && places.count(id) != 0) fileArt(id, *art, nullptr);
            }
            return filedSegments;
        }
        std::vector<IndexEntry> entries;
        entries.reserve(places.size());
        filed.clear();
        filed.reserve(places.size());
        unbounded.clear();
        segments.clear();
        hitPrices.clear();
        for (const auto& [id, place] : places) {
            if (const Art* art = find(id)) fileArt(id, *art, &entries);
        }
        tree = Tree(entries.begin(), entries.end());
        return filedSegments;
    }

    // The art whose box meets `near` (or art `onlyArt` alone, when not 0),
    // topmost first: layers from the top, art from the top of each layer.
    std::vector<std::pair<Place, int32_t>> Candidates(int32_t onlyArt, const IndexBox& near) const {
        std::vector<std::pair<Place, int32_t>> candidates;
        if (onlyArt != 0) {
            const auto place = places.find(onlyArt);
            if (place != places.end()) candidates.emplace_back(place->second, onlyArt);
            return candidates;
        }
        for (auto it = tree.qbegin(bgi::intersects(near)); it != tree.qend(); ++it) {
            candidates.emplace_back(places.at(it->second), it->second);
        }
        for (int32_t id : unbounded) candidates.emplace_back(places.at(id), id);
        std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            if (a.first.layer != b.first.layer) return a.first.layer > b.first.layer;
            return a.first.key > b.first.key;
        });
        return candidates;
    }

    // The segments of art `id` a hit test within `near` tests: those its
    // segment index offers, or all of them. *looked counts the segments
    // looked at on the way.
    std::vector<uint32_t> NearSegments(int32_t id, const Art& art, const IndexBox& near, uint64_t* looked) const {
        *looked = 0;
        const auto index = segments.find(id);
        if (index != segments.end()) return index->second->Near(near, looked);
        std::vector<uint32_t> all(art.type == kArtTypePath ? art.segments.size() : 0);
        *looked = all.size();
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint32_t>(i);
        return all;
    }
};

PathStyle DefaultPathStyle() {
    PathStyle style{};
    style.fillPaint = 0;
    style.strokePaint = 1;
    style.fillColor = RgbColor{1.0f, 1.0f, 1.0f};
    style.strokeColor = RgbColor{0.0f, 0.0f, 0.0f};
    style.strokeWidth = 1.0f;
    style.miterLimit = 4.0f;
    style.lineCap = 1;   // round
    style.lineJoin = 1;  // round
    return style;
}

Document::Document() : currentStyle(DefaultPathStyle()), index_(std::make_unique<ArtIndex>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

void Document::Placed(int32_t id, int layer, size_t position) {
    const auto& arts = layers_[static_cast<size_t>(layer)].arts;
    auto& places = index_->places;
    const bool hasBelow = position > 0;
    const bool hasAbove = position + 1 < arts.size();
    double key = 0.0;
    if (hasBelow && hasAbove) {
        const double below = index_->Key(arts[position - 1]);
        const double above = index_->Key(arts[position + 1]);
        key = below + (above - below) / 2.0;
        if (!(below < key && key < above)) {
            // No room left between the two: number the whole layer afresh.
            for (size_t i = 0; i < arts.size(); ++i) places[arts[i]] = Place{layer, static_cast<double>(i)};
            key = static_cast<double>(position);
        }
    } else if (hasBelow) {
        key = index_->Key(arts[position - 1]) + 1.0;
    } else if (hasAbove) {
        key = index_->Key(arts[position + 1]) - 1.0;
    }
    places[id] = Place{layer, key};
    index_->stale.Insert(id);
    changedArts_.Insert(id);
}

void Document::Removed(int32_t id) {
    changedArts_.Insert(id);
    index_->Unfile(id);
    index_->stale.Erase(id);
    index_->places.erase(id);
}

size_t Document::PositionInLayer(int32_t id) const {
    const auto place = index_->places.find(id);
    if (place == index_->places.end()) return SIZE_MAX;
    const auto& arts = layers_[static_cast<size_t>(place->second.layer)].arts;
    const double key = place->second.key;
    const auto at = std::lower_bound(arts.begin(), arts.end(), key,
                                     [this](int32_t other, double k) { return index_->Key(other) < k; });
    return at != arts.end() && *at == id ? static_cast<size_t>(at - arts.begin()) : SIZE_MAX;
}

int Document::AddLayer(const std::string& name, bool visible, bool editable) {
    layers_.push_back(Layer{name, visible, editable, {}});
    currentLayer_ = static_cast<int>(layers_.size()) - 1;
    return currentLayer_;
}

int Document::FindLayer(const std::string& name) const {
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int32_t Document::AddPath(std::vector<PathSegment> segments, bool closed, const PathStyle& style, int32_t attributes) {
    Art art;
    art.type = kArtTypePath;
    art.attributes = attributes;
    art.segments = std::move(segments);
    art.closed = closed;
    art.style = style;
    return AddOnTop(std::move(art));
}

int32_t Document::AddText(const TextArt& text, const PathStyle& style, int32_t attributes) {
    Art art;
    art.type = kArtTypeText;
    art.attributes = attributes;
    art.style = style;
    art.text = text;
    return AddOnTop(std::move(art));
}

int32_t Document::AddOnTop(Art&& art) {
    if (layers_.empty()) AddLayer("Layer 1");
    const int32_t id = art.id = nextId_++;
    auto& arts = layers_[static_cast<size_t>(currentLayer_)].arts;
    arts.push_back(id);
    arts_.emplace_hint(arts_.end(), id, std::move(art));  // ids only grow
    Placed(id, currentLayer_, arts.size() - 1);
    return id;
}

const Art* Document::FindArt(int32_t id) const {
    const auto it = arts_.find(id);
    return it == arts_.end() ? nullptr : &it->second;
}

Art* Document::EditArt(int32_t id) {
    const auto it = arts_.find(id);
    if (it == arts_.end()) return nullptr;
    index_->stale.Insert(id);
    changedArts_.Insert(id);
    return &it->second;
}

int Document::LayerOf(int32_t id) const {
    const auto place = index_->places.find(id);
    return place == index_->places.end() ? -1 : place->second.layer;
}

std::vector<std::pair<int, const Art*>> Document::ArtsInPaintOrder() const {
    std::vector<std::pair<int, const Art*>> result;
    for (size_t i = 0; i < layers_.size(); ++i) {
        for (int32_t id : layers_[i].arts) result.emplace_back(static_cast<int>(i), FindArt(id));
    }
    return result;
}

ErrorCode Document::CreateArt(int16_t type, int16_t paintOrder, int32_t reference, int32_t* created) {
    if (created == nullptr || type != kArtTypePath) return kErrorBadParameter;
    if (paintOrder < kPaintOrderAboveAll || paintOrder > kPaintOrderBelowReference) return kErrorBadParameter;
    if (layers_.empty()) return kErrorNoDocument;
    int layerIndex = currentLayer_;
    if (reference != 0) {
        layerIndex = LayerOf(reference);
        if (layerIndex < 0) return kErrorBadParameter;
    }
    if (layerIndex < 0 || static_cast<size_t>(layerIndex) >= layers_.size()) return kErrorBadParameter;
    Layer& layer = layers_[static_cast<size_t>(layerIndex)];
    if (!layer.visible || !layer.editable) return kErrorLocked;

    auto position = layer.arts.end();
    const auto at = layer.arts.begin() + static_cast<std::ptrdiff_t>(
                                              reference == 0 ? layer.arts.size() : PositionInLayer(reference));
    switch (paintOrder) {
        case kPaintOrderAboveAll: position = layer.arts.end(); break;
        case kPaintOrderBelowAll: position = layer.arts.begin(); break;
        case kPaintOrderAboveReference: position = reference == 0 ? layer.arts.end() : at + 1; break;
        case kPaintOrderBelowReference: position = reference == 0 ? layer.arts.begin() : at; break;
        default: break;
    }
    Art art;
    art.id = nextId_++;
    art.type = kArtTypePath;
    art.style = currentStyle;
    art.madeByPlugin = true;
    const auto placed = layer.arts.insert(position, art.id);
    arts_[art.id] = art;
    Placed(art.id, layerIndex, static_cast<size_t>(placed - layer.arts.begin()));
    if (transactionOpen_) open_.push_back(ArtChange{art.id, std::nullopt});
    *created = art.id;
    return kNoError;
}

ErrorCode Document::FirstArtOfLayer(int layer, int32_t* first) const {
    if (first == nullptr) return kErrorBadParameter;
    if (layer < 0) layer = currentLayer_;
    if (layers_.empty()) {
        *first = 0;
        return kNoError;
    }
    if (static_cast<size_t>(layer) >= layers_.size()) return kErrorBadParameter;
    const auto& arts = layers_[static_cast<size_t>(layer)].arts;
    *first = arts.empty() ? 0 : arts.back();
    return kNoError;
}

ErrorCode Document::EditablePath(int32_t id, Art** art) {
    Art* found = EditArt(id);
    if (found == nullptr) return kErrorBadParameter;
    if (found->type != kArtTypePath) return kErrorWrongArtType;
    const int layer = LayerOf(id);
    if ((found->attributes & kArtAttributeLocked) != 0 || layer < 0 || !layers_[static_cast<size_t>(layer)].editable)
        return kErrorLocked;
    *art = found;
    return kNoError;
}

ErrorCode Document::SetSegmentCount(int32_t path, int16_t count) {
    if (count < 0 || count > kMaxSegments) return kErrorBadParameter;
    Art* art = nullptr;
    const ErrorCode result = EditablePath(path, &art);
    if (result != kNoError) return result;
    Touch(path);
    PathSegment blank{};
    blank.corner = 1;
    art->segments.resize(static_cast<size_t>(count), blank);
    return kNoError;
}

ErrorCode Document::StoreSegments(int32_t path, int16_t first, int16_t count, const PathSegment* segments) {
    Art* art = nullptr;
    const ErrorCode result = EditablePath(path, &art);
    if (result != kNoError) return result;
    if (first < 0 || count < 0 || (count > 0 && segments == nullptr)) return kErrorBadParameter;
    if (static_cast<size_t>(first) + static_cast<size_t>(count) > art->segments.size()) return kErrorBadParameter;
    Touch(path);
    std::copy(segments, segments + count, art->segments.begin() + first);
    return kNoError;
}

ErrorCode Document::SetClosed(int32_t path, bool closed) {
    Art* art = nullptr;
    const ErrorCode result = EditablePath(path, &art);
    if (result != kNoError) return result;
    Touch(path);
    art->closed = closed;
    return kNoError;
}

ErrorCode Document::ApplyStyle(int32_t id, const PathStyle& style) {
    Art* art = EditArt(id);
    if (art == nullptr) return kErrorBadParameter;
    Touch(id);
    art->style = style;
    return kNoError;
}

namespace {

// Where a hit test at `point` looks: the square the tolerance spans around it.
IndexBox NearBox(Point point, double tolerance) {
    return IndexBox(IndexPoint(point.x - tolerance, point.y - tolerance), IndexPoint(point.x + tolerance, point.y + tolerance));
}

double ToleranceOf(float tolerance) { return std::max(0.0f, tolerance); }

}  // namespace

bool Document::Charge(uint64_t count, uint64_t price) const { return meter_ == nullptr || meter_->Charge(count, price); }

void Document::RefreshIndex() const {
    // The index is a cache of the art's outlines: bring changed art up to date.
    // Filing is charged once done: it is bounded by the document's size.
    const uint64_t filed = index_->Refresh([this](int32_t id) { return FindArt(id); }, segmentIndexFrom);
    if (meter_ != nullptr) meter_->Record(filed * WorkPrice::kFiledSegment);
}

uint64_t Document::HitTestPrice(Point point) const {
    RefreshIndex();
    const auto candidates = index_->Candidates(0, NearBox(point, ToleranceOf(tolerance)));
    uint64_t price = 0;
    for (const auto& [place, id] : candidates) price += index_->hitPrices.at(id);
    return price;
}

bool Document::HitTest(Point point, int32_t onlyArt, HitRecord* record) const {
    *record = HitRecord{};
    record->segmentIndex = -1;
    record->hitPoint = point;
    const double tolerance = ToleranceOf(this->tolerance);
    RefreshIndex();
    const IndexBox near = NearBox(point, tolerance);
    const auto candidates = index_->Candidates(onlyArt, near);
    if (!Charge(candidates.size(), WorkPrice::kHitArt)) return false;

    bool refused = false;
    const auto curve = [&] { return !(refused = !Charge(1, WorkPrice::kHitCurve)); };
    for (const auto& [place, id] : candidates) {
        const Art& art = *FindArt(id);
        Candidate c;
        if (art.type == kArtTypePath) {
            uint64_t looked = 0;
            const std::vector<uint32_t> segments = index_->NearSegments(id, art, near, &looked);
            if (!Charge(looked, WorkPrice::kHitSegment)) return false;
            c = HitPath(art, segments, point, tolerance, curve);
            if (refused) return false;
        } else {
            c = HitText(art, point, tolerance);
        }
        if (!c.found) continue;
        record->hitFlag = 1;
        record->hitType = c.type;
        record->segmentIndex = c.segment;
        record->art = HandleOf<ArtHandle>(art.id);
        record->auxValue = place.layer + 1;  // the layer, counted from 1
        record->hitPoint = c.point;
        record->segmentParameter = static_cast<float>(c.parameter);
        return true;
    }
    return true;
}

void Document::Touch(int32_t id) {
    if (!transactionOpen_) return;
    for (const ArtChange& change : open_) {
        if (change.artId == id) return;
    }
    open_.push_back(ArtChange{id, *FindArt(id)});
}

void Document::Revert(Transaction& transaction, Transaction* inverse) {
    for (auto it = transaction.rbegin(); it != transaction.rend(); ++it) {
        const int layer = LayerOf(it->artId);
        const size_t position = PositionInLayer(it->artId);
        if (inverse != nullptr) {
            const auto now = arts_.find(it->artId);
            inverse->push_back(now == arts_.end() ? ArtChange{it->artId, std::nullopt}
                                                  : ArtChange{it->artId, now->second, layer, position});
        }
        if (it->before) {
            if (layer < 0 && it->layer >= 0) {
                // Art this change took away (an undone creation, made again) returns to its place.
                auto& arts = layers_[static_cast<size_t>(it->layer)].arts;
                const size_t at = std::min(it->position, arts.size());
                arts.insert(arts.begin() + static_cast<std::ptrdiff_t>(at), it->artId);
                arts_[it->artId] = *it->before;
                Placed(it->artId, it->layer, at);
                continue;
            }
            arts_[it->artId] = *it->before;
            index_->stale.Insert(it->artId);
            changedArts_.Insert(it->artId);
            continue;
        }
        if (layer >= 0) {
            auto& arts = layers_[static_cast<size_t>(layer)].arts;
            Removed(it->artId);
            if (position < arts.size()) arts.erase(arts.begin() + static_cast<std::ptrdiff_t>(position));
        }
        arts_.erase(it->artId);
    }
    transaction.clear();
}

void Document::OpenTransaction() {
    if (transactionOpen_) CommitTransaction();
    transactionOpen_ = true;
}

void Document::CommitTransaction() {
    if (!open_.empty()) {
        undoStack_.push_back(std::move(open_));
        redoStack_.clear();
    }
    open_.clear();
    transactionOpen_ = false;
}

void Document::RevertTransaction() { Revert(open_, nullptr); }

bool Document::UndoStep() { return MoveStep(undoStack_, redoStack_); }

bool Document::RedoStep() { return MoveStep(redoStack_, undoStack_); }

bool Document::MoveStep(std::vector<Transaction>& from, std::vector<Transaction>& to) {
    if (transactionOpen_) CommitTransaction();
    if (from.empty()) return false;
    Transaction inverse;
    Revert(from.back(), &inverse);
    from.pop_back();
    to.push_back(std::move(inverse));
    return true;
}

std::vector<int32_t> Document::TakeChangedArts() { return changedArts_.Take(); }

void ArtIdSet::Insert(int32_t id) {
    const auto at = static_cast<size_t>(id);
    if (at >= marks_.size()) marks_.resize(at + 1);
    if (marks_[at]) return;
    marks_[at] = true;
    ++count_;
    order_.push_back(id);
    // Ids erased and inserted again, over and over, must not make the list grow without end.
    if (order_.size() > 2 * count_ + 64) {
        std::vector<int32_t> ids = Take();
        for (int32_t kept : ids) marks_[static_cast<size_t>(kept)] = true;
        count_ = ids.size();
        order_ = std::move(ids);
    }
}

void ArtIdSet::Erase(int32_t id) {
    const auto at = static_cast<size_t>(id);
    if (at < marks_.size() && marks_[at]) {
        marks_[at] = false;
        --count_;
    }
}

std::vector<int32_t> ArtIdSet::Take() {
    std::vector<int32_t> ids;
    ids.reserve(count_);
    for (int32_t id : order_) {
        const auto at = static_cast<size_t>(id);
        if (!marks_[at]) continue;
        marks_[at] = false;
        ids.push_back(id);
    }
    order_.clear();
    count_ = 0;
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace simhost
