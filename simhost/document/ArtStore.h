// The document's art and layers, their paint order, and undo. Art is known
// by id, so a stale handle is detected rather than followed.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/ArtSuite.h"
#include "host/Records.h"

namespace simhost {

// Art types, paint orders and attribute bits are those of host/ArtSuite.h.

struct TextArt {
    Point origin{};  // left end of the baseline
    float size = 12.0f;
    std::string text;
};

struct Art {
    int32_t id = 0;
    int16_t type = kArtTypePath;
    int32_t attributes = 0;
    std::vector<PathSegment> segments;  // paths only
    bool closed = false;
    PathStyle style{};
    TextArt text;                       // text only
    bool madeByPlugin = false;          // created through the art suite's CreateArt
};

struct Layer {
    std::string name;
    bool visible = true;
    bool editable = true;
    std::vector<int32_t> arts;  // paint order, bottom first
};

// One recorded change: the art's state before it (none: the change created it).
// Art that the change took out of its layer goes back to `layer` at `position`.
struct ArtChange {
    int32_t artId = 0;
    std::optional<Art> before;
    int layer = -1;
    size_t position = 0;
};
using Transaction = std::vector<ArtChange>;

// Where an art stands in the paint order: its layer, and a key that grows
// from the bottom of the layer to its top.
struct Place {
    int layer = 0;
    double key = 0.0;
};

// A set of art ids, which count up from 1: a mark per id and the ids in the
// order they came, so that a whole drawing goes in quickly.
class ArtIdSet {
public:
    void Insert(int32_t id);
    void Erase(int32_t id);
    size_t Size() const { return count_; }
    // The ids, each once, in ascending order; the set is left empty.
    std::vector<int32_t> Take();

private:
    std::vector<bool> marks_;     // by id
    std::vector<int32_t> order_;  // may also hold ids erased since (unmarked) or twice
    size_t count_ = 0;
};

// Told of every art whose outline may have changed and of every art that
// leaves the paint order, as it happens.
class ArtWatcher {
public:
    virtual void Changed(int32_t id) = 0;
    virtual void Removed(int32_t id) = 0;

protected:
    ~ArtWatcher() = default;
};

class ArtStore {
public:
    ArtStore();

    // The watcher told of each change from now on (none: nobody).
    void Watch(ArtWatcher* watcher) { watcher_ = watcher; }

    // --- Set-up (not undoable) ---
    // Adds a layer on top and makes it current. Returns its index.
    int AddLayer(const std::string& name, bool visible = true, bool editable = true);
    // The layer called `name`, or -1.
    int FindLayer(const std::string& name) const;
    void SetCurrentLayer(int index) { currentLayer_ = index; }
    int CurrentLayer() const { return currentLayer_; }
    // Places art on top of the current layer. Returns its id.
    int32_t AddPath(std::vector<PathSegment> segments, bool closed, const PathStyle& style, int32_t attributes);
    int32_t AddText(const TextArt& text, const PathStyle& style, int32_t attributes);

    // --- Reading ---
    const std::vector<Layer>& Layers() const { return layers_; }
    Layer& LayerAt(int index) { return layers_.at(static_cast<size_t>(index)); }
    const Art* FindArt(int32_t id) const;
    // Art `id` to change: marked as changed (the page draws it again, the
    // watcher is told) before the caller changes it.
    Art* EditArt(int32_t id);
    // The layer that holds art `id`, or -1.
    int LayerOf(int32_t id) const;
    // Where art `id` lies in its layer's paint order; SIZE_MAX when it lies in no layer.
    size_t PositionInLayer(int32_t id) const;
    // Every art in paint order (bottom layer first), with its layer.
    std::vector<std::pair<int, const Art*>> ArtsInPaintOrder() const;
    // Every art, in a layer or not (taken out, kept for undo): `visit(art)` in
    // the order of their ids. How many there are, and the id the next one gets.
    template <class Visit>
    void ForEachArt(const Visit& visit) const {
        for (const std::optional<Art>& slot : arts_) {
            if (slot) visit(*slot);
        }
    }
    size_t ArtCount() const { return artCount_; }
    int32_t NextArtId() const { return nextId_; }
    // The place of every art that lies in a layer.
    const std::unordered_map<int32_t, Place>& Places() const { return places_; }

    PathStyle currentStyle{};

    // --- Suite operations (undoable, recorded in the open transaction) ---
    // Creates empty art of `type` placed by `paintOrder` relative to `reference`
    // (0: none). Only paths can be created.
    ErrorCode CreateArt(int16_t type, int16_t paintOrder, int32_t reference, int32_t* created);
    // The topmost art of layer `layer` (-1: the current layer); 0 when it is empty.
    ErrorCode FirstArtOfLayer(int layer, int32_t* first) const;
    ErrorCode SetSegmentCount(int32_t path, int16_t count);
    ErrorCode StoreSegments(int32_t path, int16_t first, int16_t count, const PathSegment* segments);
    ErrorCode SetClosed(int32_t path, bool closed);
    ErrorCode ApplyStyle(int32_t art, const PathStyle& style);

    // --- Undo ---
    // Changes are recorded into the open transaction; Commit makes it one
    // user-level step (when it changed anything).
    void OpenTransaction();
    void CommitTransaction();
    bool TransactionOpen() const { return transactionOpen_; }
    // The undo suite's UndoRecentChanges: takes back what the open transaction changed so far.
    void RevertTransaction();
    // The user's undo: takes back the last committed step. False when there is none.
    bool UndoStep();
    size_t UndoSteps() const { return undoStack_.size(); }
    // The user's redo: makes again the last step undone, until a new step is committed.
    bool RedoStep();
    size_t RedoSteps() const { return redoStack_.size(); }
    // The steps themselves, and what the open transaction changed so far.
    const std::vector<Transaction>& UndoStack() const { return undoStack_; }
    const std::vector<Transaction>& RedoStack() const { return redoStack_; }
    const Transaction& OpenChanges() const { return open_; }

    // The art made, changed or taken away since the last call, for a view
    // that redraws only those; a layer's visibility is not art.
    std::vector<int32_t> TakeChangedArts();

private:
    // Gives `art` the next id and places it on top of the current layer. Returns its id.
    int32_t AddOnTop(Art&& art);
    // Gives art `id`, just placed at `position` of layer `layer`, its place.
    void Placed(int32_t id, int layer, size_t position);
    // Takes art `id`'s place away (before it leaves its layer).
    void Removed(int32_t id);
    // Marks art `id` as changed, for the page and the watcher.
    void Changed(int32_t id);
    double Key(int32_t id) const { return places_.at(id).key; }
    // Records art `id`'s state before its first change in the open transaction.
    void Touch(int32_t id);
    // Takes `transaction` back; *inverse (if given) becomes the transaction that makes it again.
    void Revert(Transaction& transaction, Transaction* inverse);
    // Takes back the last step of `from` and files the step that makes it again in `to`.
    bool MoveStep(std::vector<Transaction>& from, std::vector<Transaction>& to);
    ErrorCode EditablePath(int32_t id, Art** art);
    // Art `id`'s slot; null for an id not given yet.
    const std::optional<Art>* Slot(int32_t id) const;
    // Art `id` becomes `art` (made again, or changed back), or leaves the store (nullopt).
    void Put(int32_t id, std::optional<Art> art);

    std::vector<Layer> layers_;
    // Ids count up from 1 and are never given again, so art `id` is at
    // id - 1; art undone away leaves its slot empty. A deque keeps each art
    // where it is as more come.
    std::deque<std::optional<Art>> arts_;
    size_t artCount_ = 0;
    std::unordered_map<int32_t, Place> places_;
    int currentLayer_ = 0;
    int32_t nextId_ = 1;
    bool transactionOpen_ = false;
    Transaction open_;
    std::vector<Transaction> undoStack_;
    std::vector<Transaction> redoStack_;
    ArtIdSet changedArts_;
    ArtWatcher* watcher_ = nullptr;
};

// The default style of a new document: stroked black, 1 unit wide, not filled.
PathStyle DefaultPathStyle();

}  // namespace simhost
