// The hook table of the cross-section accessors and its defaults: the lowest-point record
// of the station-elevation services, and "nothing applies" for the section cutting.
#include "state/xs_hooks.h"

#include "model_services/xs_elev_summary.h"
#include "core/state_reset.h"

namespace wep::xs_hooks {

std::function<void(xs_i&, float, float, elmin&, bool&)> se_elmin;
std::function<void(xs_i&, float, float, float, float, bool, bool)> i_xs_ch;

void reset() {
    se_elmin = [](xs_i& xs, float l, float r, elmin& out, bool& flag) { flag = ::wep::se_elmin(xs, l, r, out); };
    i_xs_ch = [](xs_i&, float, float, float, float, bool, bool) {};
}

namespace {
const bool hooks_ready = (reset(), true);
}

}  // namespace wep::xs_hooks

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(xs_hooks::se_elmin, xs_hooks::i_xs_ch);
}  // namespace wep
