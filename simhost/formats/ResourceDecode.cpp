// Decoders for the module's resource formats. The bytes come from a plug-in
// file, so every count and offset is checked and bad data gives an error.
#include "simhost/formats/ResourceDecode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "simhost/formats/ByteCursor.h"
#include "simhost/formats/Inflate.h"

namespace simhost {

namespace {

// Whether a width x height image lies within the budget, judged before any
// of its pixels is read; else *error says which bound it passes.
bool WithinImageBudget(const std::string& what, uint64_t width, uint64_t height, const InputBudget& budget,
                       std::string* error) {
    // A negative imageSide counts as 0, so every image fails. Checking each side first also keeps
    // width * height within 64 bits, since both sides are then at most the int maximum.
    const uint64_t side = static_cast<uint64_t>(std::max(budget.imageSide, 0));
    const std::string size = what + " of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > side || height > side) {
        *error = size + " is more than " + std::to_string(side) + " pixels a side";
        return false;
    }
    if (width * height > budget.imagePixels) {
        *error = size + " has more than " + std::to_string(budget.imagePixels) + " pixels";
        return false;
    }
    return true;
}

// Looks up a resource by type and id. On a miss it sets *error to text such as "bitmap 7 not
// found" and returns null, so callers only test the pointer.
const std::vector<uint8_t>* FindOrFail(const ResourceSource& source, uint16_t type, uint16_t id, const char* what,
                                       std::string* error) {
    const std::vector<uint8_t>* data = source.Find(type, id);
    if (data == nullptr) *error = std::string(what) + " " + std::to_string(id) + " not found";
    return data;
}

// ------------------------------------------------------------------- PNG

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
    // Picks whichever of left, up and up-left is nearest to left + up - up-left, preferring left
    // and then up on ties. With a=10, b=20, c=15, p is 15 and the distances are 5, 5 and 0, so c
    // is chosen.
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the per-row filters in place; `rows` holds each row's filter byte first.
bool Unfilter(std::vector<uint8_t>& rows, size_t height, size_t rowBytes, size_t pixelBytes, std::string* error) {
    // Each stored row is one filter byte plus rowBytes. Filters work on bytes, and "left" is the
    // same channel one pixel back, which is pixelBytes earlier.
    const size_t stride = rowBytes + 1;
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + y * stride + 1;
        const uint8_t* above = y > 0 ? rows.data() + (y - 1) * stride + 1 : nullptr;
        const uint8_t filter = row[-1];
        for (size_t i = 0; i < rowBytes; ++i) {
            // Rows are rebuilt top to bottom and each row left to right, so left, up and upLeft
            // already hold decoded bytes when used. Outside the image they count as 0.
            const uint8_t left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const uint8_t up = above ? above[i] : 0;
            const uint8_t upLeft = above && i >= pixelBytes ? above[i - pixelBytes] : 0;
            switch (filter) {
                case 0: break;
                case 1: row[i] = static_cast<uint8_t>(row[i] + left); break;
                case 2: row[i] = static_cast<uint8_t>(row[i] + up); break;
                // The average is taken in int before truncating, so 200 and 100 give 150 rather
                // than a wrapped sum.
                case 3: row[i] = static_cast<uint8_t>(row[i] + (left + up) / 2); break;
                case 4: row[i] = static_cast<uint8_t>(row[i] + Paeth(left, up, upLeft)); break;
                default:
                    *error = "PNG row " + std::to_string(y) + " has unknown filter " + std::to_string(filter);
                    return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- bitmaps

// The info header that opens a bitmap and each cursor image.
struct InfoHeader {
    // size is the header's own byte length. Callers skip by it to reach what follows, so headers
    // longer than the fields read here still work.
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
    uint32_t colorsUsed = 0;
};

// Reads the fixed info header fields in order, 40 bytes in all. A buffer too short for them shows
// up only in the cursor's ok flag, which every caller checks.
InfoHeader ReadInfoHeader(ByteCursor& in) {
    InfoHeader h;
    h.size = in.U32();
    h.width = in.I32();
    h.height = in.I32();
    h.planes = in.U16();
    h.bitsPerPixel = in.U16();
    h.compression = in.U32();
    h.imageSize = in.U32();
    h.xPixelsPerMetre = in.I32();
    h.yPixelsPerMetre = in.I32();
    h.colorsUsed = in.U32();
    in.U32();  // important colours
    return h;
}

// ---------------------------------------------------------------- dialogs

// A name-or-number field of a dialog template: 0 for none, 0xFFFF and a
// number, or zero-terminated UTF-16 text (at most `limit` units, see
// ByteCursor::Utf16z). Numbered classes are the predefined control classes.
std::string NameOrNumber(ByteCursor& in, bool isClass, size_t limit, bool* tooLong) {
    // A first unit of 0 means the field is absent and gives an empty string. After 0xFFFF a number
    // follows. For a class, 0x80 to 0x85 map to the names in kClasses, so 0x82 gives "static",
    // while any other number, such as 0x86, gives "#134".
    const uint16_t first = in.U16();
    if (first == 0) return {};
    if (first == 0xFFFF) {
        const uint16_t number = in.U16();
        if (isClass) {
            static constexpr const char* kClasses[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};
            if (number >= 0x80 && number < 0x80 + std::size(kClasses)) return kClasses[number - 0x80];
        }
        return "#" + std::to_string(number);
    }
    in.Seek(in.at - 2);  // the first unit is the text's
    return Utf16ToUtf8(in.Utf16z(limit, tooLong));
}

// ---------------------------------------------------------- version block

// One node of a version resource: length, value length, type, key, value and
// the child nodes, each starting on a 4-byte boundary.
struct VersionNode {
    // value is a view into the resource bytes, so a node stays valid only while the resource data
    // it was read from lives.
    std::u16string key;
    uint16_t type = 0;
    std::span<const uint8_t> value;
    std::vector<VersionNode> children;
};

// What reading a version block may take: its nodes, counted down, and one key.
struct VersionBudget {
    // nodes is the limit as given, kept for the error text. nodesLeft is decremented by every node
    // read across the whole tree, not per level, and keyUnits caps each key.
    size_t nodes = 0;
    size_t nodesLeft = 0;
    size_t keyUnits = 0;
};

// Reads the node that starts at byte start of bytes and, recursively, its children. The body
// cursor runs over bytes.first(end), so neither the value nor a child can reach past the node's
// own length.
std::optional<VersionNode> ReadVersionNode(std::span<const uint8_t> bytes, size_t start, int depth,
                                           VersionBudget& budget, std::string* error) {
    // Children of 8 bytes each, nested five deep, would make a node of every
    // few bytes of a large block.
    if (budget.nodesLeft == 0) {
        *error = "version block of more than " + std::to_string(budget.nodes) + " nodes";
        return std::nullopt;
    }
    // The slot is taken before the node is read, so a node that then fails still counts.
    --budget.nodesLeft;
    ByteCursor in(bytes, start);
    const uint16_t length = in.U16();
    const uint16_t valueLength = in.U16();
    VersionNode node;
    node.type = in.U16();
    bool tooLong = false;
    // The key is read before the length is validated, so an overlong key is reported even for a
    // node that is otherwise damaged.
    node.key = in.Utf16z(budget.keyUnits, &tooLong);
    if (tooLong) {
        *error = "version node at byte " + std::to_string(start) + " has a key longer than " +
                 std::to_string(budget.keyUnits) + " characters";
        return std::nullopt;
    }
    const size_t end = start + length;
    // Rejects a length under 6 (the three header words), a node running past its buffer, a key
    // ending past the node, and a depth over 4. With the root at depth 0, that allows five levels
    // in all.
    if (!in.ok || length < 6 || end > bytes.size() || in.at > end || depth > 4) {
        *error = "damaged version node at byte " + std::to_string(start);
        return std::nullopt;
    }
    const auto inNode = bytes.first(end);
    ByteCursor body(inNode, in.at);
    body.AlignTo4();
    // Text values count UTF-16 units, binary ones bytes. Writers differ, so a
    // value is cut at the end of its node.
    const size_t valueBytes = node.type == 1 ? size_t{valueLength} * 2 : valueLength;
    // If aligning ran the cursor past the node, value stays empty. Otherwise it is clipped to the
    // bytes left, so a claimed 100 bytes with 40 left yields 40.
    if (body.ok) node.value = inNode.subspan(body.at, std::min(valueBytes, inNode.size() - body.at));
    body.Skip(node.value.size());
    // Each child begins on a 4-byte boundary. The cursor jumps by the child's own length field,
    // which the recursive call has already checked is at least 6 and within this node, so every
    // pass advances until the end is reached or a skip fails.
    for (body.AlignTo4(); body.ok && body.at < end; body.AlignTo4()) {
        auto child = ReadVersionNode(inNode, body.at, depth + 1, budget, error);
        if (!child) return std::nullopt;
        node.children.push_back(std::move(*child));
        body.Skip(ByteCursor(inNode, body.at).U16());  // the child's length
    }
    return node;
}

// Decodes UTF-16 units up to the first zero or until fewer than two bytes remain. An odd trailing
// byte is dropped, and text without a terminator is still read.
std::string TextValue(std::span<const uint8_t> value) {
    ByteCursor in(value);
    std::u16string text;
    while (in.Has(2)) {
        const uint16_t c = in.U16();
        if (c == 0) break;
        text.push_back(static_cast<char16_t>(c));
    }
    return Utf16ToUtf8(text);
}

}  // namespace

// Walks the chunks after the 8-byte signature until IEND, checking each CRC, and fails if any
// bytes follow IEND. A successful result always ends with the IEND chunk, so it is never empty.
std::optional<std::vector<PngChunk>> ReadPngChunks(const std::vector<uint8_t>& png, std::string* error,
                                                   const InputBudget& budget) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
        *error = "no PNG signature";
        return std::nullopt;
    }
    std::vector<PngChunk> chunks;
    ByteCursor in(png, 8);
    // The condition is tested before any chunk exists, hence the empty check before back().
    while (chunks.empty() || chunks.back().type != "IEND") {
        // Empty chunks take 12 bytes each: a list of them could outgrow the file many times.
        if (chunks.size() == budget.pngChunks) {
            *error = "PNG of more than " + std::to_string(budget.pngChunks) + " chunks";
            return std::nullopt;
        }
        const size_t start = in.at;
        PngChunk chunk;
        chunk.length = in.BigU32();
        // Take consumes type and data together, so 4 + length bytes must be present. A length over
        // 0x7FFFFFFF is refused as well, as PNG limits chunk lengths to 2^31 - 1.
        const auto typeAndData = in.Take(4 + size_t{chunk.length});
        const uint32_t crc = in.BigU32();
        if (!in.ok || chunk.length > 0x7FFFFFFFu) {
            *error = "PNG chunk at byte " + std::to_string(start) + " runs past the end";
            return std::nullopt;
        }
        chunk.type.assign(typeAndData.begin(), typeAndData.begin() + 4);
        // offset points at the chunk data, past the 4-byte length and the 4-byte type; for the
        // first chunk it is 16.
        chunk.offset = start + 8;
        if (crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size())) != crc) {
            *error = "PNG chunk " + chunk.type + " has a bad CRC";
            return std::nullopt;
        }
        chunks.push_back(std::move(chunk));
    }
    if (in.at != png.size()) {
        *error = "data after the PNG's IEND chunk";
        return std::nullopt;
    }
    return chunks;
}

std::optional<PngHeader> ReadPngHeader(const std::vector<uint8_t>& png, std::string* error,
                                       const InputBudget& budget) {
    auto chunks = ReadPngChunks(png, error, budget);
    if (!chunks) return std::nullopt;
    // front() always exists because ReadPngChunks only succeeds with at least one chunk. IHDR data
    // is 13 bytes: width, height and five one-byte fields.
    if (chunks->front().type != "IHDR" || chunks->front().length != 13) {
        *error = "PNG does not start with its header chunk";
        return std::nullopt;
    }
    ByteCursor header(png, chunks->front().offset);
    PngHeader h;
    h.width = header.BigU32();
    h.height = header.BigU32();
    const uint8_t depth = header.U8();
    const uint8_t colour = header.U8();
    const uint8_t compression = header.U8();
    const uint8_t filter = header.U8();
    const uint8_t interlace = header.U8();
    if (h.width == 0 || h.height == 0) {
        *error = "PNG of no pixels";
        return std::nullopt;
    }
    // The budget is checked before the format fields, so an oversized image is refused whatever
    // its format.
    if (!WithinImageBudget("PNG", h.width, h.height, budget, error)) return std::nullopt;
    // Indexed by colour type: 0 (grey) has 1 channel, 2 (RGB) 3, 4 (grey-alpha) 2 and 6 (RGBA) 4.
    // Palette type 3 and the odd values hold 0 and are refused.
    static constexpr std::array<size_t, 7> kChannels = {1, 0, 3, 0, 2, 0, 4};  // by colour type
    if (depth != 8 || colour >= kChannels.size() || kChannels[colour] == 0 || compression != 0 || filter != 0 ||
        interlace != 0) {
        *error = "PNG format not supported (8-bit grey, grey-alpha, RGB or RGBA, not interlaced)";
        return std::nullopt;
    }
    h.channels = kChannels[colour];
    h.chunks = std::move(*chunks);
    return h;
}

std::optional<RgbaImage> DecodePng(const std::vector<uint8_t>& png, std::string* error, const InputBudget& budget) {
    const auto header = ReadPngHeader(png, error, budget);
    if (!header) return std::nullopt;
    const size_t width = header->width;
    const size_t height = header->height;
    std::vector<uint8_t> compressed;
    bool dataEnded = false;
    // All IDAT data is joined in order. Once data has been seen, any other chunk sets dataEnded,
    // so a later IDAT means the run was broken; chunks before the first IDAT do not end it.
    for (const PngChunk& chunk : header->chunks) {
        if (chunk.type != "IDAT") {
            dataEnded = dataEnded || !compressed.empty();
            continue;
        }
        if (dataEnded) {
            *error = "PNG data chunks are not consecutive";
            return std::nullopt;
        }
        compressed.insert(compressed.end(), png.begin() + static_cast<ptrdiff_t>(chunk.offset),
                          png.begin() + static_cast<ptrdiff_t>(chunk.offset + chunk.length));
    }
    const size_t channels = header->channels;
    // Each row is channels bytes per pixel plus one filter byte, so a 2 x 2 RGB image expects 2 *
    // (6 + 1) = 14 bytes.
    const size_t rowBytes = width * channels;
    // Within the pixel budget: the inflated rows stop at the size the header gives.
    const size_t expected = height * (rowBytes + 1);
    auto rows = ZlibDecompress(compressed, expected, error);
    if (!rows) return std::nullopt;
    // A stream that inflates to fewer bytes than the header implies is rejected here.
    if (rows->size() != expected) {
        *error = "PNG data holds " + std::to_string(rows->size()) + " bytes, not " + std::to_string(expected);
        return std::nullopt;
    }
    if (!Unfilter(*rows, height, rowBytes, channels, error)) return std::nullopt;
    RgbaImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.reserve(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = rows->data() + y * (rowBytes + 1) + 1;
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = row + x * channels;
            // Grey values are copied into red, green and blue. Images without alpha get 255, so
            // every pixel becomes four bytes.
            const bool grey = channels <= 2;
            const uint8_t alpha = channels == 2 ? p[1] : channels == 4 ? p[3] : 255;
            image.rgba.insert(image.rgba.end(), {p[0], grey ? p[0] : p[1], grey ? p[0] : p[2], alpha});
        }
    }
    return image;
}

namespace {

// The id of the first image a cursor group lists.
std::optional<uint16_t> CursorImageId(const ResourceSource& source, uint16_t groupId, std::string* error) {
    // Only the first entry of the group is used.
    const auto* group = FindOrFail(source, kResourceCursorGroup, groupId, "cursor group", error);
    if (group == nullptr) return std::nullopt;
    ByteCursor dir(*group);
    const uint16_t reserved = dir.U16();
    const uint16_t type = dir.U16();
    const uint16_t count = dir.U16();
    // The group header is three words (reserved, type and count). The image id is the last word of
    // the first entry, 12 bytes into it.
    dir.Skip(12);  // the first entry's size, planes, bit count and byte count
    const uint16_t imageId = dir.U16();
    // All reads are made first and judged once through ok. The type must be 2, and a count of 0 is
    // refused because there would be no first entry.
    if (!dir.ok || reserved != 0 || type != 2 || count == 0) {
        *error = "damaged cursor group " + std::to_string(groupId);
        return std::nullopt;
    }
    return imageId;
}

// A two-colour palette: black, white, or a colour the screen cannot show here.
std::array<CursorPixel, 2> ReadCursorPalette(ByteCursor& in) {
    // Each entry is four bytes: blue, green, red and a fourth byte that is read and dropped.
    // Exactly two entries are read, whatever colorsUsed says.
    std::array<CursorPixel, 2> palette{};
    for (CursorPixel& entry : palette) {
        const uint8_t blue = in.U8(), green = in.U8(), red = in.U8();
        in.U8();
        if (red == 0 && green == 0 && blue == 0) entry = CursorPixel::Black;
        else if (red == 255 && green == 255 && blue == 255) entry = CursorPixel::White;
        else entry = CursorPixel::Inverted;  // marks a colour the screen cannot show here
    }
    return palette;
}

// The XOR mask then the AND mask, stored bottom-up, into the cursor's pixels.
bool ReadCursorMasks(ByteCursor& in, const std::array<CursorPixel, 2>& palette, const std::string& what,
                     CursorImage* cursor, std::string* error) {
    // Mask rows are padded to whole 32-bit words: widths 20 and 32 take 4 bytes a row, and width
    // 33 takes 8.
    const size_t stride = (static_cast<size_t>(cursor->width) + 31) / 32 * 4;
    const auto xorMask = in.Take(stride * static_cast<size_t>(cursor->height));
    const auto andMask = in.Take(stride * static_cast<size_t>(cursor->height));
    if (!in.ok) {
        *error = what + " is shorter than its masks";
        return false;
    }
    for (int y = 0; y < cursor->height; ++y) {
        // Masks are stored bottom-up, so output row 0 reads the last stored row.
        const size_t row = static_cast<size_t>(cursor->height - 1 - y) * stride;
        for (int x = 0; x < cursor->width; ++x) {
            const size_t byte = row + static_cast<size_t>(x) / 8;
            // Bits run most significant first, so pixel 0 of a row is bit 7 of its byte.
            const int bit = 7 - x % 8;
            const bool andBit = (andMask[byte] >> bit) & 1;
            const bool xorBit = (xorMask[byte] >> bit) & 1;
            // AND set with XOR clear is transparent, and both set inverts the screen. AND clear
            // takes the palette colour the XOR bit picks, and a colour other than black or white
            // there fails the image.
            CursorPixel pixel = andBit ? (xorBit ? CursorPixel::Inverted : CursorPixel::Transparent) : palette[xorBit];
            if (!andBit && pixel == CursorPixel::Inverted) {
                *error = what + " has a palette other than black and white";
                return false;
            }
            cursor->pixels.push_back(pixel);
        }
    }
    return true;
}

}  // namespace

std::optional<CursorImage> LoadCursorGroup(const ResourceSource& source, uint16_t groupId, std::string* error,
                                           const InputBudget& budget) {
    const auto imageId = CursorImageId(source, groupId, error);
    if (!imageId) return std::nullopt;
    const auto* data = FindOrFail(source, kResourceCursor, *imageId, "cursor image", error);
    if (data == nullptr) return std::nullopt;
    const std::string what = "cursor image " + std::to_string(*imageId);
    ByteCursor in(*data);
    CursorImage cursor;
    // A cursor resource starts with the hotspot's two 16-bit coordinates, then the info header.
    cursor.hotX = in.U16();
    cursor.hotY = in.U16();
    const size_t infoStart = in.at;
    const InfoHeader info = ReadInfoHeader(in);
    // The height counts both masks.
    const int32_t width = info.width;
    const int32_t doubleHeight = info.height;
    // Requires a header of at least 40 bytes, one plane, 1 bit per pixel, no compression, a
    // positive width and an even positive height holding both masks. A 32 x 64 header is therefore
    // a 32 x 32 cursor.
    if (!in.ok || info.size < 40 || info.planes != 1 || info.bitsPerPixel != 1 || info.compression != 0 ||
        width <= 0 || doubleHeight <= 0 || doubleHeight % 2 != 0 || info.colorsUsed > 2) {
        *error = what + " is not a monochrome cursor bitmap";
        return std::nullopt;
    }
    if (width > budget.cursorSide || doubleHeight / 2 > budget.cursorSide) {
        *error = what + " of " + std::to_string(width) + " x " + std::to_string(doubleHeight / 2) +
                 " pixels is more than " + std::to_string(budget.cursorSide) + " pixels a side";
        return std::nullopt;
    }
    // Seeking by the header's own size skips any fields beyond the 40 bytes read and reaches the
    // palette.
    in.Seek(infoStart + info.size);
    const std::array<CursorPixel, 2> palette = ReadCursorPalette(in);
    cursor.width = width;
    cursor.height = doubleHeight / 2;
    if (!ReadCursorMasks(in, palette, what, &cursor, error)) return std::nullopt;
    return cursor;
}

// The info header is read from byte 0 of the resource data. Its fields are copied out before
// validation, but the image is only returned once every check passes.
std::optional<BitmapImage> LoadBitmap(const ResourceSource& source, uint16_t id, std::string* error,
                                      const InputBudget& budget) {
    const auto* data = FindOrFail(source, kResourceBitmap, id, "bitmap", error);
    if (data == nullptr) return std::nullopt;
    ByteCursor in(*data);
    const InfoHeader info = ReadInfoHeader(in);
    BitmapImage image;
    image.headerSize = info.size;
    image.bitsPerPixel = info.bitsPerPixel;
    image.compression = info.compression;
    image.imageSize = info.imageSize;
    image.xPixelsPerMetre = info.xPixelsPerMetre;
    image.yPixelsPerMetre = info.yPixelsPerMetre;
    image.colorsUsed = info.colorsUsed;
    const int32_t width = info.width;
    const int32_t height = info.height;
    const std::string what = "bitmap " + std::to_string(id);
    if (!in.ok || info.size < 40 || info.planes != 1 || width <= 0 || height == 0) {
        *error = what + " has a damaged header";
        return std::nullopt;
    }
    // A negative height stands for rows stored top down.
    const int64_t rows = height < 0 ? -int64_t{height} : height;
    if (!WithinImageBudget(what, static_cast<uint64_t>(width), static_cast<uint64_t>(rows), budget, error))
        return std::nullopt;
    // Colour tables of up to 256 entries are allowed, but they are only skipped, not used.
    if ((image.bitsPerPixel != 24 && image.bitsPerPixel != 32) || image.compression != 0 ||
        image.colorsUsed > 256) {
        *error = what + ": only uncompressed 24- and 32-bit bitmaps are read";
        return std::nullopt;
    }
    image.width = width;
    image.height = static_cast<int>(rows);
    image.bottomUp = height > 0;
    // Rows are padded to 4 bytes: width 3 at 24 bits is 9 bytes, rounded up to 12.
    image.stride = (static_cast<size_t>(width) * static_cast<size_t>(image.bitsPerPixel) + 31) / 32 * 4;
    // Pixels start after the header and colorsUsed four-byte table entries.
    in.Seek(image.headerSize + size_t{image.colorsUsed} * 4);
    const auto pixels = in.Take(image.stride * static_cast<size_t>(image.height));
    if (!in.ok) {
        *error = what + " is shorter than its pixels";
        return std::nullopt;
    }
    const size_t pixelBytes = static_cast<size_t>(image.bitsPerPixel) / 8;
    image.rgb.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    for (int y = 0; y < image.height; ++y) {
        // For bottom-up storage, output row 0 comes from the last stored row.
        const size_t stored = static_cast<size_t>(image.bottomUp ? image.height - 1 - y : y);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = pixels.data() + stored * image.stride + static_cast<size_t>(x) * pixelBytes;
            // Stored order is blue, green, red, turned here into RGB; the fourth byte of a 32-bit
            // pixel is dropped.
            image.rgb.insert(image.rgb.end(), {p[2], p[1], p[0]});
        }
    }
    return image;
}

std::optional<DialogTemplate> LoadDialogTemplate(const ResourceSource& source, uint16_t id, std::string* error,
                                                 const InputBudget& budget) {
    const auto* data = FindOrFail(source, kResourceDialog, id, "dialog", error);
    if (data == nullptr) return std::nullopt;
    const std::string what = "dialog " + std::to_string(id);
    ByteCursor in(*data);
    DialogTemplate dialog;
    dialog.style = in.U32();
    dialog.exStyle = in.U32();
    // An extended template begins with the 16-bit words 1 and 0xFFFF, which read together as this
    // 32-bit style, with low word 1 and high word 0xFFFF.
    if ((dialog.style & 0xFFFF) == 1 && dialog.style >> 16 == 0xFFFF) {
        *error = what + " is an extended template; only classic templates are read";
        return std::nullopt;
    }
    const uint16_t itemCount = in.U16();
    // The item count is checked against the budget before any item is read.
    if (itemCount > budget.dialogItems) {
        *error = what + " has more than " + std::to_string(budget.dialogItems) + " items";
        return std::nullopt;
    }
    const size_t limit = budget.resourceTextUnits;
    // tooLong is shared by every text read and checked only after the loop. Reading continues past
    // an overlong text, and the dialog then fails as a whole.
    bool tooLong = false;
    dialog.x = in.I16();
    dialog.y = in.I16();
    dialog.cx = in.I16();
    dialog.cy = in.I16();
    dialog.menu = NameOrNumber(in, false, limit, &tooLong);
    dialog.className = NameOrNumber(in, false, limit, &tooLong);
    dialog.title = Utf16ToUtf8(in.Utf16z(limit, &tooLong));
    constexpr uint32_t kSetFont = 0x40;
    // With this style bit set, the header carries a point size and a font name after the title.
    if (dialog.style & kSetFont) {
        dialog.pointSize = in.U16();
        dialog.fontName = Utf16ToUtf8(in.Utf16z(limit, &tooLong));
    }
    // Each item starts on a 4-byte boundary. The loop stops early once a read runs short, and that
    // failure is reported after the loop.
    for (uint16_t i = 0; i < itemCount && in.ok; ++i) {
        in.AlignTo4();
        DialogItemTemplate item;
        item.style = in.U32();
        item.exStyle = in.U32();
        item.x = in.I16();
        item.y = in.I16();
        item.cx = in.I16();
        item.cy = in.I16();
        item.id = in.U16();
        item.className = NameOrNumber(in, true, limit, &tooLong);
        item.text = NameOrNumber(in, false, limit, &tooLong);
        // Creation data: a byte count that includes the count itself.
        const uint16_t extra = in.U16();
        // A count of 0 or 2 means no creation data; a count of 10 skips 8 bytes.
        if (extra > 2) in.Skip(extra - 2u);
        dialog.items.push_back(std::move(item));
    }
    if (tooLong) {
        *error = what + " has a text longer than " + std::to_string(limit) + " characters";
        return std::nullopt;
    }
    if (!in.ok) {
        *error = what + " is shorter than its template";
        return std::nullopt;
    }
    return dialog;
}

std::optional<VersionInfo> LoadVersionInfo(const ResourceSource& source, uint16_t id, std::string* error,
                                           const InputBudget& budget) {
    const auto* data = FindOrFail(source, kResourceVersion, id, "version block", error);
    if (data == nullptr) return std::nullopt;
    // The limit and the remaining count both start at versionNodes, and every key shares the
    // resource text limit.
    VersionBudget nodes{budget.versionNodes, budget.versionNodes, budget.resourceTextUnits};
    const auto root = ReadVersionNode(*data, 0, 0, nodes, error);
    if (!root) return std::nullopt;
    // The root's value is the fixed part. All its fields are read before the check, which relies
    // on ok to catch a value that is too short.
    ByteCursor fixed(root->value);
    const uint32_t signature = fixed.U32();
    fixed.U32();  // structure version
    VersionInfo info;
    info.fileVersionMs = fixed.U32();
    info.fileVersionLs = fixed.U32();
    info.productVersionMs = fixed.U32();
    info.productVersionLs = fixed.U32();
    info.flagsMask = fixed.U32();
    info.flags = fixed.U32();
    info.os = fixed.U32();
    info.fileType = fixed.U32();
    info.fileSubtype = fixed.U32();
    info.dateMs = fixed.U32();
    info.dateLs = fixed.U32();
    if (root->key != u"VS_VERSION_INFO" || !fixed.ok || signature != 0xFEEF04BDu) {
        *error = "version block " + std::to_string(id) + " has no fixed part";
        return std::nullopt;
    }
    for (const VersionNode& child : root->children) {
        // Strings are taken only while stringTableKey is still empty, and only from the first
        // table of a StringFileInfo node. The table's key becomes stringTableKey, and each entry
        // gives a key and its text value.
        if (child.key == u"StringFileInfo" && !child.children.empty() && info.stringTableKey.empty()) {
            const VersionNode& table = child.children.front();
            info.stringTableKey = Utf16ToUtf8(table.key);
            for (const VersionNode& entry : table.children)
                info.strings.emplace_back(Utf16ToUtf8(entry.key), TextValue(entry.value));
        } else if (child.key == u"VarFileInfo") {
            for (const VersionNode& var : child.children) {
                if (var.key != u"Translation") continue;
                // Translation values are appended as 16-bit units in stored order; an odd trailing
                // byte is ignored.
                ByteCursor values(var.value);
                while (values.Has(2)) info.translation.push_back(values.U16());
            }
        }
    }
    return info;
}

}  // namespace simhost
