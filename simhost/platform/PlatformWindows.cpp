// Windows side of the host: the module is a DLL loaded with LoadLibrary, its
// resources come from the loader (FindResource/LoadResource), and its USER32
// calls reach the real USER32, so the host sets the thread's key state before
// a message and reads the cursor back from it afterwards.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "simhost/platform/ModuleLibrary.h"
#include "simhost/platform/OpenedData.h"
#include "simhost/platform/OsCalls.h"
#include "simhost/formats/ResourceReader.h"

namespace simhost {

namespace {

HMODULE ModuleOf(ModuleInstance instance) { return reinterpret_cast<HMODULE>(instance); }

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) message.pop_back();
    return message + " (Windows error " + std::to_string(code) + ")";
}

// A resource type or name as the enumeration callbacks pass it: an integer
// resource id, or a text.
ResourceName NameOf(const wchar_t* name) {
    if (IS_INTRESOURCE(name)) return ResourceName::Number(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
    ResourceName result;
    result.isNumber = false;
    for (const wchar_t* c = name; *c != 0; ++c) result.text.push_back(static_cast<char16_t>(*c));
    return result;
}

// The pointer form of a name, for FindResourceEx; `storage` keeps a text alive.
const wchar_t* PointerOf(const ResourceName& name, std::wstring* storage) {
    if (name.isNumber) return MAKEINTRESOURCEW(name.number);
    storage->assign(name.text.begin(), name.text.end());
    return storage->c_str();
}

// Walks types, names and languages as the loader lists them, charging what
// it copies against the budget; a callback that passes it stops the walk.
struct Enumeration {
    Enumeration(HMODULE m, const InputBudget& budget) : module(m), tally(budget) {}

    // Counts one directory entry the loader hands over and charges its name
    // (an integer id costs nothing). False with `why` set past a bound.
    bool Visit(const wchar_t* name) {
        const InputBudget& budget = tally.budget();
        if (++visits > budget.resourceDirectoryEntries) {
            why = "resource tree of more than " + std::to_string(budget.resourceDirectoryEntries) + " entries";
            return false;
        }
        return IS_INTRESOURCE(name) || tally.Name(wcsnlen(name, budget.resourceNameUnits + 1), &why);
    }

    HMODULE module;
    ResourceTally tally;
    std::string why;  // set when the walk stopped at a bound
    size_t visits = 0;
    std::vector<ResourceEntry> entries;
    std::vector<ResourceName> types;
    std::vector<std::pair<ResourceName, ResourceName>> names;  // type, name
};

size_t TextUnits(const ResourceName& name) { return name.text.size(); }

BOOL CALLBACK OnType(HMODULE, LPWSTR type, LONG_PTR context) {
    auto* walk = reinterpret_cast<Enumeration*>(context);
    if (!walk->Visit(type)) return FALSE;
    walk->types.push_back(NameOf(type));
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE, LPCWSTR type, LPWSTR name, LONG_PTR context) {
    auto* walk = reinterpret_cast<Enumeration*>(context);
    if (!walk->Visit(name)) return FALSE;
    walk->names.emplace_back(NameOf(type), NameOf(name));
    return walk->tally.Name(TextUnits(walk->names.back().first), &walk->why);  // the type's copy
}

BOOL CALLBACK OnLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR context) {
    auto* walk = reinterpret_cast<Enumeration*>(context);
    if (!walk->Visit(nullptr)) return FALSE;
    ResourceEntry entry{NameOf(type), NameOf(name), language, {}};
    // The data through the loader, as the module itself would reach it.
    HRSRC found = FindResourceExW(module, type, name, language);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* bytes = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    const size_t size = bytes != nullptr ? SizeofResource(module, found) : 0;
    if (!walk->tally.Resource(TextUnits(entry.type) + TextUnits(entry.name), size, &walk->why)) return FALSE;
    if (bytes != nullptr) entry.data.assign(bytes, bytes + size);
    walk->entries.push_back(std::move(entry));
    return TRUE;
}

// The module's writable sections as the loader left them (relocated, its
// imports bound, its start-up run), found through the headers it mapped.
OpenedData CopyOpenedData(HMODULE module) {
    OpenedData copies;
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<uintptr_t>(dos->e_lfanew));
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) continue;
        const uintptr_t from = base + section->VirtualAddress;
        const DWORD size = section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
        copies.Keep(from, from + size);
    }
    return copies;
}

class Dll final : public ModuleLibrary {
public:
    explicit Dll(HMODULE module) : module_(module), opened_(CopyOpenedData(module)) {}
    ~Dll() override { FreeLibrary(module_); }
    bool Rewind() override {
        opened_.Restore();
        return true;
    }
    void* Symbol(const char* name) const override { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }
    ModuleInstance Instance() const override { return reinterpret_cast<ModuleInstance>(module_); }

    std::unique_ptr<ResourceSource> ReadResources(std::string* error, const InputBudget& budget) const override {
        Enumeration walk(module_, budget);
        const auto context = reinterpret_cast<LONG_PTR>(&walk);
        const bool listed = EnumResourceTypesW(module_, OnType, context);
        if (!listed && walk.why.empty()) {
            *error = "the module's resources cannot be listed: " + SystemMessage(GetLastError());
            return nullptr;
        }
        for (size_t i = 0; i < walk.types.size() && walk.why.empty(); ++i) {
            std::wstring typeText;
            EnumResourceNamesW(module_, PointerOf(walk.types[i], &typeText), OnName, context);
        }
        for (size_t i = 0; i < walk.names.size() && walk.why.empty(); ++i) {
            const auto& [type, name] = walk.names[i];
            std::wstring typeText, nameText;
            EnumResourceLanguagesW(module_, PointerOf(type, &typeText), PointerOf(name, &nameText), OnLanguage, context);
        }
        if (!walk.why.empty()) {
            *error = walk.why;
            return nullptr;
        }
        return std::make_unique<ResourceList>(std::move(walk.entries));
    }

private:
    HMODULE module_;
    OpenedData opened_;  // the writable sections as the loader left them
};

}  // namespace

bool ModuleLibrary::ResourcesInModule() { return true; }

std::unique_ptr<ModuleLibrary> ModuleLibrary::Open(const std::filesystem::path& path, std::string* error) {
    // No error boxes of the loader's own: a failure comes back as a code.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(path.c_str());
    const DWORD failure = GetLastError();
    SetErrorMode(previous);
    if (module == nullptr) {
        *error = SystemMessage(failure);
        return nullptr;
    }
    return std::make_unique<Dll>(module);
}

bool SystemServesModuleCalls() { return true; }

void WriteStandardOutputAsIs() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void SetSystemModifierKeys(bool shift, bool alt) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    constexpr BYTE kDown = 0x80;
    const auto set = [&](int key, bool down) {
        state[key] = static_cast<BYTE>(down ? state[key] | kDown : state[key] & ~kDown);
    };
    for (int key : {VK_SHIFT, VK_LSHIFT}) set(key, shift);
    for (int key : {VK_MENU, VK_LMENU}) set(key, alt);
    SetKeyboardState(state);
}

std::optional<uint16_t> SystemCursorId(ModuleInstance module, const std::vector<uint16_t>& ids) {
    HCURSOR current = GetCursor();
    if (current == nullptr) return std::nullopt;
    // A module's cursor loaded again is the same shared handle.
    for (uint16_t id : ids) {
        if (LoadCursorA(ModuleOf(module), MAKEINTRESOURCEA(id)) == current) return id;
    }
    return std::nullopt;
}

}  // namespace simhost
