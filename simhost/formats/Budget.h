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
    // Module files (PE images and .res files) and their resource trees. A real
    // plug-in module is well under a megabyte and holds a few dozen resources;
    // a 32-bit simhost.exe may hold the file and a copy of its resources at once.
    size_t moduleFileBytes = size_t{64} << 20;
    size_t resourceDirectoryEntries = size_t{1} << 20;  // visits; directories may share children
    size_t resourceLeaves = 65536;
    size_t resourceBytes = size_t{64} << 20;    // all leaves' data together
    size_t resourceNameUnits = 1024;            // one resource name, in UTF-16 units
    size_t resourceNameBytes = size_t{4} << 20;  // all names read or copied out of the tree together
    size_t resourceTextUnits = 4096;            // one text inside a resource (a dialog's title, a version key)
    size_t peSections = 96;                     // as many as a loader maps
    uint32_t exportNames = 65536;
    size_t imports = 4096;                      // DLLs, and functions of all DLLs together
    size_t peNameLength = 4096;                 // one export or import name, or the entry point's, in bytes
    size_t peNameBytes = size_t{1} << 20;       // all export and import names together
    size_t dialogItems = 1024;                  // controls of one dialog template
    size_t versionNodes = 4096;                 // nodes of the version block

    // Images in resources (icons, cursors, bitmaps): judged from their header,
    // before any pixel is decoded.
    int imageSide = 4096;
    uint64_t imagePixels = uint64_t{1} << 22;  // 16 MiB as RGBA
    int cursorSide = 256;                      // as wide as a cursor directory entry can say
    size_t pngChunks = 16384;                  // far more than an encoder splits a full-sized image into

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
    // Art the hit tests of a session look at, together (about 100 ns each):
    // 100 000 paths piled at one spot make every pointer message look at all.
    uint64_t hitCandidates = uint64_t{1} << 27;
    size_t sessionBoxes = 256;  // boxes a session opens (each is drawn as a picture of its own)
    float documentSide = 100000.0f;  // the artboard's width and height, in units
    // The hit test's tolerance, in units (a view sets it to its pixels over its
    // zoom): past it one hit test would weigh every art of a large drawing.
    float tolerance = 1000.0f;

    // A fault sweep: the calls of its plain play times its runs (three a call),
    // reckoned before the first failing run. Each run replays the session up to
    // its call, so the work grows as the square of the session: the demo's
    // sweep is about 1.2e9, a session of 2000 hovers 5e10 (hours).
    uint64_t sweepCalls = uint64_t{1} << 32;

    // Pictures written from a document.
    size_t gridLines = 4096;  // guide lines of all families together
    size_t pictureBytes = size_t{32} << 20;  // one SVG or PNG
};

// The bounds every reader uses unless a test hands it smaller ones.
inline constexpr InputBudget kDefaultBudget{};

}  // namespace simhost
