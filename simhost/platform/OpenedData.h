// A module's writable data as the loader left it, kept so that it can be set
// back (ModuleLibrary::Rewind): each platform finds the runs of it in its own
// way (ELF segments, PE sections) and keeps them here.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace simhost {

class OpenedData {
public:
    // Keeps [from, to) of the process's memory as it is now; nothing when empty.
    void Keep(uintptr_t from, uintptr_t to) {
        if (from >= to) return;
        auto* at = reinterpret_cast<unsigned char*>(from);
        runs_.push_back(Run{at, std::vector<unsigned char>(at, at + (to - from))});
    }
    // Writes every kept run back where it was.
    void Restore() const {
        for (const Run& run : runs_) std::memcpy(run.at, run.bytes.data(), run.bytes.size());
    }

private:
    struct Run {
        unsigned char* at = nullptr;
        std::vector<unsigned char> bytes;
    };
    std::vector<Run> runs_;
};

}  // namespace simhost
