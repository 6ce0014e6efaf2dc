// Line drawing on drag through the real module: snapping, modifiers, undo.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <numbers>

#include "HostFixture.h"
#include "host/PluginFacts.h"
#include "host/RealMathSuite.h"
#include "simhost/document/HostCodes.h"
#include "simhost/suites/Suites.h"

namespace simhost_test {
namespace {

// Each test starts with the module already started. The helpers below drive one whole stroke and
// measure a direction the way the module does, so the expected snaps can be checked against the
// module's own float rounding.
class DragTest : public StartedHostTest {
protected:
    // A press at `anchor`, one drag to `pointer`, the release; returns the result of the drag.
    ErrorCode Stroke(Point anchor, Point pointer, bool shift = false, bool alt = false) {
        // Modifiers are set before the press and cleared after the release, so a Shift or Alt case
        // in a loop does not carry its keys into the next stroke.
        host->SetShift(shift);
        host->SetAlt(alt);
        EXPECT_EQ(host->MouseDown(anchor), 0);
        // Only the drag's code is returned. Press and release must still succeed, so a test sees
        // the code the drag alone reports, as the locked-layer test does with kErrorLocked.
        const ErrorCode result = host->MouseDrag(pointer);
        EXPECT_EQ(host->MouseUp(pointer), 0);
        host->SetShift(false);
        host->SetAlt(false);
        return result;
    }

    // The direction in degrees as the module measures it, through the host's own math.
    float HostDirection(Point a, Point b) {
        // The math suite comes from the same basic suite table the module uses and is released
        // afterwards, so the degrees carry the module's own rounding; the exact-boundary cases
        // depend on that.
        const RealMathSuite* math = nullptr;
        const BasicSuite* basic = simhost::BasicSuiteTable();
        EXPECT_EQ(basic->AcquireSuite(kRealMathSuiteName, kRealMathSuiteVersion, reinterpret_cast<const void**>(&math)), 0);
        const float degrees = math->RadiansToDegrees(math->DirectionBetween(&a, &b));
        EXPECT_EQ(basic->ReleaseSuite(kRealMathSuiteName, kRealMathSuiteVersion), 0);
        return degrees;
    }
};

// Works in double and rounds to float only at the end. Positive angles increase y, so 95 degrees
// from (300,200) at length 70 lies just left of straight up in y.
Point Polar(Point from, double degrees, double length) {
    const double r = degrees * std::numbers::pi / 180.0;
    return Point{static_cast<float>(from.x + length * std::cos(r)), static_cast<float>(from.y + length * std::sin(r))};
}

// With no modifier, the direction snaps to the nearest ray of 30 plus a multiple of 60 and keeps
// the pointer's distance: 5 goes to 30, 170 to 150, -100 to -90.
TEST_F(DragTest, DirectionSnapsToTheIsometricRaysKeepingTheLength) {
    const Point anchor{300, 200};
    const struct {
        const char* what;
        Point pointer;
        float direction;  // as the module measures it: checked, so the boundary cases are real
        double snapped;
    } cases[] = {
        {"5 degrees", Polar(anchor, 5, 100), 5.0f, 30},
        {"exactly 60: the lower ray", {350, 200 + 86.6025391f}, 60.0f, 30},
        {"exactly 0: -330 is reached first", {400, 200}, 0.0f, 30},
        {"exactly -60: the lower ray", {350, 200 - 86.6025391f}, -60.0f, -90},
        {"170 degrees", Polar(anchor, 170, 50), 170.0f, 150},
        {"-100 degrees", Polar(anchor, -100, 80), -100.0f, -90},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("case ") + std::to_string(i) + ": " + cases[i].what);
        ASSERT_NEAR(HostDirection(anchor, cases[i].pointer), cases[i].direction, 1e-4);
        // Only the 0, 60 and -60 cases are multiples of 60 (fmod gives 0 or -0, and both equal 0).
        // There the host direction must match exactly, or the point would fall on the other side
        // of the edge between two rays.
        if (std::fmod(cases[i].direction, 60.0f) == 0.0f) {
            ASSERT_EQ(HostDirection(anchor, cases[i].pointer), cases[i].direction) << "a boundary must be hit exactly";
        }
        ASSERT_EQ(Stroke(anchor, cases[i].pointer), 0);
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].start.x, anchor.x);
        EXPECT_EQ(lines[0].start.y, anchor.y);
        EXPECT_NEAR(DirectionDegrees(lines[0]), cases[i].snapped, 1e-4);
        EXPECT_NEAR(Length(lines[0]), Length(Line{anchor, cases[i].pointer}), 1e-3);
        // Undoing each line empties the document again, so the next case's Lines() again finds
        // exactly one line.
        EXPECT_TRUE(host->document().UndoStep());
    }
}

// With Shift, the direction snaps to rays at the constrain angle plus multiples of 45, and the
// length stays 100. Constrain 15 sends 40 to 60 and -160 to -165; constrain -10 leaves 80 at 80.
TEST_F(DragTest, ShiftSnapsToTheConstrainAngleFan) {
    const Point anchor{300, 200};
    const struct {
        double constrain;
        double direction;
        double snapped;
    } cases[] = {{0, 20, 0}, {0, 30, 45}, {0, -100, -90}, {15, 40, 60}, {15, -160, -165}, {-10, 80, 80}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        host->SetPreference(kConstrainAnglePreference, cases[i].constrain);
        ASSERT_EQ(Stroke(anchor, Polar(anchor, cases[i].direction, 100), true), 0);
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(DirectionDegrees(lines[0]), cases[i].snapped, 1e-4);
        EXPECT_NEAR(Length(lines[0]), 100.0, 1e-3);
        EXPECT_TRUE(host->document().UndoStep());
    }
}

// 180 and -180 are one ray; the module must hand the host -180 (the scan's ray).
TEST_F(DragTest, ShiftAt180DegreesGivesMinus180) {
    host->SetPreference(kConstrainAnglePreference, 0);
    const Point anchor{300, 200};
    const Point pointer{200, 200};
    ASSERT_EQ(HostDirection(anchor, pointer), 180.0f);
    // The trace is cleared so the search finds only this stroke's calls. The record checked is the
    // first entry-10 call to the math suite, whose arguments must read -180.
    host->ClearTrace();
    ASSERT_EQ(Stroke(anchor, pointer, true), 0);
    const auto toRadians = std::find_if(host->Trace().begin(), host->Trace().end(), [](const simhost::TraceRecord& r) {
        return r.suite == kRealMathSuiteName && r.entry == 10;
    });
    ASSERT_NE(toRadians, host->Trace().end());
    EXPECT_EQ(toRadians->arguments, "-180");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The rays at 180 and -180 end at the same point, so the end point cannot tell them apart;
    // only the trace can.
    EXPECT_NEAR(lines[0].end.x, 200.0f, 1e-4);
    EXPECT_NEAR(lines[0].end.y, 200.0f, 1e-4);
}

TEST_F(DragTest, ShiftWithoutTheConstrainPreferenceDrawsNothingAndReportsTheCode) {
    const Point anchor{300, 200};
    EXPECT_EQ(host->MouseDown(anchor), 0);
    ASSERT_EQ(host->MouseDrag(Point{400, 210}), 0);
    ASSERT_EQ(Lines().size(), 1u);

    // After one good drag the preference is removed. The next Shift drag then fails with
    // kErrorNoPreference, the first drag's line is removed too, and the code is shown in the error
    // dialog.
    host->RemovePreference(kConstrainAnglePreference);
    host->SetShift(true);
    EXPECT_EQ(host->MouseDrag(Point{400, 220}), simhost::kErrorNoPreference);
    EXPECT_EQ(host->MouseUp(Point{400, 220}), 0);
    EXPECT_TRUE(Lines().empty()) << "the previous line was taken back, and no new one made";
    EXPECT_EQ(host->probes().ErrorsReported(), 1);
    ASSERT_FALSE(host->dialogs().Boxes().empty());
    EXPECT_EQ(host->dialogs().Boxes().back().name, kErrorDialogName);
}

TEST_F(DragTest, AltEndsTheLineExactlyAtThePointer) {
    const Point anchor{300, 200};
    const Point pointer{337.25f, 251.5f};
    // Alt pins the end to the pointer with or without Shift. The comparisons are exact, so no
    // snapping may round the coordinates.
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Alt and Shift" : "Alt");
        ASSERT_EQ(Stroke(anchor, pointer, shift, true), 0);
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].start.x, anchor.x);
        EXPECT_EQ(lines[0].start.y, anchor.y);
        EXPECT_EQ(lines[0].end.x, pointer.x);
        EXPECT_EQ(lines[0].end.y, pointer.y);
        EXPECT_TRUE(host->document().UndoStep());
    }
}

TEST_F(DragTest, PointerOnTheAnchorDrawsAZeroLengthLine) {
    const Point anchor{300, 200};
    // A stroke whose pointer stays on the anchor still leaves one line, with its end equal to its
    // start.
    ASSERT_EQ(Stroke(anchor, anchor), 0);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].end.x, anchor.x);
    EXPECT_EQ(lines[0].end.y, anchor.y);
}

TEST_F(DragTest, MessageForAnotherToolTakesBackTheLineAndDrawsNone) {
    const Point anchor{300, 200};
    EXPECT_EQ(host->MouseDown(anchor), 0);
    ASSERT_EQ(host->MouseDrag(Point{400, 210}), 0);
    ASSERT_EQ(Lines().size(), 1u);
    // Retargeting to the Pen tool mid-stroke makes the next drag message belong to another tool.
    // The module returns 0, removes its line, and reports no error.
    host->SetTargetTool(host->ToolNamed("Pen"));
    EXPECT_EQ(host->MouseDrag(Point{400, 220}), 0);
    EXPECT_EQ(host->MouseUp(Point{400, 220}), 0);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(host->probes().ErrorsReported(), 0);
}

TEST_F(DragTest, SeveralDragsLeaveOneLineThatTheUserUndoesAsOneStep) {
    const Point anchor{300, 200};
    const Point last = Polar(anchor, 95, 70);
    EXPECT_EQ(host->MouseDown(anchor), 0);
    // Only the last drag decides the line: 95 degrees at length 70 snaps to the 90-degree ray and
    // keeps the length 70.
    for (const Point p : {Point{310, 205}, Point{330, 240}, Point{280, 260}, last}) EXPECT_EQ(host->MouseDrag(p), 0);
    EXPECT_EQ(host->MouseUp(last), 0);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(DirectionDegrees(lines[0]), 90.0, 1e-4);
    EXPECT_NEAR(Length(lines[0]), 70.0, 1e-3);
    // The new line is the last art of the first layer.
    const simhost::Art* art = host->document().FindArt(host->document().Layers()[0].arts.back());
    EXPECT_FALSE(art->closed);
    EXPECT_EQ(art->style.fillPaint, 0);
    EXPECT_EQ(art->style.strokePaint, 1);
    // All the drags of one press make a single undo step, which takes the line away entirely.
    EXPECT_EQ(host->document().UndoSteps(), 1u);
    EXPECT_TRUE(host->document().UndoStep());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DragTest, LineTakesTheCurrentStyleWithFillOffAndStrokeOn) {
    // The current style starts with fill on and stroke off. The line keeps its width and colour
    // but gets fill off and stroke on.
    PathStyle& style = host->document().currentStyle;
    style.fillPaint = 1;
    style.strokePaint = 0;
    style.strokeColor = RgbColor{0.25f, 0.5f, 0.75f};
    style.strokeWidth = 3.5f;
    ASSERT_EQ(Stroke(Point{0, 0}, Point{50, 10}), 0);
    const auto& arts = host->document().Layers()[0].arts;
    ASSERT_EQ(arts.size(), 1u);
    const simhost::Art* art = host->document().FindArt(arts[0]);
    EXPECT_EQ(art->style.fillPaint, 0);
    EXPECT_EQ(art->style.strokePaint, 1);
    EXPECT_EQ(art->style.strokeWidth, 3.5f);
    EXPECT_EQ(art->style.strokeColor.blue, 0.75f);
}

}  // namespace
}  // namespace simhost_test

namespace simhost_test {
namespace {

// The host's codes are the ones the module's error list names.
TEST_F(DragTest, DrawingOnALockedLayerIsReportedWithTheModulesMessage) {
    // Making the first layer not editable makes the drag fail with the host's locked code. In the
    // error dialog, item 2 holds the module's text for that code and item 3 the code's four
    // characters in memory order.
    host->document().LayerAt(0).editable = false;
    EXPECT_EQ(Stroke(Point{0, 0}, Point{50, 10}), simhost::kErrorLocked);
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(host->dialogs().Boxes().size(), 1u);
    const simhost::ClosedBox& box = host->dialogs().Boxes()[0];
    EXPECT_EQ(box.name, kErrorDialogName);
    const ErrorListLookup message = ModuleErrorMessage(*host->Resources(), "kcl!");
    ASSERT_TRUE(message.named) << "the module's error list names '!lck'";
    const auto items = TextsById(box);
    EXPECT_EQ(items.at(2), message.text);
    EXPECT_EQ(items.at(3), "kcl!") << "'!lck' in memory order";
}

}  // namespace
}  // namespace simhost_test
