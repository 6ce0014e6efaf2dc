// Every bound simhost puts on what a user hands it: a module file, a session,
// the pictures drawn from them. Readers take the budget and charge what they
// read against it; past a bound the answer is an error that names what ran
// over, never an allocation of gigabytes, a hang or a signal. The bounds lie
// far above anything a real plug-in or a hand-written session needs, and low
// enough that a 32-bit simhost.exe and the page (both a 4 GiB address space)
// stay well within their memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simhost {

struct InputBudget {
    // Module files (PE images and .res files) and their resource trees.
    size_t moduleFileBytes = size_t{256} << 20;
    size_t resourceDirectoryEntries = size_t{1} << 20;  // visits; directories may share children
    size_t resourceLeaves = 65536;
    size_t resourceBytes = size_t{256} << 20;  // all leaves' data together
    size_t resourceNameUnits = 1024;            // one resource name, in UTF-16 units
    size_t resourceNameBytes = size_t{1} << 20;  // all names copied out of the tree together
    uint32_t exportNames = 65536;
    size_t imports = 4096;  // DLLs, and functions of one DLL
    size_t peNameBytes = 4096;  // one export or import name

    // Images in resources (icons, cursors, bitmaps): judged from their header,
    // before any pixel is decoded.
    int imageSide = 4096;
    uint64_t imagePixels = uint64_t{1} << 22;  // 16 MiB as RGBA

    // Sessions: their text, what their commands make, and the messages they
    // send (about 10 us each natively, so a session ends within seconds
    // unless its art is piled up where every hit test has to look).
    size_t sessionBytes = size_t{16} << 20;
    size_t sessionLineBytes = 65536;
    size_t textBytes = 4096;  // one word or quoted text of a line (a title, a name, a number)
    size_t sessionLayers = 1024;  // layers a session defines
    size_t pathPoints = 16384;  // one path's points
    size_t sessionArts = 100000;  // paths and texts the session's commands make
    size_t sessionPoints = size_t{1} << 20;  // the points of all those paths together
    size_t dragSteps = 1000;  // the drag messages of one drag-to
    size_t sessionMessages = 1000000;  // messages to the module; a drag-to counts each of its steps
    size_t sessionBoxes = 256;  // boxes a session opens (each is drawn as a picture of its own)
    float documentSide = 100000.0f;  // the artboard's width and height, in units

    // Pictures written from a document.
    size_t gridLines = 4096;  // guide lines of all families together
    size_t pictureBytes = size_t{32} << 20;  // one SVG or PNG
};

// The bounds every reader uses unless a test hands it smaller ones.
inline constexpr InputBudget kDefaultBudget{};

}  // namespace simhost
