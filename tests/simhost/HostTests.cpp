// The substitute host's own contracts: suite acquisition, failing the kth
// host call, the property-list check, hit geometry, number texts and string
// lists, and the undo rule of each message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "HostFixture.h"
#include "ResWriter.h"
#include "host/Platform.h"
#include "host/PluginFacts.h"
#include "host/SuiteList.h"
#include "simhost/document/Handles.h"
#include "simhost/document/HostCodes.h"
#include "simhost/suites/SuiteCommon.h"
#include "simhost/suites/Suites.h"

namespace simhost_test {
namespace {

using simhost::ResourceName;

// A suite asked for by name and version, and what the acquisition answers.
struct AcquisitionCase {
    const char* name;
    int32_t version;
    ErrorCode result;
};

TEST(HostSuites, AcquisitionChecksNameAndVersionAndCountsHolds) {
    simhost::Host host;
    const BasicSuite* basic = simhost::BasicSuiteTable();
    const void* sentinel = &host;
    const AcquisitionCase cases[] = {
        {"AI Art Suite", 9, 0},
        {"AI Art Suite", 8, kErrorSuiteFailed},
        {"AI Art Suite ", 9, kErrorSuiteFailed},
        {"No Such Suite", 1, kErrorSuiteFailed},
        {"ADM Tracker Suite", 1, 0},  // a suite the plug-in never calls is still a table
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const void* suite = sentinel;
        EXPECT_EQ(basic->AcquireSuite(cases[i].name, cases[i].version, &suite), cases[i].result) << "case " << i;
        if (cases[i].result == 0) {
            EXPECT_NE(suite, sentinel) << "case " << i;
            EXPECT_NE(suite, nullptr) << "case " << i;
            EXPECT_EQ(basic->ReleaseSuite(cases[i].name, cases[i].version), 0) << "case " << i;
        } else {
            EXPECT_EQ(suite, sentinel) << "case " << i << ": the out value is left alone";
        }
    }
    EXPECT_EQ(basic->ReleaseSuite(kArtSuiteName, kArtSuiteVersion), simhost::kErrorNotHeld)
        << "a release without a hold";
    EXPECT_EQ(host.probes().SuiteHolds(), 0);

    host.faults().FailAcquire("AI Path Suite", 77, 2);
    const void* suite = nullptr;
    EXPECT_EQ(basic->AcquireSuite(kPathSuiteName, kPathSuiteVersion, &suite), 0);
    EXPECT_EQ(basic->AcquireSuite(kPathSuiteName, kPathSuiteVersion, &suite), 77) << "the second acquisition fails";
    EXPECT_EQ(host.probes().SuiteHolds(), 1);
    EXPECT_EQ(basic->ReleaseSuite(kPathSuiteName, kPathSuiteVersion), 0);
    EXPECT_NE(basic->IsEqualName("Startup", "Startup"), 0);
    EXPECT_EQ(basic->IsEqualName("Startup", "startup"), 0);
}

// The host remembers where it found a suite by the address of its name: a
// name rewritten in place, or asked for at another version, is looked up again.
TEST(HostSuites, AcquisitionLooksAgainAtANameRewrittenInPlace) {
    simhost::Host host;
    const BasicSuite* basic = simhost::BasicSuiteTable();
    const AcquisitionCase cases[] = {
        {"AI Art Suite", 9, 0},
        {"AI Path Suite", 4, 0},
        {"AI Path Suite", 5, kErrorSuiteFailed},
        {"AI Path Suitf", 4, kErrorSuiteFailed},
        {"AI Art Suite", 9, 0},
    };
    char name[32];
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::strcpy(name, cases[i].name);
        const void* suite = nullptr;
        EXPECT_EQ(basic->AcquireSuite(name, cases[i].version, &suite), cases[i].result) << "case " << i;
        if (cases[i].result != 0) continue;
        const void* expected = nullptr;
        ASSERT_EQ(basic->AcquireSuite(cases[i].name, cases[i].version, &expected), 0) << "case " << i;
        EXPECT_EQ(suite, expected) << "case " << i << ": the table of the name as it reads now";
        EXPECT_EQ(basic->ReleaseSuite(name, cases[i].version), 0) << "case " << i;
        EXPECT_EQ(basic->ReleaseSuite(cases[i].name, cases[i].version), 0) << "case " << i;
    }
    EXPECT_EQ(host.probes().SuiteHolds(), 0);
}

// The fault sweep's hook: the kth host call from now on fails as an armed
// fault of its entry would, whatever the call is, and the calls around it do
// not; a session's faults neither disarm it nor take its place.
TEST(HostSuites, FailNthCallFailsTheKthHostCallWhateverItIs) {
    constexpr ErrorCode kCode = 4242;
    struct Tables {
        const BasicSuite* basic = simhost::BasicSuiteTable();
        const BlocksSuite* blocks = nullptr;
        const PreferenceSuite* preference = nullptr;
        const RealMathSuite* math = nullptr;
    };
    // What a call gave: "fault" when it failed with the armed fault, "ok" when it did its work.
    const auto code = [](ErrorCode result) -> std::string {
        if (result == kCode) return "fault";
        return result == 0 ? "ok" : "code " + std::to_string(result);
    };
    const struct {
        const char* what;
        bool canFail;
        std::function<std::string(const Tables&)> call;
    } calls[] = {
        {"acquire", true,
         [&](const Tables& tables) {
             const void* undo = nullptr;
             return code(tables.basic->AcquireSuite(kUndoSuiteName, kUndoSuiteVersion, &undo));
         }},
        {"release", true, [&](const Tables& tables) { return code(tables.basic->ReleaseSuite(kBlocksSuiteName, kBlocksSuiteVersion)); }},
        {"compare names", false,
         [](const Tables& tables) { return std::string(tables.basic->IsEqualName("Undo", "Undo") == 1 ? "ok" : "wrong answer"); }},
        {"allocate", true,
         [&](const Tables& tables) {
             void* block = nullptr;
             return code(tables.blocks->AllocateBlock(8, "swept", &block));
         }},
        {"preference", true,
         [&](const Tables& tables) {
             double angle = -1;
             return code(tables.preference->ReadRealPreference(nullptr, kConstrainAnglePreference, &angle));
         }},
        {"distance", true,
         [](const Tables& tables) {
             const Point a{0, 0}, b{3, 4};
             const float distance = tables.math->DistanceBetween(&a, &b);
             return std::string(std::isnan(distance) ? "fault" : distance == 5.0f ? "ok" : "wrong answer");
         }},
        {"key state", true,
         [](const Tables&) {
             uint8_t keys[256];
             return std::string(GetKeyboardState(keys) == 0 ? "fault" : "ok");
         }},
    };
    for (size_t k = 1; k <= std::size(calls); ++k) {
        simhost::Host host;
        Tables tables;
        const auto acquire = [&](const char* name, int32_t version, void* slot) {
            return tables.basic->AcquireSuite(name, version, static_cast<const void**>(slot));
        };
        // "SP Blocks Suite" twice: the release below gives one hold back.
        ASSERT_EQ(acquire(kBlocksSuiteName, kBlocksSuiteVersion, &tables.blocks), 0) << "case " << k;
        ASSERT_EQ(acquire(kBlocksSuiteName, kBlocksSuiteVersion, &tables.blocks), 0) << "case " << k;
        ASSERT_EQ(acquire(kPreferenceSuiteName, kPreferenceSuiteVersion, &tables.preference), 0) << "case " << k;
        ASSERT_EQ(acquire(kRealMathSuiteName, kRealMathSuiteVersion, &tables.math), 0) << "case " << k;
        const int before = host.probes().CallsMade();
        host.faults().FailNthCall(static_cast<int>(k), kCode);
        for (size_t i = 0; i < std::size(calls); ++i) {
            const bool fails = i + 1 == k && calls[i].canFail;
            EXPECT_EQ(calls[i].call(tables), fails ? "fault" : "ok") << "case " << k << ", call " << i + 1 << " (" << calls[i].what << ")";
        }
        EXPECT_EQ(host.probes().CallsMade() - before, static_cast<int>(std::size(calls))) << "case " << k << ": every call counts";
        EXPECT_EQ(host.faults().FailedNthCall(), before + static_cast<int>(k)) << "case " << k << ": the call it failed";
        // A session's faults: clearing them leaves the sweep's armed, and one
        // armed for the same call gives way to it.
        host.faults().FailNthCall(1, kCode);
        host.faults().Clear();
        EXPECT_EQ(calls[1].call(tables), "fault") << "case " << k << ": not cleared with a session's faults";
        host.faults().FailNthCall(1, kCode);
        host.faults().FailRelease(kBlocksSuiteName, kCode + 1);
        EXPECT_EQ(calls[1].call(tables), "fault") << "case " << k << ": before a session's fault";
    }
}

class PropertyListTest : public HostTest {};

// The host recognises the module by "PIPL" 16000 and takes the entry point from it.
TEST_F(PropertyListTest, DamagedOrForeignPropertyListsAreRefusedWithAReason) {
    LoadModule();
    const auto original = CopyEntries(*host->Resources());
    const auto type = ResourceName::Text("PIPL");
    const auto name = ResourceName::Number(16000);
    const struct {
        const char* what;
        size_t offset;  // byte to change; SIZE_MAX: remove the resource; else cut at `cut`
        uint8_t value;
        size_t cut;
        const char* reason;
    } cases[] = {
        {"missing", SIZE_MAX, 0, 0, "no property list"},
        {"kind is not 'SPEA'", 26, 'X', 0, "SPEA"},
        {"interface version 3", 46, 3, 0, "'ivrs'"},
        {"entry point renamed", 72, 'X', 0, "does not export \"PluginXain\""},
        {"cut short", 0, 0, 60, "damaged"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("case ") + std::to_string(i) + ": " + cases[i].what);
        auto entries = original;
        if (cases[i].offset == SIZE_MAX) {
            ASSERT_TRUE(RemoveEntry(entries, type, name));
        } else {
            auto& data = FindEntry(entries, type, name)->data;
            ASSERT_EQ(data.size(), 78u);
            if (cases[i].cut != 0) {
                data.resize(cases[i].cut);
            } else {
                data[cases[i].offset] = cases[i].value;
            }
        }
        TempDir dir;
        ASSERT_TRUE(WriteResFile(dir.path() / "TraxTool.res", entries));
        host.reset();
        host = std::make_unique<simhost::Host>();
        std::string error;
        EXPECT_FALSE(host->Load(TRAX_MODULE_PATH, dir.path() / "TraxTool.res", &error));
        EXPECT_NE(error.find(cases[i].reason), std::string::npos) << error;
        EXPECT_FALSE(host->Loaded());
    }
}

TEST(HostDocument, HitTestReportsAnchorsHandlesAndNearestPointsOnSegments) {
    simhost::Document d;
    d.tolerance = 2.0f;
    d.AddLayer("Art");
    const auto style = simhost::DefaultPathStyle();
    const int32_t square = d.AddPath({PathSegment{{0, 0}, {0, 0}, {0, 0}, 1}, PathSegment{{10, 0}, {10, 0}, {10, 0}, 1},
                                      PathSegment{{10, 10}, {10, 10}, {10, 10}, 1}},
                                     true, style, 0);
    const int32_t curve = d.AddPath({PathSegment{{100, 0}, {100, 0}, {100, 30}, 0}, PathSegment{{200, 0}, {200, 30}, {200, 0}, 0}},
                                    false, style, 0);
    const struct {
        Point point;
        int32_t flag;
        int16_t type;
        int16_t segment;
        int32_t art;
        Point hit;
        float parameter;
    } cases[] = {
        {{10.5f, 0.5f}, 1, 0, 1, square, {10, 0}, 0.0f},      // the nearest anchor
        {{4, 1}, 1, 3, 0, square, {4, 0}, 0.4f},              // a straight segment
        {{5, 4}, 1, 3, 2, square, {4.5f, 4.5f}, 0.55f},       // the segment that closes the path
        {{5, -2.5f}, 0, 0, -1, 0, {5, -2.5f}, 0.0f},          // just beyond the tolerance
        {{100.5f, 29}, 1, 2, 0, curve, {100, 30}, 0.0f},      // an out handle
        {{199, 31}, 1, 1, 1, curve, {200, 30}, 0.0f},         // an in handle
        {{150, 23.5f}, 1, 3, 0, curve, {150, 22.5f}, 0.5f},   // the middle of the curve
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        HitRecord r;
        std::memset(&r, 0x5A, sizeof r);
        d.HitTest(cases[i].point, 0, &r);
        EXPECT_EQ(r.hitFlag, cases[i].flag) << "case " << i;
        EXPECT_EQ(r.hitType, cases[i].type) << "case " << i;
        EXPECT_EQ(r.segmentIndex, cases[i].segment) << "case " << i;
        EXPECT_EQ(simhost::IdOf(r.art), cases[i].art) << "case " << i;
        EXPECT_NEAR(r.hitPoint.x, cases[i].hit.x, 1e-3) << "case " << i;
        EXPECT_NEAR(r.hitPoint.y, cases[i].hit.y, 1e-3) << "case " << i;
        EXPECT_NEAR(r.segmentParameter, cases[i].parameter, 1e-3) << "case " << i;
        EXPECT_EQ(r.auxValue, cases[i].flag != 0 ? 1 : 0) << "case " << i;
        for (int32_t reserved : r.hostReserved) EXPECT_EQ(reserved, 0) << "case " << i << ": the whole record is filled";
    }
}

TEST(HostDocument, TheToolsUndoTakesBackCreatedAndChangedArt) {
    simhost::Document d;
    d.AddLayer("Art");
    const int32_t kept = d.AddPath({PathSegment{{0, 0}, {0, 0}, {0, 0}, 1}}, false, simhost::DefaultPathStyle(), 0);
    d.OpenTransaction();
    int32_t made = 0;
    ASSERT_EQ(d.CreateArt(kArtTypePath, kPaintOrderAboveReference, kept, &made), 0);
    PathStyle wide = simhost::DefaultPathStyle();
    wide.strokeWidth = 9;
    ASSERT_EQ(d.ApplyStyle(kept, wide), 0);
    EXPECT_EQ(d.Layers()[0].arts, (std::vector<int32_t>{kept, made})) << "placed directly above the reference";
    d.RevertTransaction();
    EXPECT_EQ(d.FindArt(made), nullptr);
    EXPECT_EQ(d.FindArt(kept)->style.strokeWidth, 1.0f);
    EXPECT_EQ(d.Layers()[0].arts, (std::vector<int32_t>{kept}));
    d.CommitTransaction();
    EXPECT_EQ(d.UndoSteps(), 0u) << "a transaction that ends with no change is no undo step";

    d.LayerAt(0).editable = false;
    EXPECT_EQ(d.CreateArt(kArtTypePath, kPaintOrderAboveReference, kept, &made), simhost::kErrorLocked);
}

// An entry that only reads art leaves it out of the art changed since the
// view last drew (and so out of the hit index's art to file again): a pointer
// moving over a large drawing redraws nothing. An entry that writes marks the
// art it changes, and no other.
TEST(HostSuites, ReadEntriesMarkNoArtAndWriteEntriesMarkTheArtTheyChange) {
    simhost::Host host;
    simhost::Document& d = host.document();
    d.AddLayer("Art");
    const PathSegment corner{{0, 0}, {0, 0}, {0, 0}, 1};
    const int32_t id = d.AddPath({corner, PathSegment{{10, 0}, {10, 0}, {10, 0}, 1}}, false, simhost::DefaultPathStyle(), 0);
    const ArtHandle art = simhost::HandleOf<ArtHandle>(id);
    const ArtSuite& arts = simhost::artTable;
    const PathSuite& paths = simhost::pathTable;
    const PathStyle style = simhost::DefaultPathStyle();
    const Point on{5, 0};
    // A hit test at a point on the art, which it must find.
    const auto hitTest = [&](ArtHandle only) {
        HitRef hit = nullptr;
        const ErrorCode result = simhost::hitTestTable.HitTestAt(only, &on, 0, &hit);
        if (result != 0) return result;
        HitRecord record{};
        EXPECT_EQ(simhost::hitTestTable.ReadHit(hit, &record), 0);
        EXPECT_EQ(simhost::IdOf(record.art), id);
        return simhost::hitTestTable.ReleaseHit(hit);
    };
    const struct {
        const char* entry;
        bool writes;
        std::function<ErrorCode()> call;
    } cases[] = {
        {"TypeOfArt", false, [&] { int16_t type = 0; return arts.TypeOfArt(art, &type); }},
        {"ReadAttributes", false, [&] { int32_t value = 0; return arts.ReadAttributes(art, -1, &value); }},
        {"LayerOfArt", false, [&] { LayerHandle layer = nullptr; return arts.LayerOfArt(art, &layer); }},
        {"ReadPathFlag", false, [&] { int32_t closed = 0; return paths.ReadPathFlag(art, &closed); }},
        {"HitTestAt on the art", false, [&] { return hitTest(art); }},
        {"HitTestAt anywhere", false, [&] { return hitTest(nullptr); }},
        {"SetSegmentCount", true, [&] { return paths.SetSegmentCount(art, 2); }},
        {"StoreSegments", true, [&] { return paths.StoreSegments(art, 0, 1, &corner); }},
        {"SetClosed", true, [&] { return paths.SetClosed(art, 0); }},
        {"ApplyPathStyle", true, [&] { return simhost::pathStyleTable.ApplyPathStyle(art, &style); }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        d.TakeChangedArts();
        EXPECT_EQ(cases[i].call(), 0) << "case " << i << " (" << cases[i].entry << ")";
        EXPECT_EQ(d.TakeChangedArts(), cases[i].writes ? std::vector<int32_t>{id} : std::vector<int32_t>{})
            << "case " << i << " (" << cases[i].entry << ")";
    }

    // Art made above a reference: the new art changed, the reference was only read.
    ArtHandle made = nullptr;
    ASSERT_EQ(arts.CreateArt(kArtTypePath, kPaintOrderAboveReference, art, &made), 0);
    EXPECT_EQ(d.TakeChangedArts(), std::vector<int32_t>{simhost::IdOf(made)});
}

class HostStringsTest : public HostTest {};

TEST_F(HostStringsTest, StringListsNumberTextsAndTextNumbers) {
    LoadModule();
    const BasicSuite* basic = simhost::BasicSuiteTable();
    const AdmBasicSuite* adm = nullptr;
    const UserSuite* user = nullptr;
    ASSERT_EQ(basic->AcquireSuite(kAdmBasicSuiteName, kAdmBasicSuiteVersion, reinterpret_cast<const void**>(&adm)), 0);
    ASSERT_EQ(basic->AcquireSuite(kUserSuiteName, kUserSuiteVersion, reinterpret_cast<const void**>(&user)), 0);

    const struct {
        int32_t list;
        int32_t index;
        int32_t capacity;
        const char* text;
    } strings[] = {{16100, 1, 256, "Trax"}, {16100, 2, 256, "Trax Tool"}, {16100, 3, 256, ""}, {16100, 2, 5, "Trax"}, {9000, 0, 256, ""}};
    for (size_t i = 0; i < std::size(strings); ++i) {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(adm->ReadListString(simhost::PluginToken(), strings[i].list, strings[i].index, buffer, strings[i].capacity), 0)
            << "case " << i;
        EXPECT_STREQ(buffer, strings[i].text) << "case " << i;
    }

    const struct {
        float value;
        const char* text;
    } numbers[] = {{-108, "-108"}, {5, "5"}, {65535, "65535"}, {-65536, "-65536"}};
    for (size_t i = 0; i < std::size(numbers); ++i) {
        unsigned char text[256] = {};
        EXPECT_EQ(user->NumberToText(numbers[i].value, 0, text), 0) << "case " << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text) + 1, text[0]), numbers[i].text) << "case " << i;
    }

    const struct {
        const char* text;
        ErrorCode result;
        float value;
    } texts[] = {{"1abc", 0, 1.0f}, {"-2.9", 0, -2.9f}, {"65535", 0, 65535.0f}, {"  7", 0, 7.0f}, {"abc", simhost::kErrorBadParameter, 42.0f}, {"", simhost::kErrorBadParameter, 42.0f}};
    for (size_t i = 0; i < std::size(texts); ++i) {
        unsigned char pascal[256];
        pascal[0] = static_cast<unsigned char>(std::strlen(texts[i].text));
        std::memcpy(pascal + 1, texts[i].text, pascal[0]);
        pascal[pascal[0] + 1] = '9';  // past the length byte: must not be read
        float value = 42.0f;
        EXPECT_EQ(user->TextToNumber(pascal, &value), texts[i].result) << "case " << i;
        EXPECT_EQ(value, texts[i].value) << "case " << i;
    }
    EXPECT_EQ(basic->ReleaseSuite(kAdmBasicSuiteName, kAdmBasicSuiteVersion), 0);
    EXPECT_EQ(basic->ReleaseSuite(kUserSuiteName, kUserSuiteVersion), 0);
}


// Each message's undo rule, sent with no transaction open and with one open
// that holds a change: whether a transaction is open after it, and whether
// that change became an undo step. The pointer is over no path, so the tool
// itself changes nothing.
TEST_F(StartedHostTest, EachMessageLeavesTheTransactionAsItsUndoRuleSays) {
    constexpr Point kAway{400, 400};
    const struct {
        const char* message;
        std::function<ErrorCode(simhost::Host&)> send;
        bool openAfterNone;  // sent with none open: one is open after
        bool openAfterOpen;  // sent with one open: one is open after
        bool committed;      // sent with one open: its change is an undo step after
    } cases[] = {
        {"About", [](simhost::Host& h) { return h.About(); }, false, true, false},
        {"Track Cursor", [&](simhost::Host& h) { return h.TrackCursor(kAway); }, false, true, false},
        {"Mouse Down", [&](simhost::Host& h) { return h.MouseDown(kAway); }, true, true, true},
        {"Mouse Drag", [&](simhost::Host& h) { return h.MouseDrag(kAway); }, true, true, false},
        {"Mouse Up", [&](simhost::Host& h) { return h.MouseUp(kAway); }, false, false, true},
        {"a tool selector as sent", [&](simhost::Host& h) { return h.SendTool(kSelectorTrackCursor, kAway); }, false,
         true, false},
    };
    simhost::Document& d = host->document();
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_FALSE(d.TransactionOpen()) << "case " << i;
        EXPECT_EQ(cases[i].send(*host), kNoError) << "case " << i << " (" << cases[i].message << "), none open";
        EXPECT_EQ(d.TransactionOpen(), cases[i].openAfterNone) << "case " << i << " (" << cases[i].message << ")";
        d.CommitTransaction();

        d.OpenTransaction();
        int32_t made = 0;
        ASSERT_EQ(d.CreateArt(kArtTypePath, kPaintOrderAboveAll, 0, &made), kNoError) << "case " << i;
        const size_t steps = d.UndoSteps();
        EXPECT_EQ(cases[i].send(*host), kNoError) << "case " << i << " (" << cases[i].message << "), one open";
        EXPECT_EQ(d.TransactionOpen(), cases[i].openAfterOpen) << "case " << i << " (" << cases[i].message << ")";
        EXPECT_EQ(d.UndoSteps() - steps, cases[i].committed ? 1u : 0u) << "case " << i << " (" << cases[i].message << ")";
        d.CommitTransaction();
    }
}

}  // namespace
}  // namespace simhost_test
