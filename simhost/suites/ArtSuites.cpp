// Art and paths: "AI Art Suite" (host/ArtSuite.h), "AI Path Suite"
// (host/PathSuite.h), "AI Path Style Suite" (host/PathStyleSuite.h), "AI
// Matching Art Suite" (host/MatchingArtSuite.h) and "AI Pathfinder Suite"
// (host/PathfinderSuite.h). The document (simhost/document) does the work;
// entries that only read art find it through FindArtOf, so nothing is redrawn.
//
//   AI Art Suite: CreateArt, FirstArtOfLayer, LayerOfArt, TypeOfArt, ReadAttributes
//   AI Path Suite: SetSegmentCount, StoreSegments, SetClosed, ReadPathFlag
//   AI Path Style Suite: ApplyPathStyle, ReadCurrentPathStyle
//   AI Matching Art Suite: no entry the plug-in calls
//   AI Pathfinder Suite: no entry the plug-in calls
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// --- "AI Art Suite" ---

Reply CreateArt(HostState& state, int16_t type, int16_t paintOrder, ArtHandle reference, ArtHandle* created) {
    if (created == nullptr || (reference != nullptr && FindArtOf(state, reference) == nullptr)) return kErrorBadParameter;
    int32_t id = 0;
    const ErrorCode result = state.document.CreateArt(type, paintOrder, IdOf(reference), &id);
    if (result != kNoError) return result;
    *created = HandleOf<ArtHandle>(id);
    return Success(state, [&] { return HandleText("art", *created); });
}

// With no layer, the current one.
Reply FirstArtOfLayer(HostState& state, LayerHandle layer, ArtHandle* first) {
    const int index = layer == nullptr ? -1 : LayerIndexOf(state, layer);
    if (first == nullptr || (layer != nullptr && index < 0)) return kErrorBadParameter;
    int32_t id = 0;
    const ErrorCode result = state.document.FirstArtOfLayer(index, &id);
    if (result != kNoError) return result;
    *first = HandleOf<ArtHandle>(id);
    return Success(state, [&] { return HandleText("art", *first); });
}

Reply LayerOfArt(HostState& state, ArtHandle art, LayerHandle* layer) {
    if (FindArtOf(state, art) == nullptr || layer == nullptr) return kErrorBadParameter;
    *layer = HandleOf<LayerHandle>(state.document.LayerOf(IdOf(art)) + 1);
    return Success(state, [&] { return HandleText("layer", *layer); });
}

Reply TypeOfArt(HostState& state, ArtHandle art, int16_t* type) {
    const Art* found = FindArtOf(state, art);
    if (found == nullptr || type == nullptr) return kErrorBadParameter;
    *type = found->type;
    return Success(state, [&] { return std::to_string(*type); });
}

Reply ReadAttributes(HostState& state, ArtHandle art, int32_t mask, int32_t* attributes) {
    const Art* found = FindArtOf(state, art);
    if (found == nullptr || attributes == nullptr) return kErrorBadParameter;
    *attributes = found->attributes & mask;
    return Success(state, [&] { return std::to_string(*attributes); });
}

// --- "AI Path Suite" ---

Reply SetSegmentCount(HostState& state, ArtHandle path, int16_t count) {
    if (EditArtOf(state, path) == nullptr) return kErrorBadParameter;
    return state.document.SetSegmentCount(IdOf(path), count);
}

Reply StoreSegments(HostState& state, ArtHandle path, int16_t first, int16_t count, const PathSegment* segments) {
    if (EditArtOf(state, path) == nullptr) return kErrorBadParameter;
    return state.document.StoreSegments(IdOf(path), first, count, segments);
}

// The trace shows the first eight segments stored.
std::string StoreSegmentsArguments(const HostState& state, ArtHandle path, int16_t first, int16_t count,
                                   const PathSegment* segments) {
    std::string text = ArgumentsText(state, path, first, count);
    for (int i = 0; segments != nullptr && i < count && i < 8; ++i) {
        const PathSegment& segment = segments[i];
        text += ", [" + PointText(&segment.point) + " in " + PointText(&segment.inHandle) + " out " +
                PointText(&segment.outHandle) + " corner " + std::to_string(segment.corner) + "]";
    }
    return text;
}

Reply SetClosed(HostState& state, ArtHandle path, int32_t closed) {
    if (EditArtOf(state, path) == nullptr) return kErrorBadParameter;
    return state.document.SetClosed(IdOf(path), closed != 0);
}

// The path's closed flag.
Reply ReadPathFlag(HostState& state, ArtHandle path, int32_t* value) {
    const Art* art = FindArtOf(state, path);
    if (art == nullptr || value == nullptr) return kErrorBadParameter;
    if (art->type != kArtTypePath) return kErrorWrongArtType;
    *value = art->closed ? 1 : 0;
    return Success(state, [&] { return std::to_string(*value); });
}

// --- "AI Path Style Suite" ---

Reply ApplyPathStyle(HostState& state, ArtHandle art, const PathStyle* style) {
    if (EditArtOf(state, art) == nullptr || style == nullptr) return kErrorBadParameter;
    return state.document.ApplyStyle(IdOf(art), *style);
}

// The host knows every field of its current style.
Reply ReadCurrentPathStyle(HostState& state, PathStyle* style, PathStyleMap* map) {
    if (style == nullptr) return kErrorBadParameter;
    *style = state.document.currentStyle;
    if (map != nullptr) *map = PathStyleMap{1, 1, 1, 1, 1, 1, 1, 1};
    return Success(state, [style] { return StyleText(style); });
}

}  // namespace

const ArtSuite artTable = [] {
    ArtSuite table = UnimplementedTable<ArtSuite>();
    table.CreateArt = SIMHOST_ENTRY(Art, CreateArt);
    table.FirstArtOfLayer = SIMHOST_ENTRY(Art, FirstArtOfLayer);
    table.LayerOfArt = SIMHOST_ENTRY(Art, LayerOfArt);
    table.TypeOfArt = SIMHOST_ENTRY(Art, TypeOfArt);
    table.ReadAttributes = SIMHOST_ENTRY(Art, ReadAttributes);
    return table;
}();

const PathSuite pathTable = [] {
    PathSuite table = UnimplementedTable<PathSuite>();
    table.SetSegmentCount = SIMHOST_ENTRY(Path, SetSegmentCount);
    table.StoreSegments = EntryShownBy<kPathSuiteName, TRAX_ENTRY_NUMBER(PathSuite, StoreSegments), StoreSegments, StoreSegmentsArguments>;
    table.SetClosed = SIMHOST_ENTRY(Path, SetClosed);
    table.ReadPathFlag = SIMHOST_ENTRY(Path, ReadPathFlag);
    return table;
}();

const PathStyleSuite pathStyleTable = [] {
    PathStyleSuite table = UnimplementedTable<PathStyleSuite>();
    table.ApplyPathStyle = SIMHOST_ENTRY(PathStyle, ApplyPathStyle);
    table.ReadCurrentPathStyle = SIMHOST_ENTRY(PathStyle, ReadCurrentPathStyle);
    return table;
}();

const MatchingArtSuite matchingArtTable = UnimplementedTable<MatchingArtSuite>();
const PathfinderSuite pathfinderTable = UnimplementedTable<PathfinderSuite>();

}  // namespace simhost
