// Session files: one command a line, played against the host. docs/simhost.md
// describes them; `simhost --help` prints the command table below.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/formats/Budget.h"
#include "simhost/host/Host.h"
#include "simhost/render/Svg.h"

namespace simhost {

struct PlayOptions {
    bool trace = false;    // print every host call
    bool cursors = false;  // print the cursor after each move
    bool machine = false;  // machine-readable report lines
    // Runs for each tool message not sent because the module added no tool:
    // a program that follows a run message by message (Host::messageDone) sees
    // where the play skipped one.
    std::function<void(const char* selector)> messageNotSent;
    // Runs after each line played, with its place ("FILE:LINE"); false ends the
    // play there, without "Shutdown" or the summary: a program that knows how
    // the rest would go (a sweep whose run has come back to its plain play).
    std::function<bool(const std::string& where)> afterStep;
};

struct PlayResult {
    int linesDrawn = 0;      // paths the tool made that are in the document at the end
    int emptyPaths = 0;      // of those, the ones that are no line (IsLine): drags that drew none
    int errorsReported = 0;  // alerts and error boxes
};

class Player;
class SessionLine;
class DefinedLayers;

// One parsed line of a session, ready to be played.
struct SessionStep {
    uint32_t line = 0;     // its number in the file
    bool message = false;  // sends the module a message (so needs "Startup" first)
    uint32_t messages = 0;  // how many
    // The first message hit-tests at `hitAt`: the meter must cover that too.
    std::optional<Point> hitAt;
    // Does the step's work; false with the reason, and then nothing changed.
    std::function<bool(Player&, std::string*)> run;
};

// A session command, one row of the table in Commands.cpp: the dispatcher
// (Dispatch.cpp) finds it by its verb, a bad line quotes its usage, and the
// program's help lists verb, usage and meaning.
struct SessionCommand {
    std::string_view verb;
    std::string_view usage;    // "move X Y [shift] [alt]"
    std::string_view meaning;  // one line
    // Reads the line's words into *step; false when the line is bad, with the
    // specific reason (if there is one) left in the line.
    bool (*parse)(SessionLine& line, SessionStep* step);
};
std::span<const SessionCommand> SessionCommands();
// A command's meaning as the help prints it: each {most-tolerance},
// {default-tolerance} and {drag-steps} replaced by that bound or default.
std::string CommandMeaning(const SessionCommand& command, const InputBudget& budget = kDefaultBudget);

class Session {
public:
    // Parses a whole session; a bad line gives "FILE:LINE: reason" in *error,
    // "FILE:LINE: usage: USAGE (reason)" when a command's words are wrong.
    // The session keeps `budget` and plays within it. It keeps its text, not
    // the steps: a session of millions of short lines would keep far more in
    // its steps than in its text, so each line is parsed again as it is played.
    static std::optional<Session> Parse(std::string_view text, const std::string& fileName, std::string* error,
                                        const InputBudget& budget = kDefaultBudget);
    const std::string& Name() const { return name_; }

    // Keeps every line's parsed step, for a program that plays the session
    // many times (a sweep); a session of more than budget.sweepKeptSteps
    // lines keeps none and is parsed at each play, as before.
    void KeepSteps();

    // Plays the session: "Startup" before the first message, "Shutdown" after
    // the last. The frame the session sets goes into the host's document.
    // False with *error ("FILE:LINE: reason") when a command cannot be carried out.
    bool Play(Host& host, std::ostream& out, const PlayOptions& options, PlayResult* result, std::string* error) const;

private:
    // Calls `take` with each line's number and step (none for a blank
    // or comment line) in order, until it returns false. False with *error at
    // a bad line.
    bool EachStep(std::string* error,
                  const std::function<bool(uint32_t, const std::optional<SessionStep>&)>& take) const;

    std::string name_;
    std::string text_;
    InputBudget budget_;
    // Each line's number and step, when kept; shared by the copies of the session.
    std::shared_ptr<const std::vector<std::pair<uint32_t, std::optional<SessionStep>>>> kept_;
};

// The dispatcher (Dispatch.cpp): parses line `number` of session `name`;
// `layers` are the names defined above it, and a "layer" line adds to them
// (only when it parses). *step is empty for a blank or comment line. False
// with *error ("NAME:NUMBER: reason") for a bad line.
bool ParseSessionLine(std::string_view line, const std::string& name, uint32_t number, DefinedLayers& layers,
                      const InputBudget& budget, std::optional<SessionStep>* step, std::string* error);

// "NAME:NUMBER", where a report or an error says a line is.
std::string LineWhere(const std::string& name, uint32_t number);
// The same into *where, reusing its storage: the player sets it for every line.
void SetLineWhere(std::string* where, const std::string& name, uint32_t number);


// Where a session's text passes budget.sessionBytes: the reason, for the line
// that ends past it.
std::string SessionTooLong(const InputBudget& budget);

// Whether a path is a line: two points or more, not all in one place. A drag
// whose calls failed after the tool made its path leaves one that is not.
bool IsLine(const Art& art);

// The lines the tool drew, in paint order, one "line x1 y1 x2 y2 ..." each, floats exact (%.9g).
std::vector<std::string> DrawnLines(const Document& document);

}  // namespace simhost
