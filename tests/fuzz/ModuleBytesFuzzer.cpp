// libFuzzer harness: any file as the module (`--module` and `--resources`
// take whatever the user names). The input goes through every reader of
// module bytes: the PE headers with their export and import directories, the
// resource tree, a .res file, and each resource it holds by its type: cursor
// groups and images, bitmaps, dialog templates (drawn as box pictures too),
// the version block, string tables, the "PNGI" icons and the property list.
// The input is also read as a PNG file of its own.
//
// The readers take a budget far below the default one, which the module's own
// resources (the corpus) just fit, so that short inputs reach every bound.
//
// Checked at every input: a reader that fails says why; what it gives back
// keeps to the budget (resources, names, data, images, dialog items, PE
// names); a PNG judged by its header alone is one the decoder reads or
// refuses for its data; a decoded image holds the pixels its size promises;
// a bitmap comes back pixel for pixel through the PNG writer and reader; a
// box picture is well-formed XML (libxml2 reads it, as the tests do).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "simhost/dialogs/Dialogs.h"
#include "simhost/formats/PeFile.h"
#include "simhost/formats/PngEncode.h"
#include "simhost/formats/ResourceDecode.h"
#include "simhost/formats/ResourceReader.h"
#include "simhost/host/Host.h"
#include "simhost/render/BoxPicture.h"
#include "tests/simhost/XmlCheck.h"

namespace {

using namespace simhost;

constexpr InputBudget kBudget = [] {
    InputBudget b;
    b.resourceDirectoryEntries = 256;
    b.resourceLeaves = 32;
    b.resourceBytes = size_t{32} << 10;
    b.resourceNameUnits = 16;
    b.resourceNameBytes = 512;
    b.resourceTextUnits = 256;
    b.peSections = 16;
    b.exportNames = 8;
    b.imports = 64;
    b.peNameLength = 64;
    b.peNameBytes = 1024;
    b.dialogItems = 8;
    b.versionNodes = 24;
    b.imageSide = 128;
    b.imagePixels = 4096;
    b.cursorSide = 32;
    b.pngChunks = 8;
    return b;
}();

[[noreturn]] void Broken(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "module_bytes_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

// A reader's answer: with a value, or failed with a reason.
template <typename T>
const T* Checked(const std::optional<T>& result, const std::string& error, const char* reader) {
    if (!result && error.empty()) Broken(reader, "failed without saying why");
    return result ? &*result : nullptr;
}

void CheckImageSize(const char* reader, int width, int height) {
    if (width > kBudget.imageSide || height > kBudget.imageSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kBudget.imagePixels)
        Broken(reader, "an image past the budget");
}

void CheckPng(const std::vector<uint8_t>& bytes) {
    std::string error;
    const auto header = ReadPngHeader(bytes, &error, kBudget);
    Checked(header, error, "ReadPngHeader");
    error.clear();
    const auto image = DecodePng(bytes, &error, kBudget);
    if (const RgbaImage* png = Checked(image, error, "DecodePng")) {
        if (png->width <= 0 || png->height <= 0 ||
            png->rgba.size() != static_cast<size_t>(png->width) * static_cast<size_t>(png->height) * 4)
            Broken("DecodePng", "pixels do not fill the size");
        if (!header || header->width != static_cast<uint32_t>(png->width) ||
            header->height != static_cast<uint32_t>(png->height))
            Broken("ReadPngHeader", "disagrees with the decoder on a PNG it decodes");
        CheckImageSize("DecodePng", png->width, png->height);
    }
}

void CheckBitmap(const ResourceSource& source, uint16_t id) {
    std::string error;
    const auto bitmap = LoadBitmap(source, id, &error, kBudget);
    const BitmapImage* image = Checked(bitmap, error, "LoadBitmap");
    if (image == nullptr) return;
    CheckImageSize("LoadBitmap", image->width, image->height);
    if (image->rgb.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3)
        Broken("LoadBitmap", "pixels do not fill the size");
    const auto back = DecodePng(EncodePngRgb(image->width, image->height, image->rgb), &error, kBudget);
    if (!back) Broken("EncodePngRgb", "wrote a PNG the reader refuses: " + error);
    for (size_t p = 0; p < image->rgb.size() / 3; ++p) {
        for (size_t c = 0; c < 3; ++c) {
            if (back->rgba[p * 4 + c] != image->rgb[p * 3 + c]) Broken("EncodePngRgb", "changed a pixel");
        }
    }
}

void CheckCursor(const ResourceSource& source, uint16_t id) {
    std::string error;
    const auto cursor = LoadCursorGroup(source, id, &error, kBudget);
    if (const CursorImage* image = Checked(cursor, error, "LoadCursorGroup")) {
        if (image->width > kBudget.cursorSide || image->height > kBudget.cursorSide)
            Broken("LoadCursorGroup", "a cursor past the budget");
        if (image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height))
            Broken("LoadCursorGroup", "pixels do not fill the size");
    }
}

// The template as a closed box, drawn as the program draws it.
void CheckDialog(const ResourceSource& source, uint16_t id) {
    std::string error;
    const auto dialog = LoadDialogTemplate(source, id, &error, kBudget);
    const DialogTemplate* found = Checked(dialog, error, "LoadDialogTemplate");
    if (found == nullptr) return;
    // UTF-8 takes at most 3 bytes for a UTF-16 unit.
    const size_t textBytes = kBudget.resourceTextUnits * 3;
    if (found->items.size() > kBudget.dialogItems || found->title.size() > textBytes ||
        found->fontName.size() > textBytes)
        Broken("LoadDialogTemplate", "a template past the budget");
    for (const DialogItemTemplate& item : found->items) {
        if (item.text.size() > textBytes || item.className.size() > textBytes)
            Broken("LoadDialogTemplate", "an item text past the budget");
    }
    ClosedBox box;
    box.name = "Fuzzed Dialog";
    box.templateId = id;
    box.title = found->title;
    box.style = found->style;
    box.cx = found->cx;
    box.cy = found->cy;
    box.fontName = found->fontName;
    box.pointSize = found->pointSize;
    for (const DialogItemTemplate& item : found->items)
        box.items.push_back({item.id, item.className, item.style, item.x, item.y, item.cx, item.cy, item.text});
    const std::string svg = RenderBoxSvg(box, &source);
    if (!simhost_test::ParseXml(svg, &error)) Broken("RenderBoxSvg", "drew no XML: " + error + "\n" + svg);
}

// What a resource reader gave back keeps to the budget.
void CheckTally(const ResourceSource& source) {
    const auto& entries = source.Entries();
    if (entries.size() > kBudget.resourceLeaves) Broken("ParseResources", "more resources than the budget");
    size_t data = 0, names = 0;
    for (const ResourceEntry& entry : entries) {
        data += entry.data.size();
        for (const ResourceName* name : {&entry.type, &entry.name}) {
            if (name->text.size() > kBudget.resourceNameUnits) Broken("ParseResources", "a name past the budget");
            names += name->text.size() * 2;
        }
    }
    if (data > kBudget.resourceBytes) Broken("ParseResources", "more data than the budget");
    if (names > kBudget.resourceNameBytes) Broken("ParseResources", "more name bytes than the budget");
}

void CheckResources(const ResourceSource& source) {
    CheckTally(source);
    std::string error;
    for (const ResourceEntry& entry : source.Entries()) {
        if (!entry.type.isNumber) {
            if (entry.type == ResourceName::Text("PNGI")) CheckPng(entry.data);
            continue;
        }
        if (!entry.name.isNumber) continue;
        const uint16_t id = entry.name.number;
        switch (entry.type.number) {
            case kResourceCursorGroup: CheckCursor(source, id); break;
            case kResourceBitmap: CheckBitmap(source, id); break;
            case kResourceDialog: CheckDialog(source, id); break;
            case kResourceVersion:
                Checked(LoadVersionInfo(source, id, &error, kBudget), error, "LoadVersionInfo");
                break;
            case kResourceStringTable:
                for (unsigned slot = 0; slot < 16 && id > 0; ++slot)
                    LoadStringResource(source, static_cast<uint16_t>((id - 1u) * 16u + slot));
                break;
            default: break;
        }
        error.clear();
    }
    const auto properties = ReadPropertyList(source, &error, kBudget);
    if (Checked(properties, error, "ReadPropertyList") && properties->entryPoint.size() > kBudget.peNameLength)
        Broken("ReadPropertyList", "an entry-point name past the budget");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    CheckPng(std::vector<uint8_t>(file.begin(), file.end()));
    std::string error;
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
        const auto info = ParsePeImageInfo(file, &error, kBudget);
        if (const PeImageInfo* pe = Checked(info, error, "ParsePeImageInfo")) {
            if (pe->exportedNames.size() > pe->exportedFunctions) Broken("ParsePeImageInfo", "more names than exports");
            if (pe->exportedNames.size() > kBudget.exportNames || pe->imports.size() > kBudget.imports)
                Broken("ParsePeImageInfo", "more names or imports than the budget");
            size_t names = pe->exportName.size();
            for (const std::string& name : pe->exportedNames) names += name.size();
            for (const PeImport& import : pe->imports) {
                names += import.dll.size();
                for (const std::string& function : import.functions) names += function.size();
            }
            if (names > kBudget.peNameBytes) Broken("ParsePeImageInfo", "more name bytes than the budget");
        }
        error.clear();
    }
    const auto source = ParseResources(file, &error, kBudget);
    if (source == nullptr) {
        if (error.empty()) Broken("ParseResources", "failed without saying why");
        return 0;
    }
    CheckResources(*source);
    return 0;
}
