// Sediment data of loads, structures, dredging and outputs: module variables and
// allocators (see mod_sed_loads.h).
#include "state/mod_sed_loads.h"

#include <algorithm>

#include "core/state_reset.h"

namespace wep::mod_sed {

// Holds the module's sediment state for loads, structures, dredging and output, and gives its
// arrays their sizes. Work runs from outer to inner: one call creates an array of records, then
// others size the arrays inside a single record, often from counts the caller has already stored
// in it. Negative counts become empty arrays, though several module counters keep the number as
// passed. Allocation is mostly unconditional; the roughness tables and a section's waiting dredge
// mass are instead left alone once they exist.
Array1<sed_load> sed_load_a;
Array1<sed_junction> sed_junction_a;
Array1<sed_store> sed_store_a;
Array1<sed_dredge> sed_dredge_a;
Array1<sed_node_dredge> sed_node_dredge_a;
Array1<sed_dredge_extra> sed_dredge_extra_a;
int32_t num_of_dredge = 0;
bool is_any_dredge_block = false, is_dredge = false, is_block = false, is_dredge_only = false,
     is_block_only = false;
float sed_dredge_tol = 0.1f;
Array2<int32_t> sed_lw_a;
Array2<int32_t> sed_nsec_lw_a;
Array2<float> sed_lat_extra_a;
Array1<int32_t> sed_nsec_lat_extra_a;
int32_t num_sed_lw = 0;
Array1<sed_store_vol> sed_store_vol_a;
Array1<int32_t> sed_store_vol_nsec_a;
int32_t num_of_vol_store = 0;
bool is_any_vol_store = false;
sed_qvx_out_con_rec sed_qvx_out_con;
Array1<sed_qvx_out> sed_qvx_out_a;
Array1<hydro_ics_sed> hydro_ics_sed_a;
Array1<float> sed_qw_real_a;
int32_t num_sed_qw_real = 0;
Array3<float> sed_qw_cover_a, sed_qw_surface_a, sed_qw_inactive_a;
Array1<int32_t> i_van_rijn_a, i_limerinos_a, i_brownlie_a;
Array1<float> van_rijn_a, limerinos_a, brownlie_a;

namespace {

int32_t at_least_0(int32_t n) { return std::max(n, 0); }

// The switch and value arrays of one roughness predictor, allocated once.
void init_roughness(Array1<int32_t>& sw, Array1<float>& val, int32_t n) {
    // The switch array answers for both arrays, since they are allocated together. A later call
    // with a different n changes nothing: the first size stays.
    if (sw.allocated()) return;
    sw.allocate(at_least_0(n));
    val.allocate(at_least_0(n));
}

}  // namespace

// The four maps share one size, so a single cross-section number indexes them all. This has to run
// before ms_init_sed_dredge_extra, which looks up its record in sed_dredge_extra_a.
void ms_init_sed_xs_maps(int32_t num_xs) {
    const int32_t n = at_least_0(num_xs);
    sed_nsec_lw_a.allocate(4, n);
    sed_nsec_lat_extra_a.allocate(n);
    sed_store_vol_nsec_a.allocate(n);
    sed_dredge_extra_a.allocate(n);
}

void ms_init_sed_load(int32_t n) { sed_load_a.allocate(at_least_0(n)); }

// Reads num_rat and is_rat2 from the load, so both must be set before the call. With num_rat 12,
// each table gets four vectors of 12 values and a 12 x 20 gradation. The second table has no point
// count of its own and takes the same size as the first.
void ms_init_sed_load_rat(sed_load& load) {
    const int32_t n = at_least_0(load.num_rat);
    for (Array1<float>* a : {&load.rat_q_a, &load.rat_load_a, &load.rat_ln_q_a, &load.rat_ln_load_a}) a->allocate(n);
    load.rat_grad_a.allocate(n, num_class_max);
    if (load.is_rat2) {
        for (Array1<float>* a : {&load.rat2_q_a, &load.rat2_load_a, &load.rat2_ln_q_a, &load.rat2_ln_load_a})
            a->allocate(n);
        load.rat2_grad_a.allocate(n, num_class_max);
    }
}

// The size comes from num_prof_load, which the caller sets first.
void ms_init_sed_load_only_prof(sed_load& load) { load.prof_load_a.allocate(at_least_0(load.num_prof_load)); }

// The class is the first index and the profile the second, the reverse of the rating gradations:
// 20 classes and 3 profiles give 20 x 3.
void ms_init_sed_load_grain_prof(sed_load& load, int32_t num_class) {
    load.prof_grain_load_a.allocate(at_least_0(num_class), at_least_0(load.num_prof_load));
}

void ms_init_sed_struc(int32_t num_junc, int32_t num_store) {
    sed_junction_a.allocate(at_least_0(num_junc));
    sed_store_a.allocate(at_least_0(num_store));
}

void ms_init_sed_dredge(int32_t n, int32_t num_node) {
    num_of_dredge = n;
    // Set whatever the count is, so a call with n = 0 also turns it on.
    is_any_dredge_block = true;
    sed_dredge_a.allocate(at_least_0(n));
    sed_node_dredge_a.allocate(at_least_0(num_node));
    // Every node gets a slot for every event, so an event number indexes ev_a directly: 4 events
    // and 200 nodes make 800 entries. The loop runs to the array's own bound, so a negative
    // num_node, clamped above, gives no passes.
    for (long k = 1; k <= sed_node_dredge_a.ubound(); ++k) sed_node_dredge_a(k).ev_a.allocate(at_least_0(n));
}

// The seven arrays run in parallel, one index per dredged section. The event's num_time is not
// touched here; the caller keeps it in step with n.
void ms_init_sed_dredge_time(sed_dredge& d, int32_t n) {
    const int32_t m = at_least_0(n);
    d.node_a.allocate(m);
    d.method_a.allocate(m);
    for (Array1<float>* a : {&d.sta_l_a, &d.sta_r_a, &d.el_target_a, &d.amount_a, &d.val5_a}) a->allocate(m);
}

void ms_init_sed_dredge_extra(int32_t nxs) {
    sed_dredge_extra& e = sed_dredge_extra_a(nxs);
    // Returning early keeps the mass already waiting at the section, which makes repeated calls
    // for the same nxs harmless.
    if (e.mass_a.allocated()) return;
    e.mass_a.allocate_fill(1, num_class_max, 0.0f);
}

void ms_init_sed_lw(int32_t n) {
    num_sed_lw = n;
    sed_lw_a.allocate(at_least_0(n), 2);
}

void ms_init_sed_lat_extra(int32_t n) {
    // The class comes first, so a column holds the 20 class values of one entry.
    sed_lat_extra_a.allocate(num_class_max, at_least_0(n));
    sed_lat_extra_a.fill(0.0f);
}

void ms_init_sed_store_vol(int32_t n) {
    num_of_vol_store = n;
    is_any_vol_store = true;
    sed_store_vol_a.allocate(at_least_0(n));
}

void ms_init_sed_store_vol_time_node(sed_store_vol& s, int32_t nt, int32_t nn, int32_t ne) {
    // The clamped counts are stored in the record and then used as the sizes, so the two always
    // agree. Times get a vector but are no dimension of the table, which is elevation by node.
    s.num_time = at_least_0(nt);
    s.num_node = at_least_0(nn);
    s.num_elv = at_least_0(ne);
    s.time_a.allocate(s.num_time);
    s.node_a.allocate(s.num_node);
    s.elv_a.allocate(s.num_elv);
    s.table_a.allocate(s.num_elv, s.num_node);
}

void ms_init_sed_qvx_out(int32_t num_loc, int32_t num_time, int32_t num_class) {
    sed_qvx_out_con_rec& c = sed_qvx_out_con;
    c.num_loc = at_least_0(num_loc);
    c.num_time = at_least_0(num_time);
    // Restarts the count of written times along with the new list. The increment's minutes, its
    // weights and is_qvx_out are left as they were.
    c.num_done = 0;
    c.loc_a.allocate_fill(1, c.num_loc, 0);
    c.time_a.allocate_fill(1, c.num_time, 0.0);
    c.time_flag_a.allocate_fill(1, c.num_time, 0);
    sed_qvx_out_a.allocate(c.num_loc);
    for (long k = 1; k <= c.num_loc; ++k) {
        // Each location owns a table of times by classes: 2 locations, 60 times and 20 classes
        // make two tables of 60 x 20. The clamped c.num_loc bounds both the allocation and this
        // loop.
        sed_qvx_out_a(k).value_a.allocate(c.num_time, at_least_0(num_class));
        sed_qvx_out_a(k).value_a.fill(0.0f);
    }
}

void ms_init_sed_hydro_ics(int32_t n) { hydro_ics_sed_a.allocate(at_least_0(n)); }

void ms_init_sed_qw_real(int32_t n) {
    num_sed_qw_real = n;
    sed_qw_real_a.allocate(at_least_0(n));
}

// The first dimension runs from first to last instead of from 1, so callers index it with their
// own numbers.
void ms_init_sed_qw(int32_t first, int32_t last, int32_t n, int32_t m) {
    for (Array3<float>* a : {&sed_qw_cover_a, &sed_qw_surface_a, &sed_qw_inactive_a})
        a->allocate(first, std::max(last, first - 1), 1, at_least_0(n), 1, at_least_0(m));
}

// Each predictor has its own pair of arrays, so allocating one leaves the other two free to be
// sized later.
void ms_init_sed_van_rijn(int32_t n) { init_roughness(i_van_rijn_a, van_rijn_a, n); }
void ms_init_sed_limerinos(int32_t n) { init_roughness(i_limerinos_a, limerinos_a, n); }
void ms_init_sed_brownlie(int32_t n) { init_roughness(i_brownlie_a, brownlie_a, n); }

}  // namespace wep::mod_sed

namespace wep::mod_sed {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sed_load_a, sed_junction_a, sed_store_a, sed_dredge_a, sed_node_dredge_a, sed_dredge_extra_a,
                 num_of_dredge, is_any_dredge_block, is_dredge, is_block, is_dredge_only, is_block_only, sed_dredge_tol,
                 sed_lw_a, sed_nsec_lw_a, sed_lat_extra_a, sed_nsec_lat_extra_a, num_sed_lw, sed_store_vol_a,
                 sed_store_vol_nsec_a, num_of_vol_store, is_any_vol_store, sed_qvx_out_con, sed_qvx_out_a,
                 hydro_ics_sed_a, sed_qw_real_a, num_sed_qw_real, sed_qw_cover_a, sed_qw_surface_a, sed_qw_inactive_a,
                 i_van_rijn_a, i_limerinos_a, i_brownlie_a, van_rijn_a, limerinos_a, brownlie_a);
}  // namespace wep::mod_sed
