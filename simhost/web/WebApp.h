// The page's side of the host: one document with the linked plug-in, played
// from session lines the page writes (one per pointer event, key or button),
// and answers in JSON that the page applies to its drawing without redrawing
// what did not change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

#include "simhost/host/Host.h"
#include "simhost/render/Svg.h"
#include "simhost/session/LiveSession.h"
#include "simhost/web/Json.h"

namespace simhost {

class WebApp {
public:
    // Sessions play within `budget` (a test, such as the fuzzing harness, may hand a smaller one).
    explicit WebApp(std::string resources, const InputBudget& budget = kDefaultBudget)
        : resources_(std::move(resources)), budget_(budget) {}

    // A fresh host with the plug-in over `session` (the page's starting
    // drawing). The scene: the document's frame, the tolerance and constrain
    // angle the session left, every art as the page draws it (its element,
    // place and text, a path's box, its style as an index into the table of
    // styles sent with it), and what playing the session reported;
    // {"ok":false,...} when the module or the session failed.
    std::string Open(const std::string& session);
    // Plays session lines; the update: the art that changed (with its place),
    // the styles it brought to the table, the cursor, the line being drawn (false: the tool's path is no line),
    // boxes that closed (their texts, and what their static items said) and the report.
    std::string Play(const std::string& lines);
    // What was played, as a session file simhost plays to the same drawing.
    std::string SessionText() const;
    // Its text from byte `from` on: what was played since the page last had it.
    std::string SessionSince(size_t from) const;
    // The drawing as simhost writes it.
    std::string Picture() const;
    // Cursor group `id` of the module's resources: size, hot spot, and one
    // pixel a character ('.' transparent, 'b' black, 'w' white, 'i' inverted).
    std::string Cursor(int id) const;
    // The host of the drawing open, null before the first Open: for a test's own checks.
    const Host* OpenHost() const { return host_.get(); }

private:
    // The art changed since the last answer, boxes closed since, the cursor and the line.
    std::string Changes(bool ok, const std::string& error);
    // Adds the art changed since the last answer to `arts`; the tool's new line, or "null".
    std::string ChangedArts(JsonArray* arts);
    // The boxes closed since the last answer, as a JSON array.
    std::string NewBoxes();
    std::string ArtJson(int32_t id, const Art* art, int layer, int32_t below);
    size_t StyleIndex(ArtDrawing::Attributes style);
    std::string TakeNewStyles();

    std::string resources_;
    InputBudget budget_;
    std::unique_ptr<Host> host_;
    PlayOptions options_;
    std::ostringstream report_;
    std::unique_ptr<LiveSession> session_;
    size_t boxesShown_ = 0;
    // What the page was sent of each art: its place and its drawing, as in the answer.
    std::unordered_map<int32_t, std::string> shown_;
    // The page's style table: each style's index, by its attributes as sent; and those not sent yet.
    std::unordered_map<std::string, size_t> styleIndex_;
    std::optional<std::pair<ArtDrawing::Attributes, size_t>> lastStyle_;  // the style last looked up, and its index
    JsonArray newStyles_;
};

}  // namespace simhost
