// Scalar types, handles and small records shared by every host interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Result of every host operation and plug-in handler; 0 is success. Non-zero
// values are small numbers or four-character codes.
typedef int32_t ErrorCode;

// Opaque host handles: stored and passed back unchanged; null means none.
typedef struct OpaquePlugin* PluginRef;
typedef struct OpaqueAccess* AccessRef;
typedef struct OpaqueModule* ModuleInstance;
typedef struct OpaqueTool* ToolHandle;
typedef struct OpaqueArt* ArtHandle;
typedef struct OpaqueLayer* LayerHandle;
typedef struct OpaqueHit* HitRef;
typedef struct OpaqueIcon* IconHandle;
typedef struct OpaqueDialog* DialogRef;
typedef struct OpaqueItem* ItemRef;
typedef struct OpaqueNotifier* NotifierRef;

// A table slot that the plug-in never calls; it keeps the entry numbering.
typedef void (*HostProc)(void);
// An entry's number: the place of `slot` in the suite's table `Table`.
#define TRAX_ENTRY_NUMBER(Table, slot) ((int)(offsetof(Table, slot) / sizeof(HostProc)))

// A point in document coordinates (or a vector).
typedef struct Point {
    float x;
    float y;
} Point;

}  // extern "C"

// The code whose four bytes, most significant first, are `text`: FourChars("S!Fd")
// is 0x53214664.
constexpr ErrorCode FourChars(const char (&text)[5]) {
    return static_cast<ErrorCode>(static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(text[3])));
}

// Codes with a meaning of their own.
constexpr ErrorCode kNoError = 0;
// A suite the host lacks (no such name or version); the plug-in returns it, never reports it.
constexpr ErrorCode kErrorSuiteFailed = FourChars("S!Fd");
constexpr ErrorCode kErrorStop = FourChars("STOP");    // returned, reported silently
constexpr ErrorCode kErrorNoIcon = FourChars("!ico");  // the tool icon could not be made
