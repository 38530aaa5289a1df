// Pump-station results. See hdf_pump_results.h.
#include "output/hdf_pump_results.h"

#include <hdf5.h>

#include <algorithm>
#include <string>

#include "core/text.h"
#include "output/hdf_access.h"
#include "output/hdf_storage_results.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/scratch.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// The station reports the stage at its trigger location when that is not its inflow location.
bool has_reference(const pump_i& p) {
    // A trigger at the inflow location would repeat the Stage HW column, so it adds none. The same
    // number with a different is_sa flag still counts as another location.
    return p.loc_trig != 0 && (p.loc_trig != p.loc_in || p.is_sa_trig != p.is_sa_in);
}

// Bounds the count at both ends: a negative num_grp gives 0, and one above pump_groups_max is cut,
// so the group loops stay within that limit.
int32_t groups_of(const pump_i& p) { return std::clamp(p.num_grp, 0, pump_groups_max); }

// Must agree with the columns named in open_pump and the values filled in hdf_write_pump: two
// groups and a reference stage give 3 + 4 + 1 = 8.
int32_t num_var_of(const pump_i& p) { return 3 + 2 * groups_of(p) + (has_reference(p) ? 1 : 0); }

void open_pump(int32_t b, int32_t k) {
    constexpr std::string_view routine = "hdf_open_pump";
    ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const pump_i& p = mod_data::pump_i_a(block.pump_pt_a(k));
    const int32_t nv = num_var_of(p);
    ob_pump& out = block.pump_a(k);
    out.is_pump = -1;  // written (a logical as a 4-byte word)
    out.num_pump_unit = groups_of(p);
    out.num_var = nv;
    const std::string name = rtrim(p.name);
    pump_hdf& ph = h.pump_hdf_a(k);
    hdf_open_object_series(h.pump_group_id, "pump station", name, nv, block, routine, ph.group_id, ph.dset_id, ph.dims);
    const std::string q = fit(rtrim(mod_data::si_ch_cfs), 32), len = fit(rtrim(mod_data::si_ch_feet_full), 32);
    Array2<std::string> pairs(2, nv);
    int32_t c = 0;
    // The counter rises before the store, so columns run from 1. pairs has exactly nv columns, so
    // a column added here needs num_var_of raised too.
    auto col = [&](const std::string& n, const std::string& u) {
        ++c;
        pairs(1, c) = fit(n, 32);
        pairs(2, c) = u;
    };
    col("Flow", q);
    col("Stage HW", len);
    col("Stage TW", len);
    if (has_reference(p)) col("Stage Reference", len);
    for (int32_t g = 1; g <= groups_of(p); ++g) {
        const std::string gn = rtrim(p.grp(g).name);
        // The flow and the pumps-on column of a group share its name and differ by their unit
        // text.
        col(gn, q);
        col(gn, fit("Pumps on", 32));
    }
    hdf_attri_array_ch2(ph.dset_id, "Variables", pairs, 32, nv);
}

}  // namespace

void hdf_open_pump_a(int32_t b) {
    constexpr std::string_view routine = "hdf_open_pump_a";
    const ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    h.pump_group_id = hdf_create_group(h.struct_parent_id, "Pumping Stations", routine);
    const int32_t np = std::max<int32_t>(block.num_pump, 0);
    h.pump_hdf_a.allocate(std::max(np, 1));
    // open_pump fills pump_a(k), so the array must reach np before the loop; one already long
    // enough is left as it is.
    if (ho::ob_a(b).pump_a.ubound() < np) ho::mod_hdf_ob_pump_init(b, np);
    for (int32_t k = 1; k <= np; ++k) open_pump(b, k);
}

void hdf_write_pump(int32_t b) {
    const ob& block = ho::ob_a(b);
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    mod_qvx::mqvx_init_d1(20);
    const float fq = mod_data::si_cfs, fz = mod_data::si_feet;
    for (int32_t k = 1; k <= block.num_pump; ++k) {
        const int32_t s = block.pump_pt_a(k);
        const pump_i& p = mod_data::pump_i_a(s);
        const pump_qvx& r = mod_qvx_best::pump_qvx_best_a(s);
        // Leaves room for the largest row, 4 + 2 * groups values. The reference to the shared
        // scratch row is taken after this call, once it has its size for this station.
        mod_qvx::mqvx_init_d1(2 * groups_of(p) + 10);
        Array1<float>& row = mod_qvx::d1_a;
        int32_t c = 0;
        // The values follow the column order of open_pump, including the condition on the
        // reference stage; a change in one place without the other would put numbers under wrong
        // headings.
        row(++c) = r.flow * fq;
        row(++c) = r.stage_inlet * fz;
        row(++c) = r.stage_outlet * fz;
        if (has_reference(p)) row(++c) = r.stage_reference * fz;
        for (int32_t g = 1; g <= groups_of(p); ++g) {
            row(++c) = r.group_flow(g) * fq;
            row(++c) = static_cast<float>(r.group_pumps_on(g));
        }
        hdf_write_row_real(block, h.pump_hdf_a(k).dims, h.pump_hdf_a(k).dset_id, &row(1), "hdf_write_pump_file");
    }
}

}  // namespace wep
