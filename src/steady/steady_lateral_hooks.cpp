// The lateral-structure hooks of the steady profile and their defaults.
#include "steady/steady_lateral_hooks.h"

#include "core/state_reset.h"

namespace wep {

namespace lateral_steady_hooks {
std::function<void(const job_c&)> profile_start = [](const job_c&) {};
std::function<bool(job_c&, bool)> lw_q_t = [](job_c&, bool) { return true; };
std::function<void(job_c&, int32_t, Array1<float>&)> nvq_lateral = [](job_c&, int32_t, Array1<float>&) {};
}  // namespace lateral_steady_hooks

}  // namespace wep

namespace wep {
// The hooks go back to their defaults on a state reset.
WEP_KEEP_INITIAL(lateral_steady_hooks::profile_start, lateral_steady_hooks::lw_q_t, lateral_steady_hooks::nvq_lateral);
}  // namespace wep
