/*
 * Carries out parsed session steps on a Host and prints what each one caused to `out`. Step sets
 * `where`, prices and box-limits any message before sending, starts the module once, runs the step
 * and then calls Flush. Flush prints the trace, alerts and closed boxes not yet printed, as
 * machine report lines or as indented text. The three printed counters track how far each host
 * list has been printed.
 */
#include "simhost/session/Player.h"

#include "simhost/dialogs/Dialogs.h"
#include "simhost/document/HostCodes.h"
#include "simhost/session/Report.h"

namespace simhost {

Player::Player(Host& host, std::ostream& out, const PlayOptions& options, const InputBudget& budget, std::string name)
    : host(host), options(options), budget(budget), name(std::move(name)), report_(out, host.meter()),
      reportStream_(&report_) {
    // Each Player starts from a fresh meter holding the whole session's work budget.
    host.meter() = WorkMeter(budget.sessionWork);
}

void Player::Report(const char* what, ErrorCode result) {
    // Only failures are printed; kNoError leaves the output unchanged.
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
    // The trace is cleared even when it is not printed, so its counter restarts at zero; alerts
    // and boxes are never cleared, so their counters keep counting up.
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
    // A document with no layer gets "Layer 1" before Startup, so the module never starts on an
    // empty document.
    if (host.document().Layers().empty()) host.document().AddLayer("Layer 1");
    SendStartup();
}

void Player::SendStartup() {
    // `started` is set before Startup is sent, so it stays true even if Startup returns an error.
    started = true;
    Report(kSelectorStartup, host.Startup());
    Flush();
}

uint64_t Player::MessagesPrice(const SessionStep& step) const {
    // Before the module starts, the Startup that Start will send is priced with the step: 2
    // messages unstarted cost as 3, plus any hit test.
    const uint64_t messages = step.messages + (started ? 0 : 1);  // and "Startup"
    const uint64_t hit = step.hitAt ? host.document().HitTestPrice(*step.hitAt) : 0;
    return messages * (WorkPrice::kMessage + WorkPrice::kMessageCalls * WorkPrice::kHostCall) + hit;
}

bool Player::Step(const SessionStep& step, std::string* error) {
    SetLineWhere(&where, name, step.line);
    auto refuse = [&](const std::string& reason) {
        *error = where + ": " + reason;
        return false;
    };
    WorkMeter& meter = host.meter();
    if (step.message) {
        // Refused before anything is sent, so that a refused line changes nothing.
        if (!meter.Covers(MessagesPrice(step))) return refuse(meter.Reason());
        // Refused once the boxes opened so far reach the limit, not only when they pass it.
        if (host.dialogs().Boxes().size() >= budget.sessionBoxes) {
            return refuse("the session has opened " + std::to_string(budget.sessionBoxes) + " boxes, the most it may");
        }
        Start();
    }
    std::string reason;
    const bool ok = step.run(*this, &reason);
    Flush();
    if (!ok) return refuse(reason);
    // The step ran, but the work it did has spent the budget, so the line is refused after it has
    // run.
    if (meter.Spent()) return refuse(meter.Reason());
    return true;
}

ErrorCode Player::Tool(const char* selector, Point at, bool shift, bool alt) {
    // With no plugin tool and no target set, nothing reaches the host: a not-sent line is printed,
    // the callback is told, and kNoError is returned.
    if (host.PluginTool() == nullptr && !targetSet) {
        out << ReportLineText(ReportLine::kNotSent, {where, selector}) << "\n";
        if (options.messageNotSent) options.messageNotSent(selector);
        return kNoError;
    }
    // Keys held by earlier steps combine with this message's own modifiers.
    host.SetShift(heldShift || shift);
    host.SetAlt(heldAlt || alt);
    pointer = at;
    ErrorCode result = kNoError;
    // Selectors are compared as text; any selector other than the first three is sent as MouseUp.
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

}  // namespace simhost
