// The host's in-memory document: its art store, with the hit test's index
// kept up to date beside it, the hit test's settings, and its frame.
#pragma once

#include <cstdint>
#include <memory>

#include "host/HitTestSuite.h"
#include "simhost/document/ArtStore.h"
#include "simhost/document/Frame.h"
#include "simhost/formats/WorkMeter.h"

namespace simhost {

class HitIndex;

class Document : public ArtStore {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    Frame frame;

    // The hit test's tolerance when a session sets none.
    static constexpr float kDefaultTolerance = 3.0f;

    float tolerance = kDefaultTolerance;

    // Fills `record` with what lies under `point`: the topmost art within the
    // tolerance, whatever its attributes or layer (eligibility is the tool's
    // business). `onlyArt` 0 tests every art. A spatial index of the art's
    // outlines finds the few art near the point, and one of each long path's
    // segments the few segments near it, so the cost does not grow with the
    // size of the document. The work is charged to the meter (if any) as it
    // is done: false, with the record cleared, when the meter refused it.
    bool HitTest(Point point, int32_t onlyArt, HitRecord* record) const;
    // What a hit test at `point` would charge at most, found from the indexes
    // without testing anything.
    uint64_t HitTestPrice(Point point) const;
    // Paths of this many segments or more get a segment index; the others are
    // walked whole (a test compares the two ways).
    size_t segmentIndexFrom = 32;

    // The meter the hit tests and the module's changes are charged to; none
    // (the default) charges nothing.
    void ChargeTo(WorkMeter* meter) { meter_ = meter; }
    WorkMeter* Meter() const { return meter_; }

private:
    // Files the art changed since the last hit test in the index again.
    void RefreshIndex() const;

    // The store tells the index of each change: held apart, it stays where it
    // is when the document moves.
    std::unique_ptr<HitIndex> index_;
    WorkMeter* meter_ = nullptr;
};

}  // namespace simhost
