// Everything the host's suites work on, in one record the Host owns: the
// document and the dialogs, what the module holds (blocks, hit records,
// cursors, suite holds), what it added or was told (toolbox, icons, alerts),
// and the trace and armed faults of its calls. One state is current at a
// time; the suites' C entries find it through HostState::Current().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostTypes.h"
#include "host/IconSuite.h"
#include "host/Records.h"
#include "host/SuiteList.h"
#include "simhost/dialogs/Dialogs.h"
#include "simhost/document/Document.h"
#include "simhost/formats/ResourceReader.h"

namespace simhost {

// One host call as the trace shows it. Calls of PluginMain are in the trace
// too, as suite "PluginMain" with entry -1.
struct TraceRecord {
    std::string suite;  // the suite's name, "basic" for the basic suite, the call's name for an OS call
    int entry = 0;
    std::string arguments;
    std::string result;
};
std::string FormatTrace(const TraceRecord& record);

// The calls in order, each recorded before it runs and completed after.
class TraceLog {
public:
    static constexpr size_t kNotTraced = SIZE_MAX;
    bool enabled = true;

    // Records a call whose result is not known yet; its place for End, or kNotTraced when off.
    size_t Begin(const char* suite, int entry, std::string arguments);
    void End(size_t place, std::string result);
    const std::vector<TraceRecord>& Records() const { return records_; }
    void Clear() { records_.clear(); }

private:
    std::vector<TraceRecord> records_;
};

// Faults a test or a session arms: the nth call of one entry.
class FaultList {
public:
    // Entry numbers that stand for the basic suite's acquisition and release of a suite.
    static constexpr int kAcquire = -1;
    static constexpr int kRelease = -2;

    // Fails the nth next call (0: every call) of `suite` entry `entry` with `code`.
    void Arm(const std::string& suite, int entry, ErrorCode code, int nth);
    void Clear() { faults_.clear(); }

    // The code of a fault armed for `suite` `entry` that fires now, else 0.
    // Taken at every host call: a view, so that no name is copied, and no
    // name is even measured while nothing is armed.
    ErrorCode Take(std::string_view suite, int entry) { return faults_.empty() ? kNoError : TakeArmed(suite, entry); }

    struct Fault {
        std::string suite;
        int entry = 0;
        ErrorCode code = 0;
        int nth = 1;
        int seen = 0;
        int fired = 0;
    };
    // The faults armed and not cleared, in the order they were armed.
    const std::vector<Fault>& Armed() const { return faults_; }

private:
    ErrorCode TakeArmed(std::string_view suite, int entry);

    std::vector<Fault> faults_;
};

// Every host call counted in order, and the fault sweep's own fault: the kth
// call, whatever it is. Kept apart from the FaultList so that what a session
// arms or clears never moves or disarms the call a sweep fails.
class CallFault {
public:
    // Fails the kth counted call from now on (1: the next one) with `code`.
    void Arm(int k, ErrorCode code);
    // Counts a call; `code` when it is the armed one, else 0.
    ErrorCode Count() { return ++callsMade_ != failingCall_ ? kNoError : Failed(); }
    int CallsMade() const { return callsMade_; }
    // The number of the call the armed fault failed; 0 while it has failed none.
    int FailedCall() const { return failedCall_; }

private:
    ErrorCode Failed();

    int callsMade_ = 0;
    int failingCall_ = 0;  // the number of the call that fails; 0: none
    ErrorCode failingCallCode_ = 0;
    int failedCall_ = 0;
};

// Memory blocks of "SP Blocks Suite", numbered in allocation order for the trace.
class BlockTable {
public:
    BlockTable() = default;
    BlockTable(const BlockTable&) = delete;
    BlockTable& operator=(const BlockTable&) = delete;
    ~BlockTable();

    // A block of `size` bytes, not zeroed: filled with 0xA5, so that a field
    // read before it is written shows. Null when memory runs out.
    void* Allocate(size_t size, const char* name);
    // False for a pointer that is no live block.
    bool Free(void* block);
    // The block's number (from 1), or 0 for a pointer that is no live block.
    int NumberOf(const void* block) const;
    size_t Live() const { return blocks_.size(); }

    struct Block {
        size_t size = 0;
        std::string name;
        int number = 0;
    };
    const std::map<const void*, Block>& Blocks() const { return blocks_; }

private:
    std::map<const void*, Block> blocks_;
    int allocated_ = 0;
};

// Hit records of "AI Hit Test Suite", by the id their reference carries.
class HitTable {
public:
    int32_t Add(const HitRecord& record);
    // False for an id that is no outstanding hit.
    bool Release(int32_t id);
    const HitRecord* Find(int32_t id) const;
    size_t Outstanding() const { return hits_.size(); }
    const std::map<int32_t, HitRecord>& Hits() const { return hits_; }

private:
    std::map<int32_t, HitRecord> hits_;
    int32_t nextId_ = 1;
};

// Cursors handed out by LoadCursorA, and the current one. A cursor's handle
// is its record, so the same id gives the same handle every time.
class CursorTable {
public:
    void* Load(uint16_t id);
    bool Loaded(uint16_t id) const { return cursors_.count(id) != 0; }
    // Makes `cursor` current; returns the previous one.
    void* Set(void* cursor);
    // The resource id behind a handle this table gave out; nullopt for any other pointer.
    std::optional<uint16_t> IdOf(const void* cursor) const;
    std::optional<uint16_t> CurrentId() const { return IdOf(current_); }
    int Sets() const { return sets_; }

private:
    struct Cursor {
        uint16_t id = 0;
    };
    std::map<uint16_t, Cursor> cursors_;
    void* current_ = nullptr;
    int sets_ = 0;
};

// Acquisitions not yet released, per suite, by its place in TRAX_SUITE_LIST.
class HoldTable {
public:
    // Counted by place, no name compared: the walk of every message acquires and releases each suite.
    void Acquired(int suite) { ++counts_[static_cast<size_t>(suite)]; }
    // False when the suite is not held.
    bool Released(int suite);
    int Total() const;
    const std::array<int, kSuiteCount>& PerSuite() const { return counts_; }
    int Refused() const { return refused_; }  // releases of a suite not held

private:
    std::array<int, kSuiteCount> counts_{};
    int refused_ = 0;
};

struct IconRecord {
    int32_t resourceId = 0;
    uint8_t type = kIconTypeUnusable;
};

// Icons of "ADM Icon Suite"; an icon's handle carries its place, from 1.
class IconTable {
public:
    IconHandle Add(const IconRecord& icon);
    const IconRecord* Find(int32_t iconId) const;

private:
    std::vector<IconRecord> icons_;
};

struct ToolboxTool {
    std::string name;
    int16_t number = 0;
    bool fromPlugin = false;
    std::string tooltip;
    int16_t firstToolNumber = 0;
    int16_t secondToolNumber = 0;
    int32_t options = 0;
    std::vector<int32_t> icons;  // icon ids
};

// The toolbox: the host's own tools, then those the module adds. A tool's
// number is its place, and its handle carries its place from 1.
class ToolboxTable {
public:
    ToolHandle Add(ToolboxTool tool);
    ToolboxTool* Find(ToolHandle tool);
    const ToolboxTool* Find(ToolHandle tool) const;
    ToolHandle Named(const std::string& name) const;  // null when there is none
    ToolHandle LastFromPlugin() const;                // null when the module added none
    const std::vector<ToolboxTool>& Tools() const { return tools_; }

private:
    std::vector<ToolboxTool> tools_;
};

struct HostState {
    HostState();  // becomes the current state; throws when another exists
    ~HostState();
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    // The state whose suites are being called; null when there is none.
    static HostState* Current();

    // All the work the module's messages and calls make, charged as it is done.
    WorkMeter meter;

    // --- The world the plug-in sees ---
    Document document;
    DialogHost dialogs;
    ModuleInstance module = nullptr;            // the open module; null while it is closed
    const ResourceSource* resources = nullptr;  // the module's resources, kept while it is closed
    bool shiftDown = false;
    bool altDown = false;
    int32_t optionWord = 0;  // "AI Plugin Suite" 0/1
    std::map<std::string, double> preferences;
    std::map<int64_t, std::string> listEntries;  // by string id: list id + index
    ToolboxTable toolbox;
    IconTable icons;

    // --- What the module holds ---
    BlockTable blocks;
    HitTable hits;
    CursorTable cursors;
    HoldTable holds;

    // --- What it did that the host only counts or keeps ---
    std::vector<std::string> alerts;
    int unimplementedCalls = 0;  // calls of entries the plug-in never calls

    // --- Its calls ---
    TraceLog trace;
    FaultList faults;
    CallFault callFault;
    // Runs at every host call, after it is traced and before it does its work.
    std::function<void(std::string_view suite, int entry)> duringCall;
};

}  // namespace simhost
