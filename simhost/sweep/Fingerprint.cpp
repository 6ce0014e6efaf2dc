#include "simhost/sweep/Fingerprint.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "simhost/document/Handles.h"

namespace simhost {

namespace {

// A multiply-and-shift mix of 64-bit words, eight bytes at a time (a
// fingerprint is taken after every line of a run, of every art and step of
// undo): a run wrongly taken for its plain play would hide its breaches, and
// two different states agree by chance about once in 2^64.
class Hasher {
public:
    void Bytes(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (; size >= 8; bytes += 8, size -= 8) Word(Load(bytes, 8));
        if (size > 0) Word(Load(bytes, size) ^ (uint64_t{size} << 59));
    }
    void Number(int64_t number) { Word(static_cast<uint64_t>(number)); }
    void Real(float real) { Number(std::bit_cast<int32_t>(real)); }
    // Its length first, so that two texts side by side cannot read as others.
    void Text(const std::string& text) {
        Number(static_cast<int64_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    void At(Point point) {
        Real(point.x);
        Real(point.y);
    }
    uint64_t value() const { return value_; }

private:
    static uint64_t Load(const unsigned char* bytes, size_t size) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, size);
        return word;
    }
    void Word(uint64_t word) {
        value_ = (value_ ^ word) * 0x9e3779b97f4a7c15u;
        value_ ^= value_ >> 29;
    }

    uint64_t value_ = 0xcbf29ce484222325u;
};

// Floats and whole numbers without padding: their bytes are their values.
template <typename Record>
void AddPlain(Hasher& hash, const Record* records, size_t count) {
    static_assert(sizeof(PathSegment) == 7 * 4 && sizeof(PathStyle) == 12 * 4);
    hash.Number(static_cast<int64_t>(count));
    hash.Bytes(records, count * sizeof(Record));
}

void Add(Hasher& hash, const Art& art) {
    hash.Number(art.id);
    hash.Number(art.type);
    hash.Number(art.attributes);
    AddPlain(hash, art.segments.data(), art.segments.size());
    hash.Number(art.closed);
    AddPlain(hash, &art.style, 1);
    hash.At(art.text.origin);
    hash.Real(art.text.size);
    hash.Text(art.text.text);
    hash.Number(art.madeByPlugin);
}

void Add(Hasher& hash, const Transaction& transaction) {
    hash.Number(static_cast<int64_t>(transaction.size()));
    for (const ArtChange& change : transaction) {
        hash.Number(change.artId);
        hash.Number(change.before.has_value());
        if (change.before) Add(hash, *change.before);
        hash.Number(change.layer);
        hash.Number(static_cast<int64_t>(change.position));
    }
}

void Add(Hasher& hash, const std::vector<Transaction>& steps) {
    hash.Number(static_cast<int64_t>(steps.size()));
    for (const Transaction& step : steps) Add(hash, step);
}

void Add(Hasher& hash, const Document& document) {
    for (const Layer& layer : document.Layers()) {
        hash.Text(layer.name);
        hash.Number(layer.visible);
        hash.Number(layer.editable);
        hash.Number(static_cast<int64_t>(layer.arts.size()));
        for (const int32_t id : layer.arts) hash.Number(id);
    }
    hash.Number(document.CurrentLayer());
    document.ForEachArt([&](const Art& art) { Add(hash, art); });
    hash.Number(document.NextArtId());
    AddPlain(hash, &document.currentStyle, 1);
    hash.Real(document.tolerance);
    hash.Number(document.TransactionOpen());
    Add(hash, document.OpenChanges());
    Add(hash, document.UndoStack());
    Add(hash, document.RedoStack());
}

void Add(Hasher& hash, const HitRecord& hit) {
    hash.Number(hit.hitFlag);
    hash.Number(hit.hitType);
    hash.Number(hit.segmentIndex);
    hash.Number(IdOf(hit.art));
    hash.Number(hit.auxValue);
    hash.At(hit.hitPoint);
    hash.Real(hit.segmentParameter);
    for (const int32_t reserved : hit.hostReserved) hash.Number(reserved);
}

// Blocks by their number, not their address, which differs from run to run;
// their bytes as they are: a pointer kept in one makes two runs differ, and
// a run that only might have come back plays on to the end.
void AddBlocks(Hasher& hash, const BlockTable& table) {
    std::vector<std::pair<const void*, const BlockTable::Block*>> blocks;
    for (const auto& [address, block] : table.Blocks()) blocks.emplace_back(address, &block);
    std::sort(blocks.begin(), blocks.end(),
              [](const auto& a, const auto& b) { return a.second->number < b.second->number; });
    for (const auto& [address, block] : blocks) {
        hash.Number(block->number);
        hash.Text(block->name);
        hash.Number(static_cast<int64_t>(block->size));
        hash.Bytes(address, block->size);
    }
}

void Add(Hasher& hash, const ToolboxTool& tool) {
    hash.Text(tool.name);
    hash.Number(tool.number);
    hash.Number(tool.fromPlugin);
    hash.Text(tool.tooltip);
    hash.Number(tool.firstToolNumber);
    hash.Number(tool.secondToolNumber);
    hash.Number(tool.options);
    hash.Number(static_cast<int64_t>(tool.icons.size()));
    for (const int32_t icon : tool.icons) hash.Number(icon);
}

void AddModule(Hasher& hash, const Host& host) {
    hash.Number(host.Loaded());
    const void* globals = host.GlobalsReference();
    const int block = host.State().blocks.NumberOf(globals);
    hash.Number(globals == nullptr ? 0 : block != 0 ? block : -1);
    if (globals != nullptr && block == 0) hash.Bytes(&globals, sizeof globals);
}

}  // namespace

uint64_t HostFingerprint(const Host& host) {
    const HostState& state = host.State();
    Hasher hash;
    Add(hash, state.document);
    hash.Number(state.shiftDown);
    hash.Number(state.altDown);
    hash.Number(state.optionWord);
    for (const auto& [key, value] : state.preferences) {
        hash.Text(key);
        hash.Bytes(&value, sizeof value);
    }
    for (const auto& [id, text] : state.listEntries) {
        hash.Number(id);
        hash.Text(text);
    }
    for (const ToolboxTool& tool : state.toolbox.Tools()) Add(hash, tool);
    for (int32_t icon = 1; const IconRecord* record = state.icons.Find(icon); ++icon) {
        hash.Number(record->resourceId);
        hash.Number(record->type);
    }
    AddBlocks(hash, state.blocks);
    // The records the module holds, not their numbers: a run whose failed hit
    // test made no record numbers the later ones one lower, and the module
    // only hands a number back.
    for (const auto& [id, hit] : state.hits.Hits()) Add(hash, hit);
    const auto cursor = state.cursors.CurrentId();
    hash.Number(cursor ? *cursor : -1);
    for (const FaultList::Fault& fault : state.faults.Armed()) {
        hash.Text(fault.suite);
        hash.Number(fault.entry);
        hash.Number(fault.code);
        hash.Number(fault.nth);
        hash.Number(fault.seen);
    }
    AddModule(hash, host);
    return hash.value();
}

}  // namespace simhost
