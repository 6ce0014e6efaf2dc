// The session commands: the table at the end has one row per command word,
// and its parse function (above it, in the table's order) reads the line's
// words into a step whose `run` plays the command.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/PluginFacts.h"
#include "simhost/document/HostCodes.h"
#include "simhost/render/SvgWriter.h"
#include "simhost/session/Player.h"
#include "simhost/session/Report.h"
#include "simhost/session/Session.h"
#include "simhost/session/Words.h"
#include "simhost/suites/Suites.h"

namespace simhost {

namespace {

// The step changes the document or the host when played.
template <class Change>
bool Do(SessionStep* step, Change change) {
    // The lambda keeps its own copy of `change` and runs only when the player plays the step, not
    // while the line is parsed. It ignores the error pointer and always returns true, so a step
    // made here can never stop a session.
    step->run = [change](Player& player, std::string*) {
        change(player);
        return true;
    };
    // True means the line parsed. That is why parse functions can chain `NoArguments(line) &&
    // Do(...)`.
    return true;
}

// The step sends the module `messages` messages, so "Startup" goes before it.
template <class Change>
bool Send(SessionStep* step, Change change, uint32_t messages = 1) {
    // The run is the one Do makes, so a message step also always succeeds. `messages` is 1 for a
    // single event; ParseDragTo passes its step count, one per drag message it sends.
    step->message = true;
    step->messages = messages;
    return Do(step, change);
}

// Refuses a frame whose guide lines would pass the budget; the check sits
// on every line that changes the grid or the artboard, so the error names it.
bool GridFits(const Frame& frame, const InputBudget& budget, std::string* error) {
    // The count is compared as a double so that an infinite count, which IsometricGridLines may
    // return, is still greater than any budget and is refused. For example, 2500 lines against a
    // budget of 2000 returns false and sets *error.
    const double lines = IsometricGridLines(frame);
    if (lines <= static_cast<double>(budget.gridLines)) return true;
    // "%.4g" keeps the count short: 123456 is written "1.235e+05", and an infinite count is
    // written "inf".
    char count[32];
    std::snprintf(count, sizeof count, "%.4g", lines);
    *error = std::string("the isometric grid would draw ") + count + " guide lines over the " + SvgNumber(frame.width) +
             " x " + SvgNumber(frame.height) + " artboard; a picture has at most " + std::to_string(budget.gridLines);
    return false;
}

// The step changes the document's artboard or grid: refused, the frame
// unchanged, when the grid would then draw too many lines.
template <class Change>
bool Reframe(SessionStep* step, Change change) {
    // The change is tried on a copy and written back only when the copy's grid fits, so a refused
    // line leaves the document's frame exactly as it was. The check happens at play time because
    // "document" changes only the size and "grid" only the spacing, while the line count depends
    // on both together.
    step->run = [change](Player& player, std::string* error) {
        Frame& frame = player.host.document().frame;
        Frame changed = frame;
        change(changed);
        if (!GridFits(changed, player.budget, error)) return false;
        frame = changed;
        return true;
    };
    return true;
}

// A path's point as the document keeps it, with its share of the hit index.
constexpr size_t kKeptPointBytes = sizeof(PathSegment) + 48;

// The step makes one art of `points` points in the document: refused past
// the art or points the budget allows a session.
template <class Make>
bool MakeArt(SessionStep* step, size_t points, Make make) {
    // Three checks run in order before anything changes: the session's art count, then its point
    // count, then the meter's charge. The counters advance only after all three pass, so a refused
    // art uses none of the budget. `make` is moved in, so a path's segments are not copied again.
    step->run = [points, make = std::move(make)](Player& player, std::string* error) {
        const InputBudget& budget = player.budget;
        if (player.artsMade >= budget.sessionArts) {
            *error = "the session has made " + std::to_string(budget.sessionArts) + " paths and texts, the most it may";
            return false;
        }
        // This is written as a subtraction rather than `pointsMade + points > sessionPoints`.
        // pointsMade only grows after passing this check, so it never exceeds sessionPoints, the
        // difference cannot wrap, and nothing is added that could overflow. For example, with a
        // budget of 1000 and 990 made, a 20-point path fails because 20 > 10.
        if (points > budget.sessionPoints - player.pointsMade) {
            *error = "the session's paths would have more than " + std::to_string(budget.sessionPoints) + " points";
            return false;
        }
        // The charge is sizeof(Art) plus points times kKeptPointBytes. A text art passes 0 points,
        // so it is charged sizeof(Art) alone. When the charge is refused, the error text is the
        // meter's own reason.
        if (!player.host.meter().Charge(sizeof(Art) + points * kKeptPointBytes, WorkPrice::kKeptByte)) {
            *error = player.host.meter().Reason();
            return false;
        }
        ++player.artsMade;
        player.pointsMade += points;
        make(player.host.document());
        return true;
    };
    return true;
}

// A command that takes no words; any extra word makes the line not match its usage.
bool NoArguments(const SessionLine& line) { return line.Arguments() == 0; }

// The two flags are separate bits joined with OR, so neither flag gives 0 and both give the two
// bits together.
int32_t Attributes(bool locked, bool hidden) {
    return (locked ? kArtAttributeLocked : 0) | (hidden ? kArtAttributeHidden : 0);
}

// --- The document: its frame, layers and art ---

bool ParseDocument(SessionLine& line, SessionStep* step) {
    // Point(1) reads words 1 and 2 as W and H. A bare false means the line does not match the
    // usage, while line.Fail supplies a specific message.
    Point size{};
    if (line.Arguments() != 2 || !line.Point(1, &size)) return false;
    if (size.x <= 0 || size.y <= 0) return line.Fail("W and H must be positive");
    const float side = line.budget.documentSide;
    if (size.x > side || size.y > side) return line.Fail("W and H must be at most " + SvgNumber(side));
    return Reframe(step, [size](Frame& frame) {
        frame.width = size.x;
        frame.height = size.y;
    });
}

bool ParseBackground(SessionLine& line, SessionStep* step) {
    RgbColor color{};
    if (line.Arguments() != 1 || !line.Color(1, &color)) return false;
    // The colour is parsed only to check the word. What the frame keeps is the word's text as
    // written, not the parsed RgbColor.
    return Do(step, [value = line.Text(1)](Player& player) { player.host.document().frame.background = value; });
}

bool ParseTitle(SessionLine& line, SessionStep* step) {
    if (line.Arguments() != 1) return false;
    return Do(step, [value = line.Text(1)](Player& player) { player.host.document().frame.title = value; });
}

// "grid none" skips the parsing and leaves spacing and origin at zero, and those values are what
// Reframe writes into the frame. The isometric form needs exactly 2 words, or 4 when Point(3)
// reads X and Y from words 3 and 4; 3 words do not match.
bool ParseGrid(SessionLine& line, SessionStep* step) {
    float spacing = 0;
    Point origin{};
    const size_t n = line.Arguments();
    if (!(n == 1 && line.Is(1, "none"))) {
        if (!line.Is(1, "isometric") || !line.Float(2, &spacing) || !(n == 2 || (n == 4 && line.Point(3, &origin))))
            return false;
        if (spacing <= 0) return line.Fail("SPACING must be positive");
    }
    return Reframe(step, [spacing, origin](Frame& frame) {
        frame.gridSpacing = spacing;
        frame.gridOrigin = origin;
    });
}

// Flags are read from word 2 on. line.layers records the names at parse time, so the lines below
// can check a name before anything is played. The count limit lets an already-defined name
// through, so a repeated name gets the "already defined" message even when the count is full.
bool ParseLayer(SessionLine& line, SessionStep* step) {
    bool hidden = false, locked = false;
    if (line.Arguments() < 1 || !line.Flags(2, {{"hidden", &hidden}, {"locked", &locked}})) return false;
    const std::string name = line.Text(1);
    if (line.layers.Count() >= line.budget.sessionLayers && !line.layers.Has(name)) {
        return line.Fail("a session defines at most " + std::to_string(line.budget.sessionLayers) + " layers");
    }
    if (!line.layers.Add(name)) return line.Fail("layer \"" + name + "\" is already defined");
    return Do(step, [name, hidden, locked](Player& player) { player.host.document().AddLayer(name, !hidden, !locked); });
}

// The name was checked against the layers defined on earlier lines, so FindLayer is only asked at
// play time for a layer some earlier step added.
bool ParseCurrentLayer(SessionLine& line, SessionStep* step) {
    if (line.Arguments() != 1) return false;
    const std::string name = line.Text(1);
    if (!line.layers.Has(name)) return line.Fail("no layer \"" + name + "\" is defined above this line");
    return Do(step, [name](Player& player) {
        Document& document = player.host.document();
        document.SetCurrentLayer(document.FindLayer(name));
    });
}

// "on" locks the layer, so the layer's `editable` is set to the opposite of the word.
bool ParseLockLayer(SessionLine& line, SessionStep* step) {
    if (line.Arguments() != 2 || !(line.Is(2, "on") || line.Is(2, "off"))) return false;
    const std::string name = line.Text(1);
    if (!line.layers.Has(name)) return line.Fail("no layer \"" + name + "\" is defined above this line");
    return Do(step, [name, locked = line.Is(2, "on")](Player& player) {
        Document& document = player.host.document();
        document.LayerAt(document.FindLayer(name)).editable = !locked;
    });
}

// Changes the fields named; the others keep their values.
// What a style line sets: each field it names (a field named twice: the last).
struct StyleChange {
    // `on` false records "none". ApplyTo then sets the paint flag to 0 and leaves the stored
    // colour untouched.
    struct Paint {
        bool on = false;
        RgbColor color{};
    };
    std::optional<Paint> fill, stroke;
    std::optional<float> width;

    // Only the fields the line named are touched. Each one overwrites the current style, so a
    // field named twice keeps its last value.
    void ApplyTo(PathStyle& style) const {
        const auto paint = [](const std::optional<Paint>& paint, int32_t& painted, RgbColor& color) {
            if (!paint) return;
            painted = paint->on ? 1 : 0;
            if (paint->on) color = paint->color;
        };
        paint(fill, style.fillPaint, style.fillColor);
        paint(stroke, style.strokePaint, style.strokeColor);
        if (width) style.strokeWidth = *width;
    }
};

bool ParseStyle(SessionLine& line, SessionStep* step) {
    StyleChange change;
    // The loop walks field and value pairs two words at a time. For "style fill #ff0000 width 2",
    // i is 1 for fill, with its value in word 2, then 3 for width, with its value in word 4, and
    // at i=5 the loop stops. An odd count leaves the last field without a value.
    for (size_t i = 1; i <= line.Arguments(); i += 2) {
        const std::string field = line.Text(i);
        if (i + 1 > line.Arguments()) return line.Fail("\"" + field + "\" needs a value");
        if (field == "fill" || field == "stroke") {
            // Only the word "none" turns the paint off. Any other word must parse as a colour.
            StyleChange::Paint paint{!line.Is(i + 1, "none"), {}};
            if (paint.on && !line.Color(i + 1, &paint.color)) {
                return line.Fail("\"" + line.Text(i + 1) + "\" is not a colour");
            }
            (field == "fill" ? change.fill : change.stroke) = paint;
        } else if (field == "width") {
            float width = 0;
            // Both a word that is not a number and a negative width fail with the same message; a
            // width of 0 is accepted.
            if (!line.Float(i + 1, &width) || width < 0) return line.Fail("W must be 0 or more");
            change.width = width;
        } else {
            return line.Fail("unexpected \"" + field + "\"");
        }
    }
    // Every argument either sets a field or fails the line, so this is reached only when the line
    // has no arguments at all.
    if (!change.fill && !change.stroke && !change.width) return false;
    return Do(step, [change](Player& player) { change.ApplyTo(player.host.document().currentStyle); });
}

// The reserve is capped at the budget's pathPoints, so a very long line never reserves more than a
// path may hold. Each word is tried as a flag first, so flags may sit anywhere among the points
// and never count as points.
bool ParsePath(SessionLine& line, SessionStep* step) {
    bool closed = false, locked = false, hidden = false;
    std::vector<PathSegment> segments;
    segments.reserve(std::min(line.Arguments(), line.budget.pathPoints));
    for (size_t i = 1; i <= line.Arguments(); ++i) {
        if (line.Flag(i, {{"closed", &closed}, {"locked", &locked}, {"hidden", &hidden}})) continue;
        PathSegment segment{};
        if (!line.Segment(i, &segment)) return line.Fail("\"" + line.Text(i) + "\" is not a point");
        // The size check runs before each push. With pathPoints 4, four points are kept and the
        // fifth fails the line.
        if (segments.size() == line.budget.pathPoints) {
            return line.Fail("a path has at most " + std::to_string(line.budget.pathPoints) + " points");
        }
        segments.push_back(segment);
    }
    // A line made only of flags has no point and is refused.
    if (segments.empty()) return line.Fail("no point");
    const size_t points = segments.size();
    const int32_t attributes = Attributes(locked, hidden);
    // AddPath reads document.currentStyle when the step is played, so the path takes the style set
    // by the style lines played before it.
    return MakeArt(step, points, [segments = std::move(segments), closed, attributes](Document& document) {
        document.AddPath(segments, closed, document.currentStyle, attributes);
    });
}

// Point(1) reads words 1 and 2 as the origin, word 3 is SIZE, word 4 is TEXT, and flags come from
// word 5 on. The art makes 0 points, so only the session's art count limits it.
bool ParseText(SessionLine& line, SessionStep* step) {
    TextArt art;
    bool locked = false, hidden = false;
    if (line.Arguments() < 4 || !line.Point(1, &art.origin) || !line.Float(3, &art.size) ||
        !line.Flags(5, {{"locked", &locked}, {"hidden", &hidden}}))
        return false;
    if (art.size <= 0) return line.Fail("SIZE must be positive");
    art.text = line.Text(4);
    return MakeArt(step, 0, [art = std::move(art), attributes = Attributes(locked, hidden)](Document& document) {
        document.AddText(art, document.currentStyle, attributes);
    });
}

// The test is written negated so that any value that compares false, such as NaN, fails along with
// 0, negatives, and values above the budget.
bool ParseTolerance(SessionLine& line, SessionStep* step) {
    float tolerance = 0;
    if (line.Arguments() != 1 || !line.Float(1, &tolerance)) return false;
    const float most = line.budget.tolerance;
    if (!(tolerance > 0 && tolerance <= most)) return line.Fail("T must be more than 0 and at most " + SvgNumber(most));
    return Do(step, [tolerance](Player& player) { player.host.document().tolerance = tolerance; });
}

// --- The host's settings ---

bool ParsePref(SessionLine& line, SessionStep* step) {
    // "none" in word 2 removes the key; any other word must parse as a number. The key is word 1's
    // text as written.
    float value = 0;
    const bool remove = line.Is(2, "none");
    if (line.Arguments() != 2 || (!remove && !line.Float(2, &value))) return false;
    return Do(step, [key = line.Text(1), value, remove](Player& player) {
        if (remove) {
            player.host.RemovePreference(key);
        } else {
            player.host.SetPreference(key, value);
        }
    });
}

bool ParseOptions(SessionLine& line, SessionStep* step) {
    int64_t word = 0;
    // The range accepts both signed and unsigned spellings of 32 bits. Going through uint32_t
    // keeps the bits, so both 4294967295 and -1 become the option word -1.
    if (line.Arguments() != 1 || !line.Integer(1, INT32_MIN, UINT32_MAX, &word)) return false;
    return Do(step, [word](Player& player) { player.host.SetOptionWord(static_cast<int32_t>(static_cast<uint32_t>(word))); });
}

// Only the player's held keys change; no message is sent. "keys none" clears both keys, and a line
// with no words does not match.
bool ParseKeys(SessionLine& line, SessionStep* step) {
    bool shift = false, alt = false;
    const bool none = line.Arguments() == 1 && line.Is(1, "none");
    if (line.Arguments() == 0 || (!none && !line.Keys(1, &shift, &alt))) return false;
    return Do(step, [shift, alt](Player& player) {
        player.heldShift = shift;
        player.heldAlt = alt;
    });
}

// --- Messages ---

// The plug-in hit-tests where the pointer moves to or presses.
bool PointerEvent(SessionLine& line, SessionStep* step, const char* selector, bool hitTests = false) {
    // Point(1) reads words 1 and 2, and the key flags start at word 3. Only move and down record
    // `hitAt`, because those are the events the plug-in hit-tests.
    Point at{};
    bool shift = false, alt = false;
    if (!line.Point(1, &at) || !line.Keys(3, &shift, &alt)) return false;
    if (hitTests) step->hitAt = at;
    return Send(step, [selector, at, shift, alt](Player& player) { player.Tool(selector, at, shift, alt); });
}

bool ParseMove(SessionLine& line, SessionStep* step) {
    if (!PointerEvent(line, step, kSelectorTrackCursor, true)) return false;
    // The run made by PointerEvent is wrapped, so the move is sent first and the cursor line is
    // written after it. A missing cursor id is reported as "none".
    step->run = [sendMove = step->run](Player& player, std::string* error) {
        sendMove(player, error);
        if (player.options.cursors || player.options.machine) {
            const auto cursor = player.host.CurrentCursorId();
            player.out << ReportLineText(ReportLine::kCursor, {player.where, cursor ? std::to_string(*cursor) : "none"}) << "\n";
        }
        return true;
    };
    return true;
}

bool ParseDown(SessionLine& line, SessionStep* step) { return PointerEvent(line, step, kSelectorMouseDown, true); }
bool ParseDrag(SessionLine& line, SessionStep* step) { return PointerEvent(line, step, kSelectorMouseDrag); }
bool ParseUp(SessionLine& line, SessionStep* step) { return PointerEvent(line, step, kSelectorMouseUp); }

// Several drag messages on the straight way from the last pointer position.
bool ParseDragTo(SessionLine& line, SessionStep* step) {
    // STEPS is read as a number and must be whole and between 1 and the budget's dragSteps. For
    // example, 2.5 fails.
    Point to{};
    float steps = 0;
    bool shift = false, alt = false;
    if (!line.Point(1, &to) || !line.Float(3, &steps) || !line.Keys(4, &shift, &alt)) return false;
    const size_t most = line.budget.dragSteps;
    if (steps < 1 || steps > static_cast<float>(most) || steps != std::floor(steps)) {
        return line.Fail("STEPS must be a whole number from 1 to " + std::to_string(most));
    }
    const auto count = static_cast<size_t>(steps);
    return Send(
        step,
        [to, count, shift, alt](Player& player) {
            // The start is the pointer when the step is played, not when the line is parsed.
            const Point from = player.pointer;
            for (size_t i = 1; i <= count; ++i) {
                // From (0, 0) to (10, 0) in 4 steps, t is 0.25, 0.5 and 0.75, giving x of 2.5, 5
                // and 7.5. The last message is sent at `to` itself, so float rounding cannot leave
                // the pointer short of it.
                const float t = static_cast<float>(i) / static_cast<float>(count);
                const Point at = i == count ? to : Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
                player.Tool(kSelectorMouseDrag, at, shift, alt);
            }
        },
        static_cast<uint32_t>(count));
}

bool ParseTool(SessionLine& line, SessionStep* step) {
    if (line.Arguments() != 1) return false;
    step->message = true;  // names the module's tool only after "Startup"
    // The name is looked up when the step is played, so an unknown tool fails the step with *error
    // at that point. "default" clears the target tool.
    step->run = [name = line.Text(1)](Player& player, std::string* error) {
        if (name == "default") {
            player.host.SetTargetTool(nullptr);
            player.targetSet = false;
            return true;
        }
        ToolHandle tool = player.host.ToolNamed(name);
        if (tool == nullptr) {
            *error = "the toolbox has no tool \"" + name + "\"";
            return false;
        }
        player.host.SetTargetTool(tool);
        player.targetSet = true;
        return true;
    };
    return true;
}

// Having nothing to undo is reported as a line of its own. The step still succeeds, so the session
// goes on.
bool ParseUndo(SessionLine& line, SessionStep* step) {
    return NoArguments(line) && Do(step, [](Player& player) {
               if (!player.host.document().UndoStep()) player.out << ReportLineText(ReportLine::kNothingToUndo, {player.where}) << "\n";
           });
}

bool ParseRedo(SessionLine& line, SessionStep* step) {
    return NoArguments(line) && Do(step, [](Player& player) {
               if (!player.host.document().RedoStep()) player.out << ReportLineText(ReportLine::kNothingToRedo, {player.where}) << "\n";
           });
}

bool ParseAbout(SessionLine& line, SessionStep* step) {
    // Send makes sure "Startup" goes before the About message. The host's answer is passed to the
    // player's Report under the About selector.
    return NoArguments(line) && Send(step, [](Player& player) { player.Report(kSelectorAbout, player.host.About()); });
}

bool ParseString(SessionLine& line, SessionStep* step) {
    // LIST and INDEX are checked against the 32-bit range before the casts below. TEXT is word 3
    // as written.
    int64_t list = 0, index = 0;
    if (line.Arguments() != 3 || !line.Integer(1, INT32_MIN, INT32_MAX, &list) || !line.Integer(2, INT32_MIN, INT32_MAX, &index))
        return false;
    return Do(step, [list, index, text = line.Text(3)](Player& player) {
        player.host.SetListEntry(static_cast<int32_t>(list), static_cast<int32_t>(index), text);
    });
}

bool ParseUnload(SessionLine& line, SessionStep* step) {
    return NoArguments(line) && Send(step, [](Player& player) { player.Report(kSelectorUnload, player.host.Unload()); });
}

// Unlike a Do step, this run returns host.Reload's own result, so a failed reload fails the step
// with *error. For that reason the message fields are set here directly rather than through Send.
bool ParseReload(SessionLine& line, SessionStep* step) {
    if (!NoArguments(line)) return false;
    step->message = true;
    step->messages = 1;
    step->run = [](Player& player, std::string* error) { return player.host.Reload(error); };
    return true;
}

// --- Faults ---

// CODE [NTH|every] from word `at` to the end of the line; nth 0 is every call.
bool FaultArguments(SessionLine& line, size_t at, ErrorCode* code, int* nth) {
    // CODE sits at word `at`, and NTH is an optional last word. For `fail "S" 3 -108 2`, `at` is
    // 3, CODE is -108 and nth is 2. Without NTH, nth is 1; with "every", nth is 0.
    if (line.Arguments() < at || line.Arguments() > at + 1 || !line.Code(at, code)) return false;
    if (*code == 0) return line.Fail("CODE must not be 0");
    int64_t count = 1;
    if (line.Is(at + 1, "every")) {
        count = 0;
    } else if (line.Arguments() == at + 1 && !line.Integer(at + 1, 1, 1000000, &count)) {
        return line.Fail("NTH must be 1 or more, or every");
    }
    *nth = static_cast<int>(count);
    return true;
}

// The suite word 1 names must be one whose calls a fault can fail on every
// platform: a fault on anything else would be armed and never fire.
bool FaultSuite(SessionLine& line, bool acquired) {
    // `acquired` is true for fail-acquire and fail-release. The basic suite is refused for those
    // but allowed for fail.
    const std::string name = line.Text(1);
    switch (FamilyOf(name)) {
        case CallFamily::kSuite: return true;
        case CallFamily::kBasic:
            return acquired ? line.Fail("the basic suite is not acquired or released: fail \"basic\" ENTRY fails its calls")
                            : true;
        case CallFamily::kOsCall:
            return line.Fail(name + " is the system's own call on Windows, where no fault can reach it");
        case CallFamily::kNone: break;
    }
    return line.Fail("the host has no suite \"" + name + "\"");
}

bool ParseFail(SessionLine& line, SessionStep* step) {
    int64_t entry = 0;
    ErrorCode code = 0;
    int nth = 1;
    // The suite is checked before the entry is parsed, so a wrong suite name is the error reported
    // first.
    if (line.Arguments() < 3 || !FaultSuite(line, false)) return false;
    if (!line.Integer(2, INT32_MIN, INT32_MAX, &entry) || !FaultArguments(line, 3, &code, &nth)) return false;
    // The entry must be one the host answers for this suite. The refusal lists those entries
    // joined with ", ", or "none" when there are none.
    const std::vector<int> answered = AnsweredEntries(line.Text(1));
    if (std::find(answered.begin(), answered.end(), entry) == answered.end()) {
        std::string list;
        for (const int n : answered) list += (list.empty() ? "" : ", ") + std::to_string(n);
        return line.Fail("\"" + line.Text(1) + "\" has no entry " + line.Text(2) + " that the host answers; it answers " +
                         (list.empty() ? "none" : list));
    }
    return Do(step, [suite = line.Text(1), entry, code, nth](Player& player) {
        player.host.faults().FailCall(suite, static_cast<int>(entry), code, nth);
    });
}

bool ParseFailAcquire(SessionLine& line, SessionStep* step) {
    ErrorCode code = 0;
    int nth = 1;
    if (line.Arguments() < 2 || !FaultSuite(line, true) || !FaultArguments(line, 2, &code, &nth)) return false;
    return Do(step, [suite = line.Text(1), code, nth](Player& player) { player.host.faults().FailAcquire(suite, code, nth); });
}

bool ParseFailRelease(SessionLine& line, SessionStep* step) {
    ErrorCode code = 0;
    int nth = 1;
    if (line.Arguments() < 2 || !FaultSuite(line, true) || !FaultArguments(line, 2, &code, &nth)) return false;
    return Do(step, [suite = line.Text(1), code, nth](Player& player) { player.host.faults().FailRelease(suite, code, nth); });
}

bool ParseClearFaults(SessionLine& line, SessionStep* step) {
    return NoArguments(line) && Do(step, [](Player& player) { player.host.faults().Clear(); });
}

// In the order `simhost --help` lists them.
constexpr SessionCommand kCommands[] = {
    {"document", "document W H", "the artboard's size (the picture)", ParseDocument},
    {"background", "background #rrggbb", "the picture's ground colour", ParseBackground},
    {"title", "title \"TEXT\"", "the picture's title", ParseTitle},
    {"grid", "grid isometric SPACING [X Y] | grid none", "faint isometric guide lines through (X, Y) (picture only)",
     ParseGrid},
    {"layer", "layer NAME [hidden] [locked]", "adds a layer on top and makes it current", ParseLayer},
    {"current-layer", "current-layer NAME", "new art goes to this layer", ParseCurrentLayer},
    {"lock-layer", "lock-layer NAME on|off", "locks or unlocks a layer: no art can be made on a locked layer",
     ParseLockLayer},
    {"style", "style [fill C|none] [stroke C|none] [width W]",
     "the current path style (new art and the tool's lines take it)", ParseStyle},
    {"path", "path [closed] [locked] [hidden] P P ...",
     "existing path art; P is x,y (a corner) or x,y:inx,iny:outx,outy", ParsePath},
    {"text", "text X Y SIZE \"TEXT\" [locked] [hidden]", "existing text art (art that is not a path)", ParseText},
    {"tolerance", "tolerance T",
     "the hit test's tolerance in document units, more than 0 and at most {most-tolerance} (default "
     "{default-tolerance}); a view sets it to its pixels / zoom",
     ParseTolerance},
    {"pref", "pref KEY VALUE | pref KEY none", "a real-number preference (e.g. {angle-key}); none removes it",
     ParsePref},
    {"options", "options WORD", "the plug-in's option word (32 bits) before \"Startup\"", ParseOptions},
    {"keys", "keys [shift] [alt] | keys none", "keys held for the following events", ParseKeys},
    {"move", "move X Y [shift] [alt]", "\"AI Track Cursor\" at (X, Y)", ParseMove},
    {"down", "down X Y [shift] [alt]", "\"AI Mouse Down\" at (X, Y)", ParseDown},
    {"drag", "drag X Y [shift] [alt]", "\"AI Mouse Drag\" to (X, Y)", ParseDrag},
    {"up", "up X Y [shift] [alt]", "\"AI Mouse Up\" at (X, Y)", ParseUp},
    {"drag-to", "drag-to X Y STEPS [shift] [alt]",
     "STEPS drag messages (1 to {drag-steps}) from the pointer's last position", ParseDragTo},
    {"tool", "tool NAME | tool default",
     "tool messages go to tool NAME (e.g. \"Pen\") or to the module's own", ParseTool},
    {"undo", "undo", "the user's undo: takes back the last press (or other step)", ParseUndo},
    {"redo", "redo", "the user's redo: makes again the last step undone (until a new step)", ParseRedo},
    {"about", "about", "sends \"SP Interface\"/\"About\" (the About box opens and is drawn)", ParseAbout},
    {"string", "string LIST INDEX \"TEXT\"",
     "entry INDEX of string list LIST reads TEXT instead of the module's string; \"\" makes it a missing entry, "
     "which ends an error list",
     ParseString},
    {"unload", "unload", "sends \"SP Access\"/\"Unload\" and closes the module", ParseUnload},
    {"reload", "reload", "opens the module again and sends \"Reload\"", ParseReload},
    {"fail", "fail \"SUITE\" ENTRY CODE [NTH|every]",
     "the NTH next call (default 1) of entry ENTRY of SUITE (one of the host's suites, or \"basic\") fails with "
     "CODE (12, -108 or 'parm'; not 0)",
     ParseFail},
    {"fail-acquire", "fail-acquire \"SUITE\" CODE [NTH|every]", "the same for acquiring the suite", ParseFailAcquire},
    {"fail-release", "fail-release \"SUITE\" CODE [NTH|every]", "the same for releasing the suite", ParseFailRelease},
    {"clear-faults", "clear-faults", "disarms every fault", ParseClearFaults},
};

// A row's verb is the first word of its usage, which errors and the help quote.
constexpr bool UsagesBeginWithTheirVerbs() {
    // `rest` is what follows the verb in the usage; min keeps substr inside the usage when the
    // verb is longer. The verb "drag" with usage "drag-to ..." fails here, because rest begins
    // with '-'.
    for (const SessionCommand& command : kCommands) {
        const std::string_view rest = command.usage.substr(std::min(command.verb.size(), command.usage.size()));
        if (!command.usage.starts_with(command.verb) || !(rest.empty() || rest.front() == ' ')) return false;
    }
    return true;
}
// Checked while compiling, so a row whose usage does not start with its verb stops the build.
static_assert(UsagesBeginWithTheirVerbs());

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const SessionCommand> SessionCommands() { return kCommands; }

// Each placeholder in a row's meaning is replaced by the figure it names, taken from the budget or
// the document's default.
std::string CommandMeaning(const SessionCommand& command, const InputBudget& budget) {
    const std::pair<std::string_view, std::string> figures[] = {
        {"{most-tolerance}", SvgNumber(budget.tolerance)},
        {"{default-tolerance}", SvgNumber(Document::kDefaultTolerance)},
        {"{drag-steps}", std::to_string(budget.dragSteps)},
        {"{angle-key}", kConstrainAnglePreference},
    };
    std::string meaning(command.meaning);
    for (const auto& [name, figure] : figures) {
        // The search resumes past the inserted figure, so it never scans text it has just written.
        // With dragSteps 50, "{drag-steps}" becomes "50" and the search continues after it.
        for (size_t at = meaning.find(name); at != std::string::npos; at = meaning.find(name, at + figure.size())) {
            meaning.replace(at, name.size(), figure);
        }
    }
    return meaning;
}

}  // namespace simhost
