// POSIX side of the host: the module is a shared object opened with dlopen.
// The host itself answers the three Windows calls the module imports
// (simhost/host/HostSuites.cpp exports them).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "simhost/platform/AddressSanitizer.h"
#include "simhost/platform/ModuleLibrary.h"
#include "simhost/platform/OpenedData.h"
#include "simhost/platform/OsCalls.h"
#include "simhost/dialogs/SystemBoxes.h"

namespace simhost {

namespace {

#if defined(__EMSCRIPTEN__)

// The page links the plug-in in and opens no module file: nothing to set back.
bool CopyOpenedData(void*, OpenedData*) { return false; }

#else

// Under AddressSanitizer the module's globals lie between poisoned redzones,
// which a copy of its data would trip over: there a module is opened anew.
constexpr bool kCanRewind = !kUnderAddressSanitizer;

struct DataSearch {
    const link_map* module = nullptr;
    OpenedData* copies = nullptr;
    bool found = false;
};

// The writable segments of the module, less the pages the loader makes
// read-only once relocated (they cannot change, and cannot be written).
int CopyWritableData(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<DataSearch*>(data);
    if (info->dlpi_addr != search->module->l_addr || info->dlpi_name == nullptr ||
        std::strcmp(info->dlpi_name, search->module->l_name) != 0) {
        return 0;
    }
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t relroFrom = 0, relroTo = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_GNU_RELRO) continue;
        relroFrom = (info->dlpi_addr + header.p_vaddr) / page * page;
        relroTo = (info->dlpi_addr + header.p_vaddr + header.p_memsz) / page * page;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) == 0) continue;
        const uintptr_t from = info->dlpi_addr + header.p_vaddr, to = from + header.p_memsz;
        search->copies->Keep(from, std::min(to, relroFrom));
        search->copies->Keep(std::max(from, relroTo), to);
    }
    search->found = true;
    return 1;
}

// The module's writable data as the loader left it, into *copies; false where it cannot be set back.
bool CopyOpenedData(void* handle, OpenedData* copies) {
    DataSearch search;
    search.copies = copies;
    if (!kCanRewind || dlinfo(handle, RTLD_DI_LINKMAP, &search.module) != 0 || search.module == nullptr) return false;
    dl_iterate_phdr(CopyWritableData, &search);
    return search.found;
}

#endif

class SharedObject final : public ModuleLibrary {
public:
    explicit SharedObject(void* handle) : handle_(handle), opened_(), rewindable_(CopyOpenedData(handle, &opened_)) {}
    ~SharedObject() override { dlclose(handle_); }
    void* Symbol(const char* name) const override { return dlsym(handle_, name); }
    // The dlopen handle is stable for as long as the module is open.
    ModuleInstance Instance() const override { return static_cast<ModuleInstance>(handle_); }
    bool Rewind() override {
        if (rewindable_) opened_.Restore();
        return rewindable_;
    }

private:
    void* handle_;
    OpenedData opened_;  // the writable data as the loader left it; before rewindable_, which fills it
    bool rewindable_ = false;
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
