#include "simhost/web/WebApp.h"

#include <algorithm>
#include <utility>
#include <vector>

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

std::string WebApp::ArtJson(int32_t id) const {
    const Document& document = host_->document();
    const Art* art = document.FindArt(id);
    const int layer = document.LayerOf(id);
    JsonObject json;
    json.Field("id", static_cast<double>(id));
    if (art == nullptr || layer < 0) return json.Field("removed", true).Text();
    // The art directly below it in its layer (0: none), which the page's element follows.
    const auto& arts = document.Layers()[static_cast<size_t>(layer)].arts;
    const auto at = std::find(arts.begin(), arts.end(), id);
    const int32_t below = at == arts.begin() || at == arts.end() ? 0 : *(at - 1);
    return json.Field("layer", static_cast<double>(layer))
        .Field("below", static_cast<double>(below))
        .Field("svg", ArtElement(*art, picture_.height))
        .Text();
}

std::string WebApp::Open(const std::string& session) {
    session_.reset();
    host_.reset();  // one host is current at a time: the old one goes first
    host_ = std::make_unique<Host>();
    host_->tracing = false;
    picture_ = simhost::Picture{};
    report_.str("");
    boxesShown_ = 0;
    std::string error;
    if (!LoadLinkedPlugin(*host_, resources_, &error)) return JsonObject().Field("ok", false).Field("error", error).Text();
    session_ = std::make_unique<LiveSession>(*host_, &picture_, report_, options_, "page.session");
    const bool played = session_->Play(session, &error);
    host_->document().TakeChangedArts();  // the scene below holds them all

    JsonArray arts;
    for (const auto& [layer, art] : host_->document().ArtsInPaintOrder()) arts.Add(ArtJson(art->id));
    JsonObject scene;
    scene.Field("ok", played).Field("error", error);
    scene.Field("width", picture_.width).Field("height", picture_.height);
    // The picture without its art: the ground, the guides and the title.
    scene.Field("frame", RenderSvg(Document(), picture_));
    scene.Raw("arts", arts.Text());
    return scene.Raw("update", Changes(played, error)).Text();
}

std::string WebApp::Play(const std::string& lines) {
    if (!session_) return JsonObject().Field("ok", false).Field("error", "no drawing is open").Text();
    std::string error;
    const bool ok = session_->Play(lines, &error);
    return Changes(ok, error);
}

std::string WebApp::Changes(bool ok, const std::string& error) {
    Document& document = host_->document();
    std::vector<int32_t> changed = document.TakeChangedArts();
    // In paint order, so that the art an element follows is in place before it.
    const auto order = changed.empty() ? decltype(document.ArtsInPaintOrder()){} : document.ArtsInPaintOrder();
    std::vector<std::pair<size_t, int32_t>> placed;
    JsonArray arts;
    for (const int32_t id : changed) {
        if (document.LayerOf(id) < 0) arts.Add(ArtJson(id));
    }
    for (size_t i = 0; i < order.size() && placed.size() < changed.size(); ++i) {
        if (std::binary_search(changed.begin(), changed.end(), order[i].second->id)) placed.emplace_back(i, order[i].second->id);
    }
    JsonObject line;
    for (const auto& [position, id] : placed) {
        arts.Add(ArtJson(id));
        const Art& art = *document.FindArt(id);
        if (art.madeByPlugin && art.segments.size() >= 2) {
            line = JsonObject()
                       .Field("x1", art.segments.front().point.x)
                       .Field("y1", art.segments.front().point.y)
                       .Field("x2", art.segments.back().point.x)
                       .Field("y2", art.segments.back().point.y);
        }
    }

    JsonArray boxes;
    const auto& closed = host_->dialogs().Boxes();
    for (; boxesShown_ < closed.size(); ++boxesShown_) {
        const ClosedBox& box = closed[boxesShown_];
        JsonArray texts;
        for (const BoxItem& item : box.items) {
            if (!item.text.empty()) texts.Add(JsonObject::Quote(item.text));
        }
        boxes.Add(JsonObject()
                      .Field("name", box.name)
                      .Field("title", box.title)
                      .Field("svg", RenderBoxSvg(box, host_->Resources()))
                      .Raw("texts", texts.Text())
                      .Text());
    }

    const auto cursor = host_->CurrentCursorId();
    JsonObject update;
    update.Field("ok", ok).Field("error", error);
    update.Raw("arts", arts.Text());
    update.Raw("cursor", cursor ? std::to_string(*cursor) : "null");
    update.Raw("line", line.Text() == "{}" ? "null" : line.Text());
    update.Raw("boxes", boxes.Text());
    update.Raw("layers", LayersJson(document));
    update.Field("current", static_cast<double>(document.CurrentLayer()));
    update.Field("undo", static_cast<double>(document.UndoSteps())).Field("redo", static_cast<double>(document.RedoSteps()));
    update.Field("report", report_.str());
    report_.str("");
    return update.Text();
}

std::string WebApp::SessionText() const { return session_ ? session_->Text() : ""; }

std::string WebApp::Picture() const { return host_ ? RenderSvg(host_->document(), picture_) : ""; }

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
