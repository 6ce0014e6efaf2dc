// The dispatcher: a session line split into words, its command found by its
// first word in the table (Commands.cpp), and that command's reader called.
#include <algorithm>

#include "simhost/session/Session.h"
#include "simhost/session/Words.h"

namespace simhost {

namespace {

const SessionCommand* FindCommand(std::string_view verb) {
    const auto commands = SessionCommands();
    const auto found = std::find_if(commands.begin(), commands.end(), [verb](const SessionCommand& c) { return c.verb == verb; });
    return found == commands.end() ? nullptr : &*found;
}

// Most lines have fewer words: one allocation for the line's words.
constexpr size_t kWordsReserved = 8;

}  // namespace

void SetLineWhere(std::string* where, const std::string& name, uint32_t number) {
    where->assign(name).append(":").append(std::to_string(number));
}

std::string LineWhere(const std::string& name, uint32_t number) {
    std::string where;
    SetLineWhere(&where, name, number);
    return where;
}

bool ParseSessionLine(std::string_view line, const std::string& name, uint32_t number, DefinedLayers& layers,
                      const InputBudget& budget, std::optional<SessionStep>* step, std::string* error) {
    auto fail = [&](const std::string& reason) {
        *error = LineWhere(name, number) + ": " + reason;
        return false;
    };
    std::vector<std::string_view> words;
    words.reserve(kWordsReserved);
    std::string reason;
    if (!SessionLine::Split(line, budget, &words, &reason)) return fail(reason);
    step->reset();
    if (words.empty()) return true;
    const SessionCommand* command = FindCommand(words[0]);
    if (command == nullptr) return fail("unknown command \"" + std::string(words[0]) + "\"");
    SessionLine parsed(std::move(words), layers, budget);
    SessionStep parsedStep;
    parsedStep.line = number;
    if (!command->parse(parsed, &parsedStep)) {
        const std::string& why = parsed.reason();
        return fail("usage: " + std::string(command->usage) + (why.empty() ? "" : " (" + why + ")"));
    }
    *step = std::move(parsedStep);
    return true;
}

}  // namespace simhost
