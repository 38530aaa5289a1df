// Sediment options of a plan without 1D cross sections: grain classes, transport function
// and calibration, cohesive and fall-velocity methods from the plan HDF5 file, with
// fixed water temperature, class range and HDF5-only output (see read_sed_trans.h).
#include <algorithm>
#include <string>

#include "core/markers.h"
#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "sediment/read_sed_trans.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"

namespace wep {

namespace {

using namespace mod_sed;

const HdfReader rd_2d("READ_SED_TRANS");

void initial_values_2d() {
    sed_con_rec& s = sed_con;
    s.is_from_hdf = true;
    sed_clear_class_kinds();
    s.cover_limit = s.cover_target_d90 = s.surface_min_d90 = 2.0f;
    s.cover_max_d90 = 3.0f;
    s.cover_min_d90 = 1.0f;
    s.surface_max_d90 = 3.0f;
    s.gessler_limit = 0.5f;
    s.class_first = num_class_max;
    s.class_last = 1;
    s.last_clay_class = 1;
    s.class_coh_last = 5;
    s.is_silt_used = s.is_clay_used = s.is_bank = s.is_multi_layer = false;
    s.mass_tol = 1.0e-7f;
    s.num_bed_layer = s.num_bed_layer_b = s.i_layer_out_first = s.i_layer_out_last = s.num_layer_out = 0;
    s.is_comp_br = s.is_brownlie = s.is_limerinos = s.is_van_rijn = false;
    s.qw_step_count = s.xsec_step_count = 0;
    s.time_qw = 0.0f;
    sed_i& set = sed_i_a(1);
    set.is_colby = set.is_hiding_factor = false;
    set.is_aw = set.is_eh = set.is_laursen = set.is_mpm = set.is_toff = set.is_toff_only = set.is_mpm_toff =
        set.is_toff_fv_limit = set.is_yang = set.is_wilcock = false;
    set.is_deposit_full_xsec = set.is_deposit_by_area = false;
    set.shape_factor = 1.0f;
    is_binary_output = is_qw_sed_write = false;
    mod_hdf_output::is_use_hdf5 = mod_hdf_output::is_use_hdf5_sed = true;
}

}  // namespace

void read_sed_trans_2d_only(job_c& job) {
    hdf_quiet_errors();
    // 1: file and groups.
    HdfId own;
    sed_trans_groups g;
    sed_trans_open(job, own, g, true, job.is_unsteady_sed);
    // 2: junction and storage-area records, cleared.
    if70 = 70;
    ms_init_sed_struc(std::max(job.num_junction, 0), std::max(job.num_store, 0));
    // 3-4: initial values, grain classes without the unit weights.
    initial_values_2d();
    sed_trans_grain_classes(rd_2d, g.sediment, false);
    // 5: transport function; no sorting method on this route.
    sed_trans_transport(rd_2d, g, true);
    sed_con_rec& s = sed_con;
    s.is_thomas = s.is_sort_ex5_b = s.is_copeland = s.is_active_layer = s.is_sort_active_b = s.is_active_subsurface =
        false;
    s.exch_bed_frac = 0.0f;
    s.is_active_d90 = s.is_active_x_d90 = s.is_active_equil = s.is_active_x_depth = s.is_active_bedform =
        s.is_exch_weighted = s.is_exch_surface = s.is_bedform_dune = false;
    // 6-7: cohesive method, fall velocity.
    sed_trans_cohesive(rd_2d, g);
    sed_trans_fall_velocity(g.sediment);
    // 8: fixed settings.
    sed_i& set = sed_i_a(1);
    s.i_class_last_load = s.class_last;
    set.wt_extra = 0.0f;
    set.temperature = 55.0f;
    set.depth_method = 1;
    set.is_all_classes = true;
    unit_wt_water = 62.4f;
    if (!s.is_temperature_series) s.temp_a.fill(55.0f);
    sed_qvx_out_con.is_qvx_out = false;
    // 9: class range and kinds.
    s.class_last = std::max(s.class_last, s.class_first);
    s.num_class = s.class_last - s.class_first + 1;
    s.is_silt_used = s.class_first <= s.class_coh_last;
    s.is_clay_used = s.class_first <= s.last_clay_class;
    const Fixed1<float, num_class_all> g_spec = g_spec_g_a;
    sed_set_class_kinds();
    g_spec_g_a = g_spec;  // this route sets no specific gravity
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(rd_2d);
}  // namespace wep
