// Default hooks of the result-file registration and layout.
#include "output/hdf_layout_hooks.h"

#include "output/hdf_2d_layout.h"
#include "output/hdf_2d_write.h"
#include "output/hdf_diagnostics.h"
#include "output/hdf_maxima.h"
#include "output/hdf_steady_results.h"
#include "output/hdf_xs_results.h"
#include "core/state_reset.h"

namespace wep::hdf_layout_hooks {

std::function<void(const job_c&, hdf_c_rec&)> jobinit_hdf_sed;
std::function<void(int32_t)> hdf_open_sed;
std::function<void(int32_t)> hdf_write_sed;
std::function<void()> hdf_write_sed_layer;

void reset() {
    jobinit_hdf_sed = [](const job_c&, hdf_c_rec&) {};
    hdf_open_sed = [](int32_t) {};
    hdf_write_sed = [](int32_t) {};
    hdf_write_sed_layer = [] {};
}

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace

}  // namespace wep::hdf_layout_hooks

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(hdf_layout_hooks::jobinit_hdf_sed, hdf_layout_hooks::hdf_open_sed,
                 hdf_layout_hooks::hdf_write_sed, hdf_layout_hooks::hdf_write_sed_layer);

namespace ho = mod_hdf_output;

hdf_block_writers::hdf_block_writers() {
    open_comp_block = [] { hdf_open_un_run(ho::hdf_c); };
    open_un = [](int32_t b) { hdf_open_un(ho::hdf_c, ho::ob_a(b), b); };
    open_q2d = [](int32_t b) { hdf_open_q2d(ho::hdf_c, ho::ob_a(b), b); };
    write_un = [](int32_t b) { hdf_un_write(ho::hdf_c, ho::ob_a(b), b); };
    write_nt_1d = [](int32_t b) { hdf_un_write_non_time(ho::hdf_c, ho::ob_a(b), b); };
}
}  // namespace wep
