// simhost: plays a session of pointer events through the plug-in module and
// writes the document as SVG. `simhost --help` and docs/simhost.md tell how.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "simhost/app/Arguments.h"
#include "simhost/host/Host.h"
#include "simhost/platform/OsCalls.h"
#include "simhost/render/BoxPicture.h"
#include "simhost/session/Session.h"
#include "simhost/render/Svg.h"
#include "simhost/sweep/Sweep.h"

namespace simhost {
extern const char* const kDemoSession;
}

namespace {

constexpr int kExitFailure = 1;   // the module or the output could not be handled
constexpr int kExitBadInput = 2;  // bad arguments or a bad session

// A box's kind, for its picture's name: its name in lower case, without "dialog".
std::string BoxKind(const std::string& name) {
    std::string kind;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            kind.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        } else if (!kind.empty() && kind.back() != '-') {
            kind.push_back('-');
        }
    }
    while (!kind.empty() && kind.back() == '-') kind.pop_back();
    const std::string suffix = "-dialog";
    if (kind.size() > suffix.size() && kind.ends_with(suffix)) kind.resize(kind.size() - suffix.size());
    return kind.empty() || kind == "dialog" ? "box" : kind;
}

struct BoxFile {
    std::filesystem::path path;
    std::string title;
    std::string picture;
};

// A picture of every closed box, named STEM.KIND.svg, then STEM.KIND-2.svg ...
std::vector<BoxFile> BoxPictures(simhost::Host& host, const std::filesystem::path& dir, const std::string& stem) {
    std::vector<BoxFile> pictures;
    std::map<std::string, int> seen;
    for (const simhost::ClosedBox& box : host.dialogs().Boxes()) {
        const std::string kind = BoxKind(box.name);
        const int ordinal = ++seen[kind];
        const auto path = dir / (stem + "." + kind + (ordinal > 1 ? "-" + std::to_string(ordinal) : "") + ".svg");
        pictures.push_back(BoxFile{path, box.title, simhost::RenderBoxSvg(box, host.Resources())});
    }
    return pictures;
}

// Charges the pictures' bytes to the session's meter, before any is written;
// false with "SESSION:end: reason" when it cannot pay for them all.
bool ChargePictures(simhost::Host& host, const std::string& drawing, const std::vector<BoxFile>& boxes,
                    const std::string& session, std::string* error) {
    size_t bytes = drawing.size();
    for (const BoxFile& box : boxes) bytes += box.picture.size();
    if (host.meter().Charge(bytes, simhost::WorkPrice::kWrittenByte)) return true;
    *error = session + ":end: the pictures are not written: " + host.meter().Reason();
    return false;
}

// "1 line", "2 lines".
std::string Counted(int count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

int Failure(const std::string& message) {
    std::cerr << "simhost: " << message << "\n";
    return kExitFailure;
}

int BadInput(const std::string& message) {
    std::cerr << "simhost: " << message << "\n";
    return kExitBadInput;
}

// Reads a session file, at most one byte past the session budget: the parser
// then names the line that passes it, and a huge file is never read whole.
bool ReadFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const size_t most = simhost::kDefaultBudget.sessionBytes + 1;
    text->clear();
    std::vector<char> buffer(65536);
    while (text->size() < most) {
        in.read(buffer.data(), static_cast<std::streamsize>(std::min(buffer.size(), most - text->size())));
        text->append(buffer.data(), static_cast<size_t>(in.gcount()));
        if (!in) break;
    }
    return !in.bad();
}

// How long the real boxes (Windows) stay up before OK is pressed.
void HoldBoxes(const simhost::ProgramSettings& settings, simhost::Host& host) {
    host.dialogs().holdMs = settings.holdMs;
    host.dialogs().pressOkWhen = settings.pressOkWhen;
}

// --sweep SESSION: the transcript on standard output, the status from how the runs went.
int SweepSession(const simhost::ProgramSettings& settings) {
    using namespace simhost;
    const PlayOptions& play = settings.play;
    if (!settings.session.empty() || !settings.svg.empty() || !settings.boxes.empty() || play.trace || play.cursors ||
        play.machine) {
        return BadInput("--sweep draws no picture and prints its own lines: it takes no SESSION, --svg, --boxes, "
                        "--trace, --cursors or --machine\n" + Synopsis());
    }
    std::string text, error;
    if (!ReadFile(settings.sweep, &text)) return BadInput("cannot read session file " + settings.sweep);
    const auto session = Session::Parse(text, settings.sweep, &error);
    if (!session) return BadInput(error);
    const ModuleLoader load = SweepModuleLoader(settings.module, settings.resources,
                                                [&settings](Host& host) { HoldBoxes(settings, host); });
    // The file's name alone, and "\n" line ends: the transcript is the same
    // wherever the session lies, on every platform.
    WriteStandardOutputAsIs();
    const std::string name = std::filesystem::path(settings.sweep).filename().string();
    switch (Sweep(*session, name, load, std::cout, &error)) {
        case SweepEnd::kKept: return 0;
        case SweepEnd::kBroken: return kSweepBrokenStatus;
        case SweepEnd::kSweepError: return kSweepErrorStatus;
        case SweepEnd::kNoModule: return Failure(error);
        case SweepEnd::kUnsweepable: return BadInput(error);
    }
    return kExitFailure;
}

// Writes the drawing, then each box's picture (making their folder first).
int WritePictures(const std::filesystem::path& svg, const std::string& drawing, const std::filesystem::path& dir,
                  const std::vector<BoxFile>& boxes, bool machine) {
    std::string error;
    if (!simhost::WriteFileAtomically(svg, drawing, &error)) return Failure(error);
    if (!boxes.empty() && !dir.empty()) {
        std::error_code failure;
        std::filesystem::create_directories(dir, failure);
        if (failure) return Failure("cannot make " + dir.string() + ": " + failure.message());
    }
    for (const BoxFile& box : boxes) {
        if (!simhost::WriteFileAtomically(box.path, box.picture, &error)) return Failure(error);
        if (!machine) std::cout << "simhost: box \"" << box.title << "\" drawn in " << box.path.string() << "\n";
    }
    return 0;
}

void PrintSummary(const simhost::PlayResult& result, const std::filesystem::path& svg) {
    std::cout << "simhost: " << Counted(result.linesDrawn - result.emptyPaths, "line") << " drawn, ";
    if (result.emptyPaths > 0) std::cout << Counted(result.emptyPaths, "drag") << " drew no line, ";
    std::cout << Counted(result.errorsReported, "error") << " reported; picture: " << svg.string() << "\n";
}

// SESSION, or the demo without one: played, then its drawing and its boxes'
// pictures written beside it (or where --svg and --boxes say).
int PlaySession(simhost::ProgramSettings& settings) {
    using namespace simhost;
    std::filesystem::path& svg = settings.svg;
    std::string text;
    std::string sessionName = "demo.session";
    if (settings.session.empty()) {
        text = kDemoSession;
        if (svg.empty()) svg = "trax-demo.svg";
    } else {
        if (!ReadFile(settings.session, &text)) return BadInput("cannot read session file " + settings.session);
        sessionName = settings.session;
        if (svg.empty()) svg = std::filesystem::path(settings.session).stem().string() + ".svg";
    }
    std::string error;
    const auto session = Session::Parse(text, sessionName, &error);
    if (!session) return BadInput(error);

    Host host;
    HoldBoxes(settings, host);
    // Writing down every host call is most of a message's cost: only --trace prints them.
    host.SetTracing(settings.play.trace);
    if (!host.Load(settings.module, settings.resources, &error)) return Failure(error);
    PlayResult result;
    if (!session->Play(host, std::cout, settings.play, &result, &error)) return BadInput(error);

    const auto drawing = RenderSvg(host.document(), &error);
    if (!drawing) return Failure(svg.string() + ": " + error + "; nothing written");
    const std::filesystem::path dir = settings.boxes.empty() ? svg.parent_path() : settings.boxes;
    const auto boxes = BoxPictures(host, dir, svg.stem().string());
    // The pictures are bytes written too: the session's budget pays for them as for its report.
    if (!ChargePictures(host, *drawing, boxes, sessionName, &error)) return BadInput(error);
    if (const int status = WritePictures(svg, *drawing, dir, boxes, settings.play.machine); status != 0) return status;
    if (!settings.play.machine) PrintSummary(result, svg);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace simhost;
    ProgramSettings settings;
    settings.module = SIMHOST_DEFAULT_MODULE;
    std::string message;
    const std::span<const char* const> arguments(argv, static_cast<size_t>(argc));
    if (!ReadArguments(arguments.subspan(arguments.empty() ? 0 : 1), &settings, &message)) return BadInput(message);
    if (settings.help) {
        WriteHelp(std::cout);
        return 0;
    }
    return settings.sweep.empty() ? PlaySession(settings) : SweepSession(settings);
}
