// The profile's working records (see steady_work.h).
#include "steady/steady_work.h"

#include <memory>

#include "core/state_reset.h"

namespace wep::mod_steady {

namespace {
std::unique_ptr<steady_work> work_p;  // the record; a state reset drops it, the next use makes a fresh one
WEP_KEEP_INITIAL(work_p);
}  // namespace

steady_work& work() {
    if (!work_p) work_p = std::make_unique<steady_work>();
    return *work_p;
}

}  // namespace wep::mod_steady
