/*
 * Implements the bookkeeping behind HostState: the call trace, the two kinds of armed faults, and
 * the tables of what the module holds or added. Each host call opens a trace record with Begin,
 * asks FaultList::Take and CallFault::Count whether it must fail, and closes the record with End.
 * Blocks, hits, icons and tools are numbered from 1, so 0 or null can mean none. The constructor
 * makes the one state current and the destructor clears it, so only one state can exist at a time.
 */
#include "simhost/suites/HostState.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "simhost/document/Handles.h"

namespace simhost {

namespace {

// The state Current() returns, set and cleared only by HostState's constructor and destructor.
HostState* currentState = nullptr;

}  // namespace

// Example: suite "AI Layer Suite", entry 3, arguments "art#1", result "0" gives "AI Layer Suite 3
// (art#1) -> 0". Entry -1 (PluginMain) drops the number, and an unfinished call drops the arrow.
std::string FormatTrace(const TraceRecord& record) {
    std::string text = record.suite;
    if (record.entry >= 0) text += " " + std::to_string(record.entry);
    text += " (" + record.arguments + ")";
    if (!record.result.empty()) text += " -> " + record.result;
    return text;
}

// The record is pushed before the call runs, so calls made from the during-call hook get later
// places while the outer call keeps its own.
size_t TraceLog::Begin(const char* suite, int entry, std::string arguments) {
    if (!enabled) return kNotTraced;
    records_.push_back(TraceRecord{suite, entry, std::move(arguments), {}});
    return records_.size() - 1;
}

// kNotTraced lies past any real place, so End with it does nothing.
void TraceLog::End(size_t place, std::string result) {
    if (place < records_.size()) records_[place].result = std::move(result);
}

void FaultList::Arm(const std::string& suite, int entry, ErrorCode code, int nth) {
    faults_.push_back(Fault{suite, entry, code, nth, 0});
}

// k counts from the calls made so far: after 5 calls, Arm(1, c) fails call 6. Because Count
// increments before it compares, a k of 0 or less never fires.
void CallFault::Arm(int k, ErrorCode code) {
    failingCall_ = callsMade_ + k;
    failingCallCode_ = code;
    failedCall_ = 0;
}

ErrorCode CallFault::Failed() {
    failedCall_ = callsMade_;
    return failingCallCode_;
}

// Every matching fault counts the call until one fires. The first that fires returns, so later
// faults for the same entry do not see that call. With nth 2, the second call fires and later
// calls never do; with nth 0, every call fires.
ErrorCode FaultList::TakeArmed(std::string_view suite, int entry) {
    for (Fault& fault : faults_) {
        if (fault.suite != suite || fault.entry != entry) continue;
        ++fault.seen;
        if (fault.nth == 0 || fault.seen == fault.nth) {
            ++fault.fired;
            return fault.code;
        }
    }
    return kNoError;
}

BlockTable::~BlockTable() {
    // Frees the blocks the module never freed. The map key is const, so it is cast back for free.
    for (auto& [block, info] : blocks_) std::free(const_cast<void*>(block));
}

void* BlockTable::Allocate(size_t size, const char* name) {
    // A size of 0 still gets one byte, so each block has its own pointer to use as a map key.
    // Numbers come from a counter that starts at 1 and is never reused.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0xA5, size);
    blocks_[memory] = Block{size, name != nullptr ? name : "", ++allocated_};
    return memory;
}

bool BlockTable::Free(void* block) {
    const auto it = blocks_.find(block);
    // An unknown or already freed pointer returns false without reaching free.
    if (it == blocks_.end()) return false;
    std::free(block);
    blocks_.erase(it);
    return true;
}

int BlockTable::NumberOf(const void* block) const {
    const auto it = blocks_.find(block);
    return it == blocks_.end() ? 0 : it->second.number;
}

int32_t HitTable::Add(const HitRecord& record) {
    // Ids start at 1 and are not reused after a release.
    const int32_t id = nextId_++;
    hits_[id] = record;
    return id;
}

bool HitTable::Release(int32_t id) { return hits_.erase(id) != 0; }

const HitRecord* HitTable::Find(int32_t id) const {
    const auto it = hits_.find(id);
    // The pointer stays valid until that id is released, because map entries do not move.
    return it == hits_.end() ? nullptr : &it->second;
}

void* CursorTable::Load(uint16_t id) {
    // The first Load of an id creates its record. Map entries do not move, so the record's address
    // is a stable handle for that id.
    Cursor& cursor = cursors_[id];
    cursor.id = id;
    return &cursor;
}

void* CursorTable::Set(void* cursor) {
    void* previous = current_;
    current_ = cursor;
    ++sets_;
    return previous;
}

std::optional<uint16_t> CursorTable::IdOf(const void* cursor) const {
    // A linear search that compares addresses.
    for (const auto& [id, record] : cursors_) {
        if (&record == cursor) return id;
    }
    return std::nullopt;
}

bool HoldTable::Released(int suite) {
    int& count = counts_[static_cast<size_t>(suite)];
    // A release of a suite that is not held is counted as refused, and the count stays at 0.
    if (count == 0) {
        ++refused_;
        return false;
    }
    --count;
    return true;
}

int HoldTable::Total() const {
    int total = 0;
    for (const int count : counts_) total += count;
    return total;
}

IconHandle IconTable::Add(const IconRecord& icon) {
    icons_.push_back(icon);
    // The handle carries the size after the push, so the first icon is 1 and Find subtracts 1.
    return HandleOf<IconHandle>(static_cast<int32_t>(icons_.size()));
}

const IconRecord* IconTable::Find(int32_t iconId) const {
    if (iconId < 1 || static_cast<size_t>(iconId) > icons_.size()) return nullptr;
    return &icons_[static_cast<size_t>(iconId) - 1];
}

ToolHandle ToolboxTable::Add(ToolboxTool tool) {
    // The number is the 0-based place, while the handle is 1-based: the first tool has number 0
    // and handle 1.
    tool.number = static_cast<int16_t>(tools_.size());
    tools_.push_back(std::move(tool));
    return HandleOf<ToolHandle>(static_cast<int32_t>(tools_.size()));
}

ToolboxTool* ToolboxTable::Find(ToolHandle tool) {
    // Shares the const version's range check.
    return const_cast<ToolboxTool*>(static_cast<const ToolboxTable*>(this)->Find(tool));
}

const ToolboxTool* ToolboxTable::Find(ToolHandle tool) const {
    const int place = IdOf(tool) - 1;
    return tool != nullptr && place >= 0 && static_cast<size_t>(place) < tools_.size() ? &tools_[static_cast<size_t>(place)]
                                                                                      : nullptr;
}

ToolHandle ToolboxTable::Named(const std::string& name) const {
    for (size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i].name == name) return HandleOf<ToolHandle>(static_cast<int32_t>(i) + 1);
    }
    return nullptr;
}

ToolHandle ToolboxTable::LastFromPlugin() const {
    // Searches from the end, so the most recently added plug-in tool wins. Testing i-- > 0 keeps
    // the unsigned index from wrapping.
    for (size_t i = tools_.size(); i-- > 0;) {
        if (tools_[i].fromPlugin) return HandleOf<ToolHandle>(static_cast<int32_t>(i) + 1);
    }
    return nullptr;
}

HostState::HostState() {
    // Throws before taking the slot, so the existing state stays current.
    if (currentState != nullptr) throw std::logic_error("only one substitute host may exist at a time");
    currentState = this;
    // Document work is charged to the same meter that host calls are charged to.
    document.ChargeTo(&meter);
}

HostState::~HostState() { currentState = nullptr; }

HostState* HostState::Current() { return currentState; }

}  // namespace simhost
