// The error report: the message looked up in string list 16050, the code's
// text, the string forms, and the report of a failing drag end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/SuiteTable.h"
#include "tests/fakehost/PluginFixture.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReport.h"

namespace {

using Names = std::vector<std::string>;
using List = std::map<int32_t, std::string>;  // index -> entry of list 16050; missing entries are empty

// Holds the suites before each test so ReportErrorCode can be called directly.
class ErrorReport : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        HoldSuites();
    }

    // Replaces every host string with the list, so entries from an earlier case cannot linger.
    void UseList(const List& list) {
        host.strings.clear();
        for (const auto& [index, text] : list) host.strings[{kErrorStringListId, index}] = text;
    }

    // The one error box shown, with its message and code text.
    void ExpectBox(const std::string& messageText, const std::string& codeText) {
        // Exactly one box, from the error template, with the message in item 2 and the code text
        // in item 3.
        ASSERT_EQ(host.dialogs.size(), 1u);
        const FakeHost::DialogRun& box = host.dialogs[0];
        EXPECT_EQ(box.name, kErrorDialogName);
        EXPECT_EQ(box.templateId, kErrorDialogId);
        EXPECT_EQ(box.items[2].text, messageText);
        EXPECT_EQ(box.items[3].text, codeText);
    }
};

// Lists pair a code entry at each odd index with its message at the next even one; the first empty
// code entry ends the list, and its index minus one is the fallback message.
const List kFive = {{1, "5"}, {2, "Five"}};
const List kMixed = {{1, "-108"}, {2, "A"}, {3, "oci!"}, {4, "B"}};
const List kByteOrder = {{1, "!ico"}, {2, "Wrong"}, {3, "5"}, {4, "Last"}};
// Index 1 is empty, so the search ends at once and falls back to index 0, "Zero".
const List kEmptyFirst = {{0, "Zero"}, {2, "Two"}};
// Number entries are parsed by the user suite, truncated toward zero and kept to 16 bits: "2.9"
// names 2, "-2.9" names -2 and "65535" names -1.
const List kNumbers = {{1, "1abc"}, {2, "One"},      {3, "2.9"},  {4, "Two"},  {5, "-2.9"},
                       {6, "MinusTwo"}, {7, "65535"}, {8, "MinusOne"}, {9, "777"}, {10, "Last"}};

// Worked: code 7 in kFive reads entry 1 ("5", no match), then entry 3, which is empty, so the
// message is entry 2, "Five". Codes from -65536 to 65535 show as numbers; the rest show their four
// bytes, low byte first.
TEST_F(ErrorReport, ShowsTheListsMessageAndTheCodesText) {
    struct Case {
        const List* list;
        ErrorCode code;
        const char* messageText;
        const char* codeText;
    };
    // For FourChars("!ico") in kMixed, "-108" is a number entry and fails, "oci!" is read as four
    // bytes and matches, so the message is entry 4, "B". 777 matches entry 9, whose message at 10
    // is also "Last".
    const Case cases[] = {
        {&kFive, 5, "Five", "5"},
        {&kFive, 7, "Five", "7"},  // not named: the last message
        {&kMixed, -108, "A", "-108"},
        {&kMixed, FourChars("!ico"), "B", "oci!"},
        {&kByteOrder, FourChars("!ico"), "Last", "oci!"},  // "!ico" as written names 'oci!'
        {&kByteOrder, FourChars("oci!"), "Wrong", "!ico"},
        {&kEmptyFirst, 5, "Zero", "5"},
        {&kFive, 65535, "Five", "65535"},
        {&kFive, -65536, "Five", "-65536"},
        {&kFive, 65536, "Five", ""},       // four-character form; its first byte in memory is 0
        {&kFive, 0x00414243, "Five", "CBA"},  // bytes C, B, A, 0 in memory
        {&kNumbers, 1, "One", "1"},           // "1abc" is a number entry, read as 1
        {&kNumbers, 2, "Two", "2"},
        {&kNumbers, -2, "MinusTwo", "-2"},
        {&kNumbers, -1, "MinusOne", "-1"},        // "65535" reads as -1
        {&kNumbers, 65535, "Last", "65535"},      // and so cannot name 65535
        {&kNumbers, 777, "Last", "777"},
        {&kNumbers, FourChars("NONE"), "Last", "ENON"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": code " << c.code);
        UseList(*c.list);
        host.dialogs.clear();

        ReportErrorCode(&message.d, c.code);

        ExpectBox(c.messageText, c.codeText);
    }
}

// Code 7 reads code entries 1 and 3 with capacity 255, leaving room in the 256-byte entry buffer
// for the terminator forced at 255, then message 2 with capacity 256. The user suite parses "5" as
// a one-character Pascal string and formats 7 with precision 0.
TEST_F(ErrorReport, ReadsCodeEntriesWithCapacity255AndTheMessageWith256) {
    UseList(kFive);
    ReportErrorCode(&message.d, 7);
    const std::string plugin = FakeHost::Hex(FakeHost::kPlugin);
    EXPECT_EQ(host.Texts(SIMHOST_ENTRY_ID(AdmBasic, ReadListString)),
              (Names{"ADM Basic Suite 0(" + plugin + ", 16050, 1, out, 255) -> 0",
                     "ADM Basic Suite 0(" + plugin + ", 16050, 3, out, 255) -> 0",
                     "ADM Basic Suite 0(" + plugin + ", 16050, 2, out, 256) -> 0"}));
    EXPECT_EQ(host.Texts(kUserSuiteName),
              (Names{"AI User Suite 5(1:5, out) -> 0", "AI User Suite 4(7, 0, out) -> 0"}));
}

TEST_F(ErrorReport, EntriesThatFillTheirBuffersAreCutNotOverrun) {
    // The host fills each buffer to its capacity with no terminator.
    host.stringsUnterminated = true;
    UseList({{1, "5" + std::string(299, ' ')}, {2, std::string(300, 'M')}});
    ReportErrorCode(&message.d, 5);
    // The code entry is cut at 255 bytes and still parses as 5; the message buffer's last byte
    // becomes the terminator, leaving 255 of the 300 M's.
    ExpectBox(std::string(255, 'M'), "5");
}

TEST_F(ErrorReport, NothingIsReadOrShownForZeroAndStop) {
    UseList(kFive);
    // Both codes return before any suite is touched.
    for (const ErrorCode code : {kNoError, kErrorStop}) {
        ReportErrorCode(&message.d, code);
        EXPECT_TRUE(host.calls.empty()) << "code " << code;
        EXPECT_TRUE(host.dialogs.empty()) << "code " << code;
    }
}

TEST_F(ErrorReport, AFailedMessageReadShowsNoBox) {
    struct Case {
        ErrorCode code;
        int messageRead;  // which read of the list is the message
    };
    // For code 5 the message is the second read (entry 1 matches); for 7 it is the third (entries
    // 1 and 3, then 2).
    const Case cases[] = {{5, 2}, {7, 3}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        UseList(kFive);
        // Failures are cleared so each case fails only its own read.
        host.ClearFailures();
        host.Fail(SIMHOST_ENTRY_ID(AdmBasic, ReadListString), 99, cases[i].messageRead);
        ReportErrorCode(&message.d, cases[i].code);
        EXPECT_TRUE(host.dialogs.empty()) << "case " << i;
    }
}

TEST_F(ErrorReport, AFailedCodeEntryReadCountsAsTheEndOfTheList) {
    // The first read fails; the entry buffer is zeroed before each read and the read's result is
    // not checked, so it looks empty, ends the list, and the message falls back to index 0.
    UseList({{0, "First"}, {1, "5"}, {2, "Five"}});
    host.Fail(SIMHOST_ENTRY_ID(AdmBasic, ReadListString), 99, 1);
    ReportErrorCode(&message.d, 5);
    ExpectBox("First", "5");
}

TEST_F(ErrorReport, AListThatNeverEndsStopsTheSearchWithinTheIndexRange) {
    // Odd entries never match and never end the list, so only the index bound stops the search:
    // code entries run 1, 3, ... 32765, and at 32765 (past 32763) message 32766 is returned.
    host.stringSource = [](int32_t, int32_t index) { return index % 2 != 0 ? std::string("9") : std::string("Nine"); };
    ReportErrorCode(&message.d, 5);

    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].items[2].text, "Nine");
    for (const FakeHost::Call& call : host.CallsTo(SIMHOST_ENTRY_ID(AdmBasic, ReadListString))) {
        const int index = std::stoi(call.args[2]);
        ASSERT_GE(index, 0) << call.Text();
        ASSERT_LE(index, 32767) << call.Text();
    }
}

// A code entry at 32767 would have its message at 32768, past the 16-bit
// index: the search ends before it, with the message of the entry at 32765.
TEST_F(ErrorReport, TheSearchEndsWhereTheNextMessageIndexWouldWrap) {
    // Negative indices read as empty, so a wrapped index would end the search instead of looping.
    host.stringSource = [](int32_t, int32_t index) -> std::string {
        if (index < 0) return "";
        if (index % 2 == 0) return "Message " + std::to_string(index);
        return index == 32767 ? "5" : "9";
    };
    ReportErrorCode(&message.d, 5);

    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].items[2].text, "Message 32766");
    int highest = 0;
    for (const FakeHost::Call& call : host.CallsTo(SIMHOST_ENTRY_ID(AdmBasic, ReadListString))) {
        const int index = std::stoi(call.args[2]);
        ASSERT_GE(index, 0) << call.Text();
        highest = std::max(highest, index);
    }
    // The highest read is the message at 32766; entry 32767, which would match, is never read.
    EXPECT_EQ(highest, 32766);
}

TEST_F(ErrorReport, NoReportWithoutTheBasicOrTheDialogSuite) {
    UseList(kFive);
    // Each suite pointer is nulled for one report and restored before the checks, so the second
    // pass lacks only the dialog suite.
    for (const void** slot : {reinterpret_cast<const void**>(&admBasicSuite),
                              reinterpret_cast<const void**>(&dialogSuite)}) {
        const void* held = *slot;
        *slot = nullptr;
        ReportErrorCode(&message.d, 5);
        *slot = held;
        // Not even a string read reaches the host.
        EXPECT_TRUE(host.calls.empty());
        EXPECT_TRUE(host.dialogs.empty());
    }
}

// Worked: without the user suite "5" parses as 0, so code 5 matches nothing; entry 3 ends the list
// and the fallback message 2 is still "Five". The code text stays empty because nothing writes it.
TEST_F(ErrorReport, WithoutTheUserSuiteNumberEntriesReadAsZeroAndTheCodeTextIsEmpty) {
    UseList(kFive);
    userSuite = nullptr;
    ReportErrorCode(&message.d, 5);
    ExpectBox("Five", "");
}

// A box whose texts cannot be set would show "Message" and "Code".
TEST_F(ErrorReport, WithoutTheItemSuiteNoBoxOpens) {
    // The report returns before reading any string.
    UseList(kFive);
    itemSuite = nullptr;
    ReportErrorCode(&message.d, 5);
    EXPECT_TRUE(host.dialogs.empty());
}

// Lengths up to 255 fit in the length byte; longer texts return null and leave the buffer
// unchanged.
TEST(StringForms, CStringToPascalConvertsUpTo255CharactersInPlace) {
    struct Case {
        size_t length;
        bool converts;
    };
    const Case cases[] = {{0, true}, {1, true}, {255, true}, {256, false}, {300, false}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].length << " characters");
        unsigned char buffer[400];
        // 0xEE fills the buffer past the text so a write beyond it shows.
        std::memset(buffer, 0xEE, sizeof buffer);
        for (size_t k = 0; k < cases[i].length; ++k) buffer[k] = static_cast<unsigned char>('a' + k % 26);
        buffer[cases[i].length] = 0;
        unsigned char before[400];
        std::memcpy(before, buffer, sizeof buffer);

        unsigned char* result = CStringToPascal(buffer);

        if (!cases[i].converts) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(std::memcmp(buffer, before, sizeof buffer), 0);
            continue;
        }
        EXPECT_EQ(result, buffer);
        // The text moves up one byte over its old terminator; the Pascal form carries none, so
        // byte length+1 keeps 0xEE.
        EXPECT_EQ(buffer[0], cases[i].length);
        EXPECT_EQ(std::memcmp(buffer + 1, before, cases[i].length), 0);
        EXPECT_EQ(buffer[cases[i].length + 1], 0xEE) << "wrote past the text";
    }
}

TEST(StringForms, PascalStringToCConvertsInPlace) {
    // Length 0 becomes an empty C string in place.
    unsigned char empty[4] = {0, 'x', 'y', 'z'};
    EXPECT_EQ(PascalStringToC(empty), empty);
    EXPECT_EQ(empty[0], 0);

    // 255 characters plus the terminator at index 255 fit exactly in 256 bytes.
    unsigned char full[256];
    full[0] = 255;
    for (int k = 1; k < 256; ++k) full[k] = static_cast<unsigned char>('A' + k % 26);
    std::string expected(reinterpret_cast<const char*>(full) + 1, 255);
    PascalStringToC(full);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(full)), expected);
}

TEST(StringForms, FourCharactersAndCodesAreInversesInMemoryOrder) {
    // Codes include -1 and 65536 so bit patterns with high bytes set and with a zero first byte
    // both round-trip.
    const ErrorCode codes[] = {FourChars("!ico"), FourChars("S!Fd"), 0x00414243, 65536, -1};
    for (size_t i = 0; i < std::size(codes); ++i) {
        unsigned char text[5] = {};
        CodeToFourChars(codes[i], text);
        EXPECT_EQ(text[0], 4) << "case " << i;
        EXPECT_EQ(FourCharsToCode(text), codes[i]) << "case " << i;
        // The first character is the code's low byte, whatever the machine's byte order.
        EXPECT_EQ(text[1], static_cast<unsigned char>(static_cast<uint32_t>(codes[i]) & 0xFF)) << "case " << i;
    }
    // A longer Pascal string is read only up to its first four characters.
    const unsigned char longer[] = {6, 'o', 'c', 'i', '!', 'x', 'y'};
    EXPECT_EQ(FourCharsToCode(longer), FourChars("!ico"));
}

// Through PluginMain: a drag whose segments cannot be stored is reported once.
class FailingDrag : public PluginTest {};

// StoreSegments fails during the drag, the drag returns that code, and one box reports it.
TEST_F(FailingDrag, ShowsOneErrorBoxWithTheCodesMessageAndReturnsTheCode) {
    struct Case {
        ErrorCode code;
        const char* codeText;
    };
    const Case cases[] = {{-50, "-50"}, {FourChars("!seg"), "ges!"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        StartUp();
        host.dialogs.clear();
        // Entry 1 "ges!" is a four-byte code, 3 "-50" a number code, and the empty entry 5 ends
        // the list. For -50, "ges!" fails and "-50" matches, giving message 4; for
        // FourChars("!seg"), "ges!" matches, giving message 2.
        host.strings[{kErrorStringListId, 1}] = "ges!";
        host.strings[{kErrorStringListId, 2}] = "The segments could not be stored.";
        host.strings[{kErrorStringListId, 3}] = "-50";
        host.strings[{kErrorStringListId, 4}] = "The path could not be changed.";
        host.strings[{kErrorStringListId, 5}] = "";
        host.ClearFailures();
        host.Fail(SIMHOST_ENTRY_ID(Path, StoreSegments), cases[i].code);
        // Mouse down must succeed so the failure seen comes from the drag alone.
        ASSERT_EQ(SendTool(kSelectorMouseDown, Point{0, 0}), kNoError);

        EXPECT_EQ(SendTool(kSelectorMouseDrag, Point{50, 5}), cases[i].code);

        ASSERT_EQ(host.dialogs.size(), 1u);
        EXPECT_EQ(host.dialogs[0].name, kErrorDialogName);
        EXPECT_EQ(host.dialogs[0].items[2].text, i == 0 ? "The path could not be changed." : "The segments could not be stored.");
        EXPECT_EQ(host.dialogs[0].items[3].text, cases[i].codeText);
    }
}

}  // namespace
