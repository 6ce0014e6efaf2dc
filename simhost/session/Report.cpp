/*
 * Holds the report's two tables and reads their forms. Each field pairs the capital word that
 * stands for it with a predicate saying which texts it may be, and each row gives one line's form.
 * Pieces cuts a form into literal runs and field names. ReportLineText walks those pieces, writing
 * the literals and the given texts in turn. HasForm checks a line against the same pieces: text
 * must match literally, and each field must pass its predicate.
 */
#include "simhost/session/Report.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace simhost {

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A single optional minus must be followed by digits, so "-" alone and "--5" are refused.
bool IsWhole(std::string_view text) { return IsDigits(text.starts_with('-') ? text.substr(1) : text); }

// Written texts escape their control characters (EscapeLineText).
bool IsLineText(std::string_view text) {
    // Bytes from 0x80 up pass, as the cast makes them large rather than negative; the empty text
    // passes.
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// "FILE:LINE" of the session line, or "end" after the last one.
bool FitsWhere(std::string_view text) {
    // The last colon splits name from number, so a name holding colons still fits ("a:b:12" gives
    // name "a:b", line "12"); colon > 0 refuses an empty name.
    const size_t colon = text.rfind(':');
    return text == "end" || (colon != std::string_view::npos && colon > 0 && IsLineText(text) && IsDigits(text.substr(colon + 1)));
}

bool FitsSelector(std::string_view text) {
    // The cast keeps isalpha defined for bytes above 0x7F; the empty text is refused.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == ' '; });
}

// A number code in decimal, or four printable characters in quotes ('parm').
bool FitsCode(std::string_view text) {
    // Six characters with a quote at each end; the four between may be any printable ASCII, quotes
    // and spaces included.
    if (text.size() == 6 && text.front() == '\'' && text.back() == '\'') {
        return std::all_of(text.begin() + 1, text.end() - 1, [](char c) { return c >= 0x20 && c <= 0x7E; });
    }
    return IsWhole(text);
}

bool FitsCursor(std::string_view text) { return text == "none" || (IsDigits(text) && text.size() <= 5); }
bool FitsText(std::string_view text) { return IsLineText(text); }
bool FitsSomeText(std::string_view text) { return !text.empty() && IsLineText(text); }

// A float as %.9g writes it.
bool FitsNumber(std::string_view text) {
    // The exponent is taken off first, then any point needs digits on both sides: "1.5e-07" fits,
    // ".5" and "5." do not.
    if (text.starts_with('-')) text.remove_prefix(1);
    if (text == "inf" || text == "nan") return true;
    const size_t e = text.find('e');
    if (e != std::string_view::npos) {
        std::string_view exponent = text.substr(e + 1);
        if (exponent.starts_with('+') || exponent.starts_with('-')) exponent.remove_prefix(1);
        if (!IsDigits(exponent)) return false;
        text = text.substr(0, e);
    }
    const size_t point = text.find('.');
    return point == std::string_view::npos ? IsDigits(text) : IsDigits(text.substr(0, point)) && IsDigits(text.substr(point + 1));
}

// "X Y" pairs, one a point.
bool FitsPoints(std::string_view text) {
    size_t numbers = 0;
    // Runs while at <= size, so a trailing or doubled space leaves an empty word, which FitsNumber
    // refuses. For "1 2", "1" ends at 1 and "2" at 3, at becomes 4 and the loop stops with numbers
    // 2; the empty text fails at once.
    for (size_t at = 0; at <= text.size(); ++numbers) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (!FitsNumber(text.substr(at, end - at))) return false;
        at = end + 1;
    }
    return numbers >= 2 && numbers % 2 == 0;
}

// FieldAt takes the first field in this order whose name fits at a place.
constexpr ReportField kFields[] = {
    {"WHERE", "the session's FILE:LINE whose command it follows; end after the last line", FitsWhere},
    {"SELECTOR", "the message's name, as \"AI Mouse Drag\"", FitsSelector},
    {"CODE", "the code the module returned: a number, or four characters in quotes ('parm')", FitsCode},
    {"CURSOR", "the id of the module's cursor that is current (16000 plain, 16001 over a segment, 16002 over an "
               "anchor), or none",
     FitsCursor},
    {"CALL", "a host call as --trace prints it: SUITE ENTRY (arguments) -> result", FitsSomeText},
    {"TEXT", "a text, its backslashes, quotes and control characters written as `\\\\`, `\\\"`, `\\r`, `\\xNN`",
     FitsText},
    {"NAME", "the box's name, as \"About Dialog\" (a TEXT)", FitsText},
    {"TEMPLATE", "the box's dialog template id", IsDigits},
    {"TITLE", "the box's title (a TEXT)", FitsText},
    {"RESULT", "the value the box closed with: 1 OK, 0 dismissed, -1 not shown", IsWhole},
    {"ID", "the item's id; 65535 for an item without one", IsDigits},
    {"POINTS", "the line's points, x y each, exact (%.9g)", FitsPoints},
    {"COUNT", "a count", IsDigits},
};

// A row's fields are filled in the order its form names them: "summary lines COUNT errors COUNT"
// takes two texts, the lines' count first.
constexpr ReportLineRow kRows[] = {
    {ReportLine::kResult, "result WHERE SELECTOR CODE", "a message the module answered with a code other than 0"},
    {ReportLine::kCursor, "cursor WHERE CURSOR", "after each move"},
    {ReportLine::kNotSent, "WHERE: \"SELECTOR\" not sent: the module added no tool",
     "a pointer command after a \"Startup\" that added no tool (a move's cursor line still follows)"},
    {ReportLine::kNothingToUndo, "WHERE: nothing to undo", "an undo with no step to take back"},
    {ReportLine::kNothingToRedo, "WHERE: nothing to redo", "a redo with no step undone"},
    {ReportLine::kTrace, "trace CALL", "with --trace as well: each host call, in order"},
    {ReportLine::kAlert, "alert \"TEXT\"", "an alert the module raised"},
    {ReportLine::kBox, "box \"NAME\" TEMPLATE \"TITLE\" result RESULT", "a box the module opened has closed"},
    {ReportLine::kItem, "item ID: TEXT", "one per item of the box above, in template order, with the text it showed"},
    {ReportLine::kLine, "line POINTS",
     "after the last message: each path the tool left in the document, in paint order (a failed drag's has no length)"},
    {ReportLine::kSummary, "summary lines COUNT errors COUNT",
     "the last line: the paths the tool left, and errors the user was told of (alerts and error boxes)"},
};

// A form in pieces: literal text, and the fields in capitals between.
struct Piece {
    std::string_view text;
    const ReportField* field = nullptr;
};

const ReportField* FieldAt(std::string_view form, size_t at, size_t* length) {
    // A name is a field only with no letter or digit on either side, so "WHERE:" holds the field
    // WHERE but "WHEREVER" holds none.
    if (at > 0 && std::isalnum(static_cast<unsigned char>(form[at - 1]))) return nullptr;
    for (const ReportField& field : kFields) {
        const size_t end = at + field.name.size();
        if (form.substr(at).starts_with(field.name) && (end == form.size() || !std::isalnum(static_cast<unsigned char>(form[end])))) {
            *length = field.name.size();
            return &field;
        }
    }
    return nullptr;
}

std::vector<Piece> Pieces(std::string_view form) {
    std::vector<Piece> pieces;
    size_t literal = 0;
    // literal marks where the pending literal run began. "cursor WHERE CURSOR" gives "cursor ",
    // WHERE, " " and CURSOR; a form with no field is one literal piece.
    for (size_t at = 0; at < form.size();) {
        size_t length = 0;
        const ReportField* field = FieldAt(form, at, &length);
        if (field == nullptr) {
            ++at;
            continue;
        }
        if (at > literal) pieces.push_back({form.substr(literal, at - literal)});
        pieces.push_back({form.substr(at, length), field});
        at += length;
        literal = at;
    }
    if (literal < form.size()) pieces.push_back({form.substr(literal)});
    return pieces;
}

// Backtracks: a literal must start the rest of the line, and a field tries each length from 0 up,
// keeping the first its predicate accepts after which the remaining pieces match. For "cursor a:3
// 16000", WHERE refuses "", "a" and "a:" before taking "a:3".
bool Matches(const std::vector<Piece>& pieces, size_t piece, std::string_view line) {
    // All pieces used: the line matches only if none of it is left.
    if (piece == pieces.size()) return line.empty();
    const Piece& next = pieces[piece];
    if (next.field == nullptr) return line.starts_with(next.text) && Matches(pieces, piece + 1, line.substr(next.text.size()));
    for (size_t length = 0; length <= line.size(); ++length) {
        if (next.field->fits(line.substr(0, length)) && Matches(pieces, piece + 1, line.substr(length))) return true;
    }
    return false;
}

}  // namespace

std::span<const ReportLineRow> ReportLineRows() { return kRows; }
std::span<const ReportField> ReportFields() { return kFields; }

// Texts are written as given, not checked against their fields; extra texts are ignored, and
// fields past the last text are left out.
std::string ReportLineText(ReportLine kind, std::initializer_list<std::string_view> fields) {
    const auto row = std::find_if(std::begin(kRows), std::end(kRows), [kind](const ReportLineRow& r) { return r.kind == kind; });
    std::string text;
    auto field = fields.begin();
    for (const Piece& piece : Pieces(row->form)) {
        if (piece.field == nullptr) {
            text += piece.text;
        } else if (field != fields.end()) {
            text += *field++;
        }
    }
    return text;
}

// The form is cut into pieces again at each call.
bool HasForm(std::string_view line, const ReportLineRow& row) { return Matches(Pieces(row.form), 0, line); }

}  // namespace simhost
