// The sediment computations' working records (see sed_work.h).
#include "sediment/sed_work.h"

#include <memory>

#include "core/state_reset.h"

namespace wep {

namespace {
std::unique_ptr<sed_work> work_p;  // the record; a state reset drops it, the next use makes a fresh one
WEP_KEEP_INITIAL(work_p);
}  // namespace

sed_work& sed_run_work() {
    if (!work_p) work_p = std::make_unique<sed_work>();
    return *work_p;
}

}  // namespace wep
