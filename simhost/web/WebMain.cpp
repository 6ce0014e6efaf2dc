// The functions the page's worker calls (simhost/web/page/worker.js). Each answer stays
// valid until the next call. Text comes in as UTF-8 bytes with their count, so
// that every byte of an opened file (a NUL too) reaches the session reader.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "host/PluginFacts.h"
#include "simhost/formats/Budget.h"
#include "simhost/web/WebApp.h"

namespace simhost {
extern const char* const kDemoSession;
}

namespace {

simhost::WebApp app("/TraxTool.res");  // embedded by the link (simhost/web/CMakeLists.txt)
std::string answer;

const char* Answer(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* trax_open(const char* session, size_t bytes) {
    return Answer(app.Open(std::string(session, bytes)));
}
EMSCRIPTEN_KEEPALIVE const char* trax_play(const char* lines, size_t bytes) {
    return Answer(app.Play(std::string(lines, bytes)));
}
// The largest session file the page hands over; a larger one is refused unread.
EMSCRIPTEN_KEEPALIVE size_t trax_session_bytes() { return simhost::kDefaultBudget.sessionBytes; }
// The most a session's tolerance line may say, in document units.
EMSCRIPTEN_KEEPALIVE float trax_most_tolerance() { return simhost::kDefaultBudget.tolerance; }
// The key of the preference that holds the constrain angle, as a `pref` line names it.
EMSCRIPTEN_KEEPALIVE const char* trax_constrain_preference() { return kConstrainAnglePreference; }
EMSCRIPTEN_KEEPALIVE const char* trax_session() { return Answer(app.SessionText()); }
EMSCRIPTEN_KEEPALIVE const char* trax_session_since(size_t from) { return Answer(app.SessionSince(from)); }
EMSCRIPTEN_KEEPALIVE const char* trax_picture() { return Answer(app.Picture()); }
EMSCRIPTEN_KEEPALIVE const char* trax_cursor(int id) { return Answer(app.Cursor(id)); }
EMSCRIPTEN_KEEPALIVE const char* trax_demo() { return Answer(simhost::kDemoSession); }
// The bytes of the last answer: the page reads them as they are, NULs too, without looking for an end.
EMSCRIPTEN_KEEPALIVE size_t trax_answer_bytes() { return answer.size(); }

}
