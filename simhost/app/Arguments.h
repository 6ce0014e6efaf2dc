// The program's command line: a table of options read into settings. The help
// is printed from the same table and from the session commands' table.
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "simhost/session/Session.h"

namespace simhost {

struct ProgramSettings {
    std::filesystem::path module;  // the caller's default stays when --module is not given
    std::filesystem::path resources;
    std::filesystem::path svg;
    std::filesystem::path boxes;
    std::string session;  // empty: the bundled demo
    std::string sweep;    // --sweep SESSION: a fault sweep of SESSION instead of a play
    PlayOptions play;
    int holdMs = 0;
    std::filesystem::path pressOkWhen;
    bool help = false;
};

struct ProgramOption {
    std::string_view name;      // "--svg"
    std::string_view alias;     // "-h"; empty for none
    std::string_view argument;  // "OUT"; empty for a switch
    std::string_view help;      // one line
    // Sets what the option sets; false with *reason when the argument will not do.
    bool (*set)(ProgramSettings& settings, const std::string& argument, std::string* reason);
    // Appends to `help` what only the program knows: a bound from the budget. Null for none.
    std::string (*moreHelp)() = nullptr;
};
std::span<const ProgramOption> ProgramOptions();

// Reads the arguments (the program's name left out) into *settings, up to
// --help. False with *message, the fault and then the synopsis, when they are bad.
bool ReadArguments(std::span<const char* const> arguments, ProgramSettings* settings, std::string* message);

// "usage: simhost [--module PATH] ... [SESSION]", one or more lines.
std::string Synopsis();

// The synopsis, what the program does, the options and the session commands.
void WriteHelp(std::ostream& out);

}  // namespace simhost
