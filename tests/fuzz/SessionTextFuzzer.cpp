// libFuzzer harness: any text as a session, through the page's own code
// (WebApp, built natively here with the plug-in linked in, as the page's
// WebAssembly program has it). The text before the first form feed opens the
// drawing, as the page opens a session file or its demo; each line after it
// is played on its own, as the page plays one line per pointer event.
//
// Beyond the sanitizers' findings, a run is broken when
// - an answer, or all of them together, passes 64 MB;
// - what the page kept does not parse as a session file, or, opened again on
//   a fresh page, does not draw the same picture: a session the page played
//   must replay to the same drawing.
// - a host call of the module's was not charged to the work meter.
// The page plays within the default budget but for its work and boxes: the
// work meter stops a run at some 20 ms of simhost's work natively, a few
// hundred messages, whatever the machine's load (the hostile session tests
// run simhost at the default bounds). libFuzzer's -timeout (scripts/fuzz-one) is only
// a backstop for a hang the meter does not see.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simhost/session/Session.h"
#include "simhost/web/WebApp.h"

namespace {

constexpr size_t kMostOutput = size_t{64} << 20;

simhost::InputBudget PageBudget() {
    simhost::InputBudget budget = simhost::kDefaultBudget;
    budget.sessionWork = 20'000'000;
    budget.sessionBoxes = 8;
    return budget;
}

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "session_text_fuzzer: %s\n", what.c_str());
    std::abort();
}

// The answers of one page, charged against kMostOutput.
class Answers {
public:
    const std::string& Charge(const std::string& answer, const char* call) {
        total_ += answer.size();
        if (total_ > kMostOutput) {
            Broken(std::string(call) + " brought the page's answers to " + std::to_string(total_) + " bytes");
        }
        return answer;
    }

private:
    size_t total_ = 0;
};

// Every host call the module made is on the meter, unless the meter ran out
// (then calls are refused uncharged): work the meter does not see is work
// that no budget bounds.
void ExpectCallsCharged(const simhost::Host& host) {
    const simhost::WorkMeter& meter = host.meter();
    const auto calls = static_cast<uint64_t>(host.probes().CallsMade());
    if (!meter.Spent() && calls * simhost::WorkPrice::kHostCall > meter.Used()) {
        Broken(std::to_string(calls) + " host calls made, but the meter has charged only " + std::to_string(meter.Used()) +
               " units");
    }
}

struct PageEnd {
    std::string picture;
    std::string kept;
};

// Opens `opening` on a fresh page and plays `lines` one by one. The page (and
// its host, which holds the linked plug-in) is gone on return.
PageEnd PlayOnPage(std::string_view opening, std::string_view lines) {
    simhost::WebApp page(TRAX_RESOURCES_PATH, PageBudget());
    Answers answers;
    answers.Charge(page.Open(std::string(opening)), "Open");
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = std::min(lines.find('\n', at), lines.size() - 1);
        answers.Charge(page.Play(std::string(lines.substr(at, end + 1 - at))), "Play");
        at = end + 1;
    }
    if (page.OpenHost() != nullptr) ExpectCallsCharged(*page.OpenHost());
    PageEnd result;
    result.picture = answers.Charge(page.Picture(), "Picture");
    result.kept = answers.Charge(page.SessionText(), "SessionText");
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(input.find('\f'), input.size());
    const std::string_view rest = split < input.size() ? input.substr(split + 1) : std::string_view();
    const PageEnd played = PlayOnPage(input.substr(0, split), rest);

    std::string error;
    if (!simhost::Session::Parse(played.kept, "page.session", &error, PageBudget())) {
        Broken("the page kept a session that does not parse: " + error + "\n" + played.kept);
    }
    // Opening the very text that was opened, and nothing more, would only do it all again.
    if (rest.empty() && played.kept == input.substr(0, split)) return 0;
    const PageEnd replayed = PlayOnPage(played.kept, {});
    if (replayed.kept != played.kept) Broken("the kept session, opened again, kept\n" + replayed.kept);
    if (replayed.picture != played.picture) {
        Broken("the kept session drew another picture when opened again:\n" + played.kept + "\n--- played\n" +
               played.picture + "\n--- replayed\n" + replayed.picture);
    }
    return 0;
}
