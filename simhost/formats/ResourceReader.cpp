#include "simhost/formats/ResourceReader.h"

#include <fstream>
#include <iterator>

#include "simhost/formats/ByteCursor.h"

namespace simhost {

namespace {

constexpr uintmax_t kMaxFileBytes = uintmax_t{256} << 20;

// A .res name or type: 0xFFFF then a number, or a zero-terminated UTF-16 text.
ResourceName ResName(ByteCursor& in) {
    const uint16_t first = in.U16();
    if (first == 0xFFFF) return ResourceName::Number(in.U16());
    ResourceName name{false, 0, {}};
    if (first != 0) name.text = static_cast<char16_t>(first) + in.Utf16z();
    return name;
}

// Runs a parser over a file's bytes; its error gets the file's name in front.
std::unique_ptr<ResourceSource> OpenWith(std::unique_ptr<ResourceSource> (*parse)(std::span<const uint8_t>, std::string*),
                                         const std::filesystem::path& path, std::string* error) {
    const auto bytes = ReadFileBytes(path, error);
    if (!bytes) return nullptr;
    std::string why;
    auto source = parse(*bytes, &why);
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

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string* error) {
    std::error_code code;
    const uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        *error = "cannot open " + path.string();
        return std::nullopt;
    }
    if (size > kMaxFileBytes) {
        *error = path.string() + ": too large for a plug-in module";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path.string();
        return std::nullopt;
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<ResourceSource> ParseResFile(std::span<const uint8_t> file, std::string* error) {
    std::vector<ResourceEntry> entries;
    size_t start = 0;
    while (start < file.size()) {
        ByteCursor in(file, start);
        const uint32_t dataSize = in.U32();
        const uint32_t headerSize = in.U32();
        ResourceEntry entry;
        entry.type = ResName(in);
        entry.name = ResName(in);
        in.AlignTo4();
        in.Skip(6);  // data version, memory flags
        entry.language = in.U16();
        in.Skip(8);  // version, characteristics
        if (!in.ok || headerSize < in.at - start || headerSize > file.size() - start ||
            dataSize > file.size() - start - headerSize) {
            *error = "damaged resource header at byte " + std::to_string(start);
            return nullptr;
        }
        const auto data = file.subspan(start + headerSize, dataSize);
        entry.data.assign(data.begin(), data.end());
        // The file opens with an empty entry that marks it as 32-bit .res.
        if (!(dataSize == 0 && entry.type == ResourceName::Number(0))) entries.push_back(std::move(entry));
        start = (start + headerSize + dataSize + 3) & ~size_t{3};
    }
    return std::make_unique<ResourceList>(std::move(entries));
}

std::unique_ptr<ResourceSource> ParseResources(std::span<const uint8_t> file, std::string* error) {
    if (file.size() < 2) {
        *error = "too short for a module or a resource file";
        return nullptr;
    }
    if (file[0] == 'M' && file[1] == 'Z') return ParsePeFile(file, error);
    return ParseResFile(file, error);
}

std::unique_ptr<ResourceSource> OpenResFile(const std::filesystem::path& path, std::string* error) {
    return OpenWith(ParseResFile, path, error);
}

std::unique_ptr<ResourceSource> OpenPeFile(const std::filesystem::path& path, std::string* error) {
    return OpenWith(ParsePeFile, path, error);
}

std::unique_ptr<ResourceSource> OpenResources(const std::filesystem::path& path, std::string* error) {
    return OpenWith(ParseResources, path, error);
}

std::optional<std::string> LoadStringResource(const ResourceSource& source, uint16_t id) {
    const std::vector<uint8_t>* block =
        source.Find(kResourceStringTable, static_cast<uint16_t>(id / 16 + 1));
    if (block == nullptr) return std::nullopt;
    ByteCursor in(*block);
    for (unsigned slot = 0; slot < 16; ++slot) {
        const uint16_t length = in.U16();
        const std::u16string text = in.Utf16(length);
        if (!in.ok) return std::nullopt;
        if (slot == id % 16) {
            if (length == 0) return std::nullopt;
            return Utf16ToUtf8(text);
        }
    }
    return std::nullopt;
}

}  // namespace simhost
