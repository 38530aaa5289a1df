// How the threads of the program's OpenMP team wait; see thread_waits.h.
#include "core/thread_waits.h"

#include <unistd.h>

#include <cstdlib>

namespace wep::threads {

EnvSetting wait_default(EnvLookup lookup) {
    // A variable set, even to an empty or unusable value, is the user's choice.
    if (lookup("OMP_WAIT_POLICY") != nullptr || lookup("GOMP_SPINCOUNT") != nullptr) return {};
    // Threads bound to places: the runtime has bound this thread to the first place when it
    // was loaded, and a new start would inherit that one place as all it may use (the whole
    // team on one processor); the user who places the threads keeps the runtime's waits.
    if (lookup("OMP_PROC_BIND") != nullptr || lookup("OMP_PLACES") != nullptr) return {};
    return {"GOMP_SPINCOUNT", wait_spin_count};
}

void apply_wait_default(char** argv) {
    const EnvSetting s = wait_default([](const char* n) -> const char* { return std::getenv(n); });
    if (s.name.empty() || argv == nullptr || argv[0] == nullptr) return;
    if (setenv(s.name.c_str(), s.value.c_str(), 0) != 0) return;
    execv("/proc/self/exe", argv);
    // the new start failed: the variable stays set (harmless), the run goes on here
}

}  // namespace wep::threads
