// The substitute host's readers on good and damaged input: deflate data, PNG
// files, PE modules and truncated resources. Damage must end in an error
// message, never in a crash or a wrong picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "simhost/formats/Inflate.h"
#include "simhost/formats/PeFile.h"
#include "simhost/formats/ResourceDecode.h"
#include "simhost/formats/ResourceReader.h"

namespace {

// ---------------------------------------------------------------- inflate

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Builds the text that kDynamicStream must decompress to. It has 40 lines in which only the number
// i % 7 changes, so the same seven lines come round again and again.
std::vector<uint8_t> RepeatedLines() {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i % 7) + " of the Trax tool sweeps 30 + k * 60 degrees\n";
    return Bytes(text);
}

// Each of these three streams must decompress to the bytes its case names in
// DecodesStoredFixedAndDynamicBlocks. RejectsDamagedStreams changes single bytes of these tables,
// or cuts them short, to make its damaged inputs.
const std::vector<uint8_t> kStoredStream = {0x78, 0x01, 0x01, 0x11, 0x00, 0xEE, 0xFF, 0x54, 0x72, 0x61,
                                            0x78, 0x20, 0x64, 0x72, 0x61, 0x77, 0x73, 0x20, 0x6C, 0x69,
                                            0x6E, 0x65, 0x73, 0x2E, 0x39, 0x3B, 0x06, 0x4A};
const std::vector<uint8_t> kFixedStream = {0x78, 0x01, 0x4B, 0x4C, 0x4A, 0x4E, 0xC4, 0x86, 0x74,
                                           0x14, 0xE0, 0x4C, 0x45, 0x00, 0xF9, 0x63, 0x0D, 0x10};
const std::vector<uint8_t> kDynamicStream = {
    0x78, 0xDA, 0xED, 0xD0, 0xB9, 0x0D, 0x80, 0x30, 0x10, 0x04, 0xC0, 0x9C, 0x2A, 0x36, 0x86, 0xC4, 0x60,
    0x70, 0x25, 0x34, 0x80, 0xC4, 0xF2, 0x08, 0x0B, 0x23, 0x9F, 0x25, 0x28, 0x1F, 0x51, 0xC2, 0x45, 0x24,
    0x57, 0xC0, 0x24, 0x13, 0xF7, 0x93, 0x70, 0x48, 0x0B, 0xCA, 0x46, 0x8C, 0x79, 0x7A, 0x50, 0x52, 0x8A,
    0x90, 0x9B, 0xBC, 0x04, 0xDE, 0xA1, 0xC1, 0x81, 0x1A, 0xC1, 0x61, 0xE6, 0x9A, 0x49, 0xA9, 0xE2, 0x47,
    0x5A, 0x3D, 0xE9, 0xF4, 0xC4, 0xEB, 0x49, 0xAF, 0x27, 0x83, 0x9E, 0x04, 0x3D, 0xB1, 0x64, 0x4B, 0xB6,
    0x64, 0x4B, 0xB6, 0x64, 0x4B, 0xFE, 0x3F, 0xF9, 0x05, 0xEA, 0x76, 0x79, 0xB2};

// Each case holds its stream by reference to the tables above, while its expected bytes are built
// when the table is made. The stored stream must give "Trax draws lines.", the fixed one the abc
// text and the dynamic one RepeatedLines().
TEST(ZlibDecompress, DecodesStoredFixedAndDynamicBlocks) {
    const struct {
        const char* name;
        const std::vector<uint8_t>& stream;
        std::vector<uint8_t> expected;
    } kCases[] = {
        {"stored", kStoredStream, Bytes("Trax draws lines.")},
        {"fixed", kFixedStream, Bytes("abcabcabcabcabcabcabcabc, abcabcabc!")},
        {"dynamic", kDynamicStream, RepeatedLines()},
    };
    // The limit is the expected size exactly. For "stored" that is 17, the length of "Trax draws
    // lines.", and the "output one byte over the limit" case below gives the same stream 16 and
    // must be refused.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        std::string error;
        // A limit the output meets exactly is no overflow.
        const auto out = simhost::ZlibDecompress(kCases[i].stream, kCases[i].expected.size(), &error);
        // ASSERT rather than EXPECT, because the next line dereferences the result and an empty
        // one would have nothing to compare.
        ASSERT_TRUE(out) << "case " << i << " (" << kCases[i].name << "): " << error;
        EXPECT_EQ(*out, kCases[i].expected) << "case " << i << " (" << kCases[i].name << ")";
    }
}

// Every case must come back empty and with a message. Accepting a case, or refusing it with an
// empty error, fails the test.
TEST(ZlibDecompress, RejectsDamagedStreams) {
    // Takes the stream by value, so each case spoils its own copy and the shared tables stay whole
    // for the later cases and tests.
    const auto With = [](std::vector<uint8_t> stream, size_t at, uint8_t value) {
        stream[at] = value;
        return stream;
    };
    // Keeps the first `keep` bytes of the stream; `keep` must not pass the stream's size.
    const auto Cut = [](const std::vector<uint8_t>& stream, size_t keep) {
        return std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(keep));
    };
    // The limit is the largest output allowed. 1 << 20 (1 MiB) is far more than any of these
    // streams yields, so the damage alone must cause each refusal, except in the two cases named
    // after the limit.
    const struct {
        const char* name;
        std::vector<uint8_t> stream;
        size_t limit;
    } kCases[] = {
        {"not deflate", With(kStoredStream, 0, 0x79), 1 << 20},
        {"header check", With(kStoredStream, 1, 0x02), 1 << 20},
        {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 0, 0, 0}, 1 << 20},
        {"stored length complement", With(kStoredStream, 5, 0xEF), 1 << 20},
        {"checksum", With(kDynamicStream, kDynamicStream.size() - 1, 0x00), 1 << 20},
        {"cut in the data", Cut(kDynamicStream, 40), 1 << 20},
        {"cut in the checksum", Cut(kFixedStream, kFixedStream.size() - 2), 1 << 20},
        {"reserved block type", {0x78, 0x01, 0x07, 0, 0, 0, 0, 0}, 1 << 20},
        // A fixed block whose first code is a match with nothing before it.
        {"distance before the start", {0x78, 0x01, 0x03, 0x02, 0, 0, 0, 0, 0, 0}, 1 << 20},
        {"output over the limit", kDynamicStream, 100},
        {"output one byte over the limit", kStoredStream, 16},
        {"empty", {}, 1 << 20},
    };
    // A fresh error string for each case, so a message left by an earlier case cannot satisfy the
    // second check.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        std::string error;
        EXPECT_FALSE(simhost::ZlibDecompress(kCases[i].stream, kCases[i].limit, &error))
            << "case " << i << " (" << kCases[i].name << ") was accepted";
        EXPECT_FALSE(error.empty()) << "case " << i << " (" << kCases[i].name << ")";
    }
}

// -------------------------------------------------------------------- PNG

const std::vector<uint8_t> kFilteredPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x0F, 0x13, 0xC1,
    0xF5, 0x00, 0x00, 0x00, 0x2E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0xE0, 0x3A, 0xE1,
    0x26, 0xB7, 0xAA, 0xC7, 0xA8, 0x87, 0x51, 0xCE, 0x66, 0x8B, 0x9B, 0xC8, 0x23, 0x20, 0x62, 0x92,
    0x33, 0x7A, 0x03, 0x41, 0xCC, 0x36, 0x99, 0x36, 0x46, 0xCA, 0xCF, 0x81, 0x88, 0x05, 0x24, 0x20,
    0x02, 0x42, 0x00, 0x9E, 0xFF, 0x11, 0x40, 0x59, 0x48, 0xE5, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// Holds the same picture as kFilteredPng with its image data split over two chunks, the "data in
// two chunks" case, which must decode to the same pixels.
const std::vector<uint8_t> kSplitDataPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x0F, 0x13, 0xC1,
    0xF5, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0xE0, 0x3A, 0xE1,
    0x26, 0xB7, 0xAA, 0xA3, 0xF5, 0xEF, 0x27, 0x00, 0x00, 0x00, 0x24, 0x49, 0x44, 0x41, 0x54, 0xC7,
    0xA8, 0x87, 0x51, 0xCE, 0x66, 0x8B, 0x9B, 0xC8, 0x23, 0x20, 0x62, 0x92, 0x33, 0x7A, 0x03, 0x41,
    0xCC, 0x36, 0x99, 0x36, 0x46, 0xCA, 0xCF, 0x81, 0x88, 0x05, 0x24, 0x20, 0x02, 0x42, 0x00, 0x9E,
    0xFF, 0x11, 0x40, 0x3A, 0xDC, 0x10, 0x07, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
    0x42, 0x60, 0x82,
};
// The "data chunks apart" case: its image data chunks do not follow each other, and DecodePng must
// refuse the file.
const std::vector<uint8_t> kInterruptedDataPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x0F, 0x13, 0xC1,
    0xF5, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0xE0, 0x3A, 0xE1,
    0x26, 0xB7, 0xAA, 0xA3, 0xF5, 0xEF, 0x27, 0x00, 0x00, 0x00, 0x03, 0x74, 0x45, 0x58, 0x74, 0x6B,
    0x00, 0x76, 0xCB, 0x04, 0xF3, 0x90, 0x00, 0x00, 0x00, 0x24, 0x49, 0x44, 0x41, 0x54, 0xC7, 0xA8,
    0x87, 0x51, 0xCE, 0x66, 0x8B, 0x9B, 0xC8, 0x23, 0x20, 0x62, 0x92, 0x33, 0x7A, 0x03, 0x41, 0xCC,
    0x36, 0x99, 0x36, 0x46, 0xCA, 0xCF, 0x81, 0x88, 0x05, 0x24, 0x20, 0x02, 0x42, 0x00, 0x9E, 0xFF,
    0x11, 0x40, 0x3A, 0xDC, 0x10, 0x07, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
    0x60, 0x82,
};
// This table and the ones down to kShortDataPng each feed one refusal case in
// RejectsDamagedAndUnsupportedFiles, named there after what the file holds: interlaced, 16 bits
// per channel, an unknown row filter, a row short.
const std::vector<uint8_t> kInterlacedPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x01, 0x78, 0x14, 0xF1,
    0x63, 0x00, 0x00, 0x00, 0x2E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0xE0, 0x3A, 0xE1,
    0x26, 0xB7, 0xAA, 0xC7, 0xA8, 0x87, 0x51, 0xCE, 0x66, 0x8B, 0x9B, 0xC8, 0x23, 0x20, 0x62, 0x92,
    0x33, 0x7A, 0x03, 0x41, 0xCC, 0x36, 0x99, 0x36, 0x46, 0xCA, 0xCF, 0x81, 0x88, 0x05, 0x24, 0x20,
    0x02, 0x42, 0x00, 0x9E, 0xFF, 0x11, 0x40, 0x59, 0x48, 0xE5, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
const std::vector<uint8_t> kSixteenBitPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x10, 0x02, 0x00, 0x00, 0x00, 0x5F, 0x83, 0x1D,
    0xB6, 0x00, 0x00, 0x00, 0x2E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0xE0, 0x3A, 0xE1,
    0x26, 0xB7, 0xAA, 0xC7, 0xA8, 0x87, 0x51, 0xCE, 0x66, 0x8B, 0x9B, 0xC8, 0x23, 0x20, 0x62, 0x92,
    0x33, 0x7A, 0x03, 0x41, 0xCC, 0x36, 0x99, 0x36, 0x46, 0xCA, 0xCF, 0x81, 0x88, 0x05, 0x24, 0x20,
    0x02, 0x42, 0x00, 0x9E, 0xFF, 0x11, 0x40, 0x59, 0x48, 0xE5, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
const std::vector<uint8_t> kUnknownFilterPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x0F, 0x13, 0xC1,
    0xF5, 0x00, 0x00, 0x00, 0x35, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0xE0, 0x3A, 0xE1,
    0x26, 0xB7, 0xAA, 0xC7, 0xA8, 0x87, 0x51, 0xCE, 0x66, 0x8B, 0x9B, 0xC8, 0x23, 0x20, 0x62, 0xB5,
    0xC9, 0x5B, 0xD0, 0xD4, 0xD4, 0x74, 0x62, 0x5A, 0x0A, 0xB3, 0x4D, 0xA6, 0x8D, 0x91, 0xF2, 0x73,
    0x20, 0x62, 0x91, 0x33, 0x7A, 0x23, 0x27, 0x02, 0x42, 0x00, 0xB6, 0x09, 0x12, 0x21, 0xBF, 0x86,
    0x97, 0x75, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
const std::vector<uint8_t> kShortDataPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x0F, 0x13, 0xC1,
    0xF5, 0x00, 0x00, 0x00, 0x29, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0xE0, 0x3A, 0xE1,
    0x26, 0xB7, 0xAA, 0xC7, 0xA8, 0x87, 0x51, 0xCE, 0x66, 0x8B, 0x9B, 0xC8, 0x23, 0x20, 0x62, 0x92,
    0x33, 0x7A, 0x03, 0x41, 0xCC, 0x36, 0x99, 0x36, 0x46, 0xCA, 0xCF, 0x81, 0x08, 0x00, 0x05, 0xE7,
    0x0D, 0xC4, 0x27, 0xB1, 0xA2, 0x47, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
    0x60, 0x82,
};

// Both files must give the same 3 x 5 picture, so splitting the data over chunks may change
// nothing in the result.
TEST(DecodePng, UndoesEveryRowFilterOfAnRgbImage) {
    const struct {
        const char* name;
        const std::vector<uint8_t>& png;
    } kCases[] = {{"one data chunk", kFilteredPng}, {"data in two chunks", kSplitDataPng}};
    for (size_t i = 0; i < std::size(kCases); ++i) {
        std::string error;
        const auto image = simhost::DecodePng(kCases[i].png, &error);
        ASSERT_TRUE(image) << "case " << i << " (" << kCases[i].name << "): " << error;
        // ASSERT on the size, because the pixel loop below indexes rgba by these dimensions and
        // would read past a smaller buffer.
        ASSERT_EQ(image->width, 3);
        ASSERT_EQ(image->height, 5);
        // Rows use filters none, sub, up, average and Paeth in turn.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 3; ++x) {
                // The colour each pixel was made with, and alpha 255 because an RGB file has no
                // alpha of its own. For pixel (2, 4): red (140 + 120) % 256 = 4, green (40 + 200 +
                // 10) % 256 = 250, blue 200 - 60 - 80 = 60.
                const std::vector<uint8_t> want = {static_cast<uint8_t>((x * 70 + y * 30) % 256),
                                                   static_cast<uint8_t>((x * 20 + y * 50 + 10) % 256),
                                                   static_cast<uint8_t>(200 - x * 30 - y * 20), 255};
                // Pixels lie row by row, four bytes each (red, green, blue, alpha), so pixel (x,
                // y) of this 3-wide image starts at (y * 3 + x) * 4. Pixel (2, 4) starts at 56.
                const uint8_t* p = &image->rgba[static_cast<size_t>(y * 3 + x) * 4];
                EXPECT_EQ(std::vector<uint8_t>(p, p + 4), want)
                    << "case " << i << " (" << kCases[i].name << "): pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// Each case is kFilteredPng with one byte changed, cut or extended, or one of the tables above.
// Every one must be refused with a non-empty message.
TEST(DecodePng, RejectsDamagedAndUnsupportedFiles) {
    const auto With = [](std::vector<uint8_t> png, size_t at, uint8_t value) {
        png[at] = value;
        return png;
    };
    // A copy with one zero byte after the file's last chunk, for the "bytes after IEND" case.
    std::vector<uint8_t> trailing = kFilteredPng;
    trailing.push_back(0);
    const struct {
        const char* name;
        std::vector<uint8_t> png;
    } kCases[] = {
        {"no signature", With(kFilteredPng, 1, 'Q')},
        {"bad CRC", With(kFilteredPng, 20, 0xFF)},
        {"cut short", std::vector<uint8_t>(kFilteredPng.begin(), kFilteredPng.end() - 5)},
        {"chunk length past the end", With(kFilteredPng, 33, 0x7F)},
        {"bytes after IEND", trailing},
        {"interlaced", kInterlacedPng},
        {"16 bits per channel", kSixteenBitPng},
        {"unknown row filter", kUnknownFilterPng},
        {"a row short", kShortDataPng},
        {"data chunks apart", kInterruptedDataPng},
    };
    // The error is fresh for each case, so only that case's own refusal can fill it.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        std::string error;
        EXPECT_FALSE(simhost::DecodePng(kCases[i].png, &error))
            << "case " << i << " (" << kCases[i].name << ") was accepted";
        EXPECT_FALSE(error.empty()) << "case " << i << " (" << kCases[i].name << ")";
    }
}

// -------------------------------------------------------------- PE files

// A minimal PE32 DLL: headers, one section ".rsrc" at RVA 0x1000 (file
// offset 0x200) holding a resource tree with one named and one numbered type.
struct TinyPe {
    // 0x400 zero bytes: 0x200 of headers and the section's 0x200 raw bytes. Every field not set in
    // the constructor stays 0, and damage cases may resize the vector.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x400, 0);

    // memcpy writes in the host's byte order. PE numbers are little-endian, so these writes match
    // the format on a little-endian host.
    void U16(size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    void U32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

    // Offsets of the fields the damage cases change.
    static constexpr size_t kPeOffsetField = 0x3C;
    // The PE signature lies at 0x40, just after the 64-byte DOS header, whose field at 0x3C holds
    // this offset.
    static constexpr size_t kPe = 0x40;
    // The COFF header follows the 4-byte signature. The machine is at +4, the section count at +6,
    // the optional header size at +20 and the characteristics at +22, and the optional header
    // begins after its 20 bytes, at +24.
    static constexpr size_t kSectionCount = kPe + 6;
    static constexpr size_t kOptional = kPe + 24;
    // In a PE32 optional header the count of data directories lies at 92 and the directories, 8
    // bytes each, start at 96. The resource directory is number 2, hence 96 + 2 * 8.
    static constexpr size_t kDirectoryCount = kOptional + 92;
    static constexpr size_t kResourceDirectory = kOptional + 96 + 2 * 8;
    // Tree layout from here: the root directory at 0, the name directory at 0x30, the language
    // directory at 0x48, the data entry at 0x60, the data at 0x70 and the name string at 0x80. A
    // 16-byte directory header precedes the 8-byte entries, so the root's second entry lies at
    // 0x10 + 8 = 0x18.
    static constexpr size_t kTree = 0x200;             // file offset of the tree
    static constexpr size_t kRootIdEntry = kTree + 0x18;  // after the named entry
    static constexpr size_t kNameDirEntry = kTree + 0x30 + 16;
    static constexpr size_t kLanguageEntry = kTree + 0x48 + 16;
    static constexpr size_t kDataEntry = kTree + 0x60;
    // A counted UTF-16 string: a 16-bit length (4) and four units, 10 bytes ending at 0x8A, inside
    // the 0x90 bytes the resource directory claims.
    static constexpr size_t kNameString = kTree + 0x80;

    TinyPe() {
        bytes[0] = 'M';
        bytes[1] = 'Z';
        U32(kPeOffsetField, kPe);
        std::memcpy(&bytes[kPe], "PE\0\0", 4);
        // 0x014C is the i386 machine number, which ReadsNamedAndNumberedResourcesOfAMinimalModule
        // checks as kMachineI386.
        U16(kPe + 4, 0x014C);
        U16(kSectionCount, 1);
        U16(kPe + 20, 224);     // optional header size
        U16(kPe + 22, 0x2102);  // DLL, 32-bit, executable
        // 0x010B marks a PE32 optional header; the "unknown optional magic" case overwrites it.
        U16(kOptional, 0x010B);
        // 0x200 bytes of headers, equal to the section's raw offset, so the headers end where the
        // section's bytes begin.
        U32(kOptional + 60, 0x200);  // size of headers
        U32(kDirectoryCount, 16);
        // The resource directory sits at RVA 0x1000, the section's start, and its size 0x90 covers
        // everything up to the name string's end at 0x8A.
        U32(kResourceDirectory, 0x1000);
        U32(kResourceDirectory + 4, 0x90);
        // The section table follows the optional header, whose size 224 was set above. Each entry
        // is 40 bytes, so a second one starts at section + 40, as a damage case uses.
        const size_t section = kOptional + 224;
        std::memcpy(&bytes[section], ".rsrc", 5);
        // The section maps RVAs 0x1000 to 0x1200 onto file offsets 0x200 to 0x400, so RVA r lies
        // at file offset r - 0x1000 + 0x200.
        U32(section + 8, 0x200);   // virtual size
        U32(section + 12, 0x1000); // virtual address
        U32(section + 16, 0x200);  // raw size
        U32(section + 20, 0x200);  // raw offset
        // Root: one named entry ("TEST") and one numbered (10), both to the
        // name directory at 0x30, which holds id 1 -> languages at 0x48, which
        // holds 1033 -> the data entry at 0x60: 5 bytes at RVA 0x1070.
        U16(kTree + 12, 1);
        // Root header counts: one named entry (count at +12) and one id entry (count at +14).
        // Named entries come first in a PE directory, so the named one is at 0x10 and the numbered
        // one at 0x18.
        U16(kTree + 14, 1);
        // The high bit in the first field makes the name a string at that offset into the tree
        // (0x80, kNameString). The high bit in the second field makes the entry lead to a
        // subdirectory, here the one at 0x30.
        U32(kTree + 0x10, 0x80000000u | 0x80);
        U32(kTree + 0x14, 0x80000030u);
        // Type 10 leads to the same name directory as the named type, so both types find the same
        // resource and the same data.
        U32(kRootIdEntry, 10);
        U32(kRootIdEntry + 4, 0x80000030u);
        U16(kTree + 0x30 + 14, 1);
        U32(kNameDirEntry, 1);
        U32(kNameDirEntry + 4, 0x80000048u);
        U16(kTree + 0x48 + 14, 1);
        U32(kLanguageEntry, 1033);
        // No high bit on the language entry's offset, so it leads to a data entry rather than a
        // directory. That entry is the leaf after the three levels of type, name and language.
        U32(kLanguageEntry + 4, 0x60);
        // RVA 0x1070 maps to file offset 0x1070 - 0x1000 + 0x200 = 0x270, that is kTree + 0x70,
        // where the next line writes the 5 bytes.
        U32(kDataEntry, 0x1070);
        U32(kDataEntry + 4, 5);
        std::memcpy(&bytes[kTree + 0x70], "hello", 5);
        // The name's length in UTF-16 units, then "TEST" as little-endian 16-bit units.
        U16(kNameString, 4);
        std::memcpy(&bytes[kNameString + 2], "T\0E\0S\0T\0", 8);
    }
};

// A fixture giving each test one temporary module file, removed in TearDown whether the test
// passed or not. BudgetTest inherits it for the same purpose.
class PeFileTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(Path()); }

    // The test's own name is part of the file name, so two tests of one run never write the same
    // file.
    static std::filesystem::path Path() {
        // The process id keeps apart runs of the same test from other build trees.
        return std::filesystem::path(::testing::TempDir()) /
               ("trax_pe_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dll");
    }
    // Each call truncates and rewrites the one file, so the loops below replace the previous
    // module every time. It returns the path for a reader to open.
    static std::filesystem::path Write(const std::vector<uint8_t>& bytes) {
        // The temporary stream is closed, and so flushed, at the end of this statement, before the
        // path is returned and opened.
        std::ofstream(Path(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path();
    }
};

// Both lookups must return the same five bytes, because both root entries lead to one name
// directory.
TEST_F(PeFileTest, ReadsNamedAndNumberedResourcesOfAMinimalModule) {
    std::string error;
    const auto source = simhost::OpenPeFile(Write(TinyPe().bytes), &error);
    ASSERT_NE(source, nullptr) << error;
    ASSERT_EQ(source->Entries().size(), 2u);
    // The named type is found by text and the numbered one by number on the next line, both with
    // name 1, the only name the tree holds.
    const auto* named = source->Find(simhost::ResourceName::Text("TEST"), simhost::ResourceName::Number(1));
    const auto* numbered = source->Find(10, 1);
    ASSERT_NE(named, nullptr);
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(*named, Bytes("hello"));
    EXPECT_EQ(*numbered, Bytes("hello"));
    // The headers alone are read here. TinyPe sets no export or import directory, so both lists
    // must come back empty.
    const auto info = simhost::ReadPeImageInfo(Write(TinyPe().bytes), &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->machine, simhost::kMachineI386);
    EXPECT_TRUE(info->exportedNames.empty());
    EXPECT_TRUE(info->imports.empty());
}

// Each case damages a fresh TinyPe in one place. "directory loops to the root" gives the name
// directory's entry offset 0 with the subdirectory bit, so following it returns to the root.
// "entry count past the tree" claims 0xFFFF id entries, 0xFFFF * 8 bytes against a tree of 0x90.
TEST_F(PeFileTest, DamagedHeadersAndTreesGiveErrors) {
    const struct {
        const char* name;
        std::function<void(TinyPe&)> damage;
    } kCases[] = {
        {"no MZ", [](TinyPe& pe) { pe.bytes[0] = 'X'; }},
        {"PE offset past the end", [](TinyPe& pe) { pe.U32(TinyPe::kPeOffsetField, 0xFFFFFFF0u); }},
        {"unknown optional magic", [](TinyPe& pe) { pe.U16(TinyPe::kOptional, 0x0999); }},
        {"17 data directories", [](TinyPe& pe) { pe.U32(TinyPe::kDirectoryCount, 17); }},
        {"section table past the end", [](TinyPe& pe) { pe.U16(TinyPe::kSectionCount, 0xFFFF); }},
        {"tree outside every section", [](TinyPe& pe) { pe.U32(TinyPe::kResourceDirectory, 0x9000); }},
        {"directory loops to the root", [](TinyPe& pe) { pe.U32(TinyPe::kNameDirEntry + 4, 0x80000000u); }},
        {"entry count past the tree", [](TinyPe& pe) { pe.U16(TinyPe::kTree + 14, 0xFFFF); }},
        {"name outside the tree", [](TinyPe& pe) { pe.U32(TinyPe::kTree + 0x10, 0x80000000u | 0x1FFF0); }},
        {"data where a directory belongs", [](TinyPe& pe) { pe.U32(TinyPe::kRootIdEntry + 4, 0x60); }},
        {"directory below the languages", [](TinyPe& pe) { pe.U32(TinyPe::kLanguageEntry + 4, 0x80000060u); }},
        {"data past the file", [](TinyPe& pe) { pe.U32(TinyPe::kDataEntry + 4, 0x7FFFFFFF); }},
        {"data RVA unmapped", [](TinyPe& pe) { pe.U32(TinyPe::kDataEntry, 0x50000); }},
        {"cut inside the tree", [](TinyPe& pe) { pe.bytes.resize(TinyPe::kTree + 0x40); }},
        // The tree at the end of its section's raw data (none), where a second
        // section's raw offset and distance into it pass 4 GB together.
        {"tree where its section's raw data ends",
         [](TinyPe& pe) {
             // The second section's table entry lies 40 bytes after the first.
             const size_t first = TinyPe::kOptional + 224, second = first + 40;
             pe.U16(TinyPe::kSectionCount, 2);
             // The first section covers 0x100 bytes of addresses at 0xFFFFFD00 but has no raw
             // bytes, so the tree at its start lies exactly where its raw data ends.
             pe.U32(first + 8, 0x100);  // virtual size, address, raw size, raw offset
             pe.U32(first + 12, 0xFFFFFD00);
             pe.U32(first + 16, 0);
             // The second section has no virtual size at address 0 but claims 0xFFFFFFFF raw bytes
             // from 0x300. Measured into it, the tree's RVA gives 0x300 + 0xFFFFFD00 =
             // 0x100000000, which is 0 in 32 bits.
             pe.U32(second + 8, 0);
             pe.U32(second + 12, 0);
             pe.U32(second + 16, 0xFFFFFFFF);
             pe.U32(second + 20, 0x300);
             pe.U32(TinyPe::kResourceDirectory, 0xFFFFFD00);
         }},
    };
    // A fresh TinyPe for each case, so the damage of earlier cases never adds up.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        TinyPe pe;
        kCases[i].damage(pe);
        std::string error;
        EXPECT_EQ(simhost::OpenPeFile(Write(pe.bytes), &error), nullptr)
            << "case " << i << " (" << kCases[i].name << ") was accepted";
        EXPECT_FALSE(error.empty()) << "case " << i << " (" << kCases[i].name << ")";
    }
}

// Every prefix of a module either fails or reads the whole tree; none crashes
// or gives a partial answer.
TEST_F(PeFileTest, EveryTruncationFailsOrReadsEverything) {
    // Tries every length from 0 up to 0x3FF, the whole file left out, each written over the same
    // temporary file.
    const TinyPe whole;
    for (size_t length = 0; length < whole.bytes.size(); ++length) {
        const std::vector<uint8_t> cut(whole.bytes.begin(), whole.bytes.begin() + static_cast<ptrdiff_t>(length));
        std::string error;
        const auto source = simhost::OpenPeFile(Write(cut), &error);
        if (source == nullptr) {
            EXPECT_FALSE(error.empty()) << "length " << length;
            continue;
        }
        // A prefix that opens must give both resources, never one of them.
        EXPECT_EQ(source->Entries().size(), 2u) << "length " << length;
        // The resource data is the bytes at 0x270 to 0x274, so an opened prefix must be at least
        // kTree + 0x75 = 0x275 bytes long. A shorter one would have returned bytes the file does
        // not hold.
        EXPECT_GE(length, TinyPe::kTree + 0x75) << "length " << length << " read data the file does not hold";
    }
}

// ------------------------------------------------------------- .res files

// One entry of a .res file: numbered type, named name ("AB"), language 1033
// and `data`, with the header size given or (0) the true one.
std::vector<uint8_t> ResEntry(uint16_t type, std::vector<uint8_t> data, uint32_t headerSize = 0) {
    // Header fields in order: data size, header size, type as 0xFFFF then the number, the name
    // "AB" as three UTF-16 units with its 0, two padding bytes, then data version, memory flags
    // 0x30, language 1033, version and characteristics.
    std::vector<uint8_t> out;
    // Writes v's low byte and then its high byte, so the result is little-endian on any host.
    // put32 writes the low half first.
    const auto put16 = [&out](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put32(static_cast<uint32_t>(data.size()));
    // The true header size is 36: 8 for the two size fields, 4 for the numbered type, 6 for the
    // name, 2 for padding and 16 for the five fields after it.
    put32(headerSize != 0 ? headerSize : 8 + 4 + 6 + 2 + 16);
    put16(0xFFFF), put16(type);
    put16('A'), put16('B'), put16(0);
    put16(0);  // to a multiple of 4
    put32(0), put16(0x30), put16(1033), put32(0), put32(0);
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

// Concatenates the parts in order, making a file of several entries.
std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The leading empty type-0 entry is dropped by the reader, so three entries give two. The second
// kept one, of type 6, has no data.
TEST(ResFile, ReadsEntriesAndRefusesDamagedHeaders) {
    std::string error;
    const auto good = simhost::ParseResFile(Joined({ResEntry(0, {}), ResEntry(10, Bytes("hello")), ResEntry(6, {})}), &error);
    ASSERT_NE(good, nullptr) << error;
    ASSERT_EQ(good->Entries().size(), 2u) << "the empty type-0 entry only marks the format";
    EXPECT_EQ(good->Entries()[0].name, simhost::ResourceName::Text("AB"));
    EXPECT_EQ(good->Entries()[0].language, 1033);
    EXPECT_EQ(good->Entries()[0].data, Bytes("hello"));
    EXPECT_TRUE(good->Entries()[1].data.empty());

    // Byte 0 is the low byte of the data size: 0x40 claims 64 bytes where only 5, and 3 of
    // padding, follow.
    std::vector<uint8_t> dataPastTheEnd = ResEntry(10, Bytes("hello"));
    dataPastTheEnd[0] = 0x40;
    // Header size 32 is four short of the 36 bytes the fields and name take, and 0x7FFFFFF0 runs
    // far past the file. The last case ends 5 bytes into a second header, with a data size of 1
    // and one byte of its header size.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } kCases[] = {
        {"header smaller than its names", ResEntry(10, Bytes("hello"), 32)},
        {"header past the end", ResEntry(10, {}, 0x7FFFFFF0)},
        {"data past the end", dataPastTheEnd},
        {"cut in the second header", Joined({ResEntry(10, {}), {1, 0, 0, 0, 32}})},
    };
    // error is cleared so that only this case's refusal can fill it.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        error.clear();
        EXPECT_EQ(simhost::ParseResFile(kCases[i].file, &error), nullptr) << "case " << i << " (" << kCases[i].name << ")";
        EXPECT_FALSE(error.empty()) << "case " << i << " (" << kCases[i].name << ")";
    }
}

// Every prefix of the module's .res either fails or reads whole entries, the
// same as the whole file's first ones.
TEST(ResFile, EveryTruncationFailsOrReadsWholeEntries) {
    // The whole .res must read before its prefixes mean anything.
    std::string error;
    const auto bytes = simhost::ReadFileBytes(TRAX_NATIVE_RES, &error);
    ASSERT_TRUE(bytes) << error;
    const auto whole = simhost::ParseResFile(*bytes, &error);
    ASSERT_NE(whole, nullptr) << error;
    // Every proper prefix is parsed from a span over the same bytes, with nothing copied.
    for (size_t length = 0; length < bytes->size(); ++length) {
        error.clear();
        const auto cut = simhost::ParseResFile(std::span<const uint8_t>(*bytes).first(length), &error);
        if (cut == nullptr) {
            EXPECT_FALSE(error.empty()) << "length " << length;
            continue;
        }
        // A prefix must give fewer entries than the whole file, and every entry it gives must
        // match the whole file's entry at the same place, byte for byte.
        ASSERT_LT(cut->Entries().size(), whole->Entries().size()) << "length " << length;
        for (size_t i = 0; i < cut->Entries().size(); ++i) {
            EXPECT_EQ(cut->Entries()[i].data, whole->Entries()[i].data) << "length " << length << ", entry " << i;
        }
    }
}

// ---------------------------------------------------- truncated resources

TEST(ResourceDecode, TruncatedResourcesGiveErrors) {
    // The resources come from the module's own .res file, and each case cuts one of them.
    std::string error;
    const auto res = simhost::OpenResFile(TRAX_NATIVE_RES, &error);
    ASSERT_NE(res, nullptr) << error;
    using Decode = std::function<bool(const simhost::ResourceSource&, std::string*)>;
    const struct {
        const char* name;
        uint16_t type;
        uint16_t id;
        // With slack 2, prefixes that miss only the last one or two bytes are not tried: lengths
        // run from 0 to size - 3.
        size_t slack;  // trailing bytes a decoder need not read
        Decode decode;
    } kCases[] = {
        {"cursor group", simhost::kResourceCursorGroup, 16001, 0,
         [](const auto& s, std::string* e) { return simhost::LoadCursorGroup(s, 16001, e).has_value(); }},
        {"cursor image", simhost::kResourceCursor, 2, 0,
         [](const auto& s, std::string* e) { return simhost::LoadCursorGroup(s, 16001, e).has_value(); }},
        {"bitmap", simhost::kResourceBitmap, 16502, 2,
         [](const auto& s, std::string* e) { return simhost::LoadBitmap(s, 16502, e).has_value(); }},
        {"About box", simhost::kResourceDialog, 16050, 0,
         [](const auto& s, std::string* e) { return simhost::LoadDialogTemplate(s, 16050, e).has_value(); }},
        {"error box", simhost::kResourceDialog, 16051, 0,
         [](const auto& s, std::string* e) { return simhost::LoadDialogTemplate(s, 16051, e).has_value(); }},
        {"version block", simhost::kResourceVersion, 1, 0,
         [](const auto& s, std::string* e) { return simhost::LoadVersionInfo(s, 1, e).has_value(); }},
    };
    // The "cursor image" case cuts image 2 but loads group 16001, so the group's decoding must
    // read that image and fail when it is cut.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        // A fresh copy of every entry, so the target is found here and cut in further copies while
        // the others stay whole.
        std::vector<simhost::ResourceEntry> entries = res->Entries();
        auto target = std::find_if(entries.begin(), entries.end(), [&](const simhost::ResourceEntry& e) {
            return e.type == simhost::ResourceName::Number(c.type) && e.name == simhost::ResourceName::Number(c.id);
        });
        ASSERT_NE(target, entries.end()) << "case " << i << " (" << c.name << ")";
        const std::vector<uint8_t> whole = target->data;
        // The uncut resources must decode first. Otherwise the refusal of a prefix would show
        // nothing about truncation.
        ASSERT_TRUE(c.decode(simhost::ResourceList(entries), &error)) << "case " << i << " (" << c.name << "): " << error;
        for (size_t length = 0; length + c.slack < whole.size(); ++length) {
            std::vector<simhost::ResourceEntry> cut = entries;
            // target - entries.begin() is the target's index. The same index in `cut` shortens
            // only that entry to `length` bytes.
            cut[static_cast<size_t>(target - entries.begin())].data.assign(
                whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
            error.clear();
            // Each length builds its own ResourceList from its own moved copy, so no cut reaches
            // the next round.
            EXPECT_FALSE(c.decode(simhost::ResourceList(std::move(cut)), &error))
                << "case " << i << " (" << c.name << ") accepted at " << length << " of " << whole.size() << " bytes";
            EXPECT_FALSE(error.empty()) << "case " << i << " (" << c.name << ") at " << length;
        }
    }
}

// Spoils two resources in a copy and looks up several ids. Each load must fail, and three of the
// messages must name what was missing or unsupported.
TEST(ResourceDecode, MissingResourcesAndExtendedTemplatesAreReported) {
    std::string error;
    const auto res = simhost::OpenResFile(TRAX_NATIVE_RES, &error);
    ASSERT_NE(res, nullptr) << error;
    std::vector<simhost::ResourceEntry> entries = res->Entries();
    // A group that names a cursor image the module lacks.
    for (auto& entry : entries) {
        if (entry.type == simhost::ResourceName::Number(simhost::kResourceCursorGroup) &&
            entry.name == simhost::ResourceName::Number(16000))
            entry.data[18] = 99;
        if (entry.type == simhost::ResourceName::Number(simhost::kResourceDialog) &&
            entry.name == simhost::ResourceName::Number(16051)) {
            // The first four bytes of an extended dialog template, version 1 and then 0xFFFF.
            // LoadDialogTemplate must refuse it with a message containing "extended".
            const uint8_t extended[] = {1, 0, 0xFF, 0xFF};
            std::copy(std::begin(extended), std::end(extended), entry.data.begin());
        }
    }
    const simhost::ResourceList source(std::move(entries));
    EXPECT_FALSE(simhost::LoadCursorGroup(source, 16000, &error));
    EXPECT_NE(error.find("cursor image 99"), std::string::npos) << error;
    // The group id looked up here must appear in the message. The last two loads are checked only
    // for failing.
    EXPECT_FALSE(simhost::LoadCursorGroup(source, 16003, &error));
    EXPECT_NE(error.find("16003"), std::string::npos) << error;
    EXPECT_FALSE(simhost::LoadDialogTemplate(source, 16051, &error));
    EXPECT_NE(error.find("extended"), std::string::npos) << error;
    EXPECT_FALSE(simhost::LoadBitmap(source, 16503, &error));
    EXPECT_FALSE(simhost::LoadVersionInfo(source, 2, &error));
}

// ------------------------------------------------------------------ bounds

// Every bound of the budget over an input that reaches it: read with the
// bound set to what the input needs, then refused one below with a message
// that names the bound.
class BudgetTest : public PeFileTest {};

// For every bound, a default budget with that one bound set to what the input needs must read. The
// same bound one lower must refuse, naming the lowered value: "PNG pixels" reads at 15 and at 14
// fails with "14 pixels".
TEST_F(BudgetTest, EveryBoundReadsAtItsValueAndRefusesOneBelow) {
    using simhost::InputBudget;
    std::string error;
    const auto res = simhost::OpenResFile(TRAX_NATIVE_RES, &error);
    ASSERT_NE(res, nullptr) << error;
    const auto moduleBytes = simhost::ReadFileBytes(TRAX_MODULE_WITHOUT_CODE, &error);
    ASSERT_TRUE(moduleBytes) << error;
    const auto module = simhost::ParsePeImageInfo(*moduleBytes, &error);
    ASSERT_TRUE(module) << error;
    // What the module's headers need: all names with their terminators, the
    // longest one, and the imported functions.
    size_t nameBytes = module->exportName.size() + 1, longestName = module->exportName.size(), functions = 0;
    const auto countName = [&](const std::string& name) {
        nameBytes += name.size() + 1;
        longestName = std::max(longestName, name.size());
    };
    for (const std::string& name : module->exportedNames) countName(name);
    for (const simhost::PeImport& import : module->imports) {
        countName(import.dll);
        for (const std::string& function : import.functions) countName(function);
        functions += import.functions.size();
    }
    const auto about = simhost::LoadDialogTemplate(*res, 16050, &error);
    ASSERT_TRUE(about) << error;
    // size() counts bytes. ASCII text has one byte per unit, so it equals the unit count the
    // budget measures.
    size_t longestText = about->title.size();  // ASCII: one unit a byte
    for (const auto& item : about->items) longestText = std::max(longestText, item.text.size());

    // TinyPe is written once, and readTinyPe reopens that file for every budget.
    const std::filesystem::path tinyPe = Write(TinyPe().bytes);
    // The marker entry plus two entries named "AB" with 5 and 3 data bytes: 8 data bytes in all,
    // and 12 name bytes, since "AB" is 4 bytes in UTF-16 and read for all three entries.
    const std::vector<uint8_t> res2 = Joined({ResEntry(0, {}), ResEntry(10, Bytes("hello")), ResEntry(6, Bytes("abc"))});
    using Read = std::function<bool(const InputBudget&, std::string*)>;
    // Each Read answers whether its input was read under budget b, leaving a message in e when it
    // was not.
    const Read readTinyPe = [&](const InputBudget& b, std::string* e) {
        return simhost::OpenPeFile(tinyPe, e, b) != nullptr;
    };
    const Read readRes = [&](const InputBudget& b, std::string* e) { return simhost::ParseResFile(res2, e, b) != nullptr; };
    const Read readModule = [&](const InputBudget& b, std::string* e) {
        return simhost::ParsePeImageInfo(*moduleBytes, e, b).has_value();
    };
    const Read decodePng = [](const InputBudget& b, std::string* e) { return simhost::DecodePng(kFilteredPng, e, b).has_value(); };
    const struct {
        const char* name;
        std::function<void(InputBudget&, size_t)> set;
        size_t atBound;  // what the input needs
        Read read;
        // The text that must follow the lowered value in the refusal, e.g. "4 pixels a side" for
        // the PNG side at 5.
        std::string refusal;  // the message one below, after the bound's value
    } kCases[] = {
        {"file bytes", [](InputBudget& b, size_t v) { b.moduleFileBytes = v; }, TinyPe().bytes.size(), readTinyPe,
         " bytes, more than a plug-in module holds"},
        // TinyPe: a root of two entries, both to one name directory and one language directory.
        {"directory entries", [](InputBudget& b, size_t v) { b.resourceDirectoryEntries = v; }, 6, readTinyPe,
         " entries"},
        {"PE resources", [](InputBudget& b, size_t v) { b.resourceLeaves = v; }, 2, readTinyPe, " resources"},
        {"PE resource data", [](InputBudget& b, size_t v) { b.resourceBytes = v; }, 10, readTinyPe,
         " bytes together"},
        {"PE name length", [](InputBudget& b, size_t v) { b.resourceNameUnits = v; }, 4, readTinyPe, " characters"},
        // "TEST" read once and copied into its one resource: 8 bytes each.
        {"PE names together", [](InputBudget& b, size_t v) { b.resourceNameBytes = v; }, 16, readTinyPe,
         " bytes together"},
        {"sections", [](InputBudget& b, size_t v) { b.peSections = v; }, 1, readTinyPe, " sections"},
        {".res resources", [](InputBudget& b, size_t v) { b.resourceLeaves = v; }, 2, readRes, " resources"},
        {".res resource data", [](InputBudget& b, size_t v) { b.resourceBytes = v; }, 8, readRes, " bytes together"},
        {".res name length", [](InputBudget& b, size_t v) { b.resourceNameUnits = v; }, 2, readRes, " characters"},
        // "AB" three times (the entry that marks the format has one too), read once each.
        {".res names together", [](InputBudget& b, size_t v) { b.resourceNameBytes = v; }, 12, readRes,
         " bytes together"},
        {"exported names", [](InputBudget& b, size_t v) { b.exportNames = static_cast<uint32_t>(v); },
         module->exportedNames.size(), readModule, " exported names"},
        {"imported functions", [](InputBudget& b, size_t v) { b.imports = v; }, functions, readModule,
         " imported functions"},
        {"one PE name", [](InputBudget& b, size_t v) { b.peNameLength = v; }, longestName, readModule, " bytes"},
        {"PE names together", [](InputBudget& b, size_t v) { b.peNameBytes = v; }, nameBytes, readModule,
         " bytes together"},
        // kFilteredPng: 3 x 5 pixels in three chunks.
        {"PNG side", [](InputBudget& b, size_t v) { b.imageSide = static_cast<int>(v); }, 5, decodePng,
         " pixels a side"},
        {"PNG pixels", [](InputBudget& b, size_t v) { b.imagePixels = v; }, 15, decodePng, " pixels"},
        {"PNG chunks", [](InputBudget& b, size_t v) { b.pngChunks = v; }, 3, decodePng, " chunks"},
        {"PNG header side", [](InputBudget& b, size_t v) { b.imageSide = static_cast<int>(v); }, 5,
         [](const InputBudget& b, std::string* e) { return simhost::ReadPngHeader(kFilteredPng, e, b).has_value(); },
         " pixels a side"},
        // The About picture: 90 x 39.
        {"bitmap side", [](InputBudget& b, size_t v) { b.imageSide = static_cast<int>(v); }, 90,
         [&](const InputBudget& b, std::string* e) { return simhost::LoadBitmap(*res, 16502, e, b).has_value(); },
         " pixels a side"},
        {"bitmap pixels", [](InputBudget& b, size_t v) { b.imagePixels = v; }, 90 * 39,
         [&](const InputBudget& b, std::string* e) { return simhost::LoadBitmap(*res, 16502, e, b).has_value(); },
         " pixels"},
        {"cursor side", [](InputBudget& b, size_t v) { b.cursorSide = static_cast<int>(v); }, 32,
         [&](const InputBudget& b, std::string* e) { return simhost::LoadCursorGroup(*res, 16000, e, b).has_value(); },
         " pixels a side"},
        {"dialog items", [](InputBudget& b, size_t v) { b.dialogItems = v; }, about->items.size(),
         [&](const InputBudget& b, std::string* e) { return simhost::LoadDialogTemplate(*res, 16050, e, b).has_value(); },
         " items"},
        {"dialog text", [](InputBudget& b, size_t v) { b.resourceTextUnits = v; }, longestText,
         [&](const InputBudget& b, std::string* e) { return simhost::LoadDialogTemplate(*res, 16050, e, b).has_value(); },
         " characters"},
        // The root, StringFileInfo, its table and its 12 strings, VarFileInfo and Translation.
        {"version nodes", [](InputBudget& b, size_t v) { b.versionNodes = v; }, 17,
         [&](const InputBudget& b, std::string* e) { return simhost::LoadVersionInfo(*res, 1, e, b).has_value(); },
         " nodes"},
    };
    // A fresh default budget per case, so only the bound under test differs.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        const std::string label = "case " + std::to_string(i) + " (" + c.name + ")";
        InputBudget budget;
        c.set(budget, c.atBound);
        error.clear();
        EXPECT_TRUE(c.read(budget, &error)) << label << " refused at its bound " << c.atBound << ": " << error;
        // Lowers the same bound on the same budget and leaves the others at their defaults.
        c.set(budget, c.atBound - 1);
        error.clear();
        EXPECT_FALSE(c.read(budget, &error)) << label << " read one below its bound";
        // The message must contain the lowered value followed by the case's refusal text. "PE
        // names together" at 16 must say "15 bytes together".
        const std::string named = std::to_string(c.atBound - 1) + c.refusal;
        EXPECT_NE(error.find(named), std::string::npos) << label << ": \"" << error << "\" does not say \"" << named << "\"";
    }
}

// A module path may name anything: what is no regular file is refused before
// it is opened (a pipe without a writer would block the open forever).
TEST_F(BudgetTest, OnlyRegularFilesAreRead) {
    // The pipe lies beside the test's module path and is removed at the end.
    const std::filesystem::path fifo = Path().replace_extension(".fifo");
    // Mode 0600. ASSERT stops here if the pipe cannot be made, since the case for it would then
    // test nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The message must equal the path, ": " and the reason exactly. The temporary folder is a
    // directory, and /dev/zero a character device whose reading never ends.
    const struct {
        std::filesystem::path path;
        const char* reason;
    } kCases[] = {
        {Path().replace_extension(".missing"), "no such file"},
        {std::filesystem::path(::testing::TempDir()), "not a file"},
        {fifo, "not a file"},
        {"/dev/zero", "not a file"},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        std::string error;
        EXPECT_FALSE(simhost::ReadFileBytes(kCases[i].path, &error)) << "case " << i;
        EXPECT_EQ(error, kCases[i].path.string() + ": " + kCases[i].reason) << "case " << i;
    }
    std::filesystem::remove(fifo);
}

// A name or text that goes on past its bound is told from one cut by the
// end of the data.
TEST(Budget, TextsPastTheirBoundAreToldFromCutOnes) {
    // A budget that allows names of two units, just enough for "AB".
    simhost::InputBudget budget;
    budget.resourceNameUnits = 2;
    std::string error;
    std::vector<uint8_t> longName = ResEntry(10, Bytes("hello"));
    // Bytes 12 to 15 hold "AB", 16 and 17 its terminator, 18 and 19 padding. 'C' at 16 makes a
    // third unit, and the zero padding then ends the name as "ABC", one unit over the bound.
    longName[16] = 'C';  // the 0 after "AB" becomes a third unit, the padding after it the 0
    EXPECT_EQ(simhost::ParseResFile(longName, &error, budget), nullptr);
    EXPECT_NE(error.find("longer than 2 characters"), std::string::npos) << error;
    // The 16 bytes end right after "AB", before any terminator, so the message must speak of
    // damage rather than length.
    const std::vector<uint8_t> cut(longName.begin(), longName.begin() + 16);  // "AB" and the end
    EXPECT_EQ(simhost::ParseResFile(cut, &error, budget), nullptr);
    EXPECT_NE(error.find("damaged resource header"), std::string::npos) << error;
}

}  // namespace
