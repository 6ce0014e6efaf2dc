// The functions the page calls (simhost/web/trax.js). Each answer stays valid
// until the next call.
#include <emscripten/emscripten.h>

#include <string>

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

EMSCRIPTEN_KEEPALIVE const char* trax_open(const char* session) { return Answer(app.Open(session)); }
EMSCRIPTEN_KEEPALIVE const char* trax_play(const char* lines) { return Answer(app.Play(lines)); }
EMSCRIPTEN_KEEPALIVE const char* trax_session() { return Answer(app.SessionText()); }
EMSCRIPTEN_KEEPALIVE const char* trax_picture() { return Answer(app.Picture()); }
EMSCRIPTEN_KEEPALIVE const char* trax_cursor(int id) { return Answer(app.Cursor(id)); }
EMSCRIPTEN_KEEPALIVE const char* trax_demo() { return simhost::kDemoSession; }

}
