// Reading a plug-in module's resources, as a host does: from a compiled .res
// file (beside the native module) or from a PE file's resource directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simhost/formats/Budget.h"

namespace simhost {

// Standard resource types by number.
enum : uint16_t {
    kResourceCursor = 1,
    kResourceBitmap = 2,
    kResourceIcon = 3,
    kResourceDialog = 5,
    kResourceStringTable = 6,
    kResourceCursorGroup = 12,
    kResourceIconGroup = 14,
    kResourceVersion = 16,
};
constexpr uint16_t kLanguageUsEnglish = 1033;

// A resource type or name: a number, or (for named ones such as "PIPL") a text.
struct ResourceName {
    bool isNumber = true;
    uint16_t number = 0;
    std::u16string text;

    static ResourceName Number(uint16_t n) { return ResourceName{true, n, {}}; }
    static ResourceName Text(std::string_view ascii) {
        return ResourceName{false, 0, std::u16string(ascii.begin(), ascii.end())};
    }
    bool operator==(const ResourceName&) const = default;
    std::string ToString() const;  // "16000" or "PIPL"
};

struct ResourceEntry {
    ResourceName type;
    ResourceName name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

// One interface over every place a module's resources live.
class ResourceSource {
public:
    virtual ~ResourceSource() = default;
    // Every resource, in the order the source stores them.
    virtual const std::vector<ResourceEntry>& Entries() const = 0;

    // The data of (type, name) in `language`; null when there is none.
    const std::vector<uint8_t>* Find(const ResourceName& type, const ResourceName& name,
                                     uint16_t language = kLanguageUsEnglish) const;
    const std::vector<uint8_t>* Find(uint16_t type, uint16_t name, uint16_t language = kLanguageUsEnglish) const {
        return Find(ResourceName::Number(type), ResourceName::Number(name), language);
    }
};

// A source over entries already read.
class ResourceList final : public ResourceSource {
public:
    explicit ResourceList(std::vector<ResourceEntry> entries) : entries_(std::move(entries)) {}
    const std::vector<ResourceEntry>& Entries() const override { return entries_; }

private:
    std::vector<ResourceEntry> entries_;
};

// What a reader of a module's resources has taken so far, charged against
// the budget as it reads: the names it read and the resources it copied out
// with their names and data. Every reader of a resource tree keeps one (a PE
// file's, a .res file's, the Windows loader's).
class ResourceTally {
public:
    explicit ResourceTally(const InputBudget& budget) : budget_(budget) {}
    const InputBudget& budget() const { return budget_; }

    // A name of `units` UTF-16 units about to be read. False with *why set
    // past the bound on one name or on all names together.
    bool Name(size_t units, std::string* why);
    // One resource kept: `copiedNameUnits` of names copied into it and
    // `dataBytes` of data. False with *why set past a bound.
    bool Resource(size_t copiedNameUnits, size_t dataBytes, std::string* why);

private:
    bool NameBytes(size_t units, std::string* why);

    const InputBudget& budget_;
    size_t nameBytes_ = 0;
    size_t resources_ = 0;
    size_t dataBytes_ = 0;
};

// The whole of a file, which a user may have pointed anywhere: at most
// budget.moduleFileBytes. Null with *error set ("PATH: reason").
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string* error,
                                                  const InputBudget& budget = kDefaultBudget);

// Opens a compiled resource file (.res). Null with *error set ("PATH: reason") on failure.
std::unique_ptr<ResourceSource> OpenResFile(const std::filesystem::path& path, std::string* error,
                                            const InputBudget& budget = kDefaultBudget);
// Opens a PE module (DLL or EXE) and reads its resource directory. Null with *error set on failure.
std::unique_ptr<ResourceSource> OpenPeFile(const std::filesystem::path& path, std::string* error,
                                           const InputBudget& budget = kDefaultBudget);
// Either of the two, by the file's first bytes.
std::unique_ptr<ResourceSource> OpenResources(const std::filesystem::path& path, std::string* error,
                                              const InputBudget& budget = kDefaultBudget);

// The same three over a file's bytes already in memory; their errors name no file.
std::unique_ptr<ResourceSource> ParseResFile(std::span<const uint8_t> file, std::string* error,
                                             const InputBudget& budget = kDefaultBudget);
std::unique_ptr<ResourceSource> ParsePeFile(std::span<const uint8_t> file, std::string* error,
                                            const InputBudget& budget = kDefaultBudget);
std::unique_ptr<ResourceSource> ParseResources(std::span<const uint8_t> file, std::string* error,
                                               const InputBudget& budget = kDefaultBudget);

// String `id` of the string tables (block id / 16 + 1, slot id % 16), as UTF-8;
// nullopt when the module has no such string.
std::optional<std::string> LoadStringResource(const ResourceSource& source, uint16_t id);

}  // namespace simhost
