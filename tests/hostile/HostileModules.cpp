#include "HostileModules.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "ResWriter.h"
#include "simhost/formats/Budget.h"

namespace simhost_test {

namespace {

using simhost::kDefaultBudget;
using simhost::ResourceEntry;
using simhost::ResourceName;
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}
void Append32(Bytes& out, uint32_t v) {
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, v);
}
void AppendBig32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
size_t Aligned(size_t n, size_t to) { return (n + to - 1) / to * to; }

// ------------------------------------------------------------ PE modules

// A resource tree whose every level shares one child: `types` entries at the
// root, all to one directory of `names` entries, all to one language
// directory, to one data entry of `dataSize` bytes. With `nameUnits`, every
// type and name is the one text of that many units; else they are numbered.
struct SharedTree {
    size_t types = 1;
    size_t names = 1;
    size_t nameUnits = 0;
    uint32_t dataSize = 4;
};

// The tree as it lies at `rva`.
Bytes TreeBytes(const SharedTree& shape, uint32_t rva) {
    const auto directorySize = [](size_t entries) { return 16 + entries * 8; };
    const size_t nameDir = Aligned(directorySize(shape.types), 16);  // after the root
    const size_t languageDir = Aligned(nameDir + directorySize(shape.names), 16);
    const size_t leaf = languageDir + directorySize(1);
    const size_t text = leaf + 16;
    const size_t data = Aligned(text + 2 + shape.nameUnits * 2, 16);
    Bytes tree(data + shape.dataSize, 0);
    const bool named = shape.nameUnits > 0;
    // Named entries come first in a directory, numbered ones after.
    const auto directory = [&](size_t at, size_t count, uint32_t child) {
        Put16(tree, at + (named ? 12 : 14), static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = at + 16 + i * 8;
            Put32(tree, entry, named ? 0x80000000u | static_cast<uint32_t>(text) : static_cast<uint32_t>(i + 1));
            Put32(tree, entry + 4, 0x80000000u | child);
        }
    };
    directory(0, shape.types, static_cast<uint32_t>(nameDir));
    directory(nameDir, shape.names, static_cast<uint32_t>(languageDir));
    Put16(tree, languageDir + 14, 1);
    Put32(tree, languageDir + 16, 1033);
    Put32(tree, languageDir + 20, static_cast<uint32_t>(leaf));
    Put32(tree, leaf, rva + static_cast<uint32_t>(data));
    Put32(tree, leaf + 4, shape.dataSize);
    Put16(tree, text, static_cast<uint32_t>(shape.nameUnits));
    for (size_t i = 0; i < shape.nameUnits; ++i) Put16(tree, text + 2 + i * 2, 'A' + i % 26);
    return tree;
}

// A PE32 DLL for i386 whose one section of data, ".rsrc" after the headers,
// holds the tree `shape`; `sectionsBefore` empty sections come before it in
// the table.
Bytes PeModule(const SharedTree& shape, size_t sectionsBefore = 0) {
    constexpr size_t kPe = 0x40, kOptional = kPe + 24, kOptionalSize = 224, kSections = kOptional + kOptionalSize;
    const size_t sectionCount = sectionsBefore + 1;
    const size_t headers = Aligned(kSections + sectionCount * 40, 0x200);
    const auto treeRva = static_cast<uint32_t>(Aligned(headers, 0x1000));
    const Bytes tree = TreeBytes(shape, treeRva);
    Bytes pe(headers + Aligned(tree.size(), 0x200), 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    Put32(pe, 0x3C, kPe);
    std::memcpy(&pe[kPe], "PE\0\0", 4);
    Put16(pe, kPe + 4, 0x014C);
    Put16(pe, kPe + 6, static_cast<uint32_t>(sectionCount));
    Put16(pe, kPe + 20, kOptionalSize);
    Put16(pe, kPe + 22, 0x2102);  // DLL, 32-bit, executable
    Put16(pe, kOptional, 0x010B);
    Put32(pe, kOptional + 28, 0x10000000);  // image base
    Put32(pe, kOptional + 32, 0x1000);      // section alignment
    Put32(pe, kOptional + 36, 0x200);       // file alignment
    Put16(pe, kOptional + 40, 4);           // operating system version
    Put16(pe, kOptional + 48, 4);           // subsystem version
    Put32(pe, kOptional + 56, static_cast<uint32_t>(treeRva + Aligned(tree.size(), 0x1000)));  // image size
    Put32(pe, kOptional + 60, static_cast<uint32_t>(headers));
    Put16(pe, kOptional + 68, 2);  // a windowed program's subsystem
    Put32(pe, kOptional + 92, 16);
    Put32(pe, kOptional + 96 + 2 * 8, treeRva);
    Put32(pe, kOptional + 96 + 2 * 8 + 4, static_cast<uint32_t>(tree.size()));
    for (size_t i = 0; i < sectionsBefore; ++i) {
        const size_t at = kSections + i * 40;
        Put32(pe, at + 8, 0x1000);  // virtual size, far above the tree; no raw data
        Put32(pe, at + 12, 0x10000000 + static_cast<uint32_t>(i) * 0x1000);
    }
    const size_t rsrc = kSections + sectionsBefore * 40;
    std::memcpy(&pe[rsrc], ".rsrc", 5);
    Put32(pe, rsrc + 8, static_cast<uint32_t>(tree.size()));
    Put32(pe, rsrc + 12, treeRva);
    Put32(pe, rsrc + 16, static_cast<uint32_t>(Aligned(tree.size(), 0x200)));
    Put32(pe, rsrc + 20, static_cast<uint32_t>(headers));
    Put32(pe, rsrc + 36, 0x40000040);  // initialised data, readable
    std::copy(tree.begin(), tree.end(), pe.begin() + static_cast<ptrdiff_t>(headers));
    return pe;
}

// ------------------------------------------------------- resource files

Bytes WithEntry(std::vector<ResourceEntry> entries, const ResourceName& type, const ResourceName& name, Bytes data) {
    RemoveEntry(entries, type, name);
    entries.push_back(ResourceEntry{type, name, simhost::kLanguageUsEnglish, std::move(data)});
    return ResFileBytes(entries);
}

void AppendChunk(Bytes& png, const char* type, const Bytes& data) {
    AppendBig32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    AppendBig32(png, static_cast<uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
}

// A transparent RGBA PNG of side x side pixels: rows of zeros, deflated as
// they come (a 16384-pixel side is a gigabyte of rows and about a megabyte
// of file).
Bytes BlankPng(uint32_t side) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    Bytes row(size_t{side} * 4 + 1, 0);
    Bytes compressed;
    Bytes buffer(size_t{1} << 16);
    const auto drain = [&](int flush) {
        int status = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&z, flush);
            compressed.insert(compressed.end(), buffer.begin(), buffer.end() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    for (uint32_t y = 0; y < side; ++y) {
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    deflateEnd(&z);
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    AppendBig32(header, side);
    AppendBig32(header, side);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", {});
    return png;
}

// The property list the host reads, its entry point named `entry`.
Bytes PropertyList(const std::string& entry) {
    constexpr uint32_t kVendor = 0x41444245;
    Bytes list = {1, 0, 0, 0, 0, 0};  // version 1, reserved
    Append32(list, 3);
    const auto property = [&](uint32_t key, const Bytes& value) {
        for (uint32_t field : {kVendor, key, 0u, static_cast<uint32_t>(value.size())}) Append32(list, field);
        list.insert(list.end(), value.begin(), value.end());
        list.resize(list.size() + Aligned(value.size(), 4) - value.size(), 0);  // the value padded, not the list
    };
    property(0x6B696E64, {0x41, 0x45, 0x50, 0x53});  // 'kind': 'SPEA'
    property(0x69767273, {2, 0, 0, 0});              // 'ivrs': 2
    Bytes name(entry.begin(), entry.end());
    name.push_back(0);
    property(0x77783836, name);  // 'wx86'
    return list;
}

std::string Number(size_t n) { return std::to_string(n); }

std::vector<HostileCase> MakeCases() {
    const simhost::InputBudget& budget = kDefaultBudget;
    const auto pe = [](SharedTree shape, size_t sectionsBefore = 0) {
        return [shape, sectionsBefore](const std::vector<ResourceEntry>&) { return PeModule(shape, sectionsBefore); };
    };
    std::vector<HostileCase> cases;
    // Every one of 65535 types and their one name is the same 65535-unit text:
    // a copy of both in each resource would be 16 GiB.
    cases.push_back({"shared-long-name", "hostile.dll", false, false, 1,
                     "resource name longer than " + Number(budget.resourceNameUnits) + " characters",
                     pe({65535, 1, 65535, 4})});
    // The same with names no longer than the bound: their sum is charged.
    cases.push_back({"shared-names-at-bound", "hostile.dll", false, false, 1,
                     "resource names larger than " + Number(budget.resourceNameBytes) + " bytes together",
                     pe({65535, 1, budget.resourceNameUnits, 4})});
    // 65535 resources, each located through a table of 65535 sections.
    cases.push_back({"sections-walked-per-resource", "hostile.dll", false, false, 1,
                     "more than " + Number(budget.peSections) + " sections", pe({1, 65535, 0, 4}, 65534)});
    // 65535 resources sharing one megabyte of data: 64 GiB of copies.
    cases.push_back({"shared-data-block", "hostile.dll", false, false, 1,
                     "resources larger than " + Number(budget.resourceBytes) + " bytes together",
                     pe({1, 65535, 0, uint32_t{1} << 20})});
    // A .res name of 100 000 units, read as the module's resources beside it.
    cases.push_back({"long-res-name", "hostile.res", true, false, 1,
                     "resource name longer than " + Number(budget.resourceNameUnits) + " characters",
                     [](const std::vector<ResourceEntry>&) {
                         const ResourceName name{false, 0, std::u16string(100000, u'N')};
                         return ResFileBytes({ResourceEntry{ResourceName::Text("PNGI"), name, 1033, {1, 2, 3}}});
                     }});
    // The module's resources with its first icon 16384 pixels a side: no
    // picture the host can show, judged from the header (decoded, it would be
    // 2 GiB). The module reports the unusable icon and the session goes on.
    cases.push_back({"huge-icon", "TraxTool.res", false, true, 0, "\"Startup\" returned '!ico'",
                     [](const std::vector<ResourceEntry>& base) {
                         return WithEntry(base, ResourceName::Text("PNGI"), ResourceName::Number(16051),
                                          BlankPng(16384));
                     }});
    // An entry point named by 16 MiB: looked up and quoted in messages, it is refused first.
    cases.push_back({"long-entry-point", "TraxTool.res", false, true, 1,
                     "property list \"PIPL\" 16000: the entry-point name is longer than " +
                         Number(budget.peNameLength) + " bytes",
                     [](const std::vector<ResourceEntry>& base) {
                         return WithEntry(base, ResourceName::Text("PIPL"), ResourceName::Number(16000),
                                          PropertyList(std::string(size_t{16} << 20, 'P')));
                     }});
    // A file one byte past the bound (a hole, on disk nothing).
    HostileCase large{"file-past-bound", "hostile.dll", false, false, 1,
                      "larger than " + Number(budget.moduleFileBytes) + " bytes",
                      [](const std::vector<ResourceEntry>&) { return Bytes{'M', 'Z'}; }};
    large.sparseSize = budget.moduleFileBytes + 1;
    cases.push_back(std::move(large));
    return cases;
}

}  // namespace

const std::vector<HostileCase>& HostileCases() {
    static const std::vector<HostileCase> cases = MakeCases();
    return cases;
}

const HostileCase* FindHostileCase(std::string_view name) {
    for (const HostileCase& c : HostileCases()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

bool WriteHostileFile(const HostileCase& hostile, const std::filesystem::path& base, const std::filesystem::path& path,
                      std::string* error) {
    std::vector<ResourceEntry> entries;
    if (hostile.needsBase) {
        const auto source = simhost::OpenResFile(base, error);
        if (source == nullptr) return false;
        entries = source->Entries();
    }
    const Bytes bytes = hostile.make(entries);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            *error = "cannot write " + path.string();
            return false;
        }
    }
    if (hostile.sparseSize > bytes.size()) {
        std::error_code failure;
        std::filesystem::resize_file(path, hostile.sparseSize, failure);
        if (failure) {
            *error = "cannot grow " + path.string() + ": " + failure.message();
            return false;
        }
    }
    return true;
}

}  // namespace simhost_test
