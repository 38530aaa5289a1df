// Default hooks of the result-file registration and layout.
#include "output/hdf_layout_hooks.h"

#include "output/hdf_2d_write.h"
#include "output/hdf_steady_results.h"
#include "output/hdf_xs_results.h"
#include "core/state_reset.h"

namespace wep::hdf_layout_hooks {

std::function<void(const job_c&, hdf_c_rec&)> jobinit_hdf_sed;
std::function<void()> hdf_open_comp_block;
std::function<void(int32_t)> hdf_open_sed;
std::function<void(int32_t)> hdf_open_un;
std::function<void(int32_t)> hdf_open_q2d;
std::function<void(int32_t)> hdf_write_sed;
std::function<void(int32_t)> hdf_write_un;
std::function<void(int32_t)> hdf_write_nt_1d;
std::function<void()> hdf_write_sed_layer;

void reset() {
    jobinit_hdf_sed = [](const job_c&, hdf_c_rec&) {};
    hdf_open_comp_block = [] {};
    hdf_open_sed = [](int32_t) {};
    hdf_open_un = [](int32_t) {};
    hdf_open_q2d = [](int32_t) {};
    for (auto* h : {&hdf_write_sed, &hdf_write_un, &hdf_write_nt_1d}) *h = [](int32_t) {};
    hdf_write_sed_layer = [] {};
    hdf_install_un_writers();  // the 1D family: run diagnostics, layout, rows, maxima
    hdf_install_q2d_writers(); // 2D areas: layout
}

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace

}  // namespace wep::hdf_layout_hooks

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(hdf_layout_hooks::jobinit_hdf_sed,
                 hdf_layout_hooks::hdf_open_comp_block, hdf_layout_hooks::hdf_open_sed,
                 hdf_layout_hooks::hdf_open_un, hdf_layout_hooks::hdf_open_q2d,
                 hdf_layout_hooks::hdf_write_sed, hdf_layout_hooks::hdf_write_un,
                 hdf_layout_hooks::hdf_write_nt_1d,
                 hdf_layout_hooks::hdf_write_sed_layer);
}  // namespace wep
