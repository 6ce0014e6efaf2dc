// The plug-in's place in the host: "SP Access Suite" (host/AccessSuite.h),
// "AI Plugin Suite" (host/PluginSuite.h) and "AI Runtime Suite"
// (host/RuntimeSuite.h).
//
//   SP Access Suite    2 GetAccessRef   6 GetModuleInstance
//   AI Plugin Suite    0 ReadOptions    1 WriteOptions
//   AI Runtime Suite   no entry the plug-in calls
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// --- "SP Access Suite" ---

// 2
Reply GetAccessRef(HostState& state, PluginRef plugin, AccessRef* access) {
    if (!IsOurPlugin(plugin) || access == nullptr) return kErrorBadParameter;
    *access = AccessToken();
    return Success(Token(state, *access));
}

// 6: the open module's instance, by which its resources are found.
Reply GetModuleInstance(HostState& state, AccessRef access, ModuleInstance* instance) {
    if (access != AccessToken() || instance == nullptr || state.module == nullptr) return kErrorBadParameter;
    *instance = state.module;
    return Success(Token(state, *instance));
}

// --- "AI Plugin Suite" ---

// 0
Reply ReadOptions(HostState& state, PluginRef plugin, int32_t* options) {
    if (!IsOurPlugin(plugin) || options == nullptr) return kErrorBadParameter;
    *options = state.optionWord;
    return Success(std::to_string(*options));
}

// 1
Reply WriteOptions(HostState& state, PluginRef plugin, int32_t options) {
    if (!IsOurPlugin(plugin)) return kErrorBadParameter;
    state.optionWord = options;
    return kNoError;
}

}  // namespace

const AccessSuite accessTable = [] {
    AccessSuite table = UnimplementedTable<AccessSuite>();
    table.GetAccessRef = Entry<kAccessSuiteName, 2, GetAccessRef>;
    table.GetModuleInstance = Entry<kAccessSuiteName, 6, GetModuleInstance>;
    return table;
}();

const PluginSuite pluginTable = [] {
    PluginSuite table = UnimplementedTable<PluginSuite>();
    table.ReadOptions = Entry<kPluginSuiteName, 0, ReadOptions>;
    table.WriteOptions = Entry<kPluginSuiteName, 1, WriteOptions>;
    return table;
}();

const RuntimeSuite runtimeTable = UnimplementedTable<RuntimeSuite>();

}  // namespace simhost
