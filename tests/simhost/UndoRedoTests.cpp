// The user's undo and redo over the document: every step undone and made
// again gives back the document as it was, art an undo took away returns to
// its place in its layer's paint order and to the hit test, the view is told
// of exactly the art that changed, and a new step ends what could be redone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/ArtSuite.h"
#include "simhost/document/Document.h"
#include "simhost/document/Handles.h"

namespace simhost_test {
namespace {

using simhost::Document;

PathSegment Corner(float x, float y) { return PathSegment{{x, y}, {x, y}, {x, y}, 1}; }

// Each art's layer, points and stroke width, by id.
std::map<int32_t, std::string> ArtStates(const Document& d) {
    std::map<int32_t, std::string> states;
    for (const auto& [layer, art] : d.ArtsInPaintOrder()) {
        std::string state = "layer " + std::to_string(layer) + " width " + std::to_string(art->style.strokeWidth);
        for (const PathSegment& s : art->segments) state += " " + std::to_string(s.point.x) + "," + std::to_string(s.point.y);
        states[art->id] = state;
    }
    return states;
}

// The paint order of every layer, then the art's states.
std::string Snapshot(const Document& d) {
    std::string text;
    for (const simhost::Layer& layer : d.Layers()) {
        text += layer.name + ":";
        for (int32_t id : layer.arts) text += " " + std::to_string(id);
        text += "\n";
    }
    for (const auto& [id, state] : ArtStates(d)) text += std::to_string(id) + " " + state + "\n";
    return text;
}

// A line of two corners made by a step of the tool's kind.
int32_t MakeLine(Document& d, int16_t order, int32_t reference, Point from, Point to) {
    int32_t made = 0;
    EXPECT_EQ(d.CreateArt(kArtTypePath, order, reference, &made), 0);
    EXPECT_EQ(d.SetSegmentCount(made, 2), 0);
    const PathSegment line[] = {Corner(from.x, from.y), Corner(to.x, to.y)};
    EXPECT_EQ(d.StoreSegments(made, 0, 2, line), 0);
    return made;
}

TEST(HostDocument, UndoAndRedoGiveBackEachStepInPlace) {
    Document d;
    const auto style = simhost::DefaultPathStyle();
    d.AddLayer("A");
    const int32_t a0 = d.AddPath({Corner(0, 0), Corner(10, 0)}, false, style, 0);
    const int32_t a1 = d.AddPath({Corner(0, 20), Corner(10, 20)}, false, style, 0);
    const int32_t a2 = d.AddPath({Corner(0, 40), Corner(10, 40)}, false, style, 0);
    d.AddLayer("B");
    const int32_t b0 = d.AddPath({Corner(0, 60), Corner(10, 60)}, false, style, 0);
    d.SetCurrentLayer(0);
    d.TakeChangedArts();

    std::vector<std::string> snapshots{Snapshot(d)};
    // Step 1: a line directly above a0 (inside the layer's order), and a2 restyled.
    d.OpenTransaction();
    MakeLine(d, kPaintOrderAboveReference, a0, {100, 0}, {110, 0});
    auto wide = style;
    wide.strokeWidth = 9;
    ASSERT_EQ(d.ApplyStyle(a2, wide), 0);
    d.CommitTransaction();
    snapshots.push_back(Snapshot(d));
    // Step 2: a line at the bottom of the other layer, and a1 moved.
    d.OpenTransaction();
    MakeLine(d, kPaintOrderBelowAll, b0, {100, 60}, {110, 60});
    const PathSegment moved[] = {Corner(200, 20)};
    ASSERT_EQ(d.StoreSegments(a1, 0, 1, moved), 0);
    d.CommitTransaction();
    snapshots.push_back(Snapshot(d));
    // Step 3: two lines on top of the current layer.
    d.OpenTransaction();
    MakeLine(d, kPaintOrderAboveAll, 0, {100, 40}, {110, 40});
    MakeLine(d, kPaintOrderAboveAll, 0, {100, 80}, {110, 80});
    d.CommitTransaction();
    snapshots.push_back(Snapshot(d));
    ASSERT_EQ(d.UndoSteps(), 3u);
    d.TakeChangedArts();

    const struct {
        bool redo;
        bool done;
        size_t snapshot;  // what the document is afterwards
    } steps[] = {
        {false, true, 2}, {false, true, 1}, {true, true, 2}, {true, true, 3}, {true, false, 3},
        {false, true, 2}, {false, true, 1}, {false, true, 0}, {false, false, 0},
        {true, true, 1},  {true, true, 2},  {true, true, 3},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto before = ArtStates(d);
        EXPECT_EQ(steps[i].redo ? d.RedoStep() : d.UndoStep(), steps[i].done) << "step " << i;
        EXPECT_EQ(Snapshot(d), snapshots[steps[i].snapshot]) << "step " << i;
        EXPECT_EQ(d.UndoSteps(), steps[i].snapshot) << "step " << i;
        EXPECT_EQ(d.RedoSteps(), 3 - steps[i].snapshot) << "step " << i;

        // Exactly the art that came, went or changed is reported.
        const auto after = ArtStates(d);
        std::set<int32_t> differing;
        for (const auto& [id, state] : before) {
            if (!after.contains(id) || after.at(id) != state) differing.insert(id);
        }
        for (const auto& [id, state] : after) {
            if (!before.contains(id)) differing.insert(id);
        }
        const auto changed = d.TakeChangedArts();
        EXPECT_EQ(std::set<int32_t>(changed.begin(), changed.end()), differing) << "step " << i;

        // The hit test finds every art where it now lies (no two lie together).
        for (const auto& [layer, art] : d.ArtsInPaintOrder()) {
            HitRecord hit;
            d.HitTest(art->segments.back().point, 0, &hit);
            EXPECT_EQ(simhost::IdOf(hit.art), art->id) << "step " << i;
        }
    }

    // A new step after an undo: nothing is left to redo.
    ASSERT_TRUE(d.UndoStep());
    d.OpenTransaction();
    MakeLine(d, kPaintOrderAboveAll, 0, {300, 0}, {310, 0});
    d.CommitTransaction();
    EXPECT_EQ(d.RedoSteps(), 0u);
    EXPECT_FALSE(d.RedoStep());
    EXPECT_EQ(d.UndoSteps(), 3u);
}

}  // namespace
}  // namespace simhost_test
