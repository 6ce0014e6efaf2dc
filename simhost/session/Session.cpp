#include "simhost/session/Session.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "simhost/document/HostCodes.h"
#include "simhost/session/Player.h"
#include "simhost/session/SessionLine.h"

namespace simhost {

namespace {

std::string Exact(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

const SessionCommand* FindCommand(std::string_view verb) {
    const auto commands = SessionCommands();
    const auto found = std::find_if(commands.begin(), commands.end(), [verb](const SessionCommand& c) { return c.verb == verb; });
    return found == commands.end() ? nullptr : &*found;
}

}  // namespace

void Player::Report(const char* what, ErrorCode result) {
    if (result == kNoError) return;
    if (options.machine) {
        out << "result " << where << " " << what << " " << CodeText(result) << "\n";
    } else {
        out << where << ": \"" << what << "\" returned " << CodeText(result) << "\n";
    }
}

void Player::Flush() {
    const auto& trace = host.Trace();
    if (options.trace) {
        for (; tracePrinted < trace.size(); ++tracePrinted) out << "trace " << FormatTrace(trace[tracePrinted]) << "\n";
    }
    host.ClearTrace();
    tracePrinted = 0;
    const auto& alerts = host.Alerts();
    for (; alertsPrinted < alerts.size(); ++alertsPrinted) {
        out << (options.machine ? "alert " : "  alert: ") << "\"" << alerts[alertsPrinted] << "\"\n";
    }
    const auto& boxes = host.dialogs().Boxes();
    for (; boxesPrinted < boxes.size(); ++boxesPrinted) {
        const ClosedBox& box = boxes[boxesPrinted];
        out << (options.machine ? "box " : "  box ") << BoxHeaderLine(box) << "\n";
        for (const BoxItem& item : box.items) out << (options.machine ? "item " : "    ") << BoxItemLine(item) << "\n";
    }
}

ErrorCode Player::Tool(const char* selector, Point at, bool shift, bool alt) {
    if (host.PluginTool() == nullptr && !targetSet) {
        out << where << ": \"" << selector << "\" not sent: the module added no tool\n";
        return kNoError;
    }
    host.shiftDown = heldShift || shift;
    host.altDown = heldAlt || alt;
    pointer = at;
    ErrorCode result = kNoError;
    if (selector == std::string(kSelectorTrackCursor)) {
        result = host.TrackCursor(at);
    } else if (selector == std::string(kSelectorMouseDown)) {
        result = host.MouseDown(at);
    } else if (selector == std::string(kSelectorMouseDrag)) {
        result = host.MouseDrag(at);
    } else {
        result = host.MouseUp(at);
    }
    Report(selector, result);
    return result;
}

std::optional<Session> Session::Parse(std::string_view text, const std::string& fileName, std::string* error) {
    Session session;
    std::set<std::string> layers;
    int lineNumber = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const std::string where = fileName + ":" + std::to_string(lineNumber);
        auto fail = [&](const std::string& reason) {
            *error = where + ": " + reason;
            return std::nullopt;
        };
        std::vector<std::string> words;
        std::string reason;
        if (!SessionLine::Split(line, &words, &reason)) return fail(reason);
        if (words.empty()) continue;
        const SessionCommand* command = FindCommand(words[0]);
        if (command == nullptr) return fail("unknown command \"" + words[0] + "\"");
        SessionLine parsed(std::move(words), layers);
        SessionStep step;
        step.where = where;
        if (!command->parse(parsed, &step)) {
            const std::string& why = parsed.reason();
            return fail("usage: " + std::string(command->usage) + (why.empty() ? "" : " (" + why + ")"));
        }
        session.steps_.push_back(std::move(step));
    }
    return session;
}

bool Session::Play(Host& host, Picture* picture, std::ostream& out, const PlayOptions& options, PlayResult* result,
                   std::string* error) const {
    Player player(host, picture, out, options);
    auto start = [&] {
        if (player.started) return;
        player.started = true;
        if (host.document().Layers().empty()) host.document().AddLayer("Layer 1");
        player.Report(kSelectorStartup, host.Startup());
        player.Flush();
    };
    for (const SessionStep& step : steps_) {
        player.where = step.where;
        if (step.message) start();
        std::string reason;
        const bool ok = step.run(player, &reason);
        player.Flush();
        if (!ok) {
            *error = step.where + ": " + reason;
            return false;
        }
    }
    player.where = "end";
    start();
    player.Report(kSelectorShutdown, host.Shutdown());
    player.Flush();
    result->linesDrawn = static_cast<int>(DrawnLines(host.document()).size());
    result->errorsReported = host.ErrorsReported();
    if (options.machine) {
        for (const std::string& line : DrawnLines(host.document())) out << line << "\n";
        out << "summary lines " << result->linesDrawn << " errors " << result->errorsReported << "\n";
    }
    return true;
}

std::vector<std::string> DrawnLines(const Document& document) {
    std::vector<std::string> lines;
    for (const auto& [layer, art] : document.ArtsInPaintOrder()) {
        if (!art->madeByPlugin) continue;
        std::string line = "line";
        for (const PathSegment& s : art->segments) line += " " + Exact(s.point.x) + " " + Exact(s.point.y);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace simhost
