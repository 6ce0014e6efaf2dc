// hostile_module NAME FILE [BASE.res]: writes hostile module file NAME
// (HostileModules.cpp) to FILE, from the module's resources BASE.res when it
// needs them, and prints what simhost must answer: its exit status, a tab,
// and the message after "simhost: FILE: " (status 1 or 2) or a part of its
// report (status 0). hostile_module --list names every case. The
// Wine check makes its files with it.
#include <iostream>
#include <string>

#include "HostileModules.h"

int main(int argc, char** argv) {
    using namespace simhost_test;
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const HostileCase& c : HostileCases()) std::cout << c.name << "\t" << c.fileName << "\n";
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: hostile_module NAME FILE [BASE.res] | hostile_module --list\n";
        return 2;
    }
    const HostileCase* hostile = FindHostileCase(argv[1]);
    if (hostile == nullptr) {
        std::cerr << "hostile_module: no case " << argv[1] << "\n";
        return 2;
    }
    if (hostile->needsBase && argc != 4) {
        std::cerr << "hostile_module: " << argv[1] << " is made from the module's resources: give BASE.res\n";
        return 2;
    }
    std::string error;
    if (!WriteHostileFile(*hostile, argc == 4 ? argv[3] : "", argv[2], &error)) {
        std::cerr << "hostile_module: " << error << "\n";
        return 1;
    }
    std::cout << hostile->status << "\t" << hostile->expected << "\n";
    return 0;
}
