// Inline-structure results. See hdf_inline_results.h.
#include "output/hdf_inline_results.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "output/hdf_access.h"
#include "output/hdf_storage_results.h"
#include "output/hdf_structure_common.h"
#include "services/mod_writ.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/result_generations.h"
#include "state/scratch.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// Lays out and writes the result datasets of a block's inline structures and of the connections
// held in the same list. hdf_open_i_weir_a checks the structures, creates the parent groups and
// lets open_i_weir build the datasets of one slot; hdf_write_i_weir later adds a row to each.
// Handles and dimensions pass from one to the other through mod_hdf::ob_hdf_a(b), so the layout
// must run first. Both sides derive an iw_layout from the structure record and the block's
// switches, and the column lists and the row writer must list their values in the same order.
constexpr std::string_view open_all = "hdf_open_i_weir_a";
constexpr std::string_view open_one = "hdf_open_i_weir";
constexpr std::string_view write_one = "hdf_write_i_weir_file";

constexpr std::size_t structure_ds = 0;  // index of "Structure Variables" in i_weir_hdf::dset_a
constexpr std::size_t breach_ds = 1;     // index of "Levee Breaching"

// What the result tree of one structure holds, from its record and the block's switches.
struct iw_layout {
    bool gate_flow = false;  // "Total Gate Flow"
    bool clv_flow = false;   // "Total Culvert Flow"
    bool rating = false;     // "Rating Curve Flow"
    bool series = false;     // "Time Series Flow"
    // Can be zero while gate_flow is set: the block may leave out the datasets per group and still
    // report the total.
    int32_t num_gate = 0;    // gate-group datasets written
    int32_t num_clv = 0;     // culvert-group datasets written
    bool breach = false;     // "Levee Breaching" written
    int32_t num_breach = 0;  // its columns: 7 for a piping breach, else 6
    // The flags count as 0 or 1 on top of the four fixed columns, so gates plus a rating curve
    // give 6. The result must equal the length of the list from structure_columns.
    int32_t num_var() const { return 4 + gate_flow + clv_flow + rating + series; }
};

// The switch outranks the count: a structure with is_gate off has no gate groups whatever num_gate
// says.
int32_t gates_of(const i_weir_i& iw) { return iw.is_gate ? std::clamp(iw.num_gate, 0, gate_groups_max) : 0; }
// Limited in the same way, so a count of 12 is taken as 10.
int32_t culverts_of(const i_weir_i& iw) { return iw.is_clv ? std::clamp(iw.num_clv, 0, 10) : 0; }

bool is_piping(const i_weir_i& iw) {
    const int32_t bp = iw.breach.breach_pt;
    // breach_pt is a 1-based index; a breach without a valid entry counts as not piping and gets
    // six columns.
    return bp >= 1 && bp <= mod_un_data::levee_breach_con_a.ubound() && mod_un_data::levee_breach_con_a(bp).is_piping;
}

iw_layout layout_of(const ob& block, const i_weir_i& iw) {
    iw_layout l;
    // The totals depend on the structure alone, whereas the group counts further down also depend
    // on the block's switches.
    l.gate_flow = gates_of(iw) > 0;
    l.clv_flow = culverts_of(iw) > 0;
    l.rating = iw.is_rc || iw.is_frc;
    l.series = iw.is_q_ts;
    l.num_gate = block.is_i_weir_gate ? gates_of(iw) : 0;
    l.num_clv = block.is_i_weir_cuv ? culverts_of(iw) : 0;
    l.breach = iw.is_breach;
    l.num_breach = iw.is_breach ? (is_piping(iw) ? 7 : 6) : 0;
    return l;
}

// The structure of slot k of the block, its index checked against the model's lists.
const i_weir_i& structure_of(const ob& block, int32_t k, std::string_view routine) {
    return hdf_structure_of_slot(block.i_weir_pt_a, mod_data::i_weir_i_a, k, routine, "Inline structure");
}

using column = hdf_name_unit;

std::string q_unit() { return fit(rtrim(mod_data::si_ch_cfs), 32); }
std::string z_unit() { return fit(rtrim(mod_data::si_ch_feet_full), 32); }

std::vector<column> structure_columns(const iw_layout& l) {
    std::vector<column> c{{"Total Flow", q_unit()}, {"Stage HW", z_unit()}, {"Stage TW", z_unit()},
                          {"Weir Flow", q_unit()}};
    // The optional columns come in the order in which write_i_weir_file appends their values; a
    // change here needs the same change there.
    if (l.gate_flow) c.push_back({"Total Gate Flow", q_unit()});
    if (l.clv_flow) c.push_back({"Total Culvert Flow", q_unit()});
    if (l.rating) c.push_back({"Rating Curve Flow", q_unit()});
    if (l.series) c.push_back({"Time Series Flow", q_unit()});
    return c;
}

std::vector<column> breach_columns(int32_t n) {
    std::vector<column> c{{"Bottom-Width", z_unit()},
                          {"Bottom-Elevation", z_unit()},
                          {"Left Side Slope", "Feet/Feet"},
                          {"Right Side Slope", "Feet/Feet"},
                          {"Breach Flow", q_unit()},
                          {"Breach Velocity", fit(rtrim(mod_data::si_ch_vel), 32)},
                          {"Top-Elevation", z_unit()}};
    // The top elevation stands last so that cutting the list to 6 removes just that column; with 7
    // the list stays whole.
    c.resize(static_cast<std::size_t>(n));
    return c;
}

void open_i_weir(int32_t b, const node& nd, const i_weir_i& iw, int32_t k) {
    ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const iw_layout l = layout_of(block, iw);
    ob_struc& out = block.i_weir_a(k);
    out.num_var = l.num_var();
    out.num_gate = l.num_gate;
    out.num_cuv = l.num_clv;
    out.is_gate = l.num_gate > 0 ? -1 : 0;  // logicals as 4-byte words
    out.is_cuv = l.num_clv > 0 ? -1 : 0;
    out.is_breach = l.breach ? -1 : 0;
    i_weir_hdf& ih = h.i_weir_hdf_a(k);
    if (l.num_gate > 0) mod_hdf::mod_hdf_ob_i_weir_gate_hdf_init(b, k, l.num_gate);
    if (l.num_clv > 0) mod_hdf::mod_hdf_ob_i_weir_cuv_hdf_init(b, k, l.num_clv);

    // The node type decides both the name and the parent group: a structure on a reach is named by
    // river, reach and station, any other by its node name.
    const bool on_reach = nd.node_type == node_kind::inline_structure;
    const std::string name =
        on_reach ? fit(rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text), 64) : nd.node_name;
    const std::string link = rtrim(name);
    // HDF5 reads a slash in a link name as a step into another group, so the name is checked
    // before a group is made from it.
    hdf_check_link_name(on_reach ? "inline structure" : "storage area connection", link);
    // The chosen parent must be open by now; hdf_open_i_weir_a sees to both before it opens the
    // first structure.
    ih.group_id = hdf_structure_group(on_reach ? h.i_weir_group_id : h.sa_2d_conn_group_id, link, open_one);
    ih.dset_a[structure_ds] = hdf_series_with_units(ih.group_id, "Structure Variables", structure_columns(l), block,
                                                    open_one, ih.dims_a[structure_ds]);
    if (l.num_gate > 0) {
        // The order flow, opening is the one in which write_i_weir_file fills its pair of values
        // for a gate group.
        const std::vector<column> cols{{"Gate Flow", q_unit()}, {"Gate Opening", z_unit()}};
        ih.gate_group_id = hdf_group_series(
            ih.group_id, "Gate Groups", "gate group", l.num_gate, [&](int32_t j) { return iw.gate(j).name; },
            [&](int32_t) { return cols; }, block, open_one, ih.gate_hdf_a);
    }
    if (l.num_clv > 0) {
        // The unit is a fixed text here because the culvert values are written without a
        // conversion factor.
        const std::vector<column> cols{{"Culvert Flow", "CFS"}};
        ih.cuv_group_id = hdf_group_series(
            ih.group_id, "Culvert Groups", "culvert group", l.num_clv, [&](int32_t j) { return iw.clvrt(j).name; },
            [&](int32_t) { return cols; }, block, open_one, ih.cuv_hdf_a);
    }
    if (l.breach)
        ih.dset_a[breach_ds] = hdf_series_with_units(ih.group_id, "Levee Breaching", breach_columns(l.num_breach),
                                                     block, open_one, ih.dims_a[breach_ds]);
}

// A breach value that is not set (above 1.0e38 in magnitude or the -901 marker) shows as NaN.
float breach_value(float v) {
    return (std::fabs(v) > defined_limit || v == -901.0f) ? std::numeric_limits<float>::quiet_NaN() : v;
}

void write_i_weir_file(const ob& block, const i_weir_hdf& ih, const i_weir_i& iw, const i_weir_qvx& r,
                       const iw_layout& l) {
    const float fq = mod_data::si_cfs, fz = mod_data::si_feet;
    // Shared scratch row, sized by hdf_write_i_weir before this call; at most eight of its
    // elements are used here.
    Array1<float>& row = mod_qvx::d1_a;
    // Incremented before each use, so the columns count from 1 and close up where a component is
    // absent: with culverts and a rating curve but no gates, culvert flow is column 5 and rating
    // flow column 6.
    int32_t c = 0;
    row(++c) = r.flow_total * fq;
    row(++c) = r.stage_hw * fz;
    row(++c) = r.stage_tw * fz;
    row(++c) = r.flow_weir * fq;
    if (l.gate_flow) row(++c) = r.flow_gate * fq;
    if (l.clv_flow) row(++c) = r.flow_culvert * fq;
    // When both switches are set, the outlet rating curve wins over the family of curves.
    if (l.rating) row(++c) = (iw.is_rc ? r.flow_rating : r.flow_frc) * fq;
    if (l.series) row(++c) = r.flow_series * fq;
    hdf_write_row_real(block, ih.dims_a[structure_ds], ih.dset_a[structure_ds], &row(1), write_one);
    // The second bound keeps the loop within the slots that hold a dataset.
    for (int32_t g = 1; g <= l.num_gate && g <= ih.gate_hdf_a.ubound(); ++g) {
        const float v[2] = {r.gate(1, g) * fq, r.gate(2, g) * fz};
        hdf_write_row_real(block, ih.gate_hdf_a(g).dims, ih.gate_hdf_a(g).dset_id, v, write_one);
    }
    for (int32_t k = 1; k <= l.num_clv && k <= ih.cuv_hdf_a.ubound(); ++k) {
        const float v = r.culvert(1, k);  // cubic feet per second in both unit systems
        hdf_write_row_real(block, ih.cuv_hdf_a(k).dims, ih.cuv_hdf_a(k).dset_id, &v, write_one);
    }
    // The handle is tested too, since a breach dataset exists just where the layout made one.
    if (l.breach && ih.dset_a[breach_ds] > 0) {
        // Unset values become NaN before the metric conversion, because a scaled -901 would no
        // longer match the marker; NaN stays NaN when multiplied. Seven values are filled whatever
        // the breach type, and a six-column dataset has no place for the last.
        std::array<float, 7> v{breach_value(r.breach_bottom_width),     breach_value(r.breach_bottom_elev),
                               breach_value(r.breach_side_slope_left),  breach_value(r.breach_side_slope_right),
                               breach_value(r.flow_breach),             breach_value(r.breach_velocity),
                               breach_value(r.breach_top_elev)};
        if (mod_data::is_metric) {
            // Widths, elevations and the velocity carry feet, so a bottom width of 100 ft becomes
            // 30.48 m. The side slopes at 2 and 3 are ratios and stay as they are; the flow at 4
            // has its own factor.
            for (int j : {0, 1, 5, 6}) v[static_cast<std::size_t>(j)] *= 0.3048f;
            v[4] *= mod_data::si_cfs;
        }
        hdf_write_row_real(block, ih.dims_a[breach_ds], ih.dset_a[breach_ds], v.data(), write_one);
    }
}

}  // namespace

void hdf_open_i_weir_a(int32_t b) {
    ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const hid_t p = h.struct_parent_id;
    const int32_t n = std::max<int32_t>(block.num_i_weir, 0);
    bool any_connection = false;
    // A first pass over the slots checks the records and finds out whether a connection is
    // present, before any group is created here.
    for (int32_t k = 1; k <= n; ++k) {
        const i_weir_i& iw = structure_of(block, k, open_all);
        // nsec indexes node_a both in this loop and in the second one, so its range is tested
        // ahead of the first access.
        if (iw.nsec < 1 || iw.nsec > mod_data::node_a.ubound())
            hdf_structure_fail(open_all, "Inline structure " + std::to_string(k) + " has node " +
                                             std::to_string(iw.nsec) + " of " +
                                             std::to_string(mod_data::node_a.ubound()));
        any_connection = any_connection || mod_data::node_a(iw.nsec).node_type != node_kind::inline_structure;
    }
    if (any_connection) hdf_sa_2d_conn_group(h, open_all);
    // Created even when the block has no structure on a reach; the connection group above is made
    // on demand.
    h.i_weir_group_id = hdf_create_group(p, "Inline Structures", open_all);
    mod_hdf::mod_hdf_ob_i_weir_hdf_init(b, n);
    // Enlarged just when too short for the block's slots; open_i_weir then fills the entries.
    if (block.i_weir_a.ubound() < n) ho::mod_hdf_ob_i_weir_init(b, n);
    for (int32_t k = 1; k <= n; ++k) {
        const i_weir_i& iw = structure_of(block, k, open_all);
        open_i_weir(b, mod_data::node_a(iw.nsec), iw, k);
    }
}

void hdf_write_i_weir(int32_t b) {
    const ob& block = ho::ob_a(b);
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    mod_qvx::mqvx_init_d1(20);
    // Slots without a layout are left out, as they have no dataset to write to.
    const int32_t n = std::min<int32_t>(block.num_i_weir, static_cast<int32_t>(h.i_weir_hdf_a.ubound()));
    for (int32_t k = 1; k <= n; ++k) {
        // k is the slot in the block and selects the handles; s is the structure's number in the
        // model and selects its result record.
        const int32_t s = block.i_weir_pt_a(k);
        const i_weir_i& iw = structure_of(block, k, write_one);
        if (s > mod_qvx_best::i_weir_qvx_best_a.ubound())
            hdf_structure_fail(write_one, "Inline structure " + std::to_string(s) + " has no result record");
        const i_weir_qvx& r = mod_qvx_best::i_weir_qvx_best_a(s);
        // The layout is worked out again for each row, so the gate, culvert, rating and series
        // switches must still be as they were when the datasets were created; otherwise values
        // would move to other columns.
        write_i_weir_file(block, h.i_weir_hdf_a(k), iw, r, layout_of(block, iw));
    }
}

}  // namespace wep
