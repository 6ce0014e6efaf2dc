// What a picture of the document shows around its art: the artboard, the
// ground under it, the guide lines over it and the title. A session sets it.
#pragma once

#include <string>

#include "host/Records.h"

namespace simhost {

struct Frame {
    float width = 600.0f;   // the artboard, in document units (one unit is one pixel)
    float height = 400.0f;
    std::string background = "#ffffff";
    float gridSpacing = 0.0f;  // isometric guide lines; 0: none
    Point gridOrigin{};        // a point the guide lines pass through
    std::string title;
};

}  // namespace simhost
