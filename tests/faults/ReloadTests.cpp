// The host may unload the module between any two calls and load it again:
// the real module file, loaded by the substitute host, played through a whole
// session once straight and once with "Unload" and "Reload" between every
// pair of messages. The system really drops the module, so all that carries
// over is what travels through the host; both sessions must end the same.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/PluginFacts.h"
#include "simhost/host/Host.h"
#include "simhost/document/HostCodes.h"

namespace {

using simhost::Host;

// One message of the session, labelled for the scoped trace.
struct Step {
    const char* what;
    std::function<ErrorCode(Host&)> send;
};

// The order is a single session: every press is followed by drags and a release, and the checks
// rely on index 10 being the drag with no constrain angle.
const Step kSession[] = {
    {"startup", [](Host& h) { return h.Startup(); }},
    {"move over empty space", [](Host& h) { return h.TrackCursor(Point{400, 400}); }},
    {"move over the path", [](Host& h) { return h.TrackCursor(Point{100.5f, 100}); }},
    {"press on the path", [](Host& h) { return h.MouseDown(Point{100.5f, 100}); }},
    {"drag", [](Host& h) { return h.MouseDrag(Point{190, 150}); }},
    {"drag with Shift",
     [](Host& h) {
         // Shift is set only for this drag and cleared before the next step, so key state never
         // carries across a reload.
         h.SetShift(true);
         const ErrorCode result = h.MouseDrag(Point{170, 185});
         h.SetShift(false);
         return result;
     }},
    {"drag with Alt",
     [](Host& h) {
         h.SetAlt(true);
         const ErrorCode result = h.MouseDrag(Point{160, 175});
         h.SetAlt(false);
         return result;
     }},
    {"release", [](Host& h) { return h.MouseUp(Point{160, 175}); }},
    {"About", [](Host& h) { return h.About(); }},
    {"press in empty space", [](Host& h) { return h.MouseDown(Point{300, 300}); }},
    {"drag with Shift and no constrain angle: an error box",
     [](Host& h) {
         // The preference is removed so that this drag fails, then restored so that the drag and
         // release after it behave as in a normal session.
         h.RemovePreference(kConstrainAnglePreference);
         h.SetShift(true);
         const ErrorCode result = h.MouseDrag(Point{340, 330});
         h.SetShift(false);
         h.SetPreference(kConstrainAnglePreference, 0.0);
         return result;
     }},
    {"drag", [](Host& h) { return h.MouseDrag(Point{250, 350}); }},
    {"release", [](Host& h) { return h.MouseUp(Point{250, 350}); }},
    {"shutdown", [](Host& h) { return h.Shutdown(); }},
};

// Everything two plays must agree on, compared field by field; results and cursors hold one entry
// per step, each taken right after that step's message.
struct Outcome {
    std::vector<ErrorCode> results;
    std::vector<std::optional<uint16_t>> cursors;
    // The coordinates of each segment's point, in paint order, compared exactly.
    std::vector<std::vector<float>> lines;  // x1, y1, x2, y2 of each line the tool drew
    std::vector<std::string> boxes;
    size_t alerts = 0;
};

// Whether a file of this name is mapped into the process.
bool Mapped(const std::string& fileName) {
    // Each line of the Linux process map names a mapping, and a substring match finds the module's
    // file name in any of them; an unreadable map gives false.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(fileName) != std::string::npos) return true;
    }
    return false;
}

class UnloadReload : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path : {TRAX_MODULE_PATH, TRAX_RESOURCES_PATH}) {
            if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " has not been built";
        }
    }

    Outcome Play(bool reloadBetweenMessages) {
        Outcome outcome;
        // A fresh host for each play, so nothing in the host carries from one play to the other.
        Host host;
        std::string error;
        EXPECT_TRUE(host.Load(TRAX_MODULE_PATH, TRAX_RESOURCES_PATH, &error)) << error;
        host.document().AddLayer("Art");
        host.document().AddPath({PathSegment{{100, 100}, {100, 100}, {100, 100}, 1},
                                 PathSegment{{200, 100}, {200, 100}, {200, 100}, 1}},
                                false, simhost::DefaultPathStyle(), 0);
        for (size_t i = 0; i < std::size(kSession); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i << ": " << kSession[i].what);
            // Reloading starts only after step 0, so it falls between each pair of messages.
            if (reloadBetweenMessages && i > 0) {
                // Cleared first, so a non-null reference afterwards shows that Unload itself
                // handed the block to the host.
                host.SetGlobalsReference(nullptr);  // "Unload" must hand the block over itself
                EXPECT_EQ(host.Unload(), kNoError);
                EXPECT_NE(host.GlobalsReference(), nullptr) << "the plug-in handed its block to the host";
                // Only the file name is matched, since the map lists full paths.
                EXPECT_FALSE(Mapped(std::filesystem::path(TRAX_MODULE_PATH).filename()))
                    << "the system kept the module: its state would survive the unload";
                EXPECT_TRUE(host.Reload(&error)) << error;
            }
            outcome.results.push_back(kSession[i].send(host));
            outcome.cursors.push_back(host.CurrentCursorId());
        }
        for (const auto& [layer, art] : host.document().ArtsInPaintOrder()) {
            // The path added above is not counted; only the tool's lines are kept.
            if (!art->madeByPlugin) continue;
            std::vector<float> line;
            for (const PathSegment& s : art->segments) {
                line.push_back(s.point.x);
                line.push_back(s.point.y);
            }
            outcome.lines.push_back(line);
        }
        for (const auto& box : host.dialogs().Boxes()) outcome.boxes.push_back(box.name);
        outcome.alerts = host.probes().Alerts().size();
        // After shutdown, each play must leave no blocks, hit references or suite holds, and a
        // null reference.
        EXPECT_EQ(host.probes().LiveBlocks(), 0u);
        EXPECT_EQ(host.probes().OutstandingHits(), 0u);
        EXPECT_EQ(host.probes().SuiteHolds(), 0);
        EXPECT_EQ(host.GlobalsReference(), nullptr);
        return outcome;
    }
};

TEST_F(UnloadReload, BetweenEveryPairOfMessagesChangesNothingInTheSession) {
    const Outcome straight = Play(false);
    // With the straight run failed, comparing against it would tell nothing.
    ASSERT_FALSE(HasFailure());
    // The session itself: two lines, the About box and one error box.
    EXPECT_EQ(straight.lines.size(), 2u);
    // Step 10 is the Shift drag with no constrain angle.
    EXPECT_EQ(straight.results[10], simhost::kErrorNoPreference);
    EXPECT_EQ(straight.boxes, (std::vector<std::string>{kAboutDialogName, kErrorDialogName}));

    const Outcome reloaded = Play(true);
    // Results, cursors, lines, boxes and alerts must all match, so state that survives a reload
    // only through the host's reference still leaves the session unchanged.
    EXPECT_EQ(reloaded.results, straight.results);
    EXPECT_EQ(reloaded.cursors, straight.cursors);
    EXPECT_EQ(reloaded.lines, straight.lines) << "the same lines, to the bit";
    EXPECT_EQ(reloaded.boxes, straight.boxes);
    EXPECT_EQ(reloaded.alerts, straight.alerts);
}

}  // namespace
