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

Player::Player(Host& host, Picture* picture, std::ostream& out, const PlayOptions& options, const InputBudget& budget,
               std::string name)
    : host(host), picture(picture), options(options), budget(budget), name(std::move(name)), report_(out, host.meter()),
      reportStream_(&report_) {
    host.meter() = WorkMeter(budget.sessionWork);
}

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
    const auto& alerts = host.probes().Alerts();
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
    if (host.document().Layers().empty()) host.document().AddLayer("Layer 1");
    SendStartup();
}

void Player::SendStartup() {
    started = true;
    Report(kSelectorStartup, host.Startup());
    Flush();
}

uint64_t Player::MessagesPrice(const SessionStep& step) const {
    const uint64_t messages = step.messages + (started ? 0 : 1);  // and "Startup"
    const uint64_t hit = step.hitAt ? host.document().HitTestPrice(*step.hitAt) : 0;
    return messages * (WorkPrice::kMessage + WorkPrice::kMessageCalls * WorkPrice::kHostCall) + hit;
}

bool Player::Step(const SessionStep& step, std::string* error) {
    where = LineWhere(name, step.line);
    auto refuse = [&](const std::string& reason) {
        *error = where + ": " + reason;
        return false;
    };
    WorkMeter& meter = host.meter();
    if (step.message) {
        // Refused before anything is sent, so that a refused line changes nothing.
        if (!meter.Covers(MessagesPrice(step))) return refuse(meter.Reason());
        if (host.dialogs().Boxes().size() >= budget.sessionBoxes) {
            return refuse("the session has opened " + std::to_string(budget.sessionBoxes) + " boxes, the most it may");
        }
        Start();
    }
    std::string reason;
    const bool ok = step.run(*this, &reason);
    Flush();
    if (!ok) return refuse(reason);
    if (meter.Spent()) return refuse(meter.Reason());
    return true;
}

ErrorCode Player::Tool(const char* selector, Point at, bool shift, bool alt) {
    if (host.PluginTool() == nullptr && !targetSet) {
        out << ReportLineText(ReportLine::kNotSent, {where, selector}) << "\n";
        if (options.messageNotSent) options.messageNotSent(selector);
        return kNoError;
    }
    host.SetShift(heldShift || shift);
    host.SetAlt(heldAlt || alt);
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

std::string LineWhere(const std::string& name, uint32_t number) { return name + ":" + std::to_string(number); }

bool ParseSessionLine(std::string_view line, const std::string& name, uint32_t number, std::set<std::string>& layers,
                      const InputBudget& budget, std::optional<SessionStep>* step, std::string* error) {
    auto fail = [&](const std::string& reason) {
        *error = LineWhere(name, number) + ": " + reason;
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
    parsedStep.line = number;
    if (!command->parse(parsed, &parsedStep)) {
        const std::string& why = parsed.reason();
        return fail("usage: " + std::string(command->usage) + (why.empty() ? "" : " (" + why + ")"));
    }
    *step = std::move(parsedStep);
    return true;
}

bool Session::EachStep(std::string* error,
                       const std::function<bool(uint32_t, const std::optional<SessionStep>&)>& take) const {
    if (kept_) {
        for (const auto& [number, step] : *kept_) {
            if (!take(number, step)) return false;
        }
        return true;
    }
    std::set<std::string> layers;
    const std::string_view text = text_;
    uint32_t lineNumber = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (std::min(end + 1, text.size()) > budget_.sessionBytes) {  // this line, and its line end
            *error = LineWhere(name_, lineNumber) + ": " + SessionTooLong(budget_);
            return false;
        }
        std::optional<SessionStep> step;
        if (!ParseSessionLine(line, name_, lineNumber, layers, budget_, &step, error)) return false;
        if (!take(lineNumber, step)) return false;
    }
    return true;
}

std::optional<Session> Session::Parse(std::string_view text, const std::string& fileName, std::string* error,
                                      const InputBudget& budget) {
    Session session;
    session.name_ = fileName;
    // At most one byte past the bound: the reading stops at the line that passes it.
    session.text_ = text.substr(0, budget.sessionBytes + 1);
    session.budget_ = budget;
    if (!session.EachStep(error, [](uint32_t, const std::optional<SessionStep>&) { return true; })) {
        return std::nullopt;
    }
    return session;
}

void Session::KeepSteps() {
    auto steps = std::make_shared<std::vector<std::pair<uint32_t, std::optional<SessionStep>>>>();
    std::string error;
    const bool whole = EachStep(&error, [&](uint32_t number, const std::optional<SessionStep>& step) {
        if (steps->size() >= budget_.sweepKeptSteps) return false;
        steps->emplace_back(number, step);
        return true;
    });
    if (whole) kept_ = std::move(steps);
}

bool Session::Play(Host& host, Picture* picture, std::ostream& out, const PlayOptions& options, PlayResult* result,
                   std::string* error) const {
    Player player(host, picture, out, options, budget_, name_);
    WorkMeter& meter = host.meter();
    meter.Record(text_.size() * WorkPrice::kKeptByte);
    bool endedEarly = false;  // by options.afterStep
    const bool played = EachStep(error, [&](uint32_t number, const std::optional<SessionStep>& step) {
        if (!meter.Charge(WorkPrice::kLine)) {
            *error = LineWhere(name_, number) + ": " + meter.Reason();
            return false;
        }
        if (!step) return true;
        if (!player.Step(*step, error)) return false;
        endedEarly = options.afterStep && !options.afterStep(LineWhere(name_, number));
        return !endedEarly;
    });
    if (!played) return endedEarly;
    player.where = "end";
    // A session that sent no message gets no layer: no art needs one, and the
    // page, which sends nothing until a line asks, draws such a session so too.
    if (!player.started) player.SendStartup();
    player.Report(kSelectorShutdown, host.Shutdown());
    player.Flush();
    result->linesDrawn = static_cast<int>(DrawnLines(host.document()).size());
    for (const auto& [layer, art] : host.document().ArtsInPaintOrder()) {
        result->emptyPaths += art->madeByPlugin && !IsLine(*art);
    }
    result->errorsReported = host.probes().ErrorsReported();
    if (options.machine) {
        for (const std::string& line : DrawnLines(host.document())) out << line << "\n";
        out << ReportLineText(ReportLine::kSummary, {std::to_string(result->linesDrawn), std::to_string(result->errorsReported)})
            << "\n";
    }
    return true;
}

bool IsLine(const Art& art) {
    const auto apart = [&](const PathSegment& s) {
        return s.point.x != art.segments[0].point.x || s.point.y != art.segments[0].point.y;
    };
    return std::any_of(art.segments.begin(), art.segments.end(), apart);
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
