/*
 * Reads simhost's command line and writes its help. Each option is one row of kOptions: its name,
 * its alias, its argument's placeholder, its help text, the setter that stores its value into
 * ProgramSettings and, for some rows, a function that adds more help. ReadArguments matches words
 * against these rows and hands each setter its argument. Synopsis and WriteHelp draw their text
 * from the same rows and wrap it at kWidth through Append and Wrap, so a new row changes parsing
 * and help together.
 */
#include "simhost/app/Arguments.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace simhost {

namespace {

constexpr size_t kWidth = 100;     // the help's lines wrap here
constexpr size_t kIndent = 2;      // of a table's rows
constexpr size_t kMaxColumn = 30;  // a longer left text puts its meaning on the next line

// Any text is accepted, the empty one included.
template <std::filesystem::path ProgramSettings::*Field>
bool SetPath(ProgramSettings& settings, const std::string& argument, std::string*) {
    settings.*Field = argument;
    return true;
}

template <bool PlayOptions::*Flag>
bool SetPlayFlag(ProgramSettings& settings, const std::string&, std::string*) {
    settings.play.*Flag = true;
    return true;
}

// from_chars must use up the whole argument: "12x" fails because text is left over, "" does not
// parse, and "-5" parses but falls below 0.
bool SetHoldMs(ProgramSettings& settings, const std::string& argument, std::string* reason) {
    int ms = 0;
    const auto [end, failure] = std::from_chars(argument.data(), argument.data() + argument.size(), ms);
    if (failure != std::errc() || end != argument.data() + argument.size() || ms < 0 || ms > 600000) {
        *reason = "MS must be a whole number from 0 to 600000";
        return false;
    }
    settings.holdMs = ms;
    return true;
}

bool SetSweep(ProgramSettings& settings, const std::string& argument, std::string* reason) {
    if (argument.empty()) {
        *reason = "SESSION must name a session file";
        return false;
    }
    settings.sweep = argument;
    return true;
}

// WriteHelp appends this to the --sweep help, so the printed bound follows kDefaultBudget.
std::string SweepBound() {
    return " A session whose plain play's calls times its runs pass " + std::to_string(kDefaultBudget.sweepCalls) +
           " is refused (status 2) before any run.";
}

bool SetHelp(ProgramSettings& settings, const std::string&, std::string*) {
    settings.help = true;
    return true;
}

// The order of the rows is the order of the synopsis and of the help's options table;
// ReadArguments takes the first row whose name or alias equals the word.
constexpr ProgramOption kOptions[] = {
    {"--module", "", "PATH", "the plug-in module to load (default: the one built with simhost)", SetPath<&ProgramSettings::module>},
    {"--resources", "", "PATH", "the module's resources (default: the module's path with .res)",
     SetPath<&ProgramSettings::resources>},
    {"--svg", "", "OUT", "the picture (default: the session's name with .svg, in the current folder)",
     SetPath<&ProgramSettings::svg>},
    {"--boxes", "", "DIR", "the boxes' pictures go into DIR (made if missing) instead of beside OUT",
     SetPath<&ProgramSettings::boxes>},
    {"--trace", "", "", "prints every host call, in order: trace SUITE ENTRY (arguments) -> result",
     SetPlayFlag<&PlayOptions::trace>},
    {"--cursors", "", "", "prints the cursor after each move: cursor FILE:LINE ID", SetPlayFlag<&PlayOptions::cursors>},
    {"--machine", "", "",
     "prints a report for programs instead (docs/machine-report.md describes its lines)",
     SetPlayFlag<&PlayOptions::machine>},
    {"--hold-dialogs", "", "MS",
     "on Windows, each box stays up for MS ms (0 to 600000) before OK is pressed",
     SetHoldMs},
    {"--ok-when", "", "FILE",
     "on Windows, boxes stay up until FILE exists; then OK is pressed",
     SetPath<&ProgramSettings::pressOkWhen>},
    {"--sweep", "", "SESSION",
     "plays SESSION once more for every host call, that call failing with 9, 'S!Fd' and 'STOP' in turn, and "
     "checks each run against the failure rule: one line per run (docs/sweep.md describes them); no picture.",
     SetSweep, SweepBound},
    {"--help", "-h", "", "prints this help", SetHelp},
};

const char* const kAbout =
    "Plays SESSION (without one: the bundled demo, written to trax-demo.svg) through the plug-in module\n"
    "and writes the document as SVG (default: the session's name with .svg, in the current folder).\n"
    "Each box the session closed is drawn as OUT-stem.KIND.svg (about, error; -2, -3 ... for more of a\n"
    "kind) beside OUT, or in DIR with --boxes. On Windows the boxes are real windows.\n"
    "Exit status: 0 played; 1 the module cannot be loaded or a picture cannot be written;\n"
    "2 bad arguments or a bad session (FILE:LINE: reason); 3 a --sweep run broke the failure rule;\n"
    "4 --sweep armed a host call to fail and the host did not fail it (an error of the sweep).\n";

const char* const kSeeHelp = "simhost --help describes the options and the session commands.";

// Gives "-h, --help" for a row with an alias and "--svg OUT" for a row with an argument.
std::string OptionText(const ProgramOption& option) {
    std::string text = option.alias.empty() ? "" : std::string(option.alias) + ", ";
    text += option.name;
    if (!option.argument.empty()) text += " " + std::string(option.argument);
    return text;
}

// Appends `word` to *line, the last line of *text, beginning a new line (of
// `indent` spaces) when it would pass kWidth.
void Append(std::string_view word, size_t indent, std::string* text, std::string* line) {
    // The first word of a line is taken whatever its length, so an overlong word still ends up on
    // a line. With indent 2 and a line of 98 characters, a 5-character word would need 104
    // columns, which is over 100, so the line is flushed and the word starts the next one.
    if (line->size() > indent && line->size() + 1 + word.size() > kWidth) {
        *text += *line + "\n";
        line->assign(indent, ' ');
    } else if (line->size() > indent) {
        *line += ' ';
    }
    *line += word;
}

void Wrap(std::string_view words, size_t indent, std::string* text, std::string* line) {
    for (size_t at = 0; at < words.size();) {
        // The last word has no space after it: find returns npos, and min cuts the word at the end
        // of the text.
        const size_t end = std::min(words.find(' ', at), words.size());
        Append(words.substr(at, end - at), indent, text, line);
        at = end + 1;
    }
}

// Rows of two columns: the left texts, then their meanings in a column of their own.
void WriteTable(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& rows) {
    size_t widest = 0;
    for (const auto& row : rows) widest = std::max(widest, row.first.size());
    // Meanings start two spaces after the widest left text, but never past column 34. With a
    // widest left text of 17 characters, meanings start at column 21. A 35-character left text
    // makes a line of 37, past the column of 34, so it is printed alone and its meaning starts on
    // the next line.
    const size_t column = kIndent + std::min(widest, kMaxColumn) + 2;
    std::string text;
    for (const auto& [left, meaning] : rows) {
        std::string line = std::string(kIndent, ' ') + left;
        if (line.size() + 2 > column) {
            text += line + "\n";
            line.clear();
        }
        // Padding to the column makes Wrap treat the line as holding only its indent, so the
        // meaning starts without a leading space.
        line.resize(column, ' ');
        Wrap(meaning, column, &text, &line);
        text += line + "\n";
    }
    out << text;
}

}  // namespace

std::span<const ProgramOption> ProgramOptions() { return kOptions; }

bool ReadArguments(std::span<const char* const> arguments, ProgramSettings* settings, std::string* message) {
    // Options read before the faulty word keep their settings. The message holds the fault, then
    // the synopsis, then the pointer to --help.
    auto bad = [message](const std::string& fault) {
        *message = fault + "\n" + Synopsis() + kSeeHelp;
        return false;
    };
    // Once --help is seen the words after it are not read, so a faulty word there goes unreported.
    for (size_t i = 0; i < arguments.size() && !settings->help; ++i) {
        const std::string word = arguments[i];
        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions), [&word](const ProgramOption& o) {
            return word == o.name || (!o.alias.empty() && word == o.alias);
        });
        if (option != std::end(kOptions)) {
            const std::string usage = "usage: " + std::string(option->name) + " " + std::string(option->argument);
            std::string argument, reason;
            if (!option->argument.empty()) {
                if (i + 1 >= arguments.size()) return bad(usage + " (" + std::string(option->argument) + " is missing)");
                // The next word becomes the argument even if it starts with "-": "--svg --trace"
                // sets svg to "--trace".
                argument = arguments[++i];
            }
            if (!option->set(*settings, argument, &reason)) return bad(usage + " (" + reason + ")");
        } else if (!word.empty() && word[0] == '-') {
            return bad("unknown option " + word);
        } else if (settings->session.empty()) {
            settings->session = word;
        } else {
            return bad("only one session file may be given");
        }
    }
    return true;
}

std::string Synopsis() {
    // Later lines are indented by the length of "usage: simhost ", so the options line up under
    // the first one.
    const std::string start = "usage: simhost ";
    std::string text, line = start;
    for (const ProgramOption& option : kOptions) {
        std::string word = "[" + std::string(option.name);
        if (!option.argument.empty()) word += " " + std::string(option.argument);
        Append(word + "]", start.size(), &text, &line);  // an option and its argument stay on one line
    }
    Append("[SESSION]", start.size(), &text, &line);
    // text holds the finished lines and line the last one, still open.
    return text + line + "\n";
}

void WriteHelp(std::ostream& out) {
    out << Synopsis() << kAbout << "\nOptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const ProgramOption& option : kOptions) {
        // The moreHelp text is joined straight onto the help text, which is why SweepBound begins
        // with a space.
        rows.emplace_back(OptionText(option), std::string(option.help) + (option.moreHelp ? option.moreHelp() : ""));
    }
    WriteTable(out, rows);
    out << "\nSession commands, one a line (\"#\" starts a comment, \"double quotes\" keep spaces, y points up):\n";
    rows.clear();
    // Each session command gives its usage and the text from CommandMeaning, laid out by the same
    // WriteTable.
    for (const SessionCommand& command : SessionCommands()) {
        rows.emplace_back(std::string(command.usage), CommandMeaning(command));
    }
    WriteTable(out, rows);
}

}  // namespace simhost
