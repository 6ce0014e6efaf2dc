/*
 * Serves the plug-in a host whose every entry does the least it can. Each entry adds one to a
 * shared counter, then answers with a fixed value, a fixed handle or the one static globals block,
 * and never looks at a document. Basic fills the suite tables on its first call and returns the
 * basic suite, whose Acquire hands the plug-in those tables by name; suites given no entries here
 * get a table of null entries. HoldKeys sets what the imported keyboard call reports, and Calls
 * reads the counter, so a caller can tell how many host calls a message took.
 */
#include "bench/TrivialHost.h"

#include <cstring>

#include "host/Platform.h"
#include "host/SuiteList.h"
#include "shell/SuiteTable.h"

namespace trivial_host {

namespace {

// Counts the calls of every entry, the three OS calls included; only Calls reads it.
int64_t calls = 0;
bool shiftDown = false;
bool altDown = false;
// The only block AllocateBlock hands out: every request gets this same address, so a second
// allocation shares the first one's memory.
alignas(16) unsigned char globalsBlock[1024];
// Only its address is used, as the plug-in reference that Plugin returns on every call.
char identity;

// Turns a small number into a handle; the handles made this way are only handed back to the
// plug-in, never followed here.
template <typename Handle>
Handle HandleOf(uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

// --- The entries: count, answer, return ---
ErrorCode Acquire(const char* name, int32_t version, const void** suite);
ErrorCode Release(const char*, int32_t) { return ++calls, kNoError; }
int32_t SameName(const char* a, const char* b) { return ++calls, std::strcmp(a, b) == 0; }

ErrorCode AllocateBlock(size_t size, const char*, void** block) {
    ++calls;
    // A request over the 1024 bytes of globalsBlock fails with -108 and leaves *block unwritten.
    if (size > sizeof globalsBlock) return -108;
    *block = globalsBlock;
    return kNoError;
}
ErrorCode FreeBlock(void*) { return ++calls, kNoError; }
ErrorCode ReadOptions(PluginRef, int32_t* options) { return ++calls, *options = 0, kNoError; }
ErrorCode WriteOptions(PluginRef, int32_t) { return ++calls, kNoError; }
// Writes "Trax" whatever list, index or buffer size is asked for, so the buffer must hold at least
// five bytes.
ErrorCode ReadListString(PluginRef, int32_t, int32_t, char* buffer, int32_t) {
    return ++calls, std::strcpy(buffer, "Trax"), kNoError;
}
// The handle is the resource number itself: base 16050 and index 1 give the handle 16051.
IconHandle IconFromResource(PluginRef, int32_t baseId, int32_t index) {
    return ++calls, HandleOf<IconHandle>(static_cast<uintptr_t>(baseId + index));
}
// Always 1, never kIconTypeUnusable, so registration goes on to add the second icon.
uint8_t IconType(IconHandle) { return ++calls, 1; }
ErrorCode ToolNumberByName(const char*, int16_t* number) { return ++calls, *number = 3, kNoError; }
ErrorCode AddTool(PluginRef, const char*, const ToolDescription*, int32_t, ToolHandle* tool) {
    return ++calls, *tool = HandleOf<ToolHandle>(0x7001), kNoError;
}
ErrorCode AddToolIcon(ToolHandle, IconHandle) { return ++calls, kNoError; }

ErrorCode UndoRecentChanges() { return ++calls, kNoError; }
// These answer with fixed values whatever their arguments; of the math entries, only
// AddVectorToPoint computes from its inputs.
float DirectionBetween(const Point*, const Point*) { return ++calls, 0.6f; }
float DistanceBetween(const Point*, const Point*) { return ++calls, 100.0f; }
float RadiansToDegrees(float) { return ++calls, 34.4f; }
float DegreesToRadians(float) { return ++calls, 0.5236f; }
void VectorFromPolar(float, float, Point* vector) { ++calls, *vector = Point{86.6f, 50.0f}; }
void AddVectorToPoint(const Point* point, const Point* vector, Point* result) {
    ++calls, *result = Point{point->x + vector->x, point->y + vector->y};
}
ErrorCode ReadRealPreference(const char*, const char*, double* value) { return ++calls, *value = 15.0, kNoError; }
ErrorCode FirstArtOfLayer(LayerHandle, ArtHandle* first) { return ++calls, *first = HandleOf<ArtHandle>(0xA1), kNoError; }
ErrorCode CreateArt(int16_t, int16_t, ArtHandle, ArtHandle* created) {
    return ++calls, *created = HandleOf<ArtHandle>(0xA2), kNoError;
}
ErrorCode SetSegmentCount(ArtHandle, int16_t) { return ++calls, kNoError; }
ErrorCode StoreSegments(ArtHandle, int16_t, int16_t, const PathSegment*) { return ++calls, kNoError; }
ErrorCode SetClosed(ArtHandle, int32_t) { return ++calls, kNoError; }
ErrorCode ReadCurrentPathStyle(PathStyle* style, PathStyleMap*) { return ++calls, *style = PathStyle{}, kNoError; }
ErrorCode ApplyPathStyle(ArtHandle, const PathStyle*) { return ++calls, kNoError; }

BlocksSuite blocks;
PluginSuite plugin;
RealMathSuite realMath;
ArtSuite art;
PathSuite path;
PathStyleSuite pathStyle;
UndoSuite undo;
PreferenceSuite preference;
ToolSuite tool;
AdmBasicSuite admBasic;
IconSuite icon;
const BasicSuite basic = {Acquire, Release, SameName};

// The table of each suite: the ones above, and for the suites no drag calls an empty one.
HostProc emptyTable[80];
template <typename Table>
const void* TableOf() {
    // A suite without a table of its own may be read through emptyTable only if it fits in the 80
    // entries; otherwise the build fails here.
    static_assert(sizeof(Table) <= sizeof emptyTable);
    return emptyTable;
}
template <> const void* TableOf<BlocksSuite>() { return &blocks; }
template <> const void* TableOf<PluginSuite>() { return &plugin; }
template <> const void* TableOf<RealMathSuite>() { return &realMath; }
template <> const void* TableOf<ArtSuite>() { return &art; }
template <> const void* TableOf<PathSuite>() { return &path; }
template <> const void* TableOf<PathStyleSuite>() { return &pathStyle; }
template <> const void* TableOf<UndoSuite>() { return &undo; }
template <> const void* TableOf<PreferenceSuite>() { return &preference; }
template <> const void* TableOf<ToolSuite>() { return &tool; }
template <> const void* TableOf<AdmBasicSuite>() { return &admBasic; }
template <> const void* TableOf<IconSuite>() { return &icon; }

const void* TableFor(const char* name) {
    struct Named {
        const char* name;
        const void* table;
    };
// One row per suite of TRAX_SUITE_LIST: its name constant and the table that TableOf picks for its
// type.
#define TRIVIAL_ROW(Name, slot) {k##Name##SuiteName, TableOf<Name##Suite>()},
    static const Named tables[] = {TRAX_SUITE_LIST(TRIVIAL_ROW)};
#undef TRIVIAL_ROW
    for (const Named& named : tables) {
        if (std::strcmp(named.name, name) == 0) return named.table;
    }
    return emptyTable;
}

ErrorCode Acquire(const char* name, int32_t, const void** suite) {
    ++calls;
    // Remembered by the caller's name pointer: the plug-in passes the same constant names every time.
    static const char* lastNames[kSuiteTableRows + 1];
    static const void* lastTables[kSuiteTableRows + 1];
    // Each distinct name pointer takes the first free slot, so two pointers to equal texts take
    // two slots. Once all kSuiteTableRows + 1 slots are taken, any further new name is looked up
    // by its text on every call.
    for (int i = 0; i <= kSuiteTableRows; ++i) {
        if (lastNames[i] == name) return *suite = lastTables[i], kNoError;
        if (lastNames[i] == nullptr) {
            lastNames[i] = name;
            lastTables[i] = TableFor(name);
            return *suite = lastTables[i], kNoError;
        }
    }
    *suite = TableFor(name);
    return kNoError;
}

}  // namespace

const BasicSuite* Basic() {
    // The entries are stored once, on the first call. The plug-in reaches Acquire only through the
    // suite that Basic returns, so the tables are filled before any of them is handed out.
    static const bool filled = [] {
        blocks.AllocateBlock = AllocateBlock;
        blocks.FreeBlock = FreeBlock;
        plugin.ReadOptions = ReadOptions;
        plugin.WriteOptions = WriteOptions;
        realMath.DegreesToRadians = DegreesToRadians;
        realMath.RadiansToDegrees = RadiansToDegrees;
        realMath.AddVectorToPoint = AddVectorToPoint;
        realMath.DirectionBetween = DirectionBetween;
        realMath.DistanceBetween = DistanceBetween;
        realMath.VectorFromPolar = VectorFromPolar;
        art.CreateArt = CreateArt;
        art.FirstArtOfLayer = FirstArtOfLayer;
        path.SetSegmentCount = SetSegmentCount;
        path.StoreSegments = StoreSegments;
        path.SetClosed = SetClosed;
        pathStyle.ApplyPathStyle = ApplyPathStyle;
        pathStyle.ReadCurrentPathStyle = ReadCurrentPathStyle;
        undo.UndoRecentChanges = UndoRecentChanges;
        preference.ReadRealPreference = ReadRealPreference;
        tool.AddTool = AddTool;
        tool.ToolNumberByName = ToolNumberByName;
        tool.AddToolIcon = AddToolIcon;
        admBasic.ReadListString = ReadListString;
        icon.IconFromResource = IconFromResource;
        icon.IconType = IconType;
        return true;
    }();
    (void)filled;
    return &basic;
}

PluginRef Plugin() { return reinterpret_cast<PluginRef>(&identity); }
int64_t Calls() { return calls; }
// Read by GetKeyboardState on each call; the keys stay as set until the next HoldKeys.
void HoldKeys(bool shift, bool alt) {
    shiftDown = shift;
    altDown = alt;
}

}  // namespace trivial_host

// The three OS calls the plug-in imports, as trivial as the suites.
extern "C" {
// Both return null: no cursor is loaded or shown, only counted.
void* LoadCursorA(ModuleInstance, const char*) { return ++trivial_host::calls, nullptr; }
void* SetCursor(void*) { return ++trivial_host::calls, nullptr; }
// Writes only the shift and alt entries, with the high bit 0x80 for a held key; the other entries
// keep whatever the caller's array held.
int32_t GetKeyboardState(uint8_t state[256]) {
    ++trivial_host::calls;
    state[kVirtualKeyShift] = trivial_host::shiftDown ? 0x80 : 0;
    state[kVirtualKeyAlt] = trivial_host::altDown ? 0x80 : 0;
    return 1;
}
}
