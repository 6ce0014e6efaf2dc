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

    // Sessions: their text and the shape of their lines. What playing them
    // costs is on the work meter below.
    size_t sessionBytes = size_t{16} << 20;
    size_t sessionLineBytes = 65536;
    size_t textBytes = 4096;  // one word or quoted text of a line (a title, a name, a number)
    size_t sessionLayers = 1024;  // layers a session defines
    size_t pathPoints = 16384;  // one path's points
    size_t sessionArts = 100000;  // paths and texts the session's commands make
    size_t sessionPoints = size_t{1} << 20;  // the points of all those paths together
    size_t dragSteps = 1000;  // the drag messages of one drag-to
    // All the work of one playing of a session, in WorkPrice units (about a
    // nanosecond each): some 10 s natively, 250 MiB kept, 64 MiB written.
    uint64_t sessionWork = uint64_t{10'000'000'000};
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
    // Lines whose parsed steps a sweep keeps, so that its runs do not parse
    // them again; a longer session is parsed anew at each run. A step takes
    // some hundred bytes beside its line's text.
    size_t sweepKeptSteps = size_t{1} << 16;

    // Pictures written from a document.
    size_t gridLines = 4096;  // guide lines of all families together
    size_t pictureBytes = size_t{32} << 20;  // one SVG or PNG
};

// What each piece of a session's work costs on the work meter (WorkMeter.h),
// in units of about a nanosecond of this machine natively (2 shared cores, a
// RelWithDebInfo simhost, user time of sessions made of that work alone).
// Work that keeps memory or writes bytes is priced by the byte instead, so
// that the whole budget buys at most 250 MiB kept and 64 MiB written.
struct WorkPrice {
    // A message to the module, its own host calls aside. The plug-in's
    // messages take about 11 us each with the some 65 host calls each makes
    // (1.1 million moves over an empty document: 12 s).
    static constexpr uint64_t kMessage = 4000;
    // One host call the module makes (counted, faults looked up, its work):
    // about 0.1 us; a module that calls on past the meter has its calls fail.
    static constexpr uint64_t kHostCall = 100;
    // The host calls a line's check keeps room for, per message, before it is
    // sent: twice what the plug-in makes.
    static constexpr uint64_t kMessageCalls = 128;
    // One art the hit test's index offers as near the point: found, sorted
    // into paint order, priced before the message and looked up again in the
    // hit test (about 400 ns for both, 20 000 art piled at one spot).
    static constexpr uint64_t kHitArt = 500;
    // One segment the segment index offers: an anchor, its two handles and the
    // straight piece after it (about 15 ns).
    static constexpr uint64_t kHitSegment = 30;
    // A curved piece instead: 64 samples and a narrowing search (about 2 us).
    static constexpr uint64_t kHitCurve = 3000;
    // A segment filed in the hit index (once per art changed), about 40 ns.
    static constexpr uint64_t kFiledSegment = 60;
    // Parsing a line of a session as it is played (0.1 to 0.3 us).
    static constexpr uint64_t kLine = 300;
    // A byte kept until the session ends: the session's text, points, art, undo.
    static constexpr uint64_t kKeptByte = 40;
    // A byte written to the report (a picture keeps its own bound, pictureBytes).
    static constexpr uint64_t kWrittenByte = 150;
};

// The bounds every reader uses unless a test hands it smaller ones.
inline constexpr InputBudget kDefaultBudget{};

}  // namespace simhost
