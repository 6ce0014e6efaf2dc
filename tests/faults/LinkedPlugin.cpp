/*
 * Builds the substitute host that the fault tests share and reads the linked plug-in's suite table
 * for them. The host loads the plug-in over a one-layer document holding one open two-segment
 * path. HeldSlots and RowOfSuite only read the table's rows, so they can be called at any point.
 */
#include "tests/faults/LinkedPlugin.h"

#include "shell/SuiteTable.h"

namespace trax_linked {

std::unique_ptr<simhost::Host> HostWithOnePath(const std::filesystem::path& resources, std::string* error) {
    auto host = std::make_unique<simhost::Host>();
    // The loader fills *error, and null goes back to the caller.
    if (!simhost::LoadLinkedPlugin(*host, resources, error)) return nullptr;
    host->document().AddLayer("Art");
    host->document().AddPath({PathSegment{kPathStart, kPathStart, kPathStart, 1},
                              PathSegment{{200, 100}, {200, 100}, {200, 100}, 1}},
                             false, simhost::DefaultPathStyle(), 0);
    return host;
}

std::string HeldSlots() {
    std::string held;
    for (const SuiteTableEntry& row : suiteTable) {
        // A row counts only if it has a slot and the slot is filled; names join as "A, B".
        if (row.slot != nullptr && *row.slot != nullptr) held += (held.empty() ? "" : ", ") + std::string(row.name);
    }
    return held;
}

int RowOfSuite(const std::string& name) {
    for (int row = 0; row < kSuiteTableRows; ++row) {
        if (name == suiteTable[row].name) return row;
    }
    // Any name matching no row gives -1.
    return -1;
}

}  // namespace trax_linked
