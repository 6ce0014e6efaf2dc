#include "simhost/document/HitIndex.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "simhost/document/Handles.h"
#include "simhost/formats/Budget.h"

namespace simhost {

namespace {

namespace bgi = boost::geometry::index;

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

}  // namespace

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

namespace {

// Where a hit test at `point` looks: the square the tolerance spans around it.
IndexBox NearBox(Point point, double tolerance) {
    return IndexBox(IndexPoint(point.x - tolerance, point.y - tolerance), IndexPoint(point.x + tolerance, point.y + tolerance));
}

double ToleranceOf(float tolerance) { return std::max(0.0f, tolerance); }

// Charges `count` pieces of work at `price` to `meter` (if any); false when it refuses them.
bool Charge(WorkMeter* meter, uint64_t count, uint64_t price) { return meter == nullptr || meter->Charge(count, price); }

}  // namespace

HitIndex::HitIndex() = default;
HitIndex::~HitIndex() = default;

void HitIndex::Removed(int32_t id) {
    Unfile(id);
    stale_.Erase(id);
}

void HitIndex::Unfile(int32_t id) {
    const auto it = filed_.find(id);
    if (it != filed_.end()) {
        tree_.remove(Entry{it->second, id});
        filed_.erase(it);
    }
    unbounded_.erase(id);
    segments_.erase(id);
    hitPrices_.erase(id);
}

void HitIndex::File(int32_t id, const Art& art, size_t indexedFrom, std::vector<Entry>* packed) {
    IndexBox box;
    hitPrices_[id] = HitPriceOf(art);
    switch (ExtentOf(art, &box)) {
        case Extent::kNothing: break;
        case Extent::kBox:
            if (packed != nullptr) {
                packed->emplace_back(box, id);
            } else {
                tree_.insert(Entry{box, id});
            }
            filed_.emplace(id, box);
            if (art.type == kArtTypePath && art.segments.size() >= indexedFrom) {
                if (auto index = SegmentIndex::Of(art)) segments_.emplace(id, std::move(index));
            }
            break;
        case Extent::kUnbounded: unbounded_.insert(id); break;
    }
}

// When much of the document has changed (a drawing just opened), the tree is
// built anew from every art in one go: packed, far quicker than filing art
// one by one, and quicker to search.
uint64_t HitIndex::Refresh(const ArtStore& store, size_t indexedFrom) {
    if (stale_.Size() == 0) return 0;
    const std::vector<int32_t> changed = stale_.Take();
    const auto& places = store.Places();
    uint64_t filedSegments = 0;
    auto fileArt = [&](int32_t id, const Art& art, std::vector<Entry>* packed) {
        File(id, art, indexedFrom, packed);
        filedSegments += art.segments.size() + 1;
    };
    if (changed.size() * 8 < places.size()) {
        for (int32_t id : changed) {
            Unfile(id);
            const Art* art = store.FindArt(id);
            if (art != nullptr && places.count(id) != 0) fileArt(id, *art, nullptr);
        }
        return filedSegments;
    }
    std::vector<Entry> entries;
    entries.reserve(places.size());
    filed_.clear();
    filed_.reserve(places.size());
    unbounded_.clear();
    segments_.clear();
    hitPrices_.clear();
    for (const auto& [id, place] : places) {
        if (const Art* art = store.FindArt(id)) fileArt(id, *art, &entries);
    }
    tree_ = Tree(entries.begin(), entries.end());
    return filedSegments;
}

std::vector<std::pair<Place, int32_t>> HitIndex::Candidates(const ArtStore& store, int32_t onlyArt,
                                                            const IndexBox& near) const {
    const auto& places = store.Places();
    std::vector<std::pair<Place, int32_t>> candidates;
    if (onlyArt != 0) {
        const auto place = places.find(onlyArt);
        if (place != places.end()) candidates.emplace_back(place->second, onlyArt);
        return candidates;
    }
    for (auto it = tree_.qbegin(bgi::intersects(near)); it != tree_.qend(); ++it) {
        candidates.emplace_back(places.at(it->second), it->second);
    }
    for (int32_t id : unbounded_) candidates.emplace_back(places.at(id), id);
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.first.layer != b.first.layer) return a.first.layer > b.first.layer;
        return a.first.key > b.first.key;
    });
    return candidates;
}

std::vector<uint32_t> HitIndex::NearSegments(int32_t id, const Art& art, const IndexBox& near, uint64_t* looked) const {
    *looked = 0;
    const auto index = segments_.find(id);
    if (index != segments_.end()) return index->second->Near(near, looked);
    std::vector<uint32_t> all(art.type == kArtTypePath ? art.segments.size() : 0);
    *looked = all.size();
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint32_t>(i);
    return all;
}

uint64_t HitIndex::Price(const ArtStore& store, Point point, float tolerance) const {
    const auto candidates = Candidates(store, 0, NearBox(point, ToleranceOf(tolerance)));
    uint64_t price = 0;
    for (const auto& [place, id] : candidates) price += hitPrices_.at(id);
    return price;
}

bool HitIndex::Test(const ArtStore& store, Point point, int32_t onlyArt, float tolerance, WorkMeter* meter,
                    HitRecord* record) const {
    *record = HitRecord{};
    record->segmentIndex = -1;
    record->hitPoint = point;
    const double reach = ToleranceOf(tolerance);
    const IndexBox near = NearBox(point, reach);
    const auto candidates = Candidates(store, onlyArt, near);
    if (!Charge(meter, candidates.size(), WorkPrice::kHitArt)) return false;

    bool refused = false;
    const auto curve = [&] { return !(refused = !Charge(meter, 1, WorkPrice::kHitCurve)); };
    for (const auto& [place, id] : candidates) {
        const Art& art = *store.FindArt(id);
        Candidate c;
        if (art.type == kArtTypePath) {
            uint64_t looked = 0;
            const std::vector<uint32_t> segments = NearSegments(id, art, near, &looked);
            if (!Charge(meter, looked, WorkPrice::kHitSegment)) return false;
            c = HitPath(art, segments, point, reach, curve);
            if (refused) return false;
        } else {
            c = HitText(art, point, reach);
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

}  // namespace simhost
