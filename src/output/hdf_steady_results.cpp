// Steady profile results for the HDF5 result file: packing of one cross section.
#include "output/hdf_steady_results.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <hdf5.h>

#include "core/text.h"
#include "input/hdf_read.h"
#include "output/hdf_access.h"
#include "output/hdf_gw_results.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_output.h"
#include "output/hdf_structure_entry.h"
#include "output/hdf_un_hooks.h"
#include "state/mod_hdf.h"

#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/topology.h"

namespace wep {

// Carries steady-flow section results to the HDF5 result file in two stages. The packers fill
// shared module buffers one cross section at a time, partly in a table with a column per section
// number and partly in vectors indexed by network position. For an output block, hdf_open_sn
// creates groups and datasets, hdf_sn_pack picks the block's sections and variables out of the
// buffers, and hdf_sn_write sends them to the profile row held in block.row. Opening must come
// first, as writing relies on the ids and names it leaves; packing must precede writing, or the
// row carries older buffer contents.
void op_w_xs_hdf_pack(const op_ctl& c, const node& nd, const job_c& jc, const xs_o& o, const crit_o& co,
                      const misc_o& m) {
    namespace ho = mod_hdf_output;
    if (nd.node_type != node_kind::cross_section || !ho::is_use_hdf5) return;
    const int32_t col = nd.nxs;
    const int32_t ns = nd.ns;
    int32_t i = 0;
    // A node without an entry in node2ics keeps i = 0, which is below the valid indices, so the
    // per-position vectors and the flow-distribution column are both skipped for it.
    if (ns >= 1 && ns <= mod_tepo::node2ics.ubound()) i = mod_tepo::node2ics(ns);
    op_hdf_pack_real(jc, c, i, o, co, m, col);
    // The 45 summary values of the flow-distribution part, as they stand: the velocities
    // of slices 1-45.
    if (ho::hdf_flow_distr_a.allocated() && ho::hdf_flow_distr_a.ubound(1) >= 45 && i >= 1 &&
        i <= ho::hdf_flow_distr_a.ubound(2))
        for (int k = 1; k <= 45; ++k) ho::hdf_flow_distr_a(k, i) = o.q_dist.val(k, 9);
}

// Makes neither call unless HDF5 output is on and the job writes steady results, so the caller
// need not test first.
void hdf_profile_output(const job_c& jc) {
    namespace ho = mod_hdf_output;
    if (!ho::is_use_hdf5 || !jc.is_hdf_steady) return;
    hdf_call_is_ob_write(ho::hdf_c, false);
    hdf_call_output(false);
}

// Fills two independent destinations, each behind its own range test: column col of the variable
// table and entry i of the per-position vectors. A section with a valid index in only one of the
// two is stored there alone.
void op_hdf_pack_real(const job_c& jc, const op_ctl& c, int32_t i, const xs_o& o, const crit_o& co, const misc_o& m,
                      int32_t col) {
    namespace ho = mod_hdf_output;
    const float ft = mod_data::si_feet, cfs = mod_data::si_cfs, ar = mod_data::si_area;
    // The highest row written below is 33 + 2 = 35, so this one test covers each put.
    const bool has_col = col >= 1 && col <= ho::hdf_sn_real_a.ubound(2) && ho::hdf_sn_real_a.ubound(1) >= 35;
    // Stage and flow are stored even when neither is_sub nor is_sup is set, because hdf_sn_pack
    // takes rows 1 and 2 for "Water Surface" and "Flow" whatever variables the block selected.
    if (has_col) {
        ho::hdf_sn_real_a(1, col) = o.hp.wsel * ft;
        ho::hdf_sn_real_a(2, col) = o.hp.q(1) * cfs;
    }
    // Only the top-width bound is tested, so the area and conveyance vectors must be allocated at
    // least as long.
    if (i >= 1 && i <= ho::hdf_sn_real_top_width.ubound()) {
        ho::hdf_sn_real_top_width(i) = o.tw(1) * ft;
        ho::hdf_sn_real_flow_area(i) = o.hp.area(1) * ar;
        ho::hdf_sn_real_total_area(i) = o.area_all(1) * ar;
        ho::hdf_sn_real_conveyance(i) = o.hp.k(1) * cfs;
        if (jc.is_encr && i <= ho::hdf_sn_encr_sta_l_a.ubound()) {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            // In a run with encroachments, a section that has none gets NaN, which a reader can
            // tell apart from a real station at 0.
            ho::hdf_sn_encr_sta_l_a(i) = o.is_encr ? o.sta_encr_l : nan;
            ho::hdf_sn_encr_sta_r_a(i) = o.is_encr ? o.sta_encr_r : nan;
        }
    }
    if (!has_col || !(c.is_sub || c.is_sup)) return;
    // Writes to column col without a range test of its own, so it may be used only after the
    // has_col return above.
    const auto put = [&](int k, float v, float f) { ho::hdf_sn_real_a(k, col) = v * f; };
    put(1, o.hp.wsel, ft);
    put(2, o.hp.q(1), cfs);
    put(3, o.hp.eg, ft);
    put(4, co.wsel, ft);
    put(5, co.eg, ft);
    put(6, m(16), 1.0f);
    put(7, o.hp.vel(1), ft);
    put(8, o.hp.alpha, 1.0f);
    // Rows 9 to 35 are nine groups of three. With j = 1, q(3) goes to row 10, vel(3) to row 13 and
    // m(32) to row 34. Index 1 of the hp arrays, used above for the whole section, is passed over.
    for (int j = 0; j < 3; ++j) {
        put(9 + j, o.hp.q(2 + j), cfs);
        put(12 + j, o.hp.vel(2 + j), ft);
        put(15 + j, m(52 + j), ft);
        put(18 + j, o.hp.k(2 + j), cfs);
        put(21 + j, o.hp.wp(2 + j), ft);
        put(24 + j, o.hp.n(2 + j), 1.0f);
        put(27 + j, o.hp.area(2 + j), ar);
        put(30 + j, m(22 + j), ar);
        put(33 + j, m(31 + j), ft);
    }
}

// ---------------------------------------------------------------------------
// Steady blocks of the result file.
namespace {

namespace ho = mod_hdf_output;
constexpr std::string_view r_open = "hdf_open_sn_real";
constexpr std::string_view r_write = "hdf_sn_write_real";

// The width must equal the 32 passed to the attribute writers.
std::string text32(const std::string& s) { return fit(rtrim(s), 32); }

void variables_attr(hid_t d, const std::string& name, const std::string& units) {
    Array2<std::string> pair(2, 1);
    pair(1, 1) = text32(name);
    pair(2, 1) = text32(units);
    hdf_attri_array_ch2(d, "Variables", pair, 32, 1);
}

// Describes one dataset of profiles by cross sections. For group only null or not null counts; the
// text "a" is never used as a group name.
struct sn_2d {
    const char* name;
    const char* group;  // nullptr: "Cross Sections", else "Additional Variables"
    const char* var;
    int unit;           // 1 length, 2 flow, 3 area
};
// The position in this table is also the case number in sn_source, so both must be reordered
// together. The encroachment pair has to stay last, at 6 and 7, because the loops in
// hdf_open_sn_real and hdf_sn_write stop at 6 for a block without encroachments.
constexpr sn_2d sn_sets[] = {{"Water Surface", nullptr, "Stage", 1},
                             {"Flow", nullptr, "Flow", 2},
                             {"Top Width Total", "a", "Total Top Width", 1},
                             {"Area Flow Total", "a", "Total Flow Area", 3},
                             {"Area including Ineffective Total", "a", "Total Ineffective Area", 3},
                             {"Conveyance Total", "a", "Total Conveyance", 2},
                             {"Encroachment Station Left", "a", "Left Encroachment Station", 1},
                             {"Encroachment Station Right", "a", "Right Encroachment Station", 1}};

// Hands out the module vector itself, so the caller sees whatever was packed last. Numbers outside
// 0 to 6 fall through to the right encroachment station; callers keep k within 0 to 7.
const Array1<float>* sn_source(int k) {
    switch (k) {
        case 0: return &ho::hdf_sn_real_wsel;
        case 1: return &ho::hdf_sn_real_q;
        case 2: return &ho::hdf_sn_real_top_width;
        case 3: return &ho::hdf_sn_real_flow_area;
        case 4: return &ho::hdf_sn_real_total_area;
        case 5: return &ho::hdf_sn_real_conveyance;
        case 6: return &ho::hdf_sn_encr_sta_l_a;
        default: return &ho::hdf_sn_encr_sta_r_a;
    }
}

// HDF5 applies deflate only to a chunked layout, so chunk and compression (level 1, the fastest)
// are set together. The caller must close the returned list.
hid_t deflate_chunked(int rank, const hsize_t* chunk) {
    const hid_t pl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(pl, rank, chunk);
    H5Pset_deflate(pl, 1);
    return pl;
}

// Creates the datasets at their final size: no maximum dimensions are given, so HDF5 cannot extend
// them later. The "Cross Section Variables" id stays open in the block's record for hdf_sn_write,
// while the two-dimensional datasets are closed here and reopened by name for each row.
void hdf_open_sn_real(hdf_c_rec& hdf_c, ob& block, hid_t xs_group, int32_t b) {
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    // At least 1, since HDF5 refuses a chunk with a zero dimension; the same holds for nx and the
    // variable count below.
    const hsize_t np = static_cast<hsize_t>(std::max(block.num_times, 1));
    const hsize_t nx = static_cast<hsize_t>(std::max(hdf_c.num_xs, 1));
    const hsize_t nv = static_cast<hsize_t>(std::clamp(block.num_sn_var, 0, 40));
    const hid_t add = hdf_create_group(xs_group, "Additional Variables", r_open);
    // "Cross Section Variables" [profiles][nv][cross sections]
    {
        const hsize_t dims[3] = {np, std::max<hsize_t>(nv, 1), nx};
        // A chunk holds at most 10 profiles. With 25 profiles, 6 variables and 300 sections the
        // chunk is 10 x 6 x 300, and three chunks cover the dataset.
        const hsize_t chunk[3] = {std::min<hsize_t>(np, 10), dims[1], nx};
        const hid_t sp = H5Screate_simple(3, dims, nullptr);
        const hid_t pl = deflate_chunked(3, chunk);
        h.sn_xs_var_dset_id = H5Dcreate2(xs_group, "Cross Section Variables", H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, pl,
                                         H5P_DEFAULT);
        H5Pclose(pl);
        h.sn_xs_var_space_id = sp;
        h.sn_xs_var_dims = {dims[0], dims[1], dims[2]};
        hdf_check(h.sn_xs_var_dset_id, r_open);
    }
    // the two-dimensional datasets
    const hsize_t dims[2] = {np, nx};
    const hsize_t chunk[2] = {std::min<hsize_t>(np, 20), nx};
    const hid_t sp = H5Screate_simple(2, dims, nullptr);
    const hid_t pl = deflate_chunked(2, chunk);
    for (int k = 0; k < 8; ++k) {
        // hdf_sn_write ends its loop with the same test; if the two differed, it would try to open
        // a dataset that was never created.
        if (k >= 6 && !block.is_encr) break;
        const sn_2d& s = sn_sets[k];
        const hid_t d = H5Dcreate2(s.group ? add : xs_group, s.name, H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, pl, H5P_DEFAULT);
        hdf_check(d, r_open);
        variables_attr(d, s.var, s.unit == 1 ? mod_data::si_ch_feet_full : s.unit == 2 ? mod_data::si_ch_cfs
                                                                                          : mod_data::si_ch_area);
        H5Dclose(d);
    }
    // Each dataset keeps its own copy of shape and creation properties, so the shared handles can
    // be closed once the loop is done.
    H5Pclose(pl);
    H5Sclose(sp);
    H5Gclose(add);
    hdf_attri_array_ch1(h.sn_xs_var_dset_id, "Dimension", {text32("Profiles"), text32("Variables"),
                                                           text32("Cross Sections")}, 32, 3);
    Array2<std::string> pairs(2, static_cast<long>(std::max<hsize_t>(nv, 1)));
    for (hsize_t k = 1; k <= nv; ++k) {
        const int32_t v = block.sn_var_a[k - 1];
        // A variable number outside the name table gets a blank name and unit but keeps its
        // column, so later names stay in step with sn_var_a.
        const bool ok = v >= 1 && v <= ho::hdf_sn_real_name_a.ubound(2);
        pairs(1, static_cast<long>(k)) = text32(ok ? ho::hdf_sn_real_name_a(1, v) : "");
        pairs(2, static_cast<long>(k)) = text32(ok ? ho::hdf_sn_real_name_a(2, v) : "");
    }
    if (nv > 0) hdf_attri_array_ch2(h.sn_xs_var_dset_id, "Variables", pairs, 32, static_cast<int32_t>(nv));
}

// Works only after hdf_open_sn has stored sn_group_id for block b. The caller closes the returned
// group.
hid_t xs_group_of(int32_t b) {
    const hid_t g = H5Gopen2(mod_hdf::ob_hdf_a(b).sn_group_id, "Cross Sections", H5P_DEFAULT);
    hdf_check(g, r_write);
    return g;
}

}  // namespace

// Picks the parent group by the kind of run, leaves its id open in sn_group_id for later rows and
// for reading back, and adds only the parts the block asks for. H5Gcreate2 fails on a name that
// already exists, so a second call under the same parent ends in hdf_check.
void hdf_open_sn(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_sn";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    hid_t prof = 0;
    if (mod_data::job_c_sav.is_post_processor) {
        const hid_t pp = hdf_create_group(h.group_id, "Post Process", routine);
        prof = H5Gcreate2(pp, "Post Process Profiles", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Gclose(pp);
    } else {
        prof = H5Gcreate2(h.group_id, "Steady Profiles", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    }
    hdf_check(prof, routine);
    h.sn_group_id = prof;
    const hid_t xs = hdf_create_group(prof, "Cross Sections", routine);
    if (block.is_sn_real) hdf_open_sn_real(hdf_c, block, xs, b);
    H5Gclose(xs);
    if (block.is_ib) {
        // The storage and connection openers create their groups beneath struct_parent_id, so it
        // has to be set before the structure part is opened.
        h.struct_parent_id = prof;
        hdf_open_ib(b);
    }
    if (ho::is_hdf_write_vel_distr_fly) hdf_open_flow_distr(b);
}

// Translates each block position i to a node and then to its section number x, the column of the
// packed table.
void hdf_sn_pack(hdf_c_rec& hdf_c, ob& block) {
    if (!block.is_sn_real) return;
    // Cleared first, so that a section or variable skipped below is written as 0 and not with the
    // previous profile's value.
    ho::hdf_sn_real_ob_a.fill(0.0f);
    const int32_t nx = std::min<int32_t>(block.num_node_norm, static_cast<int32_t>(block.node_norm_pt_a.ubound()));
    const int32_t nv = std::clamp(block.num_sn_var, 0, 40);
    for (int32_t i = 1; i <= nx; ++i) {
        const int32_t ns = block.node_norm_pt_a(i);
        // Skipping leaves a gap instead of moving later sections up, so entry i keeps belonging to
        // position i.
        if (ns < 1 || ns > mod_data::node_a.ubound()) continue;
        const int32_t x = mod_data::node_a(ns).nxs;
        if (x < 1 || x > ho::hdf_sn_real_a.ubound(2)) continue;
        if (i <= ho::hdf_sn_real_wsel.ubound()) {
            ho::hdf_sn_real_wsel(i) = ho::hdf_sn_real_a(1, x);
            ho::hdf_sn_real_q(i) = ho::hdf_sn_real_a(2, x);
        }
        for (int32_t k = 1; k <= nv; ++k) {
            // If the block's second variable is number 12, column 2 takes table row 12, which
            // op_hdf_pack_real filled from vel(2).
            const int32_t v = block.sn_var_a[static_cast<std::size_t>(k - 1)];
            if (v >= 1 && v <= ho::hdf_sn_real_a.ubound(1) && i <= ho::hdf_sn_real_ob_a.ubound(1) &&
                k <= ho::hdf_sn_real_ob_a.ubound(2))
                ho::hdf_sn_real_ob_a(i, k) = ho::hdf_sn_real_a(v, x);
        }
    }
    (void)hdf_c;
}

void hdf_sn_write(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    if (block.is_sn_real) {
        const hsize_t np = static_cast<hsize_t>(std::max(block.num_times, 1));
        const hsize_t nx = static_cast<hsize_t>(std::max(hdf_c.num_xs, 1));
        const int32_t r = block.row;
        // Rows count from 1. A row beyond the profile count fixed at creation has no place in the
        // datasets, so the section part is then left out.
        if (r >= 1 && static_cast<hsize_t>(r) <= np) {
            const hid_t xs = xs_group_of(b);
            const hid_t add = H5Gopen2(xs, "Additional Variables", H5P_DEFAULT);
            std::vector<float> row(nx, 0.0f);
            for (int k = 0; k < 8; ++k) {
                if (k >= 6 && !block.is_encr) break;
                const Array1<float>& src = *sn_source(k);
                // Sections past the end of the source vector become 0, which keeps the row at the
                // full nx values the selection needs.
                for (hsize_t j = 1; j <= nx; ++j)
                    row[j - 1] = static_cast<long>(j) <= src.ubound() ? src(static_cast<long>(j)) : 0.0f;
                const hid_t d = H5Dopen2(sn_sets[k].group ? add : xs, sn_sets[k].name, H5P_DEFAULT);
                hdf_check(d, r_write);
                const hid_t fs = H5Dget_space(d);
                // Row 3 gives start {2, 0} and count {1, nx}: one whole profile, with the other
                // profiles untouched.
                const hsize_t start[2] = {static_cast<hsize_t>(r - 1), 0}, count[2] = {1, nx};
                H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
                const hid_t ms = H5Screate_simple(2, count, nullptr);
                const herr_t e = H5Dwrite(d, H5T_NATIVE_FLOAT, ms, fs, H5P_DEFAULT, row.data());
                H5Sclose(ms);
                H5Sclose(fs);
                H5Dclose(d);
                // Checked after the closes, so the handles are released whatever the write
                // returned.
                hdf_check(e, r_write);
            }
            H5Gclose(add);
            H5Gclose(xs);
            // "Cross Section Variables": element [r][k][j] = variable k of cross section j.
            ob_hdf& h = mod_hdf::ob_hdf_a(b);
            // Taken from the sizes stored at creation, so the slab fits the dataset even when the
            // block has no variables and the dataset holds one placeholder column.
            const hsize_t nv = h.sn_xs_var_dims[1];
            std::vector<float> slab(static_cast<std::size_t>(nv * nx), 0.0f);
            // The buffer is indexed section first, the file wants the section running fastest.
            // With 300 sections, variable 2 of section 5 lands at 1 * 300 + 4 = 304.
            for (hsize_t k = 1; k <= nv; ++k)
                for (hsize_t j = 1; j <= nx; ++j)
                    if (static_cast<long>(j) <= ho::hdf_sn_real_ob_a.ubound(1) &&
                        static_cast<long>(k) <= ho::hdf_sn_real_ob_a.ubound(2))
                        slab[(k - 1) * nx + (j - 1)] = ho::hdf_sn_real_ob_a(static_cast<long>(j), static_cast<long>(k));
            const hid_t fs = H5Dget_space(h.sn_xs_var_dset_id);
            const hsize_t start[3] = {static_cast<hsize_t>(r - 1), 0, 0}, count[3] = {1, nv, nx};
            H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
            const hid_t ms = H5Screate_simple(3, count, nullptr);
            const herr_t e = H5Dwrite(h.sn_xs_var_dset_id, H5T_NATIVE_FLOAT, ms, fs, H5P_DEFAULT, slab.data());
            H5Sclose(ms);
            H5Sclose(fs);
            hdf_check(e, r_write);
        }
    }
    // Stands outside the section part: a block without section results, or with its row out of
    // range, still gets here.
    if (block.is_ib) hdf_write_ib(b);
}

// Needs block 1 to have been opened with section results, and returns the values in the units they
// were written in. With no blocks, or a dataset that is not two-dimensional or has a zero extent,
// the array comes back unallocated.
Array2<float> hdf_sn_read_wsel() {
    constexpr std::string_view routine = "hdf_sn_read_wsel";
    Array2<float> w;
    if (mod_hdf::ob_hdf_a.ubound() < 1) return w;
    const hid_t xs = xs_group_of(1);
    const hid_t d = H5Dopen2(xs, "Water Surface", H5P_DEFAULT);
    // An open dataset id stays valid without its group, so the group can be closed at once.
    H5Gclose(xs);
    hdf_check(d, routine);
    const std::vector<hsize_t> dims = hdf_dataset_dims(d);
    if (dims.size() == 2 && dims[0] > 0 && dims[1] > 0) {
        std::vector<float> v(static_cast<std::size_t>(dims[0] * dims[1]));
        const herr_t e = H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Dclose(d);
        hdf_check(e, routine);
        // The bounds are swapped against the file: with 3 profiles of 300 sections, v[1 * 300 + 4]
        // becomes w(5, 2).
        w.allocate(static_cast<long>(dims[1]), static_cast<long>(dims[0]));
        for (hsize_t p = 0; p < dims[0]; ++p)
            for (hsize_t j = 0; j < dims[1]; ++j)
                w(static_cast<long>(j + 1), static_cast<long>(p + 1)) = v[p * dims[1] + j];
        return w;
    }
    H5Dclose(d);
    return w;
}

}  // namespace wep
