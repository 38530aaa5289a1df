// Default hooks of the 1D result writers.
#include "output/hdf_un_hooks.h"

#include "core/state_reset.h"

namespace wep::hdf_un_hooks {

std::function<void()> s_u_update_unknowns_q_vel_loop;
std::function<void()> s_u_q2d_solve_shear_dv;
std::function<std::vector<double>()> q1d_cell_wsel;

void reset() {
    s_u_update_unknowns_q_vel_loop = [] {};
    s_u_q2d_solve_shear_dv = [] {};
    q1d_cell_wsel = [] { return std::vector<double>{}; };
}

namespace {
const bool defaults_set = (reset(), true);
}  // namespace

}  // namespace wep::hdf_un_hooks

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(hdf_un_hooks::s_u_update_unknowns_q_vel_loop,
                 hdf_un_hooks::s_u_q2d_solve_shear_dv, hdf_un_hooks::q1d_cell_wsel);
}  // namespace wep
