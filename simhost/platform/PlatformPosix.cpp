// POSIX side of the host: the module is a shared object opened with dlopen.
// The host itself answers the three Windows calls the module imports
// (simhost/host/HostSuites.cpp exports them).
#include <dlfcn.h>

#include "simhost/platform/ModuleLibrary.h"
#include "simhost/platform/OsCalls.h"
#include "simhost/dialogs/SystemBoxes.h"

namespace simhost {

namespace {

class SharedObject final : public ModuleLibrary {
public:
    explicit SharedObject(void* handle) : handle_(handle) {}
    ~SharedObject() override { dlclose(handle_); }
    void* Symbol(const char* name) const override { return dlsym(handle_, name); }
    // The dlopen handle is stable for as long as the module is open.
    ModuleInstance Instance() const override { return static_cast<ModuleInstance>(handle_); }

private:
    void* handle_;
};

}  // namespace

bool ModuleLibrary::ResourcesInModule() { return false; }

// The host itself answers the module's three calls (HostSuites.cpp).
bool SystemServesModuleCalls() { return false; }
void SetSystemModifierKeys(bool, bool) {}
std::optional<uint16_t> SystemCursorId(ModuleInstance, const std::vector<uint16_t>&) { return std::nullopt; }
// No system boxes: DialogHost presses OK without a window.
std::shared_ptr<SystemBoxes> MakeSystemBoxes(ModuleInstance) { return nullptr; }
void WriteStandardOutputAsIs() {}

std::unique_ptr<ModuleLibrary> ModuleLibrary::Open(const std::filesystem::path& path, std::string* error) {
    // RTLD_NOW: an import the host does not provide is an error now, not a crash later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        *error = reason != nullptr ? reason : ("cannot load " + path.string());
        return nullptr;
    }
    return std::make_unique<SharedObject>(handle);
}

}  // namespace simhost
