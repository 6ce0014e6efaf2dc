// The state of one playing of a session, which the commands' steps act on.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "simhost/session/Session.h"

namespace simhost {

class Player {
public:
    // Plays session `name` on `host`, within `budget`: the host's work meter
    // starts afresh at budget.sessionWork.
    Player(Host& host, std::ostream& out, const PlayOptions& options, const InputBudget& budget, std::string name);

    Host& host;
    const PlayOptions& options;
    const InputBudget& budget;
    const std::string name;  // the session's
    std::string where;       // "NAME:LINE" of the step playing
    bool started = false;
    bool heldShift = false;
    bool heldAlt = false;
    bool targetSet = false;  // "tool NAME" chose a tool of the host's
    Point pointer{};
    size_t tracePrinted = 0;
    size_t alertsPrinted = 0;
    size_t boxesPrinted = 0;
    // Charged against the budget.
    size_t artsMade = 0;    // by "path" and "text"
    size_t pointsMade = 0;  // by "path"

    // "Startup" before the first message (into a first layer, if there is none).
    void Start();
    // "Startup" alone, into the document as it is.
    void SendStartup();
    // Plays one step, then prints what the host saw. False with *error
    // ("FILE:LINE: reason"); a step refused for the budget changes nothing.
    bool Step(const SessionStep& step, std::string* error);
    // Prints a message's failure (nothing for kNoError).
    void Report(const char* what, ErrorCode result);
    // Prints what the host saw since the last step: calls, alerts, boxes.
    void Flush();
    // What the step's messages may cost at most, before any is sent.
    uint64_t MessagesPrice(const SessionStep& step) const;
    // Sends a tool message at `at` with the keys held (and `shift`, `alt`).
    ErrorCode Tool(const char* selector, Point at, bool shift, bool alt);

private:
    MeteredOutput report_;
    std::ostream reportStream_;

public:
    // The report: every byte is charged to the meter, and none is written
    // past it. Declared after the stream it names, so built after it.
    std::ostream& out = reportStream_;
};

}  // namespace simhost
