// The plug-in's place in the host: "SP Access Suite" (host/AccessSuite.h),
// "AI Plugin Suite" (host/PluginSuite.h) and "AI Runtime Suite"
// (host/RuntimeSuite.h).
//
//   SP Access Suite: GetAccessRef, GetModuleInstance
//   AI Plugin Suite: ReadOptions, WriteOptions
//   AI Runtime Suite: no entry the plug-in calls
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// --- "SP Access Suite" ---

Reply GetAccessRef(HostState& state, PluginRef plugin, AccessRef* access) {
    if (!IsOurPlugin(plugin) || access == nullptr) return kErrorBadParameter;
    *access = AccessToken();
    return Success(state, [&] { return Token(state, *access); });
}

// The open module's instance, by which its resources are found.
Reply GetModuleInstance(HostState& state, AccessRef access, ModuleInstance* instance) {
    if (access != AccessToken() || instance == nullptr || state.module == nullptr) return kErrorBadParameter;
    *instance = state.module;
    return Success(state, [&] { return Token(state, *instance); });
}

// --- "AI Plugin Suite" ---

Reply ReadOptions(HostState& state, PluginRef plugin, int32_t* options) {
    if (!IsOurPlugin(plugin) || options == nullptr) return kErrorBadParameter;
    *options = state.optionWord;
    return Success(state, [&] { return std::to_string(*options); });
}

Reply WriteOptions(HostState& state, PluginRef plugin, int32_t options) {
    if (!IsOurPlugin(plugin)) return kErrorBadParameter;
    state.optionWord = options;
    return kNoError;
}

}  // namespace

const AccessSuite accessTable = [] {
    AccessSuite table = UnimplementedTable<AccessSuite>();
    table.GetAccessRef = SIMHOST_ENTRY(Access, GetAccessRef);
    table.GetModuleInstance = SIMHOST_ENTRY(Access, GetModuleInstance);
    return table;
}();

const PluginSuite pluginTable = [] {
    PluginSuite table = UnimplementedTable<PluginSuite>();
    table.ReadOptions = SIMHOST_ENTRY(Plugin, ReadOptions);
    table.WriteOptions = SIMHOST_ENTRY(Plugin, WriteOptions);
    return table;
}();

const RuntimeSuite runtimeTable = UnimplementedTable<RuntimeSuite>();

}  // namespace simhost
