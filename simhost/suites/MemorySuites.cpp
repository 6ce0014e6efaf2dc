// "SP Blocks Suite" (host/BlocksSuite.h) and "AI MdMemory Suite" (host/MdMemorySuite.h).
//
//   SP Blocks Suite: AllocateBlock, FreeBlock
//   AI MdMemory Suite: no entry the plug-in calls
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// --- "SP Blocks Suite" ---

Reply AllocateBlock(HostState& state, size_t size, const char* name, void** block) {
    if (block == nullptr) return kErrorBadParameter;
    void* memory = state.blocks.Allocate(size, name);
    if (memory == nullptr) return kErrorOutOfMemory;
    *block = memory;
    return Success(state, [&] { return Token(state, memory); });
}

Reply FreeBlock(HostState& state, void* block) { return state.blocks.Free(block) ? kNoError : kErrorBadParameter; }

}  // namespace

const BlocksSuite blocksTable = [] {
    BlocksSuite table = UnimplementedTable<BlocksSuite>();
    table.AllocateBlock = SIMHOST_ENTRY(Blocks, AllocateBlock);
    table.FreeBlock = SIMHOST_ENTRY(Blocks, FreeBlock);
    return table;
}();

const MdMemorySuite mdMemoryTable = UnimplementedTable<MdMemorySuite>();

}  // namespace simhost
