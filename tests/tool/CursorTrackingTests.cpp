// The hit test under the pointer, the cursor it shows and the line's anchor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fakehost/PluginFixture.h"
#include "tool/CursorTracking.h"

namespace {

using Names = std::vector<std::string>;

// kArt is the art the fake host reports as hit, and SetUp puts it on kOtherLayer, so the layer
// checks must ask about the layer returned for that art.
const ArtHandle kArt = FakeHandle<ArtHandle>(0xA100);
const LayerHandle kOtherLayer = FakeHandle<LayerHandle>(0xC100);
// kPointer and kHitPoint differ, so each test can tell whether a record or an anchor took the
// pointer or the host's hit point.
constexpr Point kPointer = {12.5f, -4.25f};
constexpr Point kHitPoint = {13.0f, -4.0f};

// The eligibility checks in their order, each with the call that makes it.
const Names kAllChecks = {"AI Hit Test Suite 0", "AI Hit Test Suite 3", "AI Hit Test Suite 2", "AI Art Suite 7",
                          "AI Art Suite 5",      "AI Layer Suite 16",   "AI Layer Suite 12",   "AI Art Suite 6",
                          "AI Path Suite 8"};

// FirstChecks returns the first `count` names of kAllChecks; for example, 4 gives the three hit
// test calls and Art Suite 7. `count` must not exceed the nine names in the list.
Names FirstChecks(size_t count) { return Names(kAllChecks.begin(), kAllChecks.begin() + static_cast<long>(count)); }

// Each test starts from a hit that every check accepts, with a distinct value in each record
// field, so a test can tell which fields the code under test rewrote and which it left as the host
// wrote them.
class CursorTracking : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        UseLocalGlobals();
        HoldSuites();
        // What the host finds under the pointer: a segment of kArt, with host values in every field.
        host.hit.hitFlag = 1;
        host.hit.hitType = 3;
        host.hit.segmentIndex = 5;
        host.hit.art = kArt;
        host.hit.auxValue = 77;
        host.hit.hitPoint = kHitPoint;
        host.hit.segmentParameter = 0.25f;
        // This is a non-zero byte among the host's trailing fields, so the memcmp in ExpectCleared
        // fails if a rejection zeroes the whole record.
        host.hit.hostReserved[6] = 99;
        host.art[kArt].layer = kOtherLayer;
        message.cursor = kPointer;
    }

    // The global hit record that HitTestEligiblePath fills and that tracking and pressing read
    // back; the tests pass it as the out argument.
    HitRecord& record() { return globals.lastHit; }

    // Cleared: no hit, no art, auxValue 0, hitPoint the tested point; the rest as `before`.
    void ExpectCleared(const HitRecord& before) {
        EXPECT_EQ(record().hitFlag, 0);
        EXPECT_EQ(record().art, nullptr);
        EXPECT_EQ(record().auxValue, 0);
        EXPECT_EQ(record().hitPoint.x, kPointer.x);
        EXPECT_EQ(record().hitPoint.y, kPointer.y);
        EXPECT_EQ(record().hitType, before.hitType);
        EXPECT_EQ(record().segmentIndex, before.segmentIndex);
        // This compares raw bytes from segmentParameter to the end of HitRecord, so every field
        // past segmentIndex must come through a rejection untouched.
        EXPECT_EQ(std::memcmp(&record().segmentParameter, &before.segmentParameter,
                              sizeof(HitRecord) - offsetof(HitRecord, segmentParameter)),
                  0)
            << "the host's further fields changed";
    }
};

// All nine checks run in order and succeed, and the record ends byte for byte as the host wrote
// it.
TEST_F(CursorTracking, AnEligibleHitIsKeptAsTheHostWroteIt) {
    EXPECT_EQ(HitTestEligiblePath(&kPointer, &record()), kNoError);

    const std::string art = FakeHost::Hex(kArt);
    const std::string layer = FakeHost::Hex(kOtherLayer);
    const std::string hit = FakeHost::Hex(FakeHost::kHit);
    const Names expected = {
        "AI Hit Test Suite 0(null, (12.5,-4.25), 0, out) -> 0",
        "AI Hit Test Suite 3(" + hit + ", out) -> 0",
        "AI Hit Test Suite 2(" + hit + ") -> 0",
        "AI Art Suite 7(" + art + ", 6, out) -> 0",
        "AI Art Suite 5(" + art + ", out) -> 0",
        "AI Layer Suite 16(" + layer + ", out) -> 0",
        "AI Layer Suite 12(" + layer + ", out) -> 0",
        "AI Art Suite 6(" + art + ", out) -> 0",
        "AI Path Suite 8(" + art + ", out) -> 0",
    };
    // The full call texts also check how handles flow: ReadHit's handle goes to the release, the
    // hit art goes to the art calls, and the art's layer goes to the layer calls.
    Names seen;
    for (const FakeHost::Call& call : host.calls) seen.push_back(call.Text());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(std::memcmp(&record(), &host.hit, sizeof(HitRecord)), 0);
}

// Each case turns off one condition and expects the checks to stop right after the call that
// revealed it. For example, hidden art stops after 4 checks, the hit test calls plus Art Suite 7.
// Only attribute bits 0x2 and 0x4 reject, and only a zero layer answer rejects. The "other
// attribute bits" case and the case with -1 and 5 run all 9 checks and keep the hit.
TEST_F(CursorTracking, ARejectedHitStopsTheChecksAndClearsTheRecord) {
    struct Case {
        const char* what;
        int32_t hitFlag;
        int32_t attributes;
        int32_t visible;
        int32_t editable;
        int16_t type;
        size_t checksMade;  // the checks made before the rejection, that one included
        bool eligible;
    };
    const Case cases[] = {
        {"nothing hit", 0, 0, 1, 1, 2, 3, false},
        {"locked art (bit 0x2)", 1, 0x2, 1, 1, 2, 4, false},
        {"hidden art (bit 0x4)", 1, 0x4, 1, 1, 2, 4, false},
        {"both bits", 1, 0x6, 1, 1, 2, 4, false},
        {"other attribute bits only", 1, 0x1 | 0x8 | 0x100, 1, 1, 2, 9, true},
        {"hidden layer", 1, 0, 0, 1, 2, 6, false},
        {"locked layer", 1, 0, 1, 0, 2, 7, false},
        {"layer answers another non-zero value", 1, 0, -1, 5, 2, 9, true},
        {"not a path", 1, 0, 1, 1, 1, 8, false},
        {"an art type of 0", 1, 0, 1, 1, 0, 8, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what);
        // Calls are cleared for each case, but the art and layer values are reassigned, so no case
        // inherits the previous case's rejection.
        host.ClearCalls();
        host.hit.hitFlag = c.hitFlag;
        host.art[kArt].attributes = c.attributes;
        host.art[kArt].type = c.type;
        // The layer entry holds the visible answer first, then the editable answer.
        host.layers[kOtherLayer] = {c.visible, c.editable};

        EXPECT_EQ(HitTestEligiblePath(&kPointer, &record()), kNoError);

        EXPECT_EQ(host.SuiteCallNames(), FirstChecks(c.checksMade));
        if (c.eligible) {
            EXPECT_EQ(std::memcmp(&record(), &host.hit, sizeof(HitRecord)), 0);
        } else {
            ExpectCleared(host.hit);
        }
    }
}

// A failure in check N returns the host's code after exactly N calls. Even a failing ReadHit is
// followed by the third hit test call, so that case makes 3 checks. Before ReadHit succeeds, the
// host has written no record, so the fields that are not cleared must keep the 0xA5 fill.
TEST_F(CursorTracking, AFailingHostCallEndsTheChecksWithItsCodeAndClearsTheRecord) {
    struct Case {
        simhost::EntryId call;
        size_t checksMade;
        bool hostWroteRecord;
    };
    const Case cases[] = {
        {SIMHOST_ENTRY_ID(HitTest, HitTestAt), 1, false},
        {SIMHOST_ENTRY_ID(HitTest, ReadHit), 3, false},
        {SIMHOST_ENTRY_ID(Art, ReadAttributes), 4, true},
        {SIMHOST_ENTRY_ID(Art, LayerOfArt), 5, true},
        {SIMHOST_ENTRY_ID(Layer, IsLayerVisible), 6, true},
        {SIMHOST_ENTRY_ID(Layer, IsLayerEditable), 7, true},
        {SIMHOST_ENTRY_ID(Art, TypeOfArt), 8, true},
        {SIMHOST_ENTRY_ID(Path, ReadPathFlag), 9, true},
    };
    constexpr ErrorCode kCode = FourChars("FAIL");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.call.suite << " " << c.call.entry);
        host.ClearCalls();
        host.ClearFailures();
        host.Fail(c.call, kCode);
        // The 0xA5 fill is a byte pattern neither the host nor the code writes, so `before` shows
        // exactly which fields a failure left untouched.
        std::memset(&record(), 0xA5, sizeof(HitRecord));
        const HitRecord before = record();

        EXPECT_EQ(HitTestEligiblePath(&kPointer, &record()), kCode);

        EXPECT_EQ(host.SuiteCallNames(), FirstChecks(c.checksMade));
        // The fields that are not cleared must match the last record written: the host's own once
        // ReadHit has run, otherwise the fill.
        ExpectCleared(c.hostWroteRecord ? host.hit : before);
    }
}

// A failure code from the release is dropped. The call still returns kNoError, every check runs,
// and the hit stays in the record.
TEST_F(CursorTracking, AFailedReleaseOfTheHitIsIgnored) {
    host.Fail(SIMHOST_ENTRY_ID(HitTest, ReleaseHit), 9);
    EXPECT_EQ(HitTestEligiblePath(&kPointer, &record()), kNoError);
    EXPECT_EQ(host.SuiteCallNames(), kAllChecks);
    EXPECT_EQ(record().hitFlag, 1);
}

// Only hitType 0 (kCursorOnAnchor) and hitType 3 (kCursorOnSegment) get their own cursor and move
// the anchor to the hit point. No hit, or any other type, shows kCursorPlain. The cursor is loaded
// once through USER32 with the module handle and the cursor id, and the fake answers 0xC0000 plus
// the id as its handle.
TEST_F(CursorTracking, TrackingShowsTheCursorOfTheHitTypeAndAnchorsOnHitCursors) {
    struct Case {
        int32_t hitFlag;
        int16_t hitType;
        int cursor;
        bool anchored;
    };
    const Case cases[] = {
        {0, 3, kCursorPlain, false}, {1, 0, kCursorOnAnchor, true}, {1, 3, kCursorOnSegment, true},
        {1, 1, kCursorPlain, false}, {1, 2, kCursorPlain, false}, {1, -1, kCursorPlain, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": hitFlag " << c.hitFlag << " hitType " << c.hitType);
        host.ClearCalls();
        // The sentinel anchor and cursor -1 make any write, or a missing write, visible.
        globals.anchorPoint = kSentinelAnchor;
        host.currentCursor = -1;
        host.hit.hitFlag = c.hitFlag;
        host.hit.hitType = c.hitType;

        EXPECT_EQ(OnTrackCursor(&message), kNoError);

        EXPECT_EQ(host.currentCursor, c.cursor);
        EXPECT_EQ(host.Texts(FakeHost::kUser32, FakeHost::kLoadCursorA),
                  Names{"USER32 0(" + FakeHost::Hex(FakeHost::kModule) + ", " + std::to_string(c.cursor) + ") -> " +
                        FakeHost::Hex(reinterpret_cast<void*>(0xC0000 + c.cursor))});
        const Point anchor = c.anchored ? kHitPoint : kSentinelAnchor;
        EXPECT_EQ(globals.anchorPoint.x, anchor.x);
        EXPECT_EQ(globals.anchorPoint.y, anchor.y);
        // Hits of types 1, 2 and -1 are dropped like a rejection: flag, art and auxValue are
        // zeroed. Unlike ExpectCleared, the hit point stays the host's point rather than becoming
        // the pointer.
        if (c.hitFlag != 0 && !c.anchored) {
            // A dropped hit keeps the host's hit point and type.
            EXPECT_EQ(record().hitFlag, 0);
            EXPECT_EQ(record().art, nullptr);
            EXPECT_EQ(record().auxValue, 0);
            EXPECT_EQ(record().hitPoint.x, kHitPoint.x);
            EXPECT_EQ(record().hitPoint.y, kHitPoint.y);
            EXPECT_EQ(record().hitType, c.hitType);
        }
    }
}

// A failing ReadHit makes OnTrackCursor return that code, 17, before any access-suite or USER32
// call, so the cursor and the anchor stay as they were.
TEST_F(CursorTracking, TrackingWithAFailingHitTestChangesNeitherCursorNorAnchor) {
    host.currentCursor = kCursorOnSegment;
    host.Fail(SIMHOST_ENTRY_ID(HitTest, ReadHit), 17);
    EXPECT_EQ(OnTrackCursor(&message), 17);
    EXPECT_EQ(host.currentCursor, kCursorOnSegment);
    EXPECT_TRUE(host.CallsTo(FakeHost::kUser32).empty());
    EXPECT_TRUE(host.CallsTo(kAccessSuiteName).empty());
    EXPECT_EQ(globals.anchorPoint.x, kSentinelAnchor.x);
    EXPECT_EQ(globals.anchorPoint.y, kSentinelAnchor.y);
}

// When the access reference or the module instance cannot be had, no cursor is loaded. When the
// load itself fails, there is one load. In every case SetCursor is never called, the error (23 or
// the load failure) is not passed on, and OnTrackCursor returns kNoError.
TEST_F(CursorTracking, ACursorThatCannotBeLoadedLeavesTheCursorAndTrackingSucceeds) {
    struct Case {
        const char* what;
        simhost::EntryId failing;  // no suite: no host call fails
        bool loadFails;
        size_t loads;
    };
    const Case cases[] = {
        {"access reference", SIMHOST_ENTRY_ID(Access, GetAccessRef), false, 0},
        {"module instance", SIMHOST_ENTRY_ID(Access, GetModuleInstance), false, 0},
        {"cursor resource", {}, true, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what << " fails");
        host.ClearCalls();
        host.ClearFailures();
        if (!c.failing.suite.empty()) host.Fail(c.failing, 23);
        host.cursorLoadFails = c.loadFails;
        host.currentCursor = kCursorOnAnchor;

        EXPECT_EQ(OnTrackCursor(&message), kNoError);

        EXPECT_EQ(host.CallsTo(FakeHost::kUser32, FakeHost::kLoadCursorA).size(), c.loads);
        EXPECT_TRUE(host.CallsTo(FakeHost::kUser32, FakeHost::kSetCursor).empty());
        EXPECT_EQ(host.currentCursor, kCursorOnAnchor);
    }
}

// On a press, any kept hit anchors at its hit point, including handle types 1 and 2, which
// tracking drops. A locked path (bit 0x2) is rejected by the checks, so the anchor falls back to
// the pointer.
TEST_F(CursorTracking, APressAnchorsOnTheHitPointWhateverItsTypeElseOnThePointer) {
    struct Case {
        const char* what;
        int32_t hitFlag;
        int16_t hitType;
        int32_t attributes;
        Point anchor;
    };
    const Case cases[] = {
        {"empty space", 0, 0, 0, kPointer},        {"anchor point", 1, 0, 0, kHitPoint},
        {"curve handle 1", 1, 1, 0, kHitPoint},    {"curve handle 2", 1, 2, 0, kHitPoint},
        {"segment", 1, 3, 0, kHitPoint},           {"locked path", 1, 3, 0x2, kPointer},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what);
        host.ClearCalls();
        globals.anchorPoint = kSentinelAnchor;
        host.hit.hitFlag = c.hitFlag;
        host.hit.hitType = c.hitType;
        host.art[kArt].attributes = c.attributes;

        EXPECT_EQ(OnMouseDown(&message), kNoError);

        EXPECT_EQ(globals.anchorPoint.x, c.anchor.x);
        EXPECT_EQ(globals.anchorPoint.y, c.anchor.y);
        EXPECT_TRUE(host.CallsTo(FakeHost::kUser32).empty()) << "a press sets no cursor";
    }
}

// A failing HitTestAt returns its code, 19, and the anchor keeps its sentinel.
TEST_F(CursorTracking, APressWithAFailingHitTestKeepsTheAnchor) {
    host.Fail(SIMHOST_ENTRY_ID(HitTest, HitTestAt), 19);
    EXPECT_EQ(OnMouseDown(&message), 19);
    EXPECT_EQ(globals.anchorPoint.x, kSentinelAnchor.x);
    EXPECT_EQ(globals.anchorPoint.y, kSentinelAnchor.y);
}

}  // namespace
