#include "simhost/session/LiveSession.h"

#include <algorithm>
#include <optional>

#include "simhost/session/Player.h"

namespace simhost {

namespace {

// Sends "Startup" (if it has not been sent) and changes nothing else: no tool
// has been chosen before the module starts.
constexpr std::string_view kStartLine = "tool default\n";

}  // namespace

LiveSession::LiveSession(Host& host, std::ostream& out, const PlayOptions& options, std::string name,
                         const InputBudget& budget)
    : budget_(budget), player_(std::make_unique<Player>(host, out, options, budget_, name)), name_(std::move(name)) {}

LiveSession::~LiveSession() = default;

bool LiveSession::Play(std::string_view text, std::string* error) {
    // The lines are kept as they play: room for them all at once, as far as
    // the bound, and at least doubled (a line at a time must not copy them all).
    const size_t wanted = std::min(text_.size() + text.size() + kStartLine.size(), budget_.sessionBytes);
    if (wanted > text_.capacity()) text_.reserve(std::max(wanted, std::min(2 * text_.capacity(), budget_.sessionBytes)));
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // A bad line is neither played nor kept, so the kept text always parses.
        const auto number = static_cast<uint32_t>(lines_ + 1);
        if (text_.size() + std::max(line.size() + 1, kStartLine.size()) > budget_.sessionBytes) {
            *error = LineWhere(name_, number) + ": " + SessionTooLong(budget_);
            return false;
        }
        // A bad line defines no layer; one refused as it is played takes its layer back.
        const size_t layersBefore = layers_.Count();
        std::optional<SessionStep> step;
        if (!ParseSessionLine(line, name_, number, layers_, budget_, &step, error)) return false;
        const bool startedBefore = player_->started;
        if (step && !player_->Step(*step, error)) {
            layers_.KeepFirst(layersBefore);
            // A line refused once the module was started for it ("tool" naming
            // no tool) leaves it started; the kept text must start it there too.
            if (!startedBefore && player_->started) {
                text_ += kStartLine;
                ++lines_;
            }
            return false;
        }
        ++lines_;
        text_.append(line).push_back('\n');
        // The kept text is memory the session holds to its end.
        player_->host.meter().Record((line.size() + 1) * WorkPrice::kKeptByte);
    }
    return true;
}

}  // namespace simhost
