#include "simhost/formats/ResourceReader.h"

#include <algorithm>
#include <fstream>

#include "simhost/formats/ByteCursor.h"

namespace simhost {

namespace {

// A .res name or type: 0xFFFF then a number, or a zero-terminated UTF-16
// text. False with *why set when the text runs past the budget; a text cut
// by the end of the file leaves the cursor failed for the caller to report.
bool ResName(ByteCursor& in, ResourceTally& tally, ResourceName* name, std::string* why) {
    const uint16_t first = in.U16();
    if (first == 0xFFFF) {
        *name = ResourceName::Number(in.U16());
        return true;
    }
    *name = ResourceName{false, 0, {}};
    if (first == 0 || !in.ok) return true;
    in.Seek(in.at - 2);  // the first unit is the text's
    const size_t limit = tally.budget().resourceNameUnits;
    bool tooLong = false;
    name->text = in.Utf16z(limit, &tooLong);
    return tally.Name(tooLong ? limit + 1 : name->text.size(), why);
}

using Parser = std::unique_ptr<ResourceSource> (*)(std::span<const uint8_t>, std::string*, const InputBudget&);

// Runs a parser over a file's bytes; its error gets the file's name in front.
std::unique_ptr<ResourceSource> OpenWith(Parser parse, const std::filesystem::path& path, std::string* error,
                                         const InputBudget& budget) {
    const auto bytes = ReadFileBytes(path, error, budget);
    if (!bytes) return nullptr;
    std::string why;
    auto source = parse(*bytes, &why, budget);
    if (source == nullptr) *error = path.string() + ": " + why;
    return source;
}

}  // namespace

std::string ResourceName::ToString() const {
    if (isNumber) return std::to_string(number);
    std::string ascii;
    for (char16_t c : text) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return ascii;
}

const std::vector<uint8_t>* ResourceSource::Find(const ResourceName& type, const ResourceName& name,
                                                  uint16_t language) const {
    for (const ResourceEntry& entry : Entries()) {
        if (entry.type == type && entry.name == name && entry.language == language) return &entry.data;
    }
    return nullptr;
}

bool ResourceTally::NameBytes(size_t units, std::string* why) {
    nameBytes_ += units * 2;
    if (nameBytes_ <= budget_.resourceNameBytes) return true;
    *why = "resource names larger than " + std::to_string(budget_.resourceNameBytes) + " bytes together";
    return false;
}

bool ResourceTally::Name(size_t units, std::string* why) {
    if (units > budget_.resourceNameUnits) {
        *why = "resource name longer than " + std::to_string(budget_.resourceNameUnits) + " characters";
        return false;
    }
    return NameBytes(units, why);
}

bool ResourceTally::Resource(size_t copiedNameUnits, size_t dataBytes, std::string* why) {
    if (++resources_ > budget_.resourceLeaves) {
        *why = "more than " + std::to_string(budget_.resourceLeaves) + " resources";
        return false;
    }
    dataBytes_ += dataBytes;
    if (dataBytes > budget_.resourceBytes || dataBytes_ > budget_.resourceBytes) {
        *why = "resources larger than " + std::to_string(budget_.resourceBytes) + " bytes together";
        return false;
    }
    return NameBytes(copiedNameUnits, why);
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string* error,
                                                  const InputBudget& budget) {
    const std::string place = path.string() + ": ";
    const size_t limit = budget.moduleFileBytes;
    const auto tooLarge = [&] {
        *error = place + "larger than " + std::to_string(limit) + " bytes, more than a plug-in module holds";
        return std::nullopt;
    };
    // Only a regular file: a pipe or a device could block the open or never end.
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code || !std::filesystem::exists(status)) {
        *error = place + "no such file";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        *error = place + "not a file";
        return std::nullopt;
    }
    const uintmax_t size = std::filesystem::file_size(path, code);
    if (!code && size > limit) return tooLarge();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = place + "cannot be opened";
        return std::nullopt;
    }
    // The file may have grown since its size was taken: the read goes on in
    // steps, and stops one byte past the bound. The first step is the size
    // taken and a byte to meet the end, so a file read whole is read once.
    std::vector<uint8_t> bytes;
    constexpr size_t kStep = size_t{1} << 16;
    size_t step = code ? kStep : static_cast<size_t>(size) + 1;
    while (in && bytes.size() <= limit) {
        const size_t used = bytes.size();
        bytes.resize(used + std::min(step, limit + 1 - used));
        in.read(reinterpret_cast<char*>(bytes.data() + used), static_cast<std::streamsize>(bytes.size() - used));
        bytes.resize(used + static_cast<size_t>(in.gcount()));
        step = kStep;
    }
    if (bytes.size() > limit) return tooLarge();
    if (in.bad()) {
        *error = place + "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

std::unique_ptr<ResourceSource> ParseResFile(std::span<const uint8_t> file, std::string* error,
                                             const InputBudget& budget) {
    ResourceTally tally(budget);
    std::vector<ResourceEntry> entries;
    size_t start = 0;
    while (start < file.size()) {
        ByteCursor in(file, start);
        const uint32_t dataSize = in.U32();
        const uint32_t headerSize = in.U32();
        ResourceEntry entry;
        if (!ResName(in, tally, &entry.type, error) || !ResName(in, tally, &entry.name, error)) return nullptr;
        in.AlignTo4();
        in.Skip(6);  // data version, memory flags
        entry.language = in.U16();
        in.Skip(8);  // version, characteristics
        if (!in.ok || headerSize < in.at - start || headerSize > file.size() - start ||
            dataSize > file.size() - start - headerSize) {
            *error = "damaged resource header at byte " + std::to_string(start);
            return nullptr;
        }
        // The file opens with an empty entry that marks it as 32-bit .res.
        if (!(dataSize == 0 && entry.type == ResourceName::Number(0))) {
            // The names were charged as they were read; the entry keeps them.
            if (!tally.Resource(0, dataSize, error)) return nullptr;
            const auto data = file.subspan(start + headerSize, dataSize);
            entry.data.assign(data.begin(), data.end());
            entries.push_back(std::move(entry));
        }
        start = (start + headerSize + dataSize + 3) & ~size_t{3};
    }
    return std::make_unique<ResourceList>(std::move(entries));
}

std::unique_ptr<ResourceSource> ParseResources(std::span<const uint8_t> file, std::string* error,
                                               const InputBudget& budget) {
    if (file.size() < 2) {
        *error = "too short for a module or a resource file";
        return nullptr;
    }
    if (file[0] == 'M' && file[1] == 'Z') return ParsePeFile(file, error, budget);
    return ParseResFile(file, error, budget);
}

std::unique_ptr<ResourceSource> OpenResFile(const std::filesystem::path& path, std::string* error,
                                            const InputBudget& budget) {
    return OpenWith(ParseResFile, path, error, budget);
}

std::unique_ptr<ResourceSource> OpenPeFile(const std::filesystem::path& path, std::string* error,
                                           const InputBudget& budget) {
    return OpenWith(ParsePeFile, path, error, budget);
}

std::unique_ptr<ResourceSource> OpenResources(const std::filesystem::path& path, std::string* error,
                                              const InputBudget& budget) {
    return OpenWith(ParseResources, path, error, budget);
}

std::optional<std::string> LoadStringResource(const ResourceSource& source, uint16_t id) {
    const std::vector<uint8_t>* block =
        source.Find(kResourceStringTable, static_cast<uint16_t>(id / 16 + 1));
    if (block == nullptr) return std::nullopt;
    ByteCursor in(*block);
    // Slots before the asked one are stepped over, not copied.
    for (unsigned slot = 0; slot < id % 16; ++slot) in.Skip(size_t{in.U16()} * 2);
    const uint16_t length = in.U16();
    const std::u16string text = in.Utf16(length);
    if (!in.ok || length == 0) return std::nullopt;
    return Utf16ToUtf8(text);
}

}  // namespace simhost
