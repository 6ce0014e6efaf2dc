/*
 * Builds the bytes of a 32-bit .res file from resource entries and writes them to disk, with
 * helpers to copy, find and remove entries so a test can change a module's resources first.
 * ResFileBytes writes an empty marker entry, then each entry through PutEntry. PutEntry builds the
 * header in its own buffer so that the header's size is known before it is written. Every
 * multi-byte value is written little-endian.
 */
#include "ResWriter.h"

#include <algorithm>
#include <fstream>

namespace simhost_test {

using simhost::ResourceEntry;
using simhost::ResourceName;

namespace {

// Low byte first, so 0x1234 is written as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// A numeric name is 0xFFFF followed by its number. A text name is its UTF-16 units followed by a
// zero unit.
void PutName(std::vector<uint8_t>& out, const ResourceName& name) {
    if (name.isNumber) {
        Put16(out, 0xFFFF);
        Put16(out, name.number);
        return;
    }
    for (char16_t c : name.text) Put16(out, static_cast<uint16_t>(c));
    Put16(out, 0);
}

void Align4(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

void PutEntry(std::vector<uint8_t>& out, const ResourceEntry& entry) {
    std::vector<uint8_t> header;
    PutName(header, entry.type);
    PutName(header, entry.name);
    // The fixed fields that follow the names start on a 4-byte boundary within the header.
    Align4(header);
    Put32(header, 0);  // data version
    Put16(header, 0x1030);  // memory flags
    Put16(header, entry.language);
    Put32(header, 0);  // version
    Put32(header, 0);  // characteristics
    // Data size, then header size. The +8 counts these two 32-bit fields themselves. For two
    // numeric names, 8 bytes of names plus 16 fixed bytes make a header size of 32.
    Put32(out, static_cast<uint32_t>(entry.data.size()));
    Put32(out, static_cast<uint32_t>(header.size() + 8));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), entry.data.begin(), entry.data.end());
    // Pads the data so that the next entry starts on a 4-byte boundary.
    Align4(out);
}

}  // namespace

std::vector<ResourceEntry> CopyEntries(const simhost::ResourceSource& source) { return source.Entries(); }

bool RemoveEntry(std::vector<ResourceEntry>& entries, const ResourceName& type, const ResourceName& name) {
    // erase_if removes every match and returns how many it removed, so duplicates go too.
    return std::erase_if(entries, [&](const ResourceEntry& e) { return e.type == type && e.name == name; }) > 0;
}

ResourceEntry* FindEntry(std::vector<ResourceEntry>& entries, const ResourceName& type, const ResourceName& name) {
    for (ResourceEntry& e : entries) {
        if (e.type == type && e.name == name) return &e;
    }
    return nullptr;
}

std::vector<uint8_t> ResFileBytes(const std::vector<ResourceEntry>& entries) {
    std::vector<uint8_t> out;
    // The empty first entry that marks a 32-bit .res file.
    PutEntry(out, ResourceEntry{ResourceName::Number(0), ResourceName::Number(0), 0, {}});
    for (const ResourceEntry& entry : entries) PutEntry(out, entry);
    return out;
}

bool WriteResFile(const std::filesystem::path& path, const std::vector<ResourceEntry>& entries) {
    const std::vector<uint8_t> out = ResFileBytes(entries);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // The stream's state after the write is false if opening or writing failed.
    return static_cast<bool>(file);
}

}  // namespace simhost_test
