// The drag: the previous line taken back, a new snapped two-point path made,
// the modifier keys, and what stays done when a step fails.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/Platform.h"
#include "tests/fakehost/PluginFixture.h"
#include "tool/LineDrag.h"

namespace {

using Names = std::vector<std::string>;

// kAnchor is the line's start, which SetUp places in globals.anchorPoint; every expected point is
// built from it.
constexpr Point kAnchor = {10.0f, 20.0f};
constexpr double kPi = 3.14159265358979323846;

// The point `length` away from the anchor in direction `degrees`.
Point Toward(double degrees, double length) {
    // Degrees are converted to radians and computed in double, then narrowed to float. For
    // example, Toward(30, 100) is about (96.6025, 70).
    return Point{static_cast<float>(kAnchor.x + length * std::cos(degrees * kPi / 180.0)),
                 static_cast<float>(kAnchor.y + length * std::sin(degrees * kPi / 180.0))};
}

// Calls of a drag (USER32 included) up to the end point.
const Names kBeforeShift = {"AI Undo Suite 1", "AI Real Math Suite 19", "AI Real Math Suite 11", "USER32 2"};
// The call groups of one drag, in order, are kBeforeShift, kPathMaking, kSnappedEnd and
// kFinishing. Shift inserts the Preference Suite 4 read after kBeforeShift, and Alt drops
// kSnappedEnd.
const Names kPathMaking = {"AI Art Suite 4", "AI Art Suite 0", "AI Path Suite 1", "USER32 2"};
const Names kSnappedEnd = {"AI Real Math Suite 20", "AI Real Math Suite 10", "AI Real Math Suite 21",
                           "AI Real Math Suite 15"};
const Names kFinishing = {"AI Path Suite 3", "AI Path Suite 7", "AI Path Style Suite 2", "AI Path Style Suite 1"};

// Join concatenates the groups in the order given, keeping duplicates.
Names Join(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The current style has fill 1 and stroke 0, so the path's fill 0 and stroke 1 show the override,
// while the width of 3.5 and join 2 show what is kept.
class LineDrag : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        UseLocalGlobals();
        globals.anchorPoint = kAnchor;
        HoldSuites();
        host.currentStyle.fillPaint = 1;
        host.currentStyle.strokePaint = 0;
        host.currentStyle.strokeWidth = 3.5f;
        host.currentStyle.lineJoin = 2;
    }

    // Both keys are set on every drag, so a case never inherits a key state from the one before.
    ErrorCode Drag(Point cursor, bool shift = false, bool alt = false) {
        host.SetKey(kVirtualKeyShift, shift);
        host.SetKey(kVirtualKeyAlt, alt);
        message.cursor = cursor;
        return OnMouseDrag(&message);
    }

    // The snapped end comes from host math in float, so it is compared within 1e-3 rather than
    // exactly.
    void ExpectEnd(Point expected, const char* what) {
        EXPECT_NEAR(globals.endPoint.x, expected.x, 1e-3) << what;
        EXPECT_NEAR(globals.endPoint.y, expected.y, 1e-3) << what;
    }
};

// This checks the call order for all four combinations of Shift and Alt. Alt skips the snapping
// math entirely, and Shift reads the constrain angle before the path is made.
TEST_F(LineDrag, CallsTheHostInItsOrderForEachModifierCombination) {
    const Names shiftRead = {"AI Preference Suite 4"};
    struct Case {
        bool shift;
        bool alt;
        Names calls;
    };
    const Case cases[] = {
        {false, false, Join({kBeforeShift, kPathMaking, kSnappedEnd, kFinishing})},
        {true, false, Join({kBeforeShift, shiftRead, kPathMaking, kSnappedEnd, kFinishing})},
        {false, true, Join({kBeforeShift, kPathMaking, kFinishing})},
        {true, true, Join({kBeforeShift, shiftRead, kPathMaking, kFinishing})},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": shift " << cases[i].shift << " alt " << cases[i].alt);
        host.ClearCalls();
        EXPECT_EQ(Drag(Toward(5, 100), cases[i].shift, cases[i].alt), kNoError);
        EXPECT_EQ(host.SuiteCallNames(true), cases[i].calls);
    }
}

// The path gets two segments (set count 2, then store 0 to 2) and is left open (SetClosed 0). Both
// segments are corners whose handles sit on their own points, which makes a straight line. A
// pointer at 5 degrees lies in the default fan's sector of the 30-degree ray, between 0 and 60, so
// the end is Toward(30, 100).
TEST_F(LineDrag, MakesAnOpenTwoCornerPathWithTheCurrentStyleOverridden) {
    EXPECT_EQ(Drag(Toward(5, 100)), kNoError);

    ASSERT_EQ(host.paths.size(), 1u);
    const FakeHost::Path& path = host.paths[0];
    const std::string handle = FakeHost::Hex(path.handle);
    EXPECT_EQ(host.Texts(SIMHOST_ENTRY_ID(Art, FirstArtOfLayer)), Names{"AI Art Suite 4(null, out) -> 0"});
    EXPECT_EQ(host.Texts(SIMHOST_ENTRY_ID(Art, CreateArt)),
              Names{"AI Art Suite 0(2, 3, " + FakeHost::Hex(FakeHost::kReferenceArt) + ", out) -> 0"});
    EXPECT_EQ(host.Texts(kPathSuiteName), (Names{"AI Path Suite 1(" + handle + ", 2) -> 0",
                                                  "AI Path Suite 3(" + handle + ", 0, 2, out) -> 0",
                                                  "AI Path Suite 7(" + handle + ", 0) -> 0"}));
    EXPECT_EQ(host.Texts(SIMHOST_ENTRY_ID(PathStyle, ApplyPathStyle)),
              Names{"AI Path Style Suite 1(" + handle + ", out) -> 0"});

    // 5 degrees snaps to the 30-degree ray; the length stays 100.
    ExpectEnd(Toward(30, 100), "end point");
    ASSERT_EQ(path.segments.size(), 2u);
    const Point ends[] = {kAnchor, globals.endPoint};
    for (size_t i = 0; i < 2; ++i) {
        const PathSegment& segment = path.segments[i];
        SCOPED_TRACE(testing::Message() << "segment " << i);
        for (const Point& p : {segment.point, segment.inHandle, segment.outHandle}) {
            EXPECT_EQ(p.x, ends[i].x);
            EXPECT_EQ(p.y, ends[i].y);
        }
        EXPECT_EQ(segment.corner, 1);
    }
    EXPECT_EQ(path.closed, 0);
    ASSERT_TRUE(path.style.has_value());
    EXPECT_EQ(path.style->fillPaint, 0);
    EXPECT_EQ(path.style->strokePaint, 1);
    EXPECT_EQ(path.style->strokeWidth, 3.5f);
    EXPECT_EQ(path.style->lineJoin, 2);
}

// Without Shift, the fan is 30 degrees plus multiples of 60. With Shift, it is the constrain angle
// plus multiples of 45. For example, with constrain angle 30, a pointer at -40 is 25 from the -15
// ray and 20 from the -60 ray, so the line takes -60. With constrain angle 10, a pointer at 50
// goes to 55. Alt always ends the line exactly at the pointer.
TEST_F(LineDrag, TheDirectionSnapsToTheFanOfTheModifiers) {
    struct Case {
        bool shift;
        bool alt;
        double constrainAngle;
        double pointerDegrees;
        double lineDegrees;  // NAN: the line ends exactly at the pointer
    };
    const Case cases[] = {
        {false, false, 0, 5, 30},      {false, false, 0, 0, 30},     {false, false, 0, 100, 90},
        {false, false, 0, -100, -90},  {false, false, 0, 175, 150},  {true, false, 0, 100, 90},
        {true, false, 10, 50, 55},     {true, false, 0, 180, -180},  {true, false, 30, -40, -60},
        {false, true, 0, 5, NAN},      {true, true, 10, 50, NAN},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": pointer at " << c.pointerDegrees);
        host.constrainAngle = c.constrainAngle;
        const Point pointer = Toward(c.pointerDegrees, 100);

        EXPECT_EQ(Drag(pointer, c.shift, c.alt), kNoError);

        if (std::isnan(c.lineDegrees)) {
            EXPECT_EQ(globals.endPoint.x, pointer.x);
            EXPECT_EQ(globals.endPoint.y, pointer.y);
        } else {
            ExpectEnd(Toward(c.lineDegrees, 100), "end point");
        }
        // The stored second segment must equal globals.endPoint exactly, so the path and the
        // global end cannot drift apart.
        const PathSegment& last = host.paths.back().segments.at(1);
        EXPECT_EQ(last.point.x, globals.endPoint.x);
        EXPECT_EQ(last.point.y, globals.endPoint.y);
    }
}

// A pointer on the anchor still makes a path, with both segments on the anchor, and no failure.
TEST_F(LineDrag, APointerOnTheAnchorGivesAZeroLengthLine) {
    EXPECT_EQ(Drag(kAnchor), kNoError);
    ASSERT_EQ(host.paths.size(), 1u);
    for (const PathSegment& segment : host.paths[0].segments) {
        EXPECT_EQ(segment.point.x, kAnchor.x);
        EXPECT_EQ(segment.point.y, kAnchor.y);
    }
}

// Any failing step returns its code and no later step runs; the undo is always the first call. A
// path made before the failure stays live. endPoint holds the raw pointer until the snap, which
// runs between SetSegmentCount and StoreSegments, and it is already the pointer even when the
// Shift preference read fails.
TEST_F(LineDrag, AFailingStepEndsTheDragWithItsCodeAndKeepsWhatWasDone) {
    struct Case {
        simhost::EntryId call;
        bool shift;
        bool endSnapped;  // the failure comes after the end point was placed
        size_t paths;
    };
    const Case cases[] = {
        {SIMHOST_ENTRY_ID(Preference, ReadRealPreference), true, false, 0},
        {SIMHOST_ENTRY_ID(Art, FirstArtOfLayer), false, false, 0},
        {SIMHOST_ENTRY_ID(Art, CreateArt), false, false, 0},
        {SIMHOST_ENTRY_ID(Path, SetSegmentCount), false, false, 1},
        {SIMHOST_ENTRY_ID(Path, StoreSegments), false, true, 1},
        {SIMHOST_ENTRY_ID(Path, SetClosed), false, true, 1},
        {SIMHOST_ENTRY_ID(PathStyle, ApplyPathStyle), false, true, 1},
    };
    constexpr ErrorCode kCode = -43;
    const Point pointer = Toward(5, 100);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.call.suite << " " << c.call.entry);
        host.ClearCalls();
        host.ClearFailures();
        host.paths.clear();
        globals.endPoint = kSentinelEnd;
        host.Fail(c.call, kCode);

        EXPECT_EQ(Drag(pointer, c.shift), kCode);

        const Names calls = host.SuiteCallNames();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "AI Undo Suite 1");
        EXPECT_EQ(calls.back(), std::string(c.call.suite) + " " + std::to_string(c.call.entry))
            << "steps ran after the failure";
        EXPECT_EQ(host.LivePaths(), c.paths) << "a path made is not removed";
        if (c.endSnapped) {
            ExpectEnd(Toward(30, 100), "snapped end point");
        } else {
            EXPECT_EQ(globals.endPoint.x, pointer.x);
            EXPECT_EQ(globals.endPoint.y, pointer.y);
        }
    }
}

// A failed read of the current style does not end the drag, and the path still gets fill 0 and
// stroke 1.
TEST_F(LineDrag, TheStyleReadResultIsNotTested) {
    host.Fail(SIMHOST_ENTRY_ID(PathStyle, ReadCurrentPathStyle), 6);
    EXPECT_EQ(Drag(Toward(5, 100)), kNoError);
    ASSERT_EQ(host.paths.size(), 1u);
    ASSERT_TRUE(host.paths[0].style.has_value());
    EXPECT_EQ(host.paths[0].style->fillPaint, 0);
    EXPECT_EQ(host.paths[0].style->strokePaint, 1);
}

// A host may answer the first drag of a press, which has nothing to take
// back, with a failure: the drag goes on and draws its line all the same.
TEST_F(LineDrag, AnUndoTheHostRefusesDoesNotStopTheDrag) {
    host.Fail(SIMHOST_ENTRY_ID(Undo, UndoRecentChanges), 5);

    EXPECT_EQ(Drag(Toward(5, 100)), kNoError);

    ASSERT_EQ(host.paths.size(), 1u);
    // The refused undo does not take back the path this same drag made.
    EXPECT_FALSE(host.paths[0].undone);
    ExpectEnd(Toward(30, 100), "snapped end point");
}

// Once the message names another tool, the drag undoes the earlier line and stops after Art Suite
// 4, so no path is live. The end point still becomes the raw pointer.
TEST_F(LineDrag, AMessageForAnotherToolTakesBackTheLineAndMakesNone) {
    ASSERT_EQ(Drag(Toward(5, 100)), kNoError);
    host.ClearCalls();
    message.tool = FakeHandle<ToolHandle>(0x9501);
    const Point pointer = Toward(60, 50);

    EXPECT_EQ(Drag(pointer), kNoError);

    EXPECT_EQ(host.SuiteCallNames(true), Join({kBeforeShift, {"AI Art Suite 4"}}));
    EXPECT_EQ(host.LivePaths(), 0u);
    EXPECT_EQ(globals.endPoint.x, pointer.x);
    EXPECT_EQ(globals.endPoint.y, pointer.y);
}

// Each drag undoes the line of the drag before it, so of the three paths made only the last is
// live. That last drag goes from -100 degrees, snapped to -90, at length 60.
TEST_F(LineDrag, SeveralDragsOfOnePressLeaveOneLineTheLastOne) {
    EXPECT_EQ(Drag(Toward(5, 100)), kNoError);
    EXPECT_EQ(Drag(Toward(95, 80)), kNoError);
    EXPECT_EQ(Drag(Toward(-100, 60)), kNoError);
    ReleaseSuites();
    EXPECT_EQ(Send(kCallerTool, kSelectorMouseUp), kNoError);

    ASSERT_EQ(host.paths.size(), 3u);
    EXPECT_EQ(host.LivePaths(), 1u);
    EXPECT_FALSE(host.paths[2].undone);
    EXPECT_NEAR(host.paths[2].segments.at(1).point.y, Toward(-90, 60).y, 1e-3);
}

// IsKeyDown looks only at bit 0x80 of the asked key's own byte. So 0x01 on Shift is up, and
// Shift's 0x80 does not make Alt down.
TEST_F(LineDrag, OnlyTheKeyDownBitOfTheKeysOwnByteCounts) {
    struct Case {
        uint16_t key;
        uint8_t shiftByte;
        bool down;
    };
    const Case cases[] = {
        {kVirtualKeyShift, 0x80, true}, {kVirtualKeyShift, 0x81, true}, {kVirtualKeyShift, 0x01, false},
        {kVirtualKeyShift, 0x00, false}, {kVirtualKeyAlt, 0x80, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        host.keys = {};
        host.keys[kVirtualKeyShift] = cases[i].shiftByte;
        EXPECT_EQ(IsKeyDown(cases[i].key) != 0, cases[i].down) << "case " << i;
    }
}

}  // namespace
