#include "simhost/session/Session.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "simhost/document/HostCodes.h"
#include "simhost/dialogs/Dialogs.h"
#include "simhost/session/Player.h"
#include "simhost/session/Report.h"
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
        out << ReportLineText(ReportLine::kResult, {where, what, CodeText(result)}) << "\n";
    } else {
        out << where << ": \"" << what << "\" returned " << CodeText(result) << "\n";
    }
}

void Player::Flush() {
    const auto& trace = host.Trace();
    if (options.trace) {
        for (; tracePrinted < trace.size(); ++tracePrinted) {
            out << ReportLineText(ReportLine::kTrace, {FormatTrace(trace[tracePrinted])}) << "\n";
        }
    }
    host.ClearTrace();
    tracePrinted = 0;
    const auto& alerts = host.Alerts();
    for (; alertsPrinted < alerts.size(); ++alertsPrinted) {
        const std::string text = EscapeLineText(alerts[alertsPrinted], true);
        out << (options.machine ? ReportLineText(ReportLine::kAlert, {text}) : "  alert: \"" + text + "\"") << "\n";
    }
    const auto& boxes = host.dialogs().Boxes();
    for (; boxesPrinted < boxes.size(); ++boxesPrinted) {
        const ClosedBox& box = boxes[boxesPrinted];
        if (!options.machine) {
            out << "  box " << BoxHeaderLine(box) << "\n";
            for (const BoxItem& item : box.items) out << "    " << BoxItemLine(item) << "\n";
            continue;
        }
        out << ReportLineText(ReportLine::kBox, {EscapeLineText(box.name, true), std::to_string(box.templateId),
                                                 EscapeLineText(box.title, true), std::to_string(box.result)})
            << "\n";
        for (const BoxItem& item : box.items) {
            out << ReportLineText(ReportLine::kItem, {std::to_string(item.id), EscapeLineText(item.text, false)}) << "\n";
        }
    }
}

void Player::Start() {
    if (started) return;
    started = true;
    if (host.document().Layers().empty()) host.document().AddLayer("Layer 1");
    Report(kSelectorStartup, host.Startup());
    Flush();
}

bool Player::Step(const SessionStep& step, std::string* error) {
    where = step.where;
    auto refuse = [&](const std::string& reason) {
        *error = step.where + ": " + reason;
        return false;
    };
    if (step.message) {
        // Refused before anything is sent, so that a refused line changes nothing.
        if (step.messages > budget.sessionMessages - std::min(messagesSent, budget.sessionMessages)) {
            return refuse("the session would send more than " + std::to_string(budget.sessionMessages) +
                          " messages to the module");
        }
        if (host.dialogs().Boxes().size() >= budget.sessionBoxes) {
            return refuse("the session has opened " + std::to_string(budget.sessionBoxes) + " boxes, the most it may");
        }
        Start();
        messagesSent += step.messages;
    }
    std::string reason;
    const bool ok = step.run(*this, &reason);
    Flush();
    if (!ok) return refuse(reason);
    if (host.document().HitCandidatesSeen() > budget.hitCandidates) {
        return refuse("the session's hit tests have looked at more than " + std::to_string(budget.hitCandidates) +
                      " art, the most they may");
    }
    return true;
}

ErrorCode Player::Tool(const char* selector, Point at, bool shift, bool alt) {
    if (host.PluginTool() == nullptr && !targetSet) {
        out << ReportLineText(ReportLine::kNotSent, {where, selector}) << "\n";
        if (options.messageNotSent) options.messageNotSent(selector);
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

std::string SessionTooLong(const InputBudget& budget) {
    return "the session passes " + std::to_string(budget.sessionBytes) + " bytes in this line; a session has at most that";
}

bool ParseSessionLine(std::string_view line, const std::string& where, std::set<std::string>& layers,
                      const InputBudget& budget, std::optional<SessionStep>* step, std::string* error) {
    auto fail = [&](const std::string& reason) {
        *error = where + ": " + reason;
        return false;
    };
    std::vector<std::string> words;
    std::string reason;
    if (!SessionLine::Split(line, budget, &words, &reason)) return fail(reason);
    step->reset();
    if (words.empty()) return true;
    const SessionCommand* command = FindCommand(words[0]);
    if (command == nullptr) return fail("unknown command \"" + words[0] + "\"");
    SessionLine parsed(std::move(words), layers, budget);
    SessionStep parsedStep;
    parsedStep.where = where;
    if (!command->parse(parsed, &parsedStep)) {
        const std::string& why = parsed.reason();
        return fail("usage: " + std::string(command->usage) + (why.empty() ? "" : " (" + why + ")"));
    }
    *step = std::move(parsedStep);
    return true;
}

std::optional<Session> Session::Parse(std::string_view text, const std::string& fileName, std::string* error,
                                      const InputBudget& budget) {
    Session session;
    session.budget_ = budget;
    std::set<std::string> layers;
    int lineNumber = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const std::string where = fileName + ":" + std::to_string(lineNumber);
        if (std::min(end + 1, text.size()) > budget.sessionBytes) {  // this line, and its line end
            *error = where + ": " + SessionTooLong(budget);
            return std::nullopt;
        }
        std::optional<SessionStep> step;
        if (!ParseSessionLine(line, where, layers, budget, &step, error)) return std::nullopt;
        if (step) session.steps_.push_back(std::move(*step));
    }
    return session;
}

bool Session::Play(Host& host, Picture* picture, std::ostream& out, const PlayOptions& options, PlayResult* result,
                   std::string* error) const {
    Player player(host, picture, out, options, budget_);
    for (const SessionStep& step : steps_) {
        if (!player.Step(step, error)) return false;
        if (options.afterStep && !options.afterStep(step.where)) return true;
    }
    player.where = "end";
    player.Start();
    player.Report(kSelectorShutdown, host.Shutdown());
    player.Flush();
    result->linesDrawn = static_cast<int>(DrawnLines(host.document()).size());
    result->errorsReported = host.ErrorsReported();
    if (options.machine) {
        for (const std::string& line : DrawnLines(host.document())) out << line << "\n";
        out << ReportLineText(ReportLine::kSummary, {std::to_string(result->linesDrawn), std::to_string(result->errorsReported)})
            << "\n";
    }
    return true;
}

std::vector<std::string> DrawnLines(const Document& document) {
    std::vector<std::string> lines;
    for (const auto& [layer, art] : document.ArtsInPaintOrder()) {
        if (!art->madeByPlugin) continue;
        std::string points;
        for (const PathSegment& s : art->segments) points += (points.empty() ? "" : " ") + Exact(s.point.x) + " " + Exact(s.point.y);
        lines.push_back(ReportLineText(ReportLine::kLine, {points}));
    }
    return lines;
}

}  // namespace simhost
