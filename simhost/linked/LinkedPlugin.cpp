/*
 * Presents the plug-in compiled into this program as a ModuleLibrary, so the host loads it as it
 * would a module file. Each LinkedModule the factory builds resets the plug-in's globals, nesting
 * count and suite slots, so every load starts as a fresh module would.
 */
#include "simhost/linked/LinkedPlugin.h"

#include <memory>

#include "shell/Globals.h"
#include "shell/PluginMain.h"
#include "shell/SuiteTable.h"
#include "simhost/platform/ModuleLibrary.h"

namespace simhost {

namespace {

// Stands for the module's instance handle: the host only compares it.
char instanceToken;

class LinkedModule final : public ModuleLibrary {
public:
    LinkedModule() { ResetLinkedPlugin(); }
    void* Symbol(const char* name) const override {
        // Only "PluginMain" resolves; any other name yields null, like a missing export.
        return std::string(name) == "PluginMain" ? reinterpret_cast<void*>(&PluginMain) : nullptr;
    }
    ModuleInstance Instance() const override { return reinterpret_cast<ModuleInstance>(&instanceToken); }
};

}  // namespace

bool LoadLinkedPlugin(Host& host, const std::filesystem::path& resources, std::string* error) {
    return host.LoadLinked([](std::string*) { return std::make_unique<LinkedModule>(); }, resources, error);
}

void ResetLinkedPlugin() {
    pluginGlobals = nullptr;
    suiteAcquireDepth = 0;
    for (const SuiteTableEntry& row : suiteTable) {
        // Rows without a slot have nothing to clear.
        if (row.slot != nullptr) *row.slot = nullptr;
    }
}

}  // namespace simhost
