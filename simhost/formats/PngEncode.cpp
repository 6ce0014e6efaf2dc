/*
 * Builds a PNG file from 8-bit RGB pixels and turns bytes into base64 text. EncodePngRgb puts
 * filter byte 0 in front of each row and wraps the rows in a zlib stream with ZlibStored. It then
 * frames the signature, an IHDR chunk, the IDAT chunk and an empty IEND chunk with PutChunk, which
 * appends each chunk's CRC. Base64 does not depend on the encoder and works on any byte span.
 */
#include "simhost/formats/PngEncode.h"

#include <zlib.h>

namespace simhost {

namespace {

// Appends the value most significant byte first, as PNG stores every length and size; 13 becomes
// 00 00 00 0D.
void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk is its data length, four type letters, the data and a CRC-32. The CRC covers the type
// and data but not the length, which is why the type's position is kept.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

// The image data uncompressed: zlib at level 0 writes stored deflate blocks
// of 65535 bytes, the last one shorter, after the header 78 01. The pictures
// that embed the PNG stay the same bytes from one build to the next.
std::vector<uint8_t> ZlibStored(std::span<const uint8_t> data) {
    // compressBound gives room for the worst case. compress2 sets length to the bytes it wrote,
    // and the buffer is cut to that.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(length);
    if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), Z_NO_COMPRESSION) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodePngRgb(int width, int height, std::span<const uint8_t> rgb) {
    // The span must hold exactly width * 3 bytes per row, so a 2 x 2 image takes 12; any other
    // size gives an empty result.
    if (width <= 0 || height <= 0) return {};
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (rgb.size() != rowBytes * static_cast<size_t>(height)) return {};
    // Each row takes filter 0 (none).
    std::vector<uint8_t> rows;
    rows.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                    rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
    }
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter set 0, not interlaced

    const std::vector<uint8_t> data = ZlibStored(rows);
    if (data.empty()) return {};
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", data);
    PutChunk(png, "IEND", {});
    return png;
}

// Each 3 bytes become 4 digits, and a short last group is padded with '='. For example, "Ma" (0x4D
// 0x61) forms the group 0x4D6100, whose 6-bit parts 19, 22 and 4 give "TWE", followed by one '='.
std::string Base64(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t left = bytes.size() - at;
        const uint32_t group = uint32_t{bytes[at]} << 16 | (left > 1 ? uint32_t{bytes[at + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[at + 2]} : 0);
        out.push_back(kDigits[group >> 18 & 63]);
        out.push_back(kDigits[group >> 12 & 63]);
        out.push_back(left > 1 ? kDigits[group >> 6 & 63] : '=');
        out.push_back(left > 2 ? kDigits[group & 63] : '=');
    }
    return out;
}

}  // namespace simhost
