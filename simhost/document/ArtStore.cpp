/*
 * Holds the document's art and its undo history. Each art lives in arts_ at index id - 1: ids only
 * rise, and a removed art leaves its slot empty. Each layer lists its ids bottom to top, and
 * places_ gives every placed art its layer and a key that rises with its position, so
 * PositionInLayer can binary-search. EditArt and the other edits mark ids in changedArts_ and tell
 * the watcher. While a transaction is open, Touch saves each art's state before its first change,
 * and CommitTransaction pushes the saved states on the undo stack. Undo and redo both replay a
 * transaction backwards through Revert, which builds the inverse for the other stack.
 */
#include "simhost/document/ArtStore.h"

#include <algorithm>

#include "simhost/document/HostCodes.h"

namespace simhost {

namespace {

// SetSegmentCount refuses any count above this, as well as negative counts.
constexpr int16_t kMaxSegments = 32000;

}  // namespace

// Colors are 0..1 floats: a white fill, a black stroke of width 1, miter limit 4, and round caps
// and joins.
PathStyle DefaultPathStyle() {
    PathStyle style{};
    style.fillPaint = 0;
    style.strokePaint = 1;
    style.fillColor = RgbColor{1.0f, 1.0f, 1.0f};
    style.strokeColor = RgbColor{0.0f, 0.0f, 0.0f};
    style.strokeWidth = 1.0f;
    style.miterLimit = 4.0f;
    style.lineCap = 1;   // round
    style.lineJoin = 1;  // round
    return style;
}

// CreateArt gives each new path currentStyle, which starts as this default.
ArtStore::ArtStore() : currentStyle(DefaultPathStyle()) {}

// The id must already sit at arts[position]. Between two neighbours the key is their midpoint,
// e.g. 2.0 and 3.0 give 2.5 and a later insert below it gives 2.25. On top it is the lower
// neighbour's key plus 1, at the bottom the upper neighbour's key minus 1 (it may go negative),
// and alone it is 0.
void ArtStore::Placed(int32_t id, int layer, size_t position) {
    const auto& arts = layers_[static_cast<size_t>(layer)].arts;
    const bool hasBelow = position > 0;
    const bool hasAbove = position + 1 < arts.size();
    double key = 0.0;
    if (hasBelow && hasAbove) {
        const double below = Key(arts[position - 1]);
        const double above = Key(arts[position + 1]);
        key = below + (above - below) / 2.0;
        if (!(below < key && key < above)) {
            // No room left between the two: number the whole layer afresh.
            for (size_t i = 0; i < arts.size(); ++i) places_[arts[i]] = Place{layer, static_cast<double>(i)};
            key = static_cast<double>(position);
        }
    } else if (hasBelow) {
        key = Key(arts[position - 1]) + 1.0;
    } else if (hasAbove) {
        key = Key(arts[position + 1]) - 1.0;
    }
    places_[id] = Place{layer, key};
    Changed(id);
}

// The id still comes out of TakeChangedArts, so a removal is reported like a change; with its
// place gone, LayerOf gives -1. The caller takes the id out of the layer's list.
void ArtStore::Removed(int32_t id) {
    changedArts_.Insert(id);
    if (watcher_ != nullptr) watcher_->Removed(id);
    places_.erase(id);
}

void ArtStore::Changed(int32_t id) {
    if (watcher_ != nullptr) watcher_->Changed(id);
    changedArts_.Insert(id);
}

size_t ArtStore::PositionInLayer(int32_t id) const {
    const auto place = places_.find(id);
    if (place == places_.end()) return SIZE_MAX;
    const auto& arts = layers_[static_cast<size_t>(place->second.layer)].arts;
    const double key = place->second.key;
    // The search relies on keys rising along the layer's list. SIZE_MAX comes back when the art
    // has no place, or when the slot found holds another id.
    const auto at = std::lower_bound(arts.begin(), arts.end(), key,
                                     [this](int32_t other, double k) { return Key(other) < k; });
    return at != arts.end() && *at == id ? static_cast<size_t>(at - arts.begin()) : SIZE_MAX;
}

// The new layer becomes current, and it is painted last because ArtsInPaintOrder walks layers by
// index.
int ArtStore::AddLayer(const std::string& name, bool visible, bool editable) {
    layers_.push_back(Layer{name, visible, editable, {}});
    currentLayer_ = static_cast<int>(layers_.size()) - 1;
    return currentLayer_;
}

// Names need not be unique: the lowest index with the name wins.
int ArtStore::FindLayer(const std::string& name) const {
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int32_t ArtStore::AddPath(std::vector<PathSegment> segments, bool closed, const PathStyle& style, int32_t attributes) {
    Art art;
    art.type = kArtTypePath;
    art.attributes = attributes;
    art.segments = std::move(segments);
    art.closed = closed;
    art.style = style;
    return AddOnTop(std::move(art));
}

int32_t ArtStore::AddText(const TextArt& text, const PathStyle& style, int32_t attributes) {
    Art art;
    art.type = kArtTypeText;
    art.attributes = attributes;
    art.style = style;
    art.text = text;
    return AddOnTop(std::move(art));
}

// Unlike CreateArt, this ignores whether the layer is hidden or locked and records nothing in an
// open transaction; an empty store first gets "Layer 1".
int32_t ArtStore::AddOnTop(Art&& art) {
    if (layers_.empty()) AddLayer("Layer 1");
    const int32_t id = art.id = nextId_++;
    auto& arts = layers_[static_cast<size_t>(currentLayer_)].arts;
    arts.push_back(id);
    arts_.emplace_back(std::move(art));  // at id - 1: ids only grow
    ++artCount_;
    Placed(id, currentLayer_, arts.size() - 1);
    return id;
}

const std::optional<Art>* ArtStore::Slot(int32_t id) const {
    // Ids start at 1, so 0, negatives and ids past the last slot give null.
    if (id < 1 || static_cast<size_t>(id) > arts_.size()) return nullptr;
    return &arts_[static_cast<size_t>(id) - 1];
}

void ArtStore::Put(int32_t id, std::optional<Art> art) {
    std::optional<Art>& slot = arts_.at(static_cast<size_t>(id) - 1);
    // artCount_ counts filled slots: filling an empty slot adds 1, emptying a filled one takes 1,
    // and replacing one art with another leaves it unchanged.
    artCount_ = artCount_ - (slot ? 1 : 0) + (art ? 1 : 0);
    slot = std::move(art);
}

const Art* ArtStore::FindArt(int32_t id) const {
    const std::optional<Art>* slot = Slot(id);
    return slot != nullptr && *slot ? &**slot : nullptr;
}

Art* ArtStore::EditArt(int32_t id) {
    if (FindArt(id) == nullptr) return nullptr;
    // The art is marked changed before it is handed out, so any caller that gets the pointer
    // counts as an edit.
    Changed(id);
    return &*arts_[static_cast<size_t>(id) - 1];
}

int ArtStore::LayerOf(int32_t id) const {
    const auto place = places_.find(id);
    return place == places_.end() ? -1 : place->second.layer;
}

std::vector<std::pair<int, const Art*>> ArtStore::ArtsInPaintOrder() const {
    std::vector<std::pair<int, const Art*>> result;
    for (size_t i = 0; i < layers_.size(); ++i) {
        for (int32_t id : layers_[i].arts) result.emplace_back(static_cast<int>(i), FindArt(id));
    }
    return result;
}

// Only paths can be made. With a reference of 0 the art goes into the current layer, otherwise
// into the reference's layer; a hidden or non-editable layer gives kErrorLocked.
ErrorCode ArtStore::CreateArt(int16_t type, int16_t paintOrder, int32_t reference, int32_t* created) {
    if (created == nullptr || type != kArtTypePath) return kErrorBadParameter;
    if (paintOrder < kPaintOrderAboveAll || paintOrder > kPaintOrderBelowReference) return kErrorBadParameter;
    if (layers_.empty()) return kErrorNoDocument;
    int layerIndex = currentLayer_;
    if (reference != 0) {
        layerIndex = LayerOf(reference);
        if (layerIndex < 0) return kErrorBadParameter;
    }
    if (layerIndex < 0 || static_cast<size_t>(layerIndex) >= layers_.size()) return kErrorBadParameter;
    Layer& layer = layers_[static_cast<size_t>(layerIndex)];
    if (!layer.visible || !layer.editable) return kErrorLocked;

    auto position = layer.arts.end();
    const auto at = layer.arts.begin() + static_cast<std::ptrdiff_t>(
                                              reference == 0 ? layer.arts.size() : PositionInLayer(reference));
    // Lower indexes are painted first. With layer [5, 7, 9] and reference 7, AboveReference gives
    // [5, 7, new, 9] and BelowReference gives [5, new, 7, 9].
    switch (paintOrder) {
        case kPaintOrderAboveAll: position = layer.arts.end(); break;
        case kPaintOrderBelowAll: position = layer.arts.begin(); break;
        case kPaintOrderAboveReference: position = reference == 0 ? layer.arts.end() : at + 1; break;
        case kPaintOrderBelowReference: position = reference == 0 ? layer.arts.begin() : at; break;
        default: break;
    }
    Art art;
    art.id = nextId_++;
    art.type = kArtTypePath;
    art.style = currentStyle;
    art.madeByPlugin = true;
    const auto placed = layer.arts.insert(position, art.id);
    arts_.emplace_back(art);  // at id - 1
    ++artCount_;
    Placed(art.id, layerIndex, static_cast<size_t>(placed - layer.arts.begin()));
    // A change with no prior state marks a creation, so reverting it removes the art again.
    if (transactionOpen_) open_.push_back(ArtChange{art.id, std::nullopt});
    *created = art.id;
    return kNoError;
}

ErrorCode ArtStore::FirstArtOfLayer(int layer, int32_t* first) const {
    if (first == nullptr) return kErrorBadParameter;
    if (layer < 0) layer = currentLayer_;
    if (layers_.empty()) {
        *first = 0;
        return kNoError;
    }
    if (static_cast<size_t>(layer) >= layers_.size()) return kErrorBadParameter;
    const auto& arts = layers_[static_cast<size_t>(layer)].arts;
    *first = arts.empty() ? 0 : arts.back();
    return kNoError;
}

ErrorCode ArtStore::EditablePath(int32_t id, Art** art) {
    Art* found = EditArt(id);
    if (found == nullptr) return kErrorBadParameter;
    if (found->type != kArtTypePath) return kErrorWrongArtType;
    const int layer = LayerOf(id);
    // A missing art gives a bad parameter and a non-path the wrong type; a locked art, an unplaced
    // art or a non-editable layer gives kErrorLocked.
    if ((found->attributes & kArtAttributeLocked) != 0 || layer < 0 || !layers_[static_cast<size_t>(layer)].editable)
        return kErrorLocked;
    *art = found;
    return kNoError;
}

ErrorCode ArtStore::SetSegmentCount(int32_t path, int16_t count) {
    if (count < 0 || count > kMaxSegments) return kErrorBadParameter;
    Art* art = nullptr;
    const ErrorCode result = EditablePath(path, &art);
    if (result != kNoError) return result;
    // Touch runs before the resize so undo keeps the old segments; new segments are blank corners,
    // and shrinking drops the tail.
    Touch(path);
    PathSegment blank{};
    blank.corner = 1;
    art->segments.resize(static_cast<size_t>(count), blank);
    return kNoError;
}

ErrorCode ArtStore::StoreSegments(int32_t path, int16_t first, int16_t count, const PathSegment* segments) {
    Art* art = nullptr;
    const ErrorCode result = EditablePath(path, &art);
    if (result != kNoError) return result;
    if (first < 0 || count < 0 || (count > 0 && segments == nullptr)) return kErrorBadParameter;
    // The sum is taken in size_t, so it cannot overflow int16_t: with 10 segments, first 8 and
    // count 3 give 11, which is refused.
    if (static_cast<size_t>(first) + static_cast<size_t>(count) > art->segments.size()) return kErrorBadParameter;
    Touch(path);
    std::copy(segments, segments + count, art->segments.begin() + first);
    return kNoError;
}

ErrorCode ArtStore::SetClosed(int32_t path, bool closed) {
    Art* art = nullptr;
    const ErrorCode result = EditablePath(path, &art);
    if (result != kNoError) return result;
    Touch(path);
    art->closed = closed;
    return kNoError;
}

// Unlike the path edits, any art type is accepted here, and neither locks nor layers are checked.
ErrorCode ArtStore::ApplyStyle(int32_t id, const PathStyle& style) {
    Art* art = EditArt(id);
    if (art == nullptr) return kErrorBadParameter;
    Touch(id);
    art->style = style;
    return kNoError;
}

void ArtStore::Touch(int32_t id) {
    if (!transactionOpen_) return;
    // Only the first touch in a transaction saves the art, so reverting restores the state from
    // before the transaction.
    for (const ArtChange& change : open_) {
        if (change.artId == id) return;
    }
    open_.push_back(ArtChange{id, *FindArt(id)});
}

void ArtStore::Revert(Transaction& transaction, Transaction* inverse) {
    // Changes are undone newest first. The art's current state and place are recorded before each
    // one is applied, so replaying the inverse redoes it.
    for (auto it = transaction.rbegin(); it != transaction.rend(); ++it) {
        const int layer = LayerOf(it->artId);
        const size_t position = PositionInLayer(it->artId);
        if (inverse != nullptr) {
            const Art* now = FindArt(it->artId);
            inverse->push_back(now == nullptr ? ArtChange{it->artId, std::nullopt}
                                              : ArtChange{it->artId, *now, layer, position});
        }
        if (it->before) {
            if (layer < 0 && it->layer >= 0) {
                // Art this change took away (an undone creation, made again) returns to its place.
                auto& arts = layers_[static_cast<size_t>(it->layer)].arts;
                // Clamped in case the layer has since grown shorter.
                const size_t at = std::min(it->position, arts.size());
                arts.insert(arts.begin() + static_cast<std::ptrdiff_t>(at), it->artId);
                Put(it->artId, *it->before);
                Placed(it->artId, it->layer, at);
                continue;
            }
            Put(it->artId, *it->before);
            Changed(it->artId);
            continue;
        }
        if (layer >= 0) {
            auto& arts = layers_[static_cast<size_t>(layer)].arts;
            Removed(it->artId);
            // The position was read before Removed dropped the place; SIZE_MAX skips the erase.
            if (position < arts.size()) arts.erase(arts.begin() + static_cast<std::ptrdiff_t>(position));
        }
        Put(it->artId, std::nullopt);
    }
    transaction.clear();
}

void ArtStore::OpenTransaction() {
    // Transactions never nest: opening one while another is open commits the earlier one.
    if (transactionOpen_) CommitTransaction();
    transactionOpen_ = true;
}

void ArtStore::CommitTransaction() {
    // An empty transaction leaves both stacks alone. A non-empty one clears redo, whose states
    // were built on the state this one replaces.
    if (!open_.empty()) {
        undoStack_.push_back(std::move(open_));
        redoStack_.clear();
    }
    open_.clear();
    transactionOpen_ = false;
}

// Undoes the open changes with no inverse; the transaction stays open, now empty.
void ArtStore::RevertTransaction() { Revert(open_, nullptr); }

bool ArtStore::UndoStep() { return MoveStep(undoStack_, redoStack_); }

bool ArtStore::RedoStep() { return MoveStep(redoStack_, undoStack_); }

bool ArtStore::MoveStep(std::vector<Transaction>& from, std::vector<Transaction>& to) {
    // Open work is committed first, so it becomes the step that gets undone; undo feeds the redo
    // stack and redo feeds the undo stack.
    if (transactionOpen_) CommitTransaction();
    if (from.empty()) return false;
    Transaction inverse;
    Revert(from.back(), &inverse);
    from.pop_back();
    to.push_back(std::move(inverse));
    return true;
}

std::vector<int32_t> ArtStore::TakeChangedArts() { return changedArts_.Take(); }

void ArtIdSet::Insert(int32_t id) {
    // marks_ says which ids are in the set; order_ keeps insertion order and may hold stale or
    // repeated ids after Erase.
    const auto at = static_cast<size_t>(id);
    if (at >= marks_.size()) marks_.resize(at + 1);
    if (marks_[at]) return;
    marks_[at] = true;
    ++count_;
    order_.push_back(id);
    // Ids erased and inserted again, over and over, must not make the list grow without end.
    if (order_.size() > 2 * count_ + 64) {
        // For example, with 10 ids marked and 85 entries listed (more than 84), the list is
        // rebuilt from Take, which unmarks the ids, so they are marked again.
        std::vector<int32_t> ids = Take();
        for (int32_t kept : ids) marks_[static_cast<size_t>(kept)] = true;
        count_ = ids.size();
        order_ = std::move(ids);
    }
}

void ArtIdSet::Erase(int32_t id) {
    const auto at = static_cast<size_t>(id);
    // Only the mark is cleared; the id stays in order_, and Take skips it.
    if (at < marks_.size() && marks_[at]) {
        marks_[at] = false;
        --count_;
    }
}

std::vector<int32_t> ArtIdSet::Take() {
    std::vector<int32_t> ids;
    ids.reserve(count_);
    for (int32_t id : order_) {
        const auto at = static_cast<size_t>(id);
        // Clearing the mark as it goes keeps an id that appears twice in order_ from coming out
        // twice.
        if (!marks_[at]) continue;
        marks_[at] = false;
        ids.push_back(id);
    }
    order_.clear();
    count_ = 0;
    // The ids come back in ascending order, not in the order they changed.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace simhost
