// libFuzzer harness: any file as the module (`--module` and `--resources`
// take whatever the user names). The input goes through every reader of
// module bytes: the PE headers with their export and import directories, the
// resource tree, a .res file, and each resource it holds by its type: cursor
// groups and images, bitmaps, dialog templates (drawn as box pictures too),
// the version block, string tables, the "PNGI" icons and the property list.
// The input is also read as a PNG file of its own.
//
// Checked at every input: a reader that fails says why; a decoded image holds
// the pixels its size promises; a bitmap comes back pixel for pixel through
// the PNG writer and reader; a box picture is well-formed XML (libxml2 reads
// it, as the tests do).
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

void CheckPng(const std::vector<uint8_t>& bytes) {
    std::string error;
    const auto image = DecodePng(bytes, &error);
    if (const RgbaImage* png = Checked(image, error, "DecodePng")) {
        if (png->width <= 0 || png->height <= 0 ||
            png->rgba.size() != static_cast<size_t>(png->width) * static_cast<size_t>(png->height) * 4)
            Broken("DecodePng", "pixels do not fill the size");
    }
}

void CheckBitmap(const ResourceSource& source, uint16_t id) {
    std::string error;
    const auto bitmap = LoadBitmap(source, id, &error);
    const BitmapImage* image = Checked(bitmap, error, "LoadBitmap");
    if (image == nullptr) return;
    if (image->rgb.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3)
        Broken("LoadBitmap", "pixels do not fill the size");
    const auto back = DecodePng(EncodePngRgb(image->width, image->height, image->rgb), &error);
    if (!back) Broken("EncodePngRgb", "wrote a PNG the reader refuses: " + error);
    for (size_t p = 0; p < image->rgb.size() / 3; ++p) {
        for (size_t c = 0; c < 3; ++c) {
            if (back->rgba[p * 4 + c] != image->rgb[p * 3 + c]) Broken("EncodePngRgb", "changed a pixel");
        }
    }
}

void CheckCursor(const ResourceSource& source, uint16_t id) {
    std::string error;
    const auto cursor = LoadCursorGroup(source, id, &error);
    if (const CursorImage* image = Checked(cursor, error, "LoadCursorGroup")) {
        if (image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height))
            Broken("LoadCursorGroup", "pixels do not fill the size");
    }
}

// The template as a closed box, drawn as the program draws it.
void CheckDialog(const ResourceSource& source, uint16_t id) {
    std::string error;
    const auto dialog = LoadDialogTemplate(source, id, &error);
    const DialogTemplate* found = Checked(dialog, error, "LoadDialogTemplate");
    if (found == nullptr) return;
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

void CheckResources(const ResourceSource& source) {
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
            case kResourceVersion: Checked(LoadVersionInfo(source, id, &error), error, "LoadVersionInfo"); break;
            case kResourceStringTable:
                for (unsigned slot = 0; slot < 16 && id > 0; ++slot)
                    LoadStringResource(source, static_cast<uint16_t>((id - 1u) * 16u + slot));
                break;
            default: break;
        }
        error.clear();
    }
    Checked(ReadPropertyList(source, &error), error, "ReadPropertyList");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    CheckPng(std::vector<uint8_t>(file.begin(), file.end()));
    std::string error;
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
        const auto info = ParsePeImageInfo(file, &error);
        if (const PeImageInfo* pe = Checked(info, error, "ParsePeImageInfo")) {
            if (pe->exportedNames.size() > pe->exportedFunctions) Broken("ParsePeImageInfo", "more names than exports");
        }
        error.clear();
    }
    const auto source = ParseResources(file, &error);
    if (source == nullptr) {
        if (error.empty()) Broken("ParseResources", "failed without saying why");
        return 0;
    }
    CheckResources(*source);
    return 0;
}
