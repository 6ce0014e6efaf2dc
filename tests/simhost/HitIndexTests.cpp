// The document's hit test finds art through a spatial index. Whatever the
// document went through, it must name the same art as testing every art on
// its own from the top of the paint order down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "simhost/document/Document.h"
#include "simhost/document/Handles.h"

namespace {

using simhost::Document;

PathSegment Corner(float x, float y) { return PathSegment{{x, y}, {x, y}, {x, y}, 1}; }

// The hit of the topmost art that, tested on its own, is within the tolerance.
HitRecord TopmostOnItsOwn(const Document& d, Point p) {
    HitRecord record;
    d.HitTest(p, 0x7FFFFFFF, &record);  // no art has this id: the cleared record
    const auto arts = d.ArtsInPaintOrder();
    for (auto it = arts.rbegin(); it != arts.rend(); ++it) {
        HitRecord own;
        d.HitTest(p, it->second->id, &own);
        if (own.hitFlag != 0) return own;
    }
    return record;
}

::testing::AssertionResult SameHit(const HitRecord& a, const HitRecord& b) {
    const bool same = a.hitFlag == b.hitFlag && a.hitType == b.hitType && a.segmentIndex == b.segmentIndex &&
                      a.art == b.art && a.auxValue == b.auxValue &&
                      std::memcmp(&a.hitPoint, &b.hitPoint, sizeof a.hitPoint) == 0 &&
                      std::memcmp(&a.segmentParameter, &b.segmentParameter, sizeof a.segmentParameter) == 0;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "index: flag " << a.hitFlag << " art " << simhost::IdOf(a.art) << " type "
                                         << a.hitType << " segment " << a.segmentIndex << "; on its own: flag "
                                         << b.hitFlag << " art " << simhost::IdOf(b.art) << " type " << b.hitType
                                         << " segment " << b.segmentIndex;
}

// Random art on three layers, changed the ways the host changes art: made at
// every paint order, given segments, taken back by the tool's undo, undone and
// redone by the user, a third of it at once, and art whose coordinates are not finite.
TEST(HitIndex, FindsTheSameArtAsTestingEveryArtFromTheTop) {
    std::mt19937 random(20240607);
    auto coordinate = [&] { return std::uniform_real_distribution<float>(0.0f, 200.0f)(random); };
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };

    Document d;
    d.tolerance = 4.0f;
    const auto style = simhost::DefaultPathStyle();
    std::vector<int32_t> ids;
    for (int layer = 0; layer < 3; ++layer) {
        d.AddLayer("Layer " + std::to_string(layer));
        for (int i = 0; i < 60; ++i) {
            const float x = coordinate(), y = coordinate();
            if (chance(10)) {
                ids.push_back(d.AddText(simhost::TextArt{{x, y}, 10.0f, "text"}, style, 0));
            } else if (chance(20)) {
                ids.push_back(d.AddPath({PathSegment{{x, y}, {x, y}, {x + 30, y + 20}, 0},
                                         PathSegment{{x + 40, y}, {x + 40, y + 25}, {x + 40, y}, 0}},
                                        chance(50), style, 0));
            } else {
                ids.push_back(d.AddPath({Corner(x, y), Corner(coordinate(), coordinate()), Corner(x + 5, y - 7)},
                                        chance(30), style, 0));
            }
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    d.SetCurrentLayer(1);
    d.AddPath({Corner(nan, 10), Corner(50, 50)}, false, style, 0);  // its finite anchor can still be hit
    d.AddPath({Corner(inf, -inf), Corner(60, 60)}, false, style, 0);

    for (int round = 0; round < 40; ++round) {
        d.SetCurrentLayer(round % 3);
        d.OpenTransaction();
        for (int k = 0; k < 4; ++k) {
            int32_t made = 0;
            const int32_t reference = chance(70) ? ids[random() % ids.size()] : 0;
            const auto order = static_cast<int16_t>(1 + random() % 4);
            if (d.CreateArt(kArtTypePath, order, reference, &made) != 0) continue;
            ASSERT_EQ(d.SetSegmentCount(made, 2), 0);
            const PathSegment line[] = {Corner(coordinate(), coordinate()), Corner(coordinate(), coordinate())};
            ASSERT_EQ(d.StoreSegments(made, 0, 2, line), 0);
            ids.push_back(made);
        }
        // Art moved by a change the undo can take back.
        const int32_t moved = ids[random() % 180];
        const PathSegment shifted[] = {Corner(coordinate(), coordinate())};
        d.StoreSegments(moved, 0, 1, shifted);
        // Now and then much of the drawing changes at once, and the index is built anew.
        for (size_t k = round % 10 == 5 ? 0 : ids.size(); k < ids.size(); k += 3) {
            const PathSegment anchor[] = {Corner(coordinate(), coordinate())};
            d.StoreSegments(ids[k], 0, 1, anchor);
        }
        if (chance(40)) d.RevertTransaction();
        d.CommitTransaction();
        if (chance(15)) d.UndoStep();
        if (chance(10)) d.RedoStep();
        // Ids of art that an undo removed stay in the list: CreateArt refuses them.

        for (int probe = 0; probe < 60; ++probe) {
            Point p{coordinate(), coordinate()};
            if (probe == 0) p = Point{50, 50};
            if (probe == 1) p = Point{nan, 5};
            if (probe == 2) p = Point{inf, inf};
            HitRecord indexed;
            d.HitTest(p, 0, &indexed);
            ASSERT_TRUE(SameHit(indexed, TopmostOnItsOwn(d, p)))
                << "round " << round << ", probe " << probe << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST(HitIndex, ArtChangedThroughEditArtIsFoundWhereItNowLies) {
    Document d;
    d.AddLayer("Art");
    const int32_t id = d.AddPath({Corner(0, 0), Corner(10, 0)}, false, simhost::DefaultPathStyle(), 0);
    HitRecord record;
    d.HitTest(Point{5, 0}, 0, &record);
    ASSERT_EQ(simhost::IdOf(record.art), id);

    d.EditArt(id)->segments = {Corner(1000, 1000), Corner(1010, 1000)};
    d.HitTest(Point{5, 0}, 0, &record);
    EXPECT_EQ(record.hitFlag, 0) << "the art left this place";
    d.HitTest(Point{1005, 1000}, 0, &record);
    EXPECT_EQ(simhost::IdOf(record.art), id) << "and is found where it went";
}

// A document with one path, its segments indexed or walked whole.
struct OnePath {
    OnePath(const std::vector<PathSegment>& segments, bool closed, float tolerance, bool indexed) {
        d.tolerance = tolerance;
        d.segmentIndexFrom = indexed ? 1 : SIZE_MAX;
        d.AddLayer("Art");
        d.AddPath(segments, closed, simhost::DefaultPathStyle(), 0);
    }
    HitRecord At(Point p) const {
        HitRecord record;
        d.HitTest(p, 0, &record);
        return record;
    }
    Document d;
};

PathSegment Smooth(float x, float y, float inX, float inY, float outX, float outY) {
    return PathSegment{{x, y}, {inX, inY}, {outX, outY}, 0};
}

// A path's segment index must find what walking all its segments finds:
// the same kind of hit, on the same segment, at the same point.
TEST(SegmentIndex, FindsWhatTheWalkOverEverySegmentFinds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<PathSegment> zigzag;
    for (int i = 0; i < 200; ++i) zigzag.push_back(Corner(static_cast<float>(i * 10), i % 2 == 0 ? 0.0f : 10.0f));
    std::vector<PathSegment> square;  // 400 pieces on the edges of one square: every box meets every other
    for (int i = 0; i < 400; ++i) square.push_back(Corner(i % 4 == 1 || i % 4 == 2 ? 9.0f : 0.0f, i % 4 >= 2 ? 9.0f : 0.0f));
    std::vector<PathSegment> star;  // spokes through (50, 50), crossing one another
    for (int i = 0; i < 60; ++i) {
        const double a = i * 0.1047;
        star.push_back(Corner(static_cast<float>(50 + 40 * std::cos(a)), static_cast<float>(50 + 40 * std::sin(a))));
        star.push_back(Corner(static_cast<float>(50 - 40 * std::cos(a)), static_cast<float>(50 - 40 * std::sin(a))));
    }
    const std::vector<PathSegment> curve = {Smooth(0, 0, 0, 0, 0, 60), Smooth(100, 0, 100, 60, 100, 0),
                                            Smooth(200, 0, 200, -60, 200, 0)};
    const struct {
        const char* what;
        const std::vector<PathSegment>& segments;
        bool closed;
        float tolerance;
        Point at;
        int16_t type;  // the kind of hit both find; -1: none
    } cases[] = {
        {"near a vertex", zigzag, false, 3, {501, 1}, kHitTypeAnchor},
        {"on a piece between anchors", zigzag, false, 3, {505, 5}, kHitTypeSegment},
        {"just outside the tolerance of a piece", zigzag, false, 3, {505, 9.3f}, -1},
        {"just inside it", zigzag, false, 3, {505, 8.4f}, kHitTypeSegment},
        {"past the open path's end", zigzag, false, 3, {1996, 10}, -1},
        {"on a curve", curve, false, 2, {50, 44}, kHitTypeSegment},
        {"on a handle", curve, false, 2, {101, 59}, kHitTypeInHandle},
        {"inside the curve's box, off the curve", curve, false, 2, {50, 20}, -1},
        {"inside boxes that all overlap, off every piece", square, false, 3, {4.5f, 4.5f}, -1},
        {"on a piece of them", square, false, 3, {4.5f, 8}, kHitTypeSegment},
        {"on the piece that closes the path", square, true, 3, {1, 4.5f}, kHitTypeSegment},
        {"where many pieces cross", star, false, 3, {51, 50.5f}, kHitTypeSegment},
        {"at a spoke's end", star, true, 3, {90, 50}, kHitTypeAnchor},
        {"on a path with a point that is no number", {Corner(0, 0), Corner(nan, 5), Corner(10, 0)}, false, 3, {0, 1}, kHitTypeAnchor},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const OnePath indexed(cases[i].segments, cases[i].closed, cases[i].tolerance, true);
        const OnePath walked(cases[i].segments, cases[i].closed, cases[i].tolerance, false);
        const HitRecord hit = indexed.At(cases[i].at);
        EXPECT_TRUE(SameHit(hit, walked.At(cases[i].at))) << "case " << i << ": " << cases[i].what;
        EXPECT_EQ(hit.hitFlag != 0 ? hit.hitType : -1, cases[i].type) << "case " << i << ": " << cases[i].what;
    }
}

// Long random paths of corners and curves, probed all over.
TEST(SegmentIndex, AgreesWithTheWalkOnRandomPaths) {
    std::mt19937 random(4242);
    auto coordinate = [&](float most) { return std::uniform_real_distribution<float>(0.0f, most)(random); };
    for (int round = 0; round < 20; ++round) {
        std::vector<PathSegment> segments;
        for (int i = 0; i < 300; ++i) {
            const float x = coordinate(300), y = coordinate(300);
            segments.push_back(i % 3 == 0 ? Smooth(x, y, x - coordinate(20), y, x + coordinate(20), y + coordinate(20))
                                          : Corner(x, y));
        }
        const bool closed = round % 2 == 1;
        const float tolerance = 1 + coordinate(8);
        const OnePath indexed(segments, closed, tolerance, true);
        const OnePath walked(segments, closed, tolerance, false);
        for (int probe = 0; probe < 200; ++probe) {
            const Point p{coordinate(300), coordinate(300)};
            ASSERT_TRUE(SameHit(indexed.At(p), walked.At(p)))
                << "round " << round << ", probe " << probe << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

// A hit test charges the meter for the segments it looks at, and refuses,
// finding nothing, when the meter cannot cover them.
TEST(SegmentIndex, HitTestsAreChargedAndRefusedPastTheMeter) {
    std::vector<PathSegment> square;
    for (int i = 0; i < 4000; ++i) square.push_back(Corner(i % 4 == 1 || i % 4 == 2 ? 9.0f : 0.0f, i % 4 >= 2 ? 9.0f : 0.0f));
    OnePath path(square, false, 3, true);
    simhost::WorkMeter meter(uint64_t{1} << 40);
    path.d.ChargeTo(&meter);
    const uint64_t price = path.d.HitTestPrice(Point{4.5f, 8});
    const uint64_t filed = meter.Used();
    ASSERT_TRUE(path.At(Point{4.5f, 8}).hitFlag);
    const uint64_t charged = meter.Used() - filed;
    EXPECT_GT(charged, 0u);
    EXPECT_LE(charged, price) << "the price is the most a hit test charges";

    simhost::WorkMeter small(charged - 1);
    path.d.ChargeTo(&small);
    HitRecord record;
    EXPECT_FALSE(path.d.HitTest(Point{4.5f, 8}, 0, &record));
    EXPECT_EQ(record.hitFlag, 0);
    EXPECT_TRUE(small.Spent());
}

}  // namespace
