// Default hooks of the readers (see readin_hooks.h).
#include "input/readin_hooks.h"

#include <string>

#include "input/read_support.h"
#include "services/mod_writ.h"
#include "core/state_reset.h"

namespace wep::readin_hooks {


std::function<void(job_c&)> read_sed;
std::function<void(job_c&, int32_t&)> read_end_lw;

void reset() {
    read_sed = [](job_c&) {};
    read_end_lw = [](job_c&, int32_t&) {};
}

namespace {
const bool installed = (reset(), true);
}

}  // namespace wep::readin_hooks

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(readin_hooks::read_sed, readin_hooks::read_end_lw);
}  // namespace wep
