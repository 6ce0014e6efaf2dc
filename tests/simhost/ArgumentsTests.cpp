// The program's command line and its help, which both tables make.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "simhost/app/Arguments.h"

namespace simhost_test {
namespace {

// Captures WriteHelp's output as one string, the exact text the program must print for --help, as
// the program test below checks.
std::string Help() {
    std::ostringstream out;
    simhost::WriteHelp(out);
    return out.str();
}

// Lets tests pass brace lists of words. The words start at the first option or session name, with
// no program name, and on failure message receives the fault.
bool Read(std::vector<const char*> words, simhost::ProgramSettings* settings, std::string* message) {
    return simhost::ReadArguments(words, settings, message);
}

// The help with every run of spaces and line breaks made one space: a row
// reads "USAGE MEANING" there however the columns wrap it.
std::string FlatHelp() {
    // Keeps each other character. A space or newline becomes one space, and only when the text so
    // far is not empty and does not already end in a space: "  a\n   b" becomes "a b".
    std::string flat;
    for (const char c : Help()) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!flat.empty() && flat.back() != ' ')) flat.push_back(space ? ' ' : c);
    }
    return flat;
}

// The figures the commands' help names are the bounds and defaults themselves.
TEST(SimhostHelp, CommandsNameTheirBoundsAndDefaults) {
    // Each verb with the text its meaning must contain. The figures must come from CommandMeaning
    // filling in the command's own bounds.
    const struct {
        const char* verb;
        const char* figures;
    } cases[] = {{"tolerance", "at most 1000 (default 3)"}, {"drag-to", "(1 to 1000)"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Matched by exact verb; a renamed verb fails the ASSERT below rather than passing
        // unchecked.
        const auto commands = simhost::SessionCommands();
        const auto command = std::find_if(commands.begin(), commands.end(),
                                          [&](const simhost::SessionCommand& c) { return c.verb == cases[i].verb; });
        ASSERT_NE(command, commands.end()) << "case " << i;
        EXPECT_NE(simhost::CommandMeaning(*command).find(cases[i].figures), std::string::npos)
            << "case " << i << ": " << simhost::CommandMeaning(*command);
    }
}

// Every verb the parser takes and every option it reads has its row in the help.
TEST(SimhostHelp, ListsEverySessionCommandAndOption) {
    // Flattened, so a meaning that wraps onto the usage's next line still matches as "USAGE
    // MEANING".
    const std::string help = FlatHelp();
    for (const simhost::SessionCommand& command : simhost::SessionCommands()) {
        const std::string verb(command.verb);
        std::string error;
        // Parsing the bare verb may fail for lacking arguments. Only an "unknown command" error
        // means the parser does not take the verb.
        simhost::Session::Parse(verb, "verb.session", &error);
        EXPECT_EQ(error.find("unknown command"), std::string::npos) << verb << ": " << error;
        const std::string meaning = simhost::CommandMeaning(command);
        // The spaces on both sides keep a row from matching inside a longer one.
        EXPECT_NE(help.find(" " + std::string(command.usage) + " " + meaning + " "), std::string::npos) << verb;
        // Every figure the meaning names is filled in.
        EXPECT_EQ(meaning.find('{'), std::string::npos) << verb << ": " << meaning;
    }
    // Each non-empty spelling, alias first, is read alone and must parse. The help row is then
    // built as "alias, name ARG", for example "-h, --help".
    for (const simhost::ProgramOption& option : simhost::ProgramOptions()) {
        std::string row;
        for (const std::string_view spelling : {option.alias, option.name}) {
            if (spelling.empty()) continue;
            std::vector<const char*> words{spelling.data()};
            // Options that take an argument get the word "0", so each such option must accept it.
            if (!option.argument.empty()) words.push_back("0");
            simhost::ProgramSettings settings;
            std::string message;
            EXPECT_TRUE(Read(words, &settings, &message)) << spelling << ": " << message;
            row += row.empty() ? std::string(spelling) : ", " + std::string(spelling);
        }
        if (!option.argument.empty()) row += " " + std::string(option.argument);
        // The row and its help text must stand together, in that order.
        EXPECT_NE(help.find(" " + row + " " + std::string(option.help) + " "), std::string::npos) << option.name;
    }
}

TEST(SimhostHelp, RowsReadAsColumnsWithinTheWidth) {
    const std::string help = Help();
    // rfind at position 0 returns 0 only when the help begins with the synopsis.
    EXPECT_EQ(help.rfind(simhost::Synopsis(), 0), 0u) << help;
    // Exact layout: two spaces of indent, the usage padded to the meaning column, then the
    // meaning.
    EXPECT_NE(help.find("\n  move X Y [shift] [alt]          \"AI Track Cursor\" at (X, Y)\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --svg OUT          the picture (default: the session's name with .svg, in the current folder)\n"),
              std::string::npos)
        << help;
    // A usage too long for the column puts its meaning on the next line.
    EXPECT_NE(help.find("\n  fail-acquire \"SUITE\" CODE [NTH|every]\n" + std::string(34, ' ') + "the same for"),
              std::string::npos)
        << help;
    // Lines are counted from 1 for the message; none may be longer than 100 characters.
    std::istringstream lines(help);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        EXPECT_LE(line.size(), 100u) << "line " << number << ": " << line;
    }
}

TEST(SimhostArguments, OptionsSetWhatTheyName) {
    simhost::ProgramSettings settings;
    // Preset to show that an option not given leaves its field as it was.
    settings.module = "default.so";
    std::string message;
    // Options may come both before and after the session name. "-x.svg" is taken as the argument
    // of --svg, not as an option.
    ASSERT_TRUE(Read({"--trace", "--svg", "-x.svg", "--hold-dialogs", "250", "s.session", "--machine", "--boxes", "b",
                      "--ok-when", "shot"},
                     &settings, &message))
        << message;
    EXPECT_TRUE(settings.play.trace);
    EXPECT_TRUE(settings.play.machine);
    // cursors was not asked for, so it stays false.
    EXPECT_FALSE(settings.play.cursors);
    EXPECT_EQ(settings.svg, "-x.svg");
    EXPECT_EQ(settings.boxes, "b");
    EXPECT_EQ(settings.holdMs, 250);
    EXPECT_EQ(settings.pressOkWhen, "shot");
    EXPECT_EQ(settings.session, "s.session");
    EXPECT_EQ(settings.module, "default.so");
    EXPECT_FALSE(settings.help);

    // Nothing after --help is read.
    simhost::ProgramSettings help;
    // -h ends the reading, so the unknown --bogus after it is no error.
    ASSERT_TRUE(Read({"-h", "--bogus"}, &help, &message)) << message;
    EXPECT_TRUE(help.help);
}

TEST(SimhostArguments, BadArgumentsGiveTheFaultThenTheSynopsis) {
    const struct {
        std::vector<const char*> words;
        const char* fault;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"a.session", "-"}, "unknown option -"},
        {{"--trace", "--svg"}, "usage: --svg OUT (OUT is missing)"},
        {{"--hold-dialogs", "600001"}, "usage: --hold-dialogs MS (MS must be a whole number from 0 to 600000)"},
        {{"--hold-dialogs", "1x"}, "usage: --hold-dialogs MS (MS must be a whole number from 0 to 600000)"},
        {{"a.session", "b.session"}, "only one session file may be given"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        simhost::ProgramSettings settings;
        std::string message;
        EXPECT_FALSE(Read(cases[i].words, &settings, &message)) << "case " << i;
        // Only the first line of the message is the fault; the synopsis must follow on a later
        // line.
        EXPECT_EQ(message.substr(0, message.find('\n')), cases[i].fault) << "case " << i;
        EXPECT_NE(message.find("\n" + simhost::Synopsis()), std::string::npos) << "case " << i << ": " << message;
    }
}

TEST(SimhostProgram, HelpExitsWithZeroAndBadOptionsWithTwo) {
    const std::string missing = MissingProgram();
    // Skipped, with the reason MissingProgram gives, when the program cannot be run.
    if (!missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    std::string err;
    // RunProgram returns the exit status, puts standard error in err and writes standard output to
    // stdout.txt in dir.
    ASSERT_EQ(RunProgram("--help", dir.path(), &err), 0) << err;
    // --help prints exactly what WriteHelp writes, to standard output, with nothing on standard
    // error.
    EXPECT_EQ(ReadText(dir.path() / "stdout.txt"), Help());
    EXPECT_EQ(err, "");

    const struct {
        const char* arguments;
        const char* firstLine;
    } cases[] = {
        {"--bogus", "simhost: unknown option --bogus"},
        {"--module", "simhost: usage: --module PATH (PATH is missing)"},
        {"--hold-dialogs -1", "simhost: usage: --hold-dialogs MS (MS must be a whole number from 0 to 600000)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each bad option exits with status 2. Its fault goes to standard error with the prefix
        // "simhost: ", and nothing goes to standard output. "-1" is read as the value of
        // --hold-dialogs and refused for its range.
        EXPECT_EQ(RunProgram(cases[i].arguments, dir.path(), &err), 2) << "case " << i;
        EXPECT_EQ(err.substr(0, err.find('\n')), cases[i].firstLine) << "case " << i << ": " << err;
        EXPECT_EQ(ReadText(dir.path() / "stdout.txt"), "") << "case " << i;
    }
}

}  // namespace
}  // namespace simhost_test
