// The document as a whole: "AI Layer Suite" (host/LayerSuite.h), "AI Undo
// Suite" (host/UndoSuite.h) and "AI Document View Suite"
// (host/DocumentViewSuite.h).
//
//   AI Layer Suite: IsLayerEditable, IsLayerVisible
//   AI Undo Suite: UndoRecentChanges
//   AI Document View Suite: no entry the plug-in calls
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// --- "AI Layer Suite" ---

Reply LayerFlag(HostState& state, LayerHandle layer, int32_t* value, bool Layer::*flag) {
    const int index = LayerIndexOf(state, layer);
    if (index < 0 || value == nullptr) return kErrorBadParameter;
    *value = state.document.LayerAt(index).*flag ? 1 : 0;
    return Success(state, [&] { return std::to_string(*value); });
}

Reply IsLayerEditable(HostState& state, LayerHandle layer, int32_t* value) {
    return LayerFlag(state, layer, value, &Layer::editable);
}

Reply IsLayerVisible(HostState& state, LayerHandle layer, int32_t* value) {
    return LayerFlag(state, layer, value, &Layer::visible);
}

// --- "AI Undo Suite" ---

// Takes back what the open transaction changed so far.
Reply UndoRecentChanges(HostState& state) {
    state.document.RevertTransaction();
    return kNoError;
}

}  // namespace

const LayerSuite layerTable = [] {
    LayerSuite table = UnimplementedTable<LayerSuite>();
    table.IsLayerEditable = SIMHOST_ENTRY(Layer, IsLayerEditable);
    table.IsLayerVisible = SIMHOST_ENTRY(Layer, IsLayerVisible);
    return table;
}();

const UndoSuite undoTable = [] {
    UndoSuite table = UnimplementedTable<UndoSuite>();
    table.UndoRecentChanges = SIMHOST_ENTRY(Undo, UndoRecentChanges);
    return table;
}();

const DocumentViewSuite documentViewTable = UnimplementedTable<DocumentViewSuite>();

}  // namespace simhost
