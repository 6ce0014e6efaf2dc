/*
 * Reads and plays session files. Parse keeps the text, cut one byte past the bound, and checks it
 * with one walk of EachStep whose take accepts every step. EachStep parses the text line by line,
 * or hands back the steps KeepSteps stored. Play runs a Player through the same walk, charging the
 * meter for the text and for each line. It then sends Shutdown, counts the tool's paths into the
 * result and, for --machine, writes their line reports and the summary.
 */
#include "simhost/session/Session.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "simhost/document/HostCodes.h"
#include "simhost/dialogs/Dialogs.h"
#include "simhost/session/Player.h"
#include "simhost/session/Report.h"
#include "simhost/session/Words.h"

namespace simhost {

namespace {

// Nine significant digits read back as the same float; FitsNumber in the report accepts what this
// writes.
std::string Exact(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

}  // namespace

std::string SessionTooLong(const InputBudget& budget) {
    return "the session passes " + std::to_string(budget.sessionBytes) + " bytes in this line; a session has at most that";
}

bool Session::EachStep(std::string* error,
                       const std::function<bool(uint32_t, const std::optional<SessionStep>&)>& take) const {
    if (kept_) {
        for (const auto& [number, step] : *kept_) {
            if (!take(number, step)) return false;
        }
        return true;
    }
    // Starts empty at each walk, so a line sees only the layers that "layer" lines above it
    // defined.
    DefinedLayers layers;
    const std::string_view text = text_;
    uint32_t lineNumber = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // end + 1 counts the newline, capped for a last line without one. The text was cut at
        // sessionBytes + 1, so a longer text always has a line ending past the bound: with a bound
        // of 10, the line reaching the cut ends at 11 and is refused.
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
    // Parsing once here refuses a bad line before any play; the steps themselves are dropped.
    if (!session.EachStep(error, [](uint32_t, const std::optional<SessionStep>&) { return true; })) {
        return std::nullopt;
    }
    return session;
}

void Session::KeepSteps() {
    auto steps = std::make_shared<std::vector<std::pair<uint32_t, std::optional<SessionStep>>>>();
    std::string error;
    const bool whole = EachStep(&error, [&](uint32_t number, const std::optional<SessionStep>& step) {
        // A take returning false ends the walk with false, so an over-long session keeps nothing:
        // with a bound of 3, the fourth line is refused and the three gathered are dropped.
        if (steps->size() >= budget_.sweepKeptSteps) return false;
        steps->emplace_back(number, step);
        return true;
    });
    if (whole) kept_ = std::move(steps);
}

bool Session::Play(Host& host, std::ostream& out, const PlayOptions& options, PlayResult* result,
                   std::string* error) const {
    Player player(host, out, options, budget_, name_);
    WorkMeter& meter = host.meter();
    meter.Record(text_.size() * WorkPrice::kKeptByte);
    bool endedEarly = false;  // by options.afterStep
    const bool played = EachStep(error, [&](uint32_t number, const std::optional<SessionStep>& step) {
        // Every line, blank and comment lines too, is charged before its step runs.
        if (!meter.Charge(WorkPrice::kLine)) {
            *error = LineWhere(name_, number) + ": " + meter.Reason();
            return false;
        }
        if (!step) return true;
        if (!player.Step(*step, error)) return false;
        endedEarly = options.afterStep && !options.afterStep(LineWhere(name_, number));
        return !endedEarly;
    });
    // When afterStep ended the walk, the result is true, with no Shutdown, report or counts;
    // otherwise a failed line's error is returned.
    if (!played) return endedEarly;
    player.where = "end";
    // A session that sent no message gets no layer: no art needs one, and the
    // page, which sends nothing until a line asks, draws such a session so too.
    if (!player.started) player.SendStartup();
    player.Report(kSelectorShutdown, host.Shutdown());
    player.Flush();
    // One walk over the document's art: a drawing may hold a great many.
    for (const auto& [layer, art] : host.document().ArtsInPaintOrder()) {
        if (!art->madeByPlugin) continue;
        // Adds to *result's counts rather than setting them.
        ++result->linesDrawn;
        result->emptyPaths += !IsLine(*art);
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
    // Any point away from the first makes a line. With no segments or one, there is none, and
    // segments[0] is read only when one exists: (0,0),(1,0) is a line, (2,2),(2,2) is not.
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
