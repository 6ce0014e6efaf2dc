// The pictures: the SVG writer, the PNG and base64 writers, dialog units to
// pixels, the printed form of a box, the SVG pictures of the document and the
// boxes, and what the simhost program writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "HostFixture.h"
#include "XmlCheck.h"
#include "simhost/render/BoxPicture.h"
#include "simhost/render/Svg.h"
#include "simhost/render/SvgWriter.h"
#include "simhost/formats/PngEncode.h"
#include "simhost/formats/ResourceDecode.h"
#include "ui/Dialogs.h"

namespace simhost_test {
namespace {

// The UTF-8 bytes of the character the pictures show in place of control characters and bytes that
// are not UTF-8.
const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The picture tests rely on this parser to refuse what an XML reader would refuse, so it is
// checked first against documents broken in one way each.
TEST(XmlCheck, AcceptsWellFormedDocumentsAndRefusesBrokenOnes) {
    const struct {
        const char* document;
        bool wellFormed;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<a xmlns:n=\"urn:n\" x=\"1\" n:y='2'><!-- c --><b/>t &amp; &#65; <c>u</c></a>\n", true},
        {"<a><b></a></b>", false},            // tags cross
        {"<a x=1/>", false},                  // unquoted attribute
        {"<a x=\"1\" x=\"2\"/>", false},      // attribute twice
        {"<a>fish & chips</a>", false},       // bare ampersand
        {"<a>\x01</a>", false},               // control character
        {"<a>\xff</a>", false},               // not UTF-8
        {"<a x=\"<\"/>", false},              // '<' in a value
        {"<a></a><b/>", false},               // two roots
        {"<a>", false},                       // not closed
        {"<a><!-- a -- b --></a>", false},    // "--" in a comment
        {"<a x:y=\"1\"/>", false},            // a prefix never declared
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string error;
        EXPECT_EQ(ParseXml(cases[i].document, &error).has_value(), cases[i].wellFormed) << "case " << i << ": " << error;
    }
    std::string error;
    // The first document is parsed again to read its values. Entities are resolved, so "&amp;
    // &#65;" reads "& A", and the root's text leaves out the text of its child elements.
    const auto root = ParseXml(cases[0].document, &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->attributes.at("n:y"), "2");
    EXPECT_EQ(root->text, "t & A ");
    EXPECT_EQ(FindElements(*root, "c").at(0)->text, "u");
}

TEST(SvgWriter, NumbersKeepWholeValuesWholeAndCommentsStayComments) {
    const struct {
        double value;
        const char* text;
    } numbers[] = {{3, "3"}, {-12, "-12"}, {0.5, "0.5"}, {123.456789, "123.457"}, {2500000, "2500000"}, {1e20, "1e+20"}};
    // Whole values print with no decimal point and others with six significant digits. Very large
    // ones use exponent form.
    for (size_t i = 0; i < std::size(numbers); ++i) EXPECT_EQ(simhost::SvgNumber(numbers[i].value), numbers[i].text) << "case " << i;

    // Numbers are written without printf where that is quick and exact: the
    // text must be printf's, near every rounding edge and over every magnitude.
    const double edges[] = {100000.5, 100001.5, -2.5e-4, 0.0001, 0.00009999995, 99999.95, 999999.4, 999999.5,
                            9.999995, 9.9999949999, 1.0000005, 0.1, 0.3, -0.0, 1e-300, 5e-324, 1e15 + 0.5};
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20240607);
    std::vector<double> values(std::begin(edges), std::end(edges));
    for (int i = 0; i < 200000; ++i) {
        // Magnitudes are spread evenly in exponent from 1e-6 to 1e8, with the sign alternating.
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-6, 8)(random));
        const double value = (i % 2 == 0 ? 1 : -1) * magnitude;
        // Every third value is rounded through float, giving doubles with fewer significant bits.
        values.push_back(i % 3 == 0 ? static_cast<double>(static_cast<float>(value)) : value);
        // As near as a double comes to half way between two six-digit roundings.
        const double unit = std::pow(10.0, std::floor(std::log10(magnitude)) - 5);
        values.push_back((std::floor(value / unit) + 0.5) * unit);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        char expected[64];
        // The reference is snprintf: "%.0f" for whole values below 1e15, "%.6g" for everything
        // else. For example, 2500000 gives "2500000" where "%.6g" would give "2.5e+06", while 1e20
        // is past the bound and gives "1e+20".
        const bool whole = std::fabs(v) < 1e15 && std::nearbyint(v) == v;
        std::snprintf(expected, sizeof expected, whole ? "%.0f" : "%.6g", v);
        // ASSERT stops at the first mismatch instead of reporting thousands; the hex form shows
        // the exact double.
        ASSERT_EQ(simhost::SvgNumber(v), expected) << "value " << i << ": " << std::hexfloat << v;
    }

    // The quote in an attribute value, the "--" inside a comment and the "<" in text must all come
    // out as well-formed XML that reads back unchanged.
    simhost::SvgWriter out(simhost::SvgElement("svg").Set("a", "x\"y"));
    out.Comment("no bitmap \"#1--2\" -");
    out.Open(simhost::SvgElement("g"));
    out.Add(simhost::SvgElement("text").Set("x", 1.5), "a < b");
    const std::string svg = out.Finish();
    std::string error;
    const auto root = ParseXml(svg, &error);
    ASSERT_TRUE(root) << error << "\n" << svg;
    EXPECT_EQ(root->attributes.at("a"), "x\"y");
    EXPECT_EQ(FindElements(*root, "text").at(0)->text, "a < b");
    // Nested elements are indented two spaces per level.
    EXPECT_NE(svg.find("\n  <g>\n    <text x=\"1.5\">"), std::string::npos) << "two spaces a level:\n" << svg;
}

TEST(SvgPicture, TextsFromSessionsCannotBreakTheDocumentPicture) {
    simhost::Document document;
    // The layer name, the text and the title carry markup characters, control bytes and bytes that
    // are not UTF-8.
    document.AddLayer("Layer <1> & \x01");
    simhost::TextArt text;
    text.origin = {10, 20};
    text.text = "fish & chips \x02 \xff\xfe \"quoted\"";
    document.AddText(text, PathStyle{}, 0);
    document.frame.title = "T\x7f\x1b";
    std::string error;
    // value_or("") turns a failed render into a parse failure below, with its error printed.
    const std::string svg = simhost::RenderSvg(document, &error).value_or("");
    const auto root = ParseXml(svg, &error);
    ASSERT_TRUE(root) << error << "\n" << svg;
    // DEL (0x7f) is kept, as XML allows it, but ESC becomes U+FFFD.
    EXPECT_EQ(FindElements(*root, "title").at(0)->text, std::string("T\x7f") + kReplacement);
    const auto texts = FindElements(*root, "text");
    ASSERT_EQ(texts.size(), 1u) << svg;
    // Each bad byte, 0x02, 0xff and 0xfe, becomes its own U+FFFD, while "&" and double quotes come
    // through as plain text.
    EXPECT_EQ(texts[0]->text, std::string("fish & chips ") + kReplacement + " " + kReplacement + kReplacement + " \"quoted\"");
    bool layerFound = false;
    for (const XmlElement* g : FindElements(*root, "g")) {
        const auto id = g->attributes.find("id");
        // A layer becomes a group whose id is the layer's name, with its control byte replaced.
        layerFound = layerFound || (id != g->attributes.end() && id->second == std::string("Layer <1> & ") + kReplacement);
    }
    EXPECT_TRUE(layerFound) << svg;
}

// A decoder for the standard alphabet, used only by these tests. Each digit adds 6 bits, and a
// byte comes out once 8 or more are pending; "=" ends the input, and any other character outside
// the alphabet gives an empty result. For "Zg==": Z (25), then g (32), gives 25 << 6 | 32 = 1632
// with 12 bits pending, so 1632 >> 4 = 102, which is "f".
std::vector<uint8_t> Base64Decode(const std::string& text) {
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const size_t digit = kDigits.find(c);
        if (digit == std::string::npos) return {};
        bits = bits << 6 | static_cast<uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

#ifndef _WIN32
// A picture named by a link or a pipe (as /dev/null and /dev/stdout are) is
// written through it: a file renamed over it would replace the link, or the
// device itself.
TEST(PictureFile, ALinkOrAPipeAtThePathIsWrittenThroughAndStays) {
    namespace fs = std::filesystem;
    // A link and a named pipe are each tested in a fresh temporary folder.
    enum class Kind { kLink, kPipe };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"a link to a file", Kind::kLink}, {"a named pipe", Kind::kPipe}};
    const std::string content = "<svg/>";
    for (size_t i = 0; i < std::size(cases); ++i) {
        TempDir dir;
        const fs::path target = dir.path() / "target.svg";
        const fs::path path = dir.path() / "picture.svg";
        std::string read;
        std::thread reader;
        if (cases[i].kind == Kind::kLink) {
            // The target holds "old" first, so reading the content from it afterwards shows the
            // write went through the link.
            std::ofstream(target) << "old";
            fs::create_symlink(target, path);
        } else {
            // Opening a FIFO for writing blocks until a reader opens it, so the reader thread must
            // be started before the write.
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << i << " " << cases[i].name;
            reader = std::thread([&] {
                std::ifstream in(path, std::ios::binary);
                read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            });
        }
        std::string error;
        const bool written = simhost::WriteFileAtomically(path, content, &error);
        // Joined before the checks so that read is complete. Only the pipe case has a thread to
        // join.
        if (reader.joinable()) reader.join();
        EXPECT_TRUE(written) << i << " " << cases[i].name << ": " << error;
        if (cases[i].kind == Kind::kLink) {
            // The path itself is still a link, not a regular file put in its place.
            EXPECT_TRUE(fs::is_symlink(path)) << i << " " << cases[i].name;
            std::ifstream in(target, std::ios::binary);
            read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo) << i << " " << cases[i].name;
        }
        EXPECT_EQ(read, content) << i << " " << cases[i].name;
        // No temporary file named picture.svg.tmp may be left beside the picture.
        EXPECT_FALSE(fs::exists(dir.path() / "picture.svg.tmp")) << i << " " << cases[i].name;
    }
}
#endif

TEST(PngEncode, ImagesComeBackPixelForPixelThroughTheDecoder) {
    const struct {
        int width;
        int height;
    } sizes[] = {{1, 1}, {3, 2}, {90, 39}, {150, 160}};  // the last outgrows one step of the decoder
    for (size_t i = 0; i < std::size(sizes); ++i) {
        // Three bytes per pixel, in row order.
        std::vector<uint8_t> rgb(static_cast<size_t>(sizes[i].width * sizes[i].height * 3));
        uint32_t state = 12345u + static_cast<uint32_t>(i);
        for (uint8_t& value : rgb) {
            // A linear congruential step, seeded per case, gives noisy pixels; the byte is taken
            // from bits 16 to 23.
            state = state * 1103515245u + 12345u;
            value = static_cast<uint8_t>(state >> 16);
        }
        const std::vector<uint8_t> png = simhost::EncodePngRgb(sizes[i].width, sizes[i].height, rgb);
        std::string error;
        const auto image = simhost::DecodePng(png, &error);
        ASSERT_TRUE(image) << "case " << i << ": " << error;
        EXPECT_EQ(image->width, sizes[i].width) << "case " << i;
        EXPECT_EQ(image->height, sizes[i].height) << "case " << i;
        size_t differing = 0;
        for (size_t p = 0; p < rgb.size() / 3; ++p) {
            // The decoder returns RGBA: the three colours must match and alpha must be 255, so any
            // difference in any pixel counts.
            for (size_t c = 0; c < 3; ++c) differing += image->rgba[p * 4 + c] != rgb[p * 3 + c];
            differing += image->rgba[p * 4 + 3] != 255;
        }
        EXPECT_EQ(differing, 0u) << "case " << i;
    }
    const std::vector<uint8_t> short_(5);
    // Five bytes cannot fill 2 x 1 pixels at 3 bytes each, which needs 6, so nothing is encoded.
    EXPECT_TRUE(simhost::EncodePngRgb(2, 1, short_).empty()) << "pixels that do not fill the size";
    // A zero width also gives an empty result instead of an image.
    EXPECT_TRUE(simhost::EncodePngRgb(0, 1, {}).empty());
}

// The box pictures embed the PNG, so its bytes must not follow the compression
// library's choices: the image data is a zlib stream with header 78 01 of
// stored blocks, 65535 bytes each but the last, the last alone marked final.
TEST(PngEncode, ImageDataIsStoredBlocksOfFixedSize) {
    const struct {
        int width;
        int height;
        size_t blocks;
    } sizes[] = {{1, 1, 1}, {90, 39, 1}, {150, 160, 2}, {300, 160, 3}};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const std::vector<uint8_t> rgb(static_cast<size_t>(sizes[i].width * sizes[i].height * 3), 0x5A);
        const std::vector<uint8_t> png = simhost::EncodePngRgb(sizes[i].width, sizes[i].height, rgb);
        std::string error;
        const auto chunks = simhost::ReadPngChunks(png, &error);
        ASSERT_TRUE(chunks) << "case " << i << ": " << error;
        // The second chunk must be IDAT, and all the image data must be in it, since the walk
        // below expects only a checksum after its blocks.
        ASSERT_EQ(chunks->at(1).type, "IDAT") << "case " << i;
        const std::span<const uint8_t> data(png.data() + chunks->at(1).offset, chunks->at(1).length);
        // left counts the raw bytes still to be found in blocks.
        size_t left = (static_cast<size_t>(sizes[i].width) * 3 + 1) * static_cast<size_t>(sizes[i].height);
        ASSERT_GE(data.size(), 2u) << "case " << i;
        EXPECT_EQ(data[0], 0x78) << "case " << i;
        EXPECT_EQ(data[1], 0x01) << "case " << i;
        size_t at = 2;
        size_t blocks = 0;
        // Each stored block has a one-byte header, 1 only on the last block. Then come LEN and its
        // ones' complement NLEN, as little-endian 16-bit numbers, followed by LEN raw bytes.
        while (left > 0 && at + 5 <= data.size()) {
            const size_t length = std::min<size_t>(left, 65535);
            left -= length;
            EXPECT_EQ(data[at], left == 0 ? 1 : 0) << "case " << i << ", block " << blocks;
            EXPECT_EQ(data[at + 1] | data[at + 2] << 8, static_cast<int>(length)) << "case " << i << ", block " << blocks;
            EXPECT_EQ((data[at + 3] | data[at + 4] << 8) ^ 0xFFFF, static_cast<int>(length))
                << "case " << i << ", block " << blocks;
            at += 5 + length;
            ++blocks;
        }
        EXPECT_EQ(blocks, sizes[i].blocks) << "case " << i;
        // After the last block exactly 4 bytes remain, the zlib checksum.
        EXPECT_EQ(at + 4, data.size()) << "case " << i << ": only the checksum follows the blocks";
    }
}

TEST(PngEncode, Base64MatchesTheStandardVectors) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(cases[i].in);
        // The input's length comes from strlen, so the cases hold no zero bytes.
        EXPECT_EQ(simhost::Base64(std::span<const uint8_t>(bytes, std::strlen(cases[i].in))), cases[i].out) << "case " << i;
    }
}

TEST(BoxPicture, DialogUnitsBecomePixelsWithTheTemplatesFont) {
    const struct {
        const char* font;
        int points;
        int x, y, cx, cy;
        simhost::PixelRect pixels;
    } cases[] = {
        {"MS Sans Serif", 8, 5, 7, 60, 24, {8, 11, 90, 39}},      // the About picture: the bitmap's own size
        {"ms sans serif", 8, 0, 0, 211, 94, {0, 0, 317, 153}},    // the About box
        {"MS Sans Serif", 8, 43, 12, 126, 28, {65, 20, 189, 45}}, // the error message; each edge rounded
        {"", 0, 4, 8, 4, 8, {8, 16, 8, 16}},                      // no font: the system font, 8 x 16
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Base units come from the font name, matched regardless of case as the second case shows,
        // and from the point size. An empty name falls back to the system font.
        const simhost::BaseUnits units = simhost::DialogBaseUnits(cases[i].font, cases[i].points);
        // With the system font's base units of 8 x 16, x = 4 gives 4 * 8 / 4 = 8 and y = 8 gives 8
        // * 16 / 8 = 16, and the sizes convert the same way.
        const simhost::PixelRect r = simhost::DialogUnitsToPixels(units, cases[i].x, cases[i].y, cases[i].cx, cases[i].cy);
        EXPECT_EQ(r.x, cases[i].pixels.x) << "case " << i;
        EXPECT_EQ(r.y, cases[i].pixels.y) << "case " << i;
        EXPECT_EQ(r.width, cases[i].pixels.width) << "case " << i;
        EXPECT_EQ(r.height, cases[i].pixels.height) << "case " << i;
    }
}

TEST(BoxRecord, PrintedFormKeepsEachItemOnOneLine) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"plain", "2: plain"},
        {"one\rtwo\r\nthree", "2: one\\rtwo\\r\\nthree"},
        {"back\\slash \"quoted\"", "2: back\\\\slash \"quoted\""},
        {"\x01\x7f\ttab", "2: \\x01\\x7f\\ttab"},
        {"", "2: "},
    };
    // Each item prints as "id: text", with CR, LF, tab, backslash and other control bytes escaped
    // so it stays on one line. Double quotes are left as they are.
    for (size_t i = 0; i < std::size(cases); ++i) {
        simhost::BoxItem item;
        item.id = 2;
        item.text = cases[i].text;
        EXPECT_EQ(simhost::BoxItemLine(item), cases[i].line) << "case " << i;
    }
    simhost::ClosedBox box;
    box.name = "Say \"hi\"";
    box.templateId = 7;
    box.title = "T\r";
    box.result = -1;
    // The header quotes the name and the title, escaping their quotes, then gives the template id
    // and the result.
    EXPECT_EQ(simhost::BoxHeaderLine(box), "\"Say \\\"hi\\\"\" 7 \"T\\r\" result -1");
}

// The error box's template, as far as the picture needs it.
simhost::ClosedBox ErrorBoxRecord(const std::string& message, const std::string& code) {
    simhost::ClosedBox box;
    box.name = kErrorDialogName;
    box.templateId = kErrorDialogId;
    box.title = "Plug-in Error";
    box.style = 0x90C800C0;
    box.cx = 185;
    box.cy = 92;
    box.fontName = "MS Sans Serif";
    box.pointSize = 8;
    box.result = 1;
    // Item 1 is the OK button, 2 the message, 3 the code and 4 a static with no text. The
    // message's 43, 12, 126, 28 dialog units are the third conversion case above, 65, 20, 189, 45
    // pixels.
    box.items = {{1, "button", 0x50010001, 127, 65, 50, 14, "OK"},
                 {2, "static", 0x50020000, 43, 12, 126, 28, message},
                 {3, "static", 0x50020000, 13, 66, 30, 8, code},
                 {4, "static", 0x50000007, 10, 10, 18, 20, ""}};
    return box;
}

// The item group with data-id `id` in a picture.
std::vector<const XmlElement*> ItemGroups(const XmlElement& svg, const std::string& id) {
    std::vector<const XmlElement*> groups;
    for (const XmlElement* g : FindElements(svg, "g")) {
        const auto found = g->attributes.find("data-id");
        if (found != g->attributes.end() && found->second == id) groups.push_back(g);
    }
    return groups;
}

TEST(BoxPicture, TextsFromTheModuleCannotBreakThePicture) {
    // The message mixes markup, "&&", a control byte, a lone 0xff, and a 0xc3 followed by "(",
    // which cannot continue it.
    simhost::ClosedBox box = ErrorBoxRecord("<b>&&amp;\" \x01 bad \xff\xc3( end", "\x02\x80");
    box.title = "Title <&>";
    box.items.push_back({9, "static", 0x40000000, 0, 0, 10, 10, "hidden"});  // child, not visible
    const std::string svg = simhost::RenderBoxSvg(box, nullptr);
    std::string error;
    const auto root = ParseXml(svg, &error);
    ASSERT_TRUE(root) << error << "\n" << svg;
    EXPECT_EQ(FindElements(*root, "title").at(0)->text, "Title <&>");

    const auto message = ItemGroups(*root, "2");
    ASSERT_EQ(message.size(), 1u);
    std::string shown;
    // The "|" marks where one line ends, so a match cannot run across two lines unnoticed.
    for (const XmlElement& text : message[0]->children) shown += text.text + "|";
    EXPECT_NE(shown.find("<b>&amp;\""), std::string::npos) << "markup stays text; \"&&\" shows one '&': " << shown;
    EXPECT_NE(shown.find(kReplacement), std::string::npos) << "control characters and bad bytes show as U+FFFD: " << shown;
    // Item 9 has no visible style bit, so it draws nothing.
    EXPECT_TRUE(ItemGroups(*root, "9").empty()) << "an item that is not visible is not drawn";
}

TEST(BoxPicture, AMessageLongerThanItsItemIsCutAtTheItemsBottom) {
    std::string message;
    // Forty five-character words, far more than the message item holds.
    for (int i = 0; i < 40; ++i) message += "word ";
    const std::string svg = simhost::RenderBoxSvg(ErrorBoxRecord(message, "-1"), nullptr);
    std::string error;
    const auto root = ParseXml(svg, &error);
    ASSERT_TRUE(root) << error;
    const auto item = ItemGroups(*root, "2");
    ASSERT_EQ(item.size(), 1u);
    // The item is 45 pixels high from y = 20: three lines of 13 pixels have their baselines in it.
    ASSERT_EQ(item[0]->children.size(), 3u) << svg;
    for (const XmlElement& line : item[0]->children) {
        // Each baseline lies at or above the item's bottom edge, y 20 plus height 45.
        EXPECT_LE(std::stoi(line.attributes.at("y")), 20 + 45);
        EXPECT_NE(line.text, "") << "wrapped at words";
        // Every line ends in the "d" of "word", so no line was broken inside a word and trailing
        // spaces are dropped.
        EXPECT_EQ(line.text.back(), 'd') << "wrapped at words: " << line.text;
    }
}

// A word too long for its item is cut between characters as the picture shows
// them: a UTF-8 sequence whole, a byte that is none (shown as U+FFFD) alone.
TEST(BoxPicture, AWordTooLongForItsItemIsCutBetweenWholeCharacters) {
    const struct {
        const char* unit;
        bool valid;
    } cases[] = {{"W", true}, {"i", true}, {"\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
                 {"\xFF", false}, {"a\xC3\xA9\xE2\x82\xACi", true}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string word;
        // Eighty repetitions with no space make one word, too wide for the item.
        for (int n = 0; n < 80; ++n) word += cases[i].unit;
        const std::string svg = simhost::RenderBoxSvg(ErrorBoxRecord(word, "-1"), nullptr);
        std::string error;
        const auto root = ParseXml(svg, &error);
        ASSERT_TRUE(root) << "case " << i << ": " << error;
        const auto message = ItemGroups(*root, "2");
        ASSERT_EQ(message.size(), 1u) << "case " << i;
        ASSERT_EQ(message[0]->children.size(), 1u) << "case " << i << ": one word, one line";
        const std::string shown = message[0]->children[0].text;
        // For the invalid byte, each byte shows as its own U+FFFD, so the whole text shown is that
        // many replacements.
        const std::string whole = cases[i].valid ? word : [&] {
            std::string replaced;
            for (size_t n = 0; n < word.size(); ++n) replaced += kReplacement;
            return replaced;
        }();
        EXPECT_FALSE(shown.empty()) << "case " << i;
        // The text shown must be a strict, non-empty prefix of the whole text.
        EXPECT_LT(shown.size(), whole.size()) << "case " << i << ": cut";
        // A sequence cut in two would show as U+FFFD, which the word does not start with.
        EXPECT_EQ(whole.compare(0, shown.size(), shown), 0) << "case " << i << ": " << shown;
    }
}

// --- The simhost program ---

class ProgramTest : public ::testing::Test {
protected:
    // Skips every program test, with the reason MissingProgram gives, when the program cannot be
    // run.
    void SetUp() override {
        const std::string missing = MissingProgram();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    // Session files sit in the folder that holds DEMO_SESSION_PATH.
    static std::filesystem::path Session(const char* name) {
        return std::filesystem::path(DEMO_SESSION_PATH).parent_path() / name;
    }

    // A picture the program wrote, parsed; fails the test when it is missing or not well-formed.
    static std::optional<XmlElement> Picture(const std::filesystem::path& path) {
        // Returns nullopt when the text does not parse; callers must check it before use.
        const std::string text = ReadText(path);
        EXPECT_FALSE(text.empty()) << path << " was not written";
        std::string error;
        auto root = ParseXml(text, &error);
        EXPECT_TRUE(root) << path << ": " << error;
        return root;
    }

    // A fresh temporary folder for each test, used as the program's working folder and for its
    // output.
    TempDir dir;
};

TEST_F(ProgramTest, AboutSessionDrawsTheAboutBoxWithItsBitmapAtThePictureItem) {
    std::string err;
    ASSERT_EQ(RunProgram("--svg \"" + (dir.path() / "about.svg").string() + "\" \"" + Session("about.session").string() + "\"",
                         dir.path(), &err),
              0)
        << err;
    const std::string out = ReadText(dir.path() / "stdout.txt");
    // The printed record: the header line, then each item indented on its own line.
    EXPECT_NE(out.find("  box \"About Dialog\" 16050 \"About Trax Tool\" result 1\n    1: OK\n    65535: Trax Tool, v 10.0\n"),
              std::string::npos)
        << out;

    // The box picture's name is built from the --svg name: about.svg gives about.about.svg.
    const auto svg = Picture(dir.path() / "about.about.svg");
    ASSERT_TRUE(svg);
    EXPECT_EQ(FindElements(*svg, "title").at(0)->text, "About Trax Tool");
    // The picture item: bitmap 16502 at its own 90 x 39 pixels, where 5, 7 dialog units put it.
    const auto picture = ItemGroups(*svg, "4");
    ASSERT_EQ(picture.size(), 1u);
    const auto images = FindElements(*picture[0], "image");
    ASSERT_EQ(images.size(), 1u);
    const auto& a = images[0]->attributes;
    // x 8, y 11 and 90 x 39 are the first dialog-unit conversion case above.
    EXPECT_EQ(a.at("x"), "8");
    EXPECT_EQ(a.at("y"), "11");
    EXPECT_EQ(a.at("width"), "90");
    EXPECT_EQ(a.at("height"), "39");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(a.at("href").rfind(prefix, 0), 0u);
    std::string error;
    // Decodes the embedded PNG and compares it with the bitmap loaded straight from the module's
    // resources, colour by colour; alpha is not compared.
    const auto image = simhost::DecodePng(Base64Decode(a.at("href").substr(prefix.size())), &error);
    ASSERT_TRUE(image) << error;
    auto resources = simhost::OpenResources(TRAX_RESOURCES_PATH, &error);
    ASSERT_NE(resources, nullptr) << error;
    const auto bitmap = simhost::LoadBitmap(*resources, 16502, &error);
    ASSERT_TRUE(bitmap) << error;
    ASSERT_EQ(image->width, 90);
    ASSERT_EQ(image->height, 39);
    size_t differing = 0;
    for (size_t p = 0; p < 90u * 39u; ++p) {
        for (size_t c = 0; c < 3; ++c) differing += image->rgba[p * 4 + c] != bitmap->rgb[p * 3 + c];
    }
    EXPECT_EQ(differing, 0u) << "the embedded picture is the module's bitmap";

    // The client area sits below the caption, inside the frame; the picture fits in it.
    const auto client = FindElements(*svg, "g");
    const auto found = std::find_if(client.begin(), client.end(),
                                    [](const XmlElement* g) { return g->attributes.count("id") && g->attributes.at("id") == "client"; });
    ASSERT_NE(found, client.end());
    // The client group is shifted right by the border and down by the border plus the caption.
    EXPECT_EQ((*found)->attributes.at("transform"),
              "translate(" + std::to_string(simhost::kBoxBorder) + " " + std::to_string(simhost::kBoxBorder + simhost::kBoxCaption) + ")");

    // The credit lines, one text a line (the empty line draws nothing), and the button's label.
    std::vector<std::string> texts;
    for (const XmlElement* t : FindElements(*svg, "text")) texts.push_back(t->text);
    for (const char* expected : {"About Trax Tool", "OK", "Trax Tool, v 10.0", "Free!"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    // One text for the caption, one for the button, one for the version line and six credit lines;
    // the empty line adds none.
    EXPECT_EQ(texts.size(), 1u + 1u + 1u + 6u) << "caption, button, version line, six credit lines";
}

TEST_F(ProgramTest, ErrorSessionPrintsAndDrawsEachBoxInTheBoxesFolder) {
    const auto boxes = dir.path() / "boxes";
    std::string err;
    ASSERT_EQ(RunProgram("--svg \"" + (dir.path() / "errors.svg").string() + "\" --boxes \"" + boxes.string() + "\" \"" +
                             Session("error-box.session").string() + "\"",
                         dir.path(), &err),
              0)
        << err;
    const std::string out = ReadText(dir.path() / "stdout.txt");
    // The codes printed as item 3 of the first two error boxes.
    EXPECT_NE(out.find("    3: kcl!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    3: -50\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    2: There is no document open here (the host's own message).\n    3: cod!\n"), std::string::npos)
        << out;
    // Both drags failed once the tool had made their paths: no line is drawn.
    EXPECT_NE(out.find("simhost: 0 lines drawn, 2 drags drew no line, 3 errors reported;"), std::string::npos) << out;

    const struct {
        const char* file;
        const char* code;
    } pictures[] = {{"errors.error.svg", "kcl!"}, {"errors.error-2.svg", "-50"}, {"errors.error-3.svg", "cod!"}};
    for (size_t i = 0; i < std::size(pictures); ++i) {
        const auto svg = Picture(boxes / pictures[i].file);
        // A missing or broken picture has already failed the test in Picture, so the rest of this
        // case is skipped.
        if (!svg) continue;
        const auto code = ItemGroups(*svg, "3");
        ASSERT_EQ(code.size(), 1u) << "case " << i;
        ASSERT_EQ(code[0]->children.size(), 1u) << "case " << i;
        EXPECT_EQ(code[0]->children[0].text, pictures[i].code) << "case " << i;
        const auto message = ItemGroups(*svg, "2");
        ASSERT_EQ(message.size(), 1u) << "case " << i;
        EXPECT_FALSE(message[0]->children.empty()) << "case " << i << ": the message is shown";
        for (const XmlElement* t : FindElements(*svg, "text")) {
            // The placeholder texts never show, since items 2 and 3 were filled.
            EXPECT_NE(t->text, "Message") << "case " << i;
            EXPECT_NE(t->text, "Code") << "case " << i;
        }
    }
    // Box pictures are written only to the --boxes folder, not beside the --svg picture.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "errors.error.svg")) << "box pictures go to --boxes";
    // Exactly three boxes were drawn, so there is no fourth picture.
    EXPECT_FALSE(std::filesystem::exists(boxes / "errors.error-4.svg"));
}

}  // namespace
}  // namespace simhost_test
