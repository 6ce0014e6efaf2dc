#include "simhost/web/WebApp.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "host/PluginFacts.h"
#include "simhost/formats/ResourceDecode.h"
#include "simhost/linked/LinkedPlugin.h"
#include "simhost/render/BoxPicture.h"
#include "simhost/web/Json.h"

namespace simhost {

namespace {

std::string LayersJson(const Document& document) {
    JsonArray layers;
    for (const Layer& layer : document.Layers()) {
        layers.Add(JsonObject().Field("name", layer.name).Field("visible", layer.visible).Field("editable", layer.editable).Text());
    }
    return layers.Text();
}

}  // namespace

// The art as the page draws it: its element, the attributes that place it,
// its style (an index into the style table), a path's box and a text's characters;
// layer -1: it left the document.
std::string WebApp::ArtJson(int32_t id, const Art* art, int layer, int32_t below) {
    JsonObject json;
    json.Reserve(192);  // a two-point path's takes some 160 bytes: written without growing
    json.Field("id", static_cast<double>(id));
    if (layer < 0) return json.Field("removed", true).Take();
    json.Field("layer", static_cast<double>(layer)).Field("below", static_cast<double>(below));
    ArtDrawing drawing = DrawArt(*art, host_->document().frame.height);
    json.Field("element", drawing.element);
    if (drawing.element.empty()) return json.Take();
    if (drawing.toolLine) json.Field("line", true);
    json.Object("place", drawing.place);
    if (drawing.element == "path") json.Numbers("box", drawing.box);
    json.Field("style", static_cast<double>(StyleIndex(std::move(drawing.style))));
    if (drawing.element == "text") json.Field("text", drawing.text);
    return json.Take();
}

// The style's index in the page's table; a style not seen before is added, and goes with the next answer.
size_t WebApp::StyleIndex(ArtDrawing::Attributes style) {
    // Art is mostly drawn in runs of one style: the last one is asked for again.
    if (lastStyle_ && lastStyle_->first == style) return lastStyle_->second;
    JsonObject json;
    for (const auto& [name, value] : style) json.Field(name, value);
    const auto [known, added] = styleIndex_.try_emplace(json.Take(), styleIndex_.size());
    if (added) newStyles_.Add(known->first);
    lastStyle_.emplace(std::move(style), known->second);
    return known->second;
}

// The new styles since the last answer, as an array; they are sent once.
std::string WebApp::TakeNewStyles() {
    std::string styles = newStyles_.Text();
    newStyles_ = JsonArray();
    return styles;
}

namespace {

// The ends of a path the tool made; false for one that is no line (a drag that failed).
std::string LineJson(const Art& art) {
    if (!IsLine(art)) return "false";
    return JsonObject()
        .Field("x1", art.segments.front().point.x)
        .Field("y1", art.segments.front().point.y)
        .Field("x2", art.segments.back().point.x)
        .Field("y2", art.segments.back().point.y)
        .Text();
}

}  // namespace

std::string WebApp::Open(const std::string& session) {
    session_.reset();
    host_.reset();  // one host is current at a time: the old one goes first
    host_ = std::make_unique<Host>();
    host_->SetTracing(false);
    report_.str("");
    boxesShown_ = 0;
    std::string error;
    if (!LoadLinkedPlugin(*host_, resources_, &error)) return JsonObject().Field("ok", false).Field("error", error).Text();
    session_ = std::make_unique<LiveSession>(*host_, report_, options_, "page.session", budget_);
    const bool played = session_->Play(session, &error);
    host_->document().TakeChangedArts();  // the scene below holds them all

    const Document& document = host_->document();
    size_t count = 0;
    for (const Layer& layer : document.Layers()) count += layer.arts.size();
    shown_.clear();
    shown_.reserve(count);
    styleIndex_.clear();
    lastStyle_.reset();
    newStyles_ = JsonArray();
    JsonObject scene;
    scene.Reserve(count * 200 + 4096);  // a two-point path takes about 200 bytes: the art is written in place
    scene.Field("ok", played).Field("error", error);
    const Frame& frame = document.frame;
    scene.Field("width", frame.width).Field("height", frame.height);
    // The constrain angle the session left, for the page's field: null when it removed it.
    scene.Field("constrainAngle",
                host_->Preference(kConstrainAnglePreference).value_or(std::numeric_limits<double>::quiet_NaN()));
    scene.Field("tolerance", static_cast<double>(document.tolerance));
    // The picture without its art: the ground, the guides and the title (the
    // session's bounds keep it far within the picture budget).
    std::string unused;
    scene.Field("frame", RenderFrameSvg(frame, &unused, budget_).value_or(""));
    scene.Raw("update", Changes(played, error));
    scene.Written("arts", [&](std::string& text) {
        text += '[';
        for (size_t layer = 0; layer < document.Layers().size(); ++layer) {
            int32_t below = 0;
            for (const int32_t id : document.Layers()[layer].arts) {
                const std::string& art = shown_[id] = ArtJson(id, document.FindArt(id), static_cast<int>(layer), below);
                if (text.back() != '[') text += ',';
                text += art;
                below = id;
            }
        }
        text += ']';
    });
    scene.Raw("styles", TakeNewStyles());
    return scene.Take();
}

std::string WebApp::Play(const std::string& lines) {
    if (!session_) return JsonObject().Field("ok", false).Field("error", "no drawing is open").Text();
    std::string error;
    const bool ok = session_->Play(lines, &error);
    return Changes(ok, error);
}

std::string WebApp::Changes(bool ok, const std::string& error) {
    JsonArray arts;
    const std::string line = ChangedArts(&arts);
    const Document& document = host_->document();
    const auto cursor = host_->CurrentCursorId();
    JsonObject update;
    update.Field("ok", ok).Field("error", error);
    update.Raw("arts", arts.Text());
    update.Raw("styles", TakeNewStyles());
    update.Raw("cursor", cursor ? std::to_string(*cursor) : "null");
    update.Raw("line", line);
    update.Raw("boxes", NewBoxes());
    update.Raw("layers", LayersJson(document));
    update.Field("current", static_cast<double>(document.CurrentLayer()));
    update.Field("undo", static_cast<double>(document.UndoSteps())).Field("redo", static_cast<double>(document.RedoSteps()));
    update.Field("report", report_.str());
    report_.str("");
    return update.Text();
}

std::string WebApp::ChangedArts(JsonArray* arts) {
    const std::vector<int32_t> changed = host_->document().TakeChangedArts();
    const Document& document = host_->document();
    // Art whose element is new or differs, in paint order (so that the art an
    // element follows is in place before it); art that left, first.
    struct Place {
        int layer;
        size_t position;
        int32_t id;
        bool operator<(const Place& other) const {
            return layer != other.layer ? layer < other.layer : position < other.position;
        }
    };
    std::vector<Place> placed;
    for (const int32_t id : changed) {
        const int layer = document.LayerOf(id);
        if (layer < 0) {
            if (shown_.erase(id) != 0) arts->Add(ArtJson(id, nullptr, -1, 0));
            continue;
        }
        placed.push_back(Place{layer, document.PositionInLayer(id), id});
    }
    std::sort(placed.begin(), placed.end());
    std::string line = "null";
    for (const Place& place : placed) {
        const Art& art = *document.FindArt(place.id);
        const auto& ids = document.Layers()[static_cast<size_t>(place.layer)].arts;
        const int32_t below = place.position == 0 ? 0 : ids[place.position - 1];
        std::string json = ArtJson(place.id, &art, place.layer, below);
        const auto known = shown_.find(place.id);
        // Art the module only read is no change to the picture; art that moved in the paint order is.
        const bool same = known != shown_.end() && known->second == json;
        if (!same) {
            arts->Add(json);
            shown_[place.id] = std::move(json);
        }
        if (art.madeByPlugin && !same) line = LineJson(art);
    }
    return line;
}

std::string WebApp::NewBoxes() {
    JsonArray boxes;
    const auto& closed = host_->dialogs().Boxes();
    for (; boxesShown_ < closed.size(); ++boxesShown_) {
        const ClosedBox& box = closed[boxesShown_];
        JsonArray texts;
        JsonArray said;
        for (const BoxItem& item : box.items) {
            if (item.text.empty()) continue;
            texts.Add(JsonObject::Quote(item.text));
            if (item.className == "static") said.Add(JsonObject::Quote(item.text));
        }
        boxes.Add(JsonObject()
                      .Field("name", box.name)
                      .Field("title", box.title)
                      .Field("svg", RenderBoxSvg(box, host_->Resources()))
                      .Raw("texts", texts.Text())
                      .Raw("said", said.Text())
                      .Text());
    }
    return boxes.Text();
}

std::string WebApp::SessionText() const { return session_ ? session_->Text() : ""; }

std::string WebApp::SessionSince(size_t from) const {
    if (!session_ || from >= session_->Text().size()) return "";
    return session_->Text().substr(from);
}

// Empty when the drawing passes the picture budget, as simhost then writes none.
std::string WebApp::Picture() const {
    std::string error;
    return host_ ? RenderSvg(host_->document(), &error, budget_).value_or("") : "";
}

std::string WebApp::Cursor(int id) const {
    std::string error;
    const auto image = host_ && host_->Resources() != nullptr && id >= 0 && id <= 0xFFFF
                           ? LoadCursorGroup(*host_->Resources(), static_cast<uint16_t>(id), &error)
                           : std::nullopt;
    if (!image) return JsonObject().Field("ok", false).Field("error", error).Text();
    std::string pixels;
    for (const CursorPixel pixel : image->pixels) {
        switch (pixel) {
            case CursorPixel::Transparent: pixels.push_back('.'); break;
            case CursorPixel::Black: pixels.push_back('b'); break;
            case CursorPixel::White: pixels.push_back('w'); break;
            case CursorPixel::Inverted: pixels.push_back('i'); break;
        }
    }
    return JsonObject()
        .Field("ok", true)
        .Field("width", static_cast<double>(image->width))
        .Field("height", static_cast<double>(image->height))
        .Field("hotX", static_cast<double>(image->hotX))
        .Field("hotY", static_cast<double>(image->hotY))
        .Field("pixels", pixels)
        .Text();
}

}  // namespace simhost
