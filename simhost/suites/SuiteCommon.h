// What the suite files share: the tables the basic suite hands out, the
// host's own tokens, and the lookups of document handles.
#pragma once

#include "host/SuiteList.h"
#include "simhost/document/Handles.h"
#include "simhost/suites/HostState.h"
#include "simhost/suites/Suites.h"

namespace simhost {

// The table of each suite of host/SuiteList.h: blocksTable, accessTable, ...,
// each defined in the file of its suite.
#define SIMHOST_DECLARE_TABLE(Name, slot) extern const Name##Suite slot##Table;
TRAX_SUITE_LIST(SIMHOST_DECLARE_TABLE)
#undef SIMHOST_DECLARE_TABLE

// The access reference of "SP Access Suite" 2; the plug-in only passes it back.
inline AccessRef AccessToken() { return HandleOf<AccessRef>(0x5A); }
inline bool IsOurPlugin(PluginRef plugin) { return plugin == PluginToken(); }

// The art behind a handle, or null for a null, stale or foreign one.
inline Art* EditArtOf(HostState& state, ArtHandle art) {
    return art == nullptr ? nullptr : state.document.EditArt(IdOf(art));
}

inline const Art* FindArtOf(const HostState& state, ArtHandle art) {
    return art == nullptr ? nullptr : state.document.FindArt(IdOf(art));
}

// The index of the layer behind a handle, or -1 for a null or foreign one.
inline int LayerIndexOf(const HostState& state, LayerHandle layer) {
    const int index = IdOf(layer) - 1;
    const auto count = static_cast<int>(state.document.Layers().size());
    return layer != nullptr && index >= 0 && index < count ? index : -1;
}

}  // namespace simhost
