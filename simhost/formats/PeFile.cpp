// A reader of PE32 and PE32+ modules: headers, section table, export and
// import directories and the resource tree. Every offset and count comes from
// an untrusted file, so each is checked before use and a damaged file ends in
// an error message.
#include "simhost/formats/PeFile.h"

#include <array>

#include "simhost/formats/ByteCursor.h"
#include "simhost/formats/ResourceReader.h"

namespace simhost {

namespace {

enum DataDirectoryIndex : size_t { kExportDirectory = 0, kImportDirectory = 1, kResourceDirectory = 2 };

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawOffset = 0;
    uint32_t rawSize = 0;
};

struct DataDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

struct PeLayout {
    std::span<const uint8_t> file;
    const InputBudget* budget = nullptr;
    size_t nameBytes = 0;  // of the export and import names read so far
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint16_t optionalMagic = 0;
    uint32_t sizeOfHeaders = 0;
    std::vector<Section> sections;
    std::array<DataDirectory, 16> directories{};

    // Where `rva` lies in the file, and how many bytes of the headers or of
    // the section's raw data that hold it follow (cut at the end of the file).
    // Null when it lies in neither, or past the file's end.
    struct Place {
        size_t offset = 0;
        size_t length = 0;
    };
    std::optional<Place> Locate(uint32_t rva) const {
        if (rva < sizeOfHeaders) {
            const size_t end = std::min<size_t>(sizeOfHeaders, file.size());
            if (rva > end) return std::nullopt;
            return Place{rva, end - rva};
        }
        for (const Section& s : sections) {
            if (rva < s.virtualAddress) continue;
            const uint64_t into = rva - s.virtualAddress;
            if (into >= std::max(s.virtualSize, s.rawSize)) continue;
            // In 64 bits: a damaged table's raw offset and size may pass 4 GB together.
            const uint64_t start = uint64_t{s.rawOffset} + into;
            const uint64_t end = std::min<uint64_t>(file.size(), uint64_t{s.rawOffset} + s.rawSize);
            if (start > end) return std::nullopt;
            return Place{static_cast<size_t>(start), static_cast<size_t>(end - start)};
        }
        return std::nullopt;
    }

    // The file offset of `size` bytes at `rva`, when they all lie in the file.
    std::optional<size_t> Offset(uint32_t rva, uint32_t size) const {
        const auto place = Locate(rva);
        if (!place || place->length < size) return std::nullopt;
        return place->offset;
    }

    // The bytes from `rva` to the end of what holds it.
    std::span<const uint8_t> From(uint32_t rva) const {
        const auto place = Locate(rva);
        return place ? file.subspan(place->offset, place->length) : std::span<const uint8_t>();
    }

    // A zero-terminated ASCII name at `rva`, charged against the budget of
    // one name and of all names. Null with *why set: "damaged WHAT" or the
    // bound it passed.
    std::optional<std::string> Name(uint32_t rva, const std::string& what, std::string* why) {
        ByteCursor in(From(rva));
        std::string name;
        for (uint8_t c = in.U8(); in.ok && c != 0; c = in.U8()) {
            if (name.size() == budget->peNameLength) {
                *why = what + " longer than " + std::to_string(budget->peNameLength) + " bytes";
                return std::nullopt;
            }
            name.push_back(static_cast<char>(c));
        }
        if (!in.ok) {
            *why = "damaged " + what;
            return std::nullopt;
        }
        if (!Charge(name, why)) return std::nullopt;
        return name;
    }

    // Charges a name kept (read, or made for an import by ordinal) against
    // the budget of all names. False with *why set past it.
    bool Charge(const std::string& name, std::string* why) {
        nameBytes += name.size() + 1;
        if (nameBytes <= budget->peNameBytes) return true;
        *why = "export and import names larger than " + std::to_string(budget->peNameBytes) + " bytes together";
        return false;
    }
};

// The optional header from `start` (`in` is past its magic): the size of the
// headers and the data directories.
bool ReadDirectories(ByteCursor& in, size_t start, uint16_t optionalSize, PeLayout* pe, std::string* why) {
    size_t directoryCountAt = 0;
    if (pe->optionalMagic == kOptionalMagicPe32) {
        directoryCountAt = 92;
    } else if (pe->optionalMagic == kOptionalMagicPe32Plus) {
        directoryCountAt = 108;
    } else {
        *why = "unknown optional header magic";
        return false;
    }
    if (optionalSize < directoryCountAt + 4) {
        *why = "optional header too small";
        return false;
    }
    in.Seek(start + 60);
    pe->sizeOfHeaders = in.U32();
    in.Seek(start + directoryCountAt);
    const uint32_t directoryCount = in.U32();
    if (!in.ok || directoryCount > 16 || directoryCountAt + 4 + directoryCount * 8 > optionalSize) {
        *why = "damaged data directories";
        return false;
    }
    for (uint32_t i = 0; i < directoryCount; ++i) {
        pe->directories[i].rva = in.U32();
        pe->directories[i].size = in.U32();
    }
    return true;
}

// The section table, from where `in` stands.
bool ReadSections(ByteCursor& in, uint16_t sectionCount, PeLayout* pe, std::string* why) {
    // Every address the readers look up walks the section table.
    if (sectionCount > pe->budget->peSections) {
        *why = "more than " + std::to_string(pe->budget->peSections) + " sections";
        return false;
    }
    for (uint16_t i = 0; i < sectionCount && in.ok; ++i) {
        Section s;
        in.Skip(8);  // name
        s.virtualSize = in.U32();
        s.virtualAddress = in.U32();
        s.rawSize = in.U32();
        s.rawOffset = in.U32();
        in.Skip(16);  // relocations, line numbers, their counts, characteristics
        pe->sections.push_back(s);
    }
    if (!in.ok) {
        *why = "truncated section table";
        return false;
    }
    return true;
}

std::optional<PeLayout> ParseHeaders(std::span<const uint8_t> file, const InputBudget& budget, std::string* why) {
    PeLayout pe;
    pe.file = file;
    pe.budget = &budget;
    ByteCursor in(pe.file);
    if (in.U16() != 0x5A4D) {
        *why = "no MZ header";
        return std::nullopt;
    }
    in.Seek(0x3C);
    const uint32_t peOffset = in.U32();
    in.Seek(peOffset);
    if (!in.ok || in.U32() != 0x00004550) {
        *why = "no PE signature";
        return std::nullopt;
    }
    pe.machine = in.U16();
    const uint16_t sectionCount = in.U16();
    in.Skip(12);  // time stamp, symbol table, symbol count
    const uint16_t optionalSize = in.U16();
    pe.characteristics = in.U16();
    const size_t optionalStart = in.at;
    pe.optionalMagic = in.U16();
    if (!in.ok) {
        *why = "truncated file header";
        return std::nullopt;
    }
    if (!ReadDirectories(in, optionalStart, optionalSize, &pe, why)) return std::nullopt;
    in.Seek(optionalStart + optionalSize);
    if (!ReadSections(in, sectionCount, &pe, why)) return std::nullopt;
    return pe;
}

bool ReadExports(PeLayout& pe, PeImageInfo* info, std::string* why) {
    const DataDirectory dir = pe.directories[kExportDirectory];
    if (dir.rva == 0) return true;
    const auto at = pe.Offset(dir.rva, 40);
    if (!at) {
        *why = "export directory outside the file";
        return false;
    }
    ByteCursor in(pe.file, *at + 12);
    const uint32_t nameRva = in.U32();
    in.U32();  // ordinal base
    info->exportedFunctions = in.U32();
    const uint32_t nameCount = in.U32();
    in.U32();  // address table
    const uint32_t namesRva = in.U32();
    if (!in.ok || nameCount > info->exportedFunctions) {
        *why = "damaged export directory";
        return false;
    }
    if (nameCount > pe.budget->exportNames) {
        *why = "more than " + std::to_string(pe.budget->exportNames) + " exported names";
        return false;
    }
    const auto name = pe.Name(nameRva, "export directory", why);
    if (!name) return false;
    info->exportName = *name;
    const auto names = nameCount == 0 ? std::optional<size_t>(0) : pe.Offset(namesRva, nameCount * 4);
    if (!names) {
        *why = "export name table outside the file";
        return false;
    }
    ByteCursor table(pe.file, *names);
    for (uint32_t i = 0; i < nameCount; ++i) {
        const uint32_t rva = table.U32();
        if (!table.ok) {
            *why = "damaged export name table";
            return false;
        }
        const auto exported = pe.Name(rva, "export name", why);
        if (!exported) return false;
        info->exportedNames.push_back(*exported);
    }
    return true;
}

bool ReadImports(PeLayout& pe, PeImageInfo* info, std::string* why) {
    const DataDirectory dir = pe.directories[kImportDirectory];
    if (dir.rva == 0) return true;
    const bool wide = pe.optionalMagic == kOptionalMagicPe32Plus;
    ByteCursor descriptors(pe.From(dir.rva));
    size_t thunksRead = 0;
    for (;;) {
        const uint32_t lookupRva = descriptors.U32();
        descriptors.Skip(8);  // time stamp, forwarder chain
        const uint32_t nameRva = descriptors.U32();
        const uint32_t addressRva = descriptors.U32();
        if (!descriptors.ok) {
            *why = "import directory runs off its section";
            return false;
        }
        if (lookupRva == 0 && nameRva == 0 && addressRva == 0) break;
        const size_t bound = pe.budget->imports;
        if (info->imports.size() == bound) {
            *why = "imports from more than " + std::to_string(bound) + " DLLs";
            return false;
        }
        PeImport import;
        const auto dll = pe.Name(nameRva, "import descriptor", why);
        if (!dll) return false;
        import.dll = *dll;
        ByteCursor thunks(pe.From(lookupRva != 0 ? lookupRva : addressRva));
        for (;;) {
            const uint64_t thunk = wide ? thunks.U64() : thunks.U32();
            const uint64_t byOrdinal = wide ? uint64_t{1} << 63 : uint64_t{1} << 31;
            if (!thunks.ok) {
                *why = "damaged import lookup table of " + import.dll;
                return false;
            }
            if (thunk == 0) break;
            if (++thunksRead > bound) {
                *why = "more than " + std::to_string(bound) + " imported functions";
                return false;
            }
            if (thunk & byOrdinal) {
                import.functions.push_back(std::to_string(thunk & 0xFFFF).insert(0, 1, '#'));
                if (!pe.Charge(import.functions.back(), why)) return false;
                continue;
            }
            if (thunk > 0xFFFFFFFFu) {
                *why = "damaged import name in " + import.dll;
                return false;
            }
            const auto function = pe.Name(static_cast<uint32_t>(thunk) + 2, "import name in " + import.dll, why);
            if (!function) return false;
            import.functions.push_back(*function);
        }
        info->imports.push_back(std::move(import));
    }
    return true;
}

// The resource tree: type, name and language directories, then data entries.
// Offsets inside it count from the start of the tree.
class ResourceTreeReader {
public:
    ResourceTreeReader(const PeLayout& pe, std::span<const uint8_t> tree) : pe_(pe), tree_(tree), tally_(*pe.budget) {}

    bool Read(std::vector<ResourceEntry>* entries, std::string* why) {
        entries_ = entries;
        why_ = why;
        return Directory(0, 0, ResourceName{}, ResourceName{});
    }

private:
    bool Fail(const std::string& why) {
        *why_ = why;
        return false;
    }

    bool EntryName(uint32_t field, ResourceName* name) {
        if ((field & 0x80000000u) == 0) {
            if (field > 0xFFFF) return Fail("resource id out of range");
            *name = ResourceName::Number(static_cast<uint16_t>(field));
            return true;
        }
        ByteCursor in(tree_, field & 0x7FFFFFFFu);
        const uint16_t length = in.U16();
        if (!in.ok) return Fail("resource name outside the tree");
        // Many entries may give the same long name: each one read is charged.
        if (!tally_.Name(length, why_)) return false;
        name->isNumber = false;
        name->text = in.Utf16(length);
        return in.ok || Fail("resource name outside the tree");
    }

    // level 0: types, 1: names, 2: languages.
    bool Directory(uint32_t offset, int level, const ResourceName& type, const ResourceName& name) {
        ByteCursor in(tree_, offset);
        in.Skip(12);  // characteristics, time stamp, version
        const uint32_t count = uint32_t{in.U16()} + in.U16();
        if (!in.Has(size_t{count} * 8)) return Fail("resource directory outside the tree");
        // Directories may share children; this bounds the work a damaged tree can make.
        visited_ += count;
        const size_t bound = pe_.budget->resourceDirectoryEntries;
        if (visited_ > bound) return Fail("resource tree of more than " + std::to_string(bound) + " entries");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t nameField = in.U32();
            const uint32_t target = in.U32();
            ResourceName here;
            if (!EntryName(nameField, &here)) return false;
            const bool isDirectory = (target & 0x80000000u) != 0;
            if (level < 2) {
                if (!isDirectory) return Fail("resource data where a directory belongs");
                const uint32_t child = target & 0x7FFFFFFFu;
                // Each level lies after its parent, so a loop cannot be built.
                if (child <= offset) return Fail("resource directory points backwards");
                if (!Directory(child, level + 1, level == 0 ? here : type, level == 1 ? here : name)) return false;
                continue;
            }
            if (isDirectory) return Fail("resource tree deeper than three levels");
            if (!here.isNumber) return Fail("named resource language");
            if (!Leaf(target, type, name, here.number)) return false;
        }
        return true;
    }

    bool Leaf(uint32_t offset, const ResourceName& type, const ResourceName& name, uint16_t language) {
        ByteCursor in(tree_, offset);
        const uint32_t rva = in.U32();
        const uint32_t size = in.U32();
        if (!in.ok) return Fail("resource data entry outside the tree");
        const auto at = pe_.Offset(rva, size);
        if (!at) return Fail("resource " + type.ToString() + "/" + name.ToString() + " outside the file");
        // Each resource keeps its own copy of its type's and its name's text.
        if (!tally_.Resource(type.text.size() + name.text.size(), size, why_)) return false;
        ResourceEntry entry;
        entry.type = type;
        entry.name = name;
        entry.language = language;
        const auto data = pe_.file.subspan(*at, size);
        entry.data.assign(data.begin(), data.end());
        entries_->push_back(std::move(entry));
        return true;
    }

    const PeLayout& pe_;
    std::span<const uint8_t> tree_;
    std::vector<ResourceEntry>* entries_ = nullptr;
    std::string* why_ = nullptr;
    ResourceTally tally_;
    size_t visited_ = 0;
};

}  // namespace

std::unique_ptr<ResourceSource> ParsePeFile(std::span<const uint8_t> file, std::string* error,
                                            const InputBudget& budget) {
    const auto pe = ParseHeaders(file, budget, error);
    if (!pe) return nullptr;
    std::vector<ResourceEntry> entries;
    const DataDirectory dir = pe->directories[kResourceDirectory];
    if (dir.rva != 0) {
        const auto tree = pe->From(dir.rva);
        if (tree.empty()) {
            *error = "resource directory outside the file";
            return nullptr;
        }
        if (!ResourceTreeReader(*pe, tree).Read(&entries, error)) return nullptr;
    }
    return std::make_unique<ResourceList>(std::move(entries));
}

std::optional<PeImageInfo> ParsePeImageInfo(std::span<const uint8_t> file, std::string* error,
                                            const InputBudget& budget) {
    auto pe = ParseHeaders(file, budget, error);
    if (!pe) return std::nullopt;
    PeImageInfo info;
    info.machine = pe->machine;
    info.characteristics = pe->characteristics;
    info.optionalMagic = pe->optionalMagic;
    if (!ReadExports(*pe, &info, error) || !ReadImports(*pe, &info, error)) return std::nullopt;
    return info;
}

std::optional<PeImageInfo> ReadPeImageInfo(const std::filesystem::path& path, std::string* error,
                                           const InputBudget& budget) {
    const auto file = ReadFileBytes(path, error, budget);
    if (!file) return std::nullopt;
    std::string why;
    auto info = ParsePeImageInfo(*file, &why, budget);
    if (!info) *error = path.string() + ": " + why;
    return info;
}

}  // namespace simhost
