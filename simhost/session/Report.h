// The lines of the --machine report, in one table. A row's form is the line
// with its fields in capitals ("cursor WHERE CURSOR"); the player writes every
// report line through its row, and a report is read back against the table.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace simhost {

enum class ReportLine { kResult, kCursor, kNotSent, kNothingToUndo, kNothingToRedo, kTrace, kAlert, kBox, kItem, kLine, kSummary };

struct ReportLineRow {
    ReportLine kind;
    std::string_view form;
    std::string_view meaning;
};
std::span<const ReportLineRow> ReportLineRows();

// A field of the forms: its name, what it holds, and the texts it may be.
struct ReportField {
    std::string_view name;
    std::string_view meaning;
    bool (*fits)(std::string_view text);
};
std::span<const ReportField> ReportFields();

// The line of `kind`, its fields filled with `fields` in the order the form names them.
std::string ReportLineText(ReportLine kind, std::initializer_list<std::string_view> fields);

// Whether `line` has the form of `row`, each field a text the field may be.
bool HasForm(std::string_view line, const ReportLineRow& row);

}  // namespace simhost
