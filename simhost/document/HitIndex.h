// The hit test over an art store: a spatial index of the art's outlines
// and, for each long path, one of its segments, kept up to date as the
// store tells of changes. Only the document's own sources include this
// (it brings in Boost.Geometry).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "host/HitTestSuite.h"
#include "simhost/document/ArtStore.h"
#include "simhost/formats/WorkMeter.h"

namespace simhost {

// Hit types are those of host/HitTestSuite.h.

using IndexPoint = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
using IndexBox = boost::geometry::model::box<IndexPoint>;

class SegmentIndex;  // HitIndex.cpp

class HitIndex final : public ArtWatcher {
public:
    HitIndex();
    ~HitIndex();

    void Changed(int32_t id) override { stale_.Insert(id); }
    void Removed(int32_t id) override;

    // Files the art of `store` changed since the last call again; a path of
    // `indexedFrom` segments or more gets a segment index. Returns the
    // segments filed.
    uint64_t Refresh(const ArtStore& store, size_t indexedFrom);

    // What a hit test at `point` would charge at most, found from the
    // indexes without testing anything.
    uint64_t Price(const ArtStore& store, Point point, float tolerance) const;

    // Fills `record` with the topmost art of `store` within `tolerance` of
    // `point` (`onlyArt` 0: any art), charging `meter` (if any) as the work
    // is done: false, with the record cleared, when it refused the work.
    bool Test(const ArtStore& store, Point point, int32_t onlyArt, float tolerance, WorkMeter* meter,
              HitRecord* record) const;

private:
    using Entry = std::pair<IndexBox, int32_t>;
    // Not the R* split: it trips gcc 12's bounds warnings on MinGW.
    using Tree = boost::geometry::index::rtree<Entry, boost::geometry::index::quadratic<16>>;

    void Unfile(int32_t id);
    // Files art `id` under its box, in the tree or, when building one anew, in `packed`.
    void File(int32_t id, const Art& art, size_t indexedFrom, std::vector<Entry>* packed = nullptr);
    // The art whose box meets `near` (or art `onlyArt` alone, when not 0),
    // topmost first: layers from the top, art from the top of each layer.
    std::vector<std::pair<Place, int32_t>> Candidates(const ArtStore& store, int32_t onlyArt, const IndexBox& near) const;
    // The segments of art `id` a hit test within `near` tests: those its
    // segment index offers, or all of them. *looked counts the segments
    // looked at on the way.
    std::vector<uint32_t> NearSegments(int32_t id, const Art& art, const IndexBox& near, uint64_t* looked) const;

    Tree tree_;
    std::unordered_map<int32_t, IndexBox> filed_;  // the box under which each art in `tree_` is filed
    std::set<int32_t> unbounded_;                  // art without a finite box: a candidate at every point
    std::unordered_map<int32_t, std::unique_ptr<SegmentIndex>> segments_;  // of the long paths among `filed_`
    std::unordered_map<int32_t, uint64_t> hitPrices_;  // the most a hit test may charge for each art filed
    ArtIdSet stale_;                                   // art that may have changed since it was filed
};

}  // namespace simhost
