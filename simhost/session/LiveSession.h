// A session written as it is played: lines come one at a time (from a person
// drawing on the page), each is played at once, and the text of every line
// played is kept, so that simhost can play the whole session again.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "simhost/session/Session.h"
#include "simhost/session/Words.h"

namespace simhost {

class LiveSession {
public:
    // Plays on `host`, printing to `out` as Session::Play does, within
    // `budget` as Session::Parse and Session::Play keep it.
    LiveSession(Host& host, std::ostream& out, const PlayOptions& options, std::string name,
                const InputBudget& budget = kDefaultBudget);
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Parses and plays `text`, one or more lines, numbered on from the lines
    // before. Stops at a bad line or one that cannot be carried out: the lines
    // before it are played and kept, and *error is "NAME:LINE: reason".
    bool Play(std::string_view text, std::string* error);
    // Every line played, each ending in a newline; where a refused line had
    // started the module ("tool" naming no tool), "tool default" stands in its
    // place, which starts it the same way.
    const std::string& Text() const { return text_; }

private:
    InputBudget budget_;
    std::unique_ptr<Player> player_;
    std::string name_;
    DefinedLayers layers_;  // defined so far, as Session::Parse counts them
    std::string text_;
    int lines_ = 0;
};

}  // namespace simhost
