// Lateral-structure results. See hdf_lateral_results.h.
#include "output/hdf_lateral_results.h"

#include <hdf5.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "output/hdf_access.h"
#include "output/hdf_rows.h"
#include "output/hdf_storage_results.h"
#include "output/hdf_structure_common.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/scratch.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

constexpr std::string_view open_all = "hdf_open_lat_a";
constexpr std::string_view open_one = "hdf_open_lat";
constexpr std::string_view write_one = "hdf_write_lat_file";

// Places of the time-series datasets of a structure in lat_hdf::dset_a / dims_a.
constexpr std::size_t ds_var = 0;       // "Structure Variables"
constexpr std::size_t ds_weir = 1;      // "Weir Variables"
constexpr std::size_t ds_breach = 2;    // "Breaching Variables"
constexpr std::size_t ds_flow = 3;      // "HW TW Segments"/"Flow"
constexpr std::size_t ds_ws_hw = 4;     // "HW TW Segments"/"Water Surface HW"
constexpr std::size_t ds_ws_tw = 5;     // "HW TW Segments"/"Water Surface TW"
constexpr std::size_t ds_cells_hw = 6;  // "HW TW Cells"/"Water Surface HW Cells"
constexpr std::size_t ds_cells_tw = 7;  // "HW TW Cells"/"Water Surface TW Cells"

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// What the structure record says about the structure's sides and components.
struct lat_kind {
    bool hw_reach = false, tw_reach = false, hw_2d = false, tw_2d = false;
    bool connection = false;  // a storage-area / 2D-area connection, not a structure along a reach
    bool in_2d_area = false;  // both sides the same 2D area
    int32_t num_gate = 0, num_clv = 0;
    bool gate_flow = false, rating = false, routing = false, series = false;
    bool weir = false, custom = false, breach = false, piping = false, second = false;
};

lat_kind kind_of(const l_weir_i& lw) {
    lat_kind k;
    k.hw_reach = !lw.is_hw_store();
    k.tw_reach = lw.is_tw_reach();
    k.hw_2d = lw.is_hw_2d;
    k.tw_2d = lw.is_tw_2d;
    k.connection = !k.hw_reach;
    k.in_2d_area = lw.is_hw_store() && lw.is_sa && lw.hw_store() == lw.nsa && lw.is_hw_2d;
    k.num_gate = std::clamp<int32_t>(lw.num_gate, 0, gate_groups_max);
    k.num_clv = lw.is_clv ? std::clamp<int32_t>(lw.num_clv, 0, 10) : 0;
    k.gate_flow = lw.is_gate_flow;
    k.rating = lw.is_rc_weir();
    k.series = lw.is_q_ts;
    const bool has_weir = lw.nw >= 1 && lw.nw <= mod_data::weir_i_a.ubound();
    k.weir = has_weir && mod_data::weir_i_a(lw.nw).coef > 0.0f && is_defined(mod_data::weir_i_a(lw.nw).coef);
    k.custom = (k.hw_2d || k.tw_2d) &&
               (mod_un_custom::custom(custom_slot::q2d_weir) || mod_un_custom::custom(custom_slot::weir_simple));
    k.breach = lw.is_breach;
    const int32_t bp = lw.breach.breach_pt;
    if (k.breach && bp >= 1 && bp <= mod_un_data::levee_breach_con_a.ubound()) {
        k.piping = mod_un_data::levee_breach_con_a(bp).is_piping;
        k.second = mod_un_data::levee_breach_con_a(bp).is_secondary;
    }
    return k;
}

// The segment description is made for every structure once the run asks for it, and
// for structures with a 2D side in blocks that carry it.
bool has_segments(const ob& block, const lat_kind& k) {
    return ho::is_hw_tw_intersection || (block.is_lat_hw_tw && (k.hw_2d || k.tw_2d));
}

// How a value of a column goes into the file.
enum class screen {
    check,   // above 1e38: NaN; otherwise times the factor in a metric run
    marker,  // also -901: NaN
    copy,    // as held
};

// Unit of a column; its 32-character text comes from the run's unit labels when the layout
// is made, so that the columns of a row carry no text of their own.
enum class col_unit { flow, length, area, velocity, fraction, slope, none };

struct column {
    const char* name;
    col_unit u;
    float value;
    float factor;
    screen rule;
};

std::string unit32(const std::string& text) { return fit(rtrim(text), 32); }

std::string unit_text(col_unit u) {
    switch (u) {
        case col_unit::flow: return unit32(mod_data::si_ch_cfs);
        case col_unit::length: return unit32(mod_data::si_ch_feet_full);
        case col_unit::area: return unit32(mod_data::si_ch_area);
        case col_unit::velocity: return unit32(mod_data::si_ch_vel);
        case col_unit::fraction: return unit32("Fraction");
        case col_unit::slope: return unit32("Feet/Feet");
        case col_unit::none: break;
    }
    return std::string(32, ' ');
}

// The columns of one dataset in order, held in place: building them for every row of every
// output interval allocates nothing. The longest list ("Structure Variables" with every
// component) has 18 columns.
class column_list {
public:
    static constexpr std::size_t capacity = 20;
    column_list(std::initializer_list<column> first) {
        for (const column& c : first) add(c);
    }
    void add(const column& c) {
        WEP_ARRAY_CHECK("lateral structure result columns", static_cast<long>(n_) + 1, 1L, static_cast<long>(capacity));
        if (n_ < capacity) c_[n_++] = c;
    }
    std::size_t size() const { return n_; }
    const column* begin() const { return c_.data(); }
    const column* end() const { return c_.data() + n_; }
    const column& operator[](std::size_t k) const { return c_[k]; }

private:
    std::array<column, capacity> c_{};
    std::size_t n_ = 0;
};

float screened(const column& c) {
    if (c.rule == screen::copy) return c.value;
    if (c.value > defined_limit || (c.rule == screen::marker && c.value == no_value)) return nan_f;
    return mod_data::is_metric ? c.value * c.factor : c.value;
}

// "Structure Variables" of a structure in column order; the values from r.
column_list structure_columns(const lat_kind& k, bool us_ds, const l_weir_qvx& r) {
    const float fq = mod_data::si_cfs, fz = mod_data::si_feet;
    const col_unit q = col_unit::flow, z = col_unit::length;
    column_list c{{"Total Flow", q, r.flow_total, fq, screen::check},
                  {"Weir Flow", q, r.flow_weir, fq, screen::check},
                  {"Stage HW", z, r.wsel_hw_mean, fz, screen::check},
                  {"Stage TW", z, r.wsel_tw_mean, fz, screen::check}};
    if (k.num_gate > 0) c.add({"Total Gate Flow", q, r.flow_gate2, fq, screen::check});
    if (k.num_clv > 0) c.add({"Total Culvert Flow", q, r.flow_culvert, fq, screen::check});
    if (k.rating) c.add({"Rating Curve Flow", q, r.flow_rating, fq, screen::check});
    if (k.routing) c.add({"Linear Routing Flow", q, r.flow_routing, fq, screen::check});
    if (k.series) c.add({"Time Series Flow", q, r.flow_series, fq, screen::check});
    if (k.custom) {
        // the 2D connection's flow and weir flow, then submergence, coefficient and
        // stability weighting as the coupling leaves them
        c.add({"Flow 2D Connection", q, r.conn2d_flow, fq, screen::check});
        c.add({"Weir Flow 2D Connection", q, r.conn2d_weir_flow, fq, screen::check});
        c.add({"Submergence", col_unit::fraction, r.conn2d_submergence, 1.0f, screen::copy});
        c.add({"Weir Coef 2D Connection", col_unit::none, r.conn2d_coef, 1.0f, screen::copy});
        c.add({"Weighting 2D Connection", col_unit::none, r.conn2d_stab_exp, 1.0f, screen::copy});
    }
    if (k.hw_reach && us_ds) {
        c.add({"Flow HW US", q, r.flow_hw_us, fq, screen::check});
        c.add({"Flow HW DS", q, r.flow_hw_ds, fq, screen::check});
        c.add({"Stage HW US", z, r.wsel_hw_first, fz, screen::check});
        c.add({"Stage HW DS", z, r.wsel_hw_last, fz, screen::check});
    }
    return c;
}

column_list gate_columns(const l_weir_qvx& r, int32_t g) {
    const float fq = mod_data::si_cfs, fz = mod_data::si_feet, fa = mod_data::si_area;
    return {{"Gate Flow", col_unit::flow, r.gate(1, g), fq, screen::check},
            {"Gate Opening", col_unit::length, r.gate(2, g), fz, screen::check},
            {"Stage HW", col_unit::length, r.gate(5, g), fz, screen::check},
            {"Stage TW", col_unit::length, r.gate(6, g), fz, screen::check},
            {"Gate Area", col_unit::area, r.gate(3, g), fa, screen::check},
            {"Gate Submergence", col_unit::none, r.gate(4, g), 1.0f, screen::check}};
}

column_list culvert_columns(const l_weir_qvx& r, int32_t j) {
    const float fz = mod_data::si_feet;
    return {{"Culvert Flow", col_unit::flow, r.culvert(1, j), mod_data::si_cfs, screen::check},
            {"Stage HW", col_unit::length, r.culvert(2, j), fz, screen::check},
            {"Stage TW", col_unit::length, r.culvert(3, j), fz, screen::check}};
}

column_list weir_columns(const l_weir_qvx& r) {
    const float fz = mod_data::si_feet;
    const col_unit z = col_unit::length;
    return {{"Weir Flow", col_unit::flow, r.flow_weir, mod_data::si_cfs, screen::marker},
            {"Weir Sta US", z, r.weir_sta_us, fz, screen::marker},
            {"Weir Sta DS", z, r.weir_sta_ds, fz, screen::marker},
            {"Weir Top Width", z, r.weir_top_width, fz, screen::marker},
            {"Weir Max Depth", z, r.weir_depth_max, fz, screen::marker},
            {"Weir Avg Depth", z, r.weir_depth_avg, fz, screen::marker},
            {"Weir Flow Area", col_unit::area, r.weir_flow_area, mod_data::si_area, screen::marker},
            {"Weir Coef", col_unit::none, r.weir_coef, 1.0f, screen::marker},
            {"Weir Submergence", col_unit::none, r.weir_submergence, 1.0f, screen::marker}};
}

column_list breach_columns(const lat_kind& k, const l_weir_qvx& r) {
    const float fz = mod_data::si_feet;
    const col_unit z = col_unit::length, slope = col_unit::slope;
    column_list c{{"Stage HW", z, r.wsel_us, fz, screen::marker},
                  {"Stage TW", z, r.wsel_ds, fz, screen::marker},
                  {"Bottom-Width", z, r.breach_bottom_width, fz, screen::marker},
                  {"Bottom-Elevation", z, r.breach_bottom_elev, fz, screen::marker},
                  {"Left Side Slope", slope, r.breach_side_slope_left, 1.0f, screen::marker},
                  {"Right Side Slope", slope, r.breach_side_slope_right, 1.0f, screen::marker},
                  {"Breach Flow", col_unit::flow, r.flow_breach, mod_data::si_cfs, screen::marker},
                  {"Breach Velocity", col_unit::velocity, r.breach_velocity, fz, screen::marker},
                  {"Breach Flow Area", col_unit::area, r.breach_flow_area, mod_data::si_area, screen::marker}};
    if (k.piping) c.add({"Top-Elevation", z, r.breach_top_elev, fz, screen::marker});
    if (k.second) {
        c.add({"Bottom-Width Secondary", z, r.breach2_bottom_width, fz, screen::marker});
        c.add({"Bottom-Elevation Secondary", z, r.breach2_bottom_elev, fz, screen::marker});
        c.add({"Left Side Slope Secondary", slope, r.breach2_side_slope_left, 1.0f, screen::marker});
        c.add({"Right Side Slope Secondary", slope, r.breach2_side_slope_right, 1.0f, screen::marker});
    }
    if (k.piping && k.second) c.add({"Top-Elevation Secondary", z, r.breach2_top_elev, fz, screen::marker});
    return c;
}

// ---------------------------------------------------------------------------------------
// Layout

// The structure of slot k of the block, its index checked against the model's lists.
const l_weir_i& structure_of(const ob& block, int32_t k, std::string_view routine) {
    const l_weir_i& lw = hdf_structure_of_slot(block.lat_pt_a, mod_data::l_weir_i_a, k, routine, "Lateral structure");
    if (lw.nsec < 1 || lw.nsec > mod_data::node_a.ubound())
        hdf_structure_fail(routine, "Lateral structure " + std::to_string(block.lat_pt_a(k)) + " has node " +
                                        std::to_string(lw.nsec) + " of " + std::to_string(mod_data::node_a.ubound()));
    return lw;
}

// The names and unit texts of the columns, as the "Variable_Unit" attribute holds them.
std::vector<hdf_name_unit> names_and_units(const column_list& cols) {
    std::vector<hdf_name_unit> nu;
    for (const column& c : cols) nu.push_back({c.name, unit_text(c.u)});
    return nu;
}

// A float time series of the columns in group g with its "Variable_Unit" attribute.
hid_t create_with_units(hid_t g, const std::string& name, const column_list& cols, const ob& block,
                        std::array<hsize_t, 2>& dims) {
    return hdf_series_with_units(g, name, names_and_units(cols), block, open_one, dims);
}

// A scalar text attribute holding the whole text.
void describe(hid_t obj, const char* name, std::string_view text) { hdf_attri_scalar_ch(obj, name, text, text.size()); }

// A float time series of n columns with its one-text attribute of the same name.
hid_t create_described(hid_t g, const char* name, int32_t n, const ob& block, const char* text,
                       std::array<hsize_t, 2>& dims) {
    const hid_t d = hdf_create_series(g, name, static_cast<hsize_t>(n), block, open_one);
    dims = {static_cast<hsize_t>(n), static_cast<hsize_t>(block.num_times)};
    describe(d, name, text);
    return d;
}

// A fixed one-dimensional dataset of n elements of the type, written at once.
hid_t create_fixed(hid_t g, const char* name, hid_t type, std::size_t n, const void* values) {
    hsize_t dims[1] = {static_cast<hsize_t>(n)};
    const hid_t s = H5Screate_simple(1, dims, nullptr);
    hdf_check(s, open_one);
    const hid_t d = H5Dcreate2(g, name, type, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Sclose(s);
    hdf_check(d, open_one);
    if (n > 0) hdf_check(H5Dwrite(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values), open_one);
    return d;
}

// Fixed strings of len characters (blank-padded), written at once.
hid_t create_texts(hid_t g, const char* name, std::size_t len, const std::vector<std::string>& texts) {
    const hid_t t = H5Tcopy(H5T_C_S1);
    hdf_check(t, open_one);
    hdf_check(H5Tset_size(t, len), open_one);
    std::string buf;
    for (const std::string& s : texts) buf += fit(s, len);
    const hid_t d = create_fixed(g, name, t, texts.size(), buf.data());
    H5Tclose(t);
    return d;
}

// Stops the layout of structure `who` when a list of its record does not hold what its
// counts promise.
void need(bool ok, const std::string& who, const std::string& what) {
    if (!ok) hdf_structure_fail(open_one, "Lateral structure " + who + ": " + what);
}

// One 2D side as the record holds it: NH face points with their stations and the cell of
// the face segment starting at each.
struct side_2d {
    const lw_side& s;
    int32_t n = 0;
};

side_2d check_side_2d(const lw_side& s, const std::string& who, const char* side) {
    const int32_t n = s.num;
    need(n >= 2, who, std::string(side) + " has " + std::to_string(n) + " face points");
    need(s.face_a.ubound() >= n && s.sta_a.ubound() >= n && s.cell_a.ubound() >= n - 1, who,
         std::string(side) + " face-point lists are shorter than its " + std::to_string(n) + " face points");
    return {s, n};
}

// The cell (0-based) of a gate or barrel centreline at station x on a 2D side: the cell of
// the face segment that holds x, the first cell when none does.
int32_t centreline_cell(const side_2d& d, float x) {
    int32_t v = d.s.cell_a(1) - 1;
    for (int32_t k = 1; k <= d.n - 1; ++k)
        if (d.s.sta_a(k) <= x && x < d.s.sta_a(k + 1)) v = d.s.cell_a(k) - 1;
    return v;
}

std::string cell_text(int32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%10d", v);
    return std::string(b).substr(0, 10);
}

// Group name of a structure: river, reach and station of its node for a structure along a
// reach; area and node name for a structure inside a 2D area; the node name otherwise.
std::string group_name(const lat_kind& k, const l_weir_i& lw, const node& nd) {
    std::string name;
    if (k.hw_reach) {
        name = rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text);
    } else if (k.in_2d_area) {
        int32_t a = lw.nqd_hw;
        if ((a < 1 || a > mod_q2d::q2d_area_a.ubound()) && lw.hw_store() >= 1 &&
            lw.hw_store() <= mod_data::store_a.ubound())
            a = mod_data::store_a(lw.hw_store()).nqd;
        const std::string area = a >= 1 && a <= mod_q2d::q2d_area_a.ubound() ? rtrim(mod_q2d::q2d_area_a(a).name) : "";
        name = area + " " + rtrim(nd.node_name);
    } else {
        name = rtrim(nd.node_name);
    }
    return rtrim(fit(name, 64));
}

// The segment description of a structure: headwater/tailwater segments with their water
// surfaces and flows, stations, river stations or 2D cells of each side, face points, the
// centreline cells of gates and culverts and the 2D cell water surfaces.
void open_segments(const ob& block, lat_hdf& lh, const lat_kind& k, const l_weir_i& lw, const std::string& who) {
    const int32_t ns = lw.num_seg;
    need(ns >= 2 && lw.seg_sta_a.ubound() >= ns, who,
         "has " + std::to_string(ns) + " segment stations (" + std::to_string(lw.seg_sta_a.ubound()) + " held)");
    lh.hw_tw_seg_group_id = hdf_structure_group(lh.group_id, "HW TW Segments", open_one);
    lh.geo_group_id = hdf_structure_group(lh.group_id, "Geometric Info", open_one);
    if (k.hw_2d || k.tw_2d) lh.hw_tw_cells_group_id = hdf_structure_group(lh.group_id, "HW TW Cells", open_one);
    const hid_t seg = lh.hw_tw_seg_group_id, geo = lh.geo_group_id;
    describe(seg, "HW TW Segments", "Structure Segments Between any HW and/or TW Intersection");
    lh.dset_a[ds_ws_hw] =
        create_described(seg, "Water Surface HW", ns, block, "WSEL on HW side for given Station Location and Time Step",
                         lh.dims_a[ds_ws_hw]);
    lh.dset_a[ds_ws_tw] =
        create_described(seg, "Water Surface TW", ns, block, "WSEL on TW side for given Station Location and Time Step",
                         lh.dims_a[ds_ws_tw]);
    lh.dset_a[ds_flow] =
        create_described(seg, "Flow", ns, block, "Flow Across the given Segment for the Time Step", lh.dims_a[ds_flow]);
    std::vector<float> sta(static_cast<std::size_t>(ns));
    for (int32_t i = 1; i <= ns; ++i) sta[static_cast<std::size_t>(i - 1)] = lw.seg_sta_a(i) * mod_data::si_feet;
    const hid_t st = create_fixed(seg, "HW TW Station", H5T_NATIVE_FLOAT, sta.size(), sta.data());
    describe(st, "HW TW Station", "Starting/Ending station for given segment");
    H5Dclose(st);

    struct side_names {
        const char* river;
        const char* face_points;
        const char* face_stations;
        const char* cells;
        const char* cell_ws;
    };
    // One side: its fixed datasets and its cell water surfaces; returns the 2D side for the
    // centreline cells (n = 0 when the side is not a 2D area).
    const auto side = [&](const lw_side& s, bool reach, bool is_2d, const Dyn1<int32_t>& seg_node,
                          const Dyn1<int32_t>& seg_cell, const side_names& nm, std::size_t ds, const char* what) {
        if (reach) {
            need(seg_node.ubound() >= ns, who, std::string(what) + " node list is shorter than the segment stations");
            std::vector<std::string> rs;
            for (int32_t i = 1; i <= ns; ++i) {
                const int32_t nd = seg_node(i);
                need(nd >= 1 && nd <= mod_data::node_a.ubound(), who,
                     std::string(what) + " node " + std::to_string(nd) + " of segment " + std::to_string(i));
                rs.push_back(mod_data::node_a(nd).rs_text);
            }
            H5Dclose(create_texts(seg, nm.river, 8, rs));
            return side_2d{s, 0};
        }
        if (!is_2d) return side_2d{s, 0};
        const side_2d d = check_side_2d(s, who, what);
        std::vector<int32_t> fp(static_cast<std::size_t>(d.n));
        std::vector<float> fs(static_cast<std::size_t>(d.n));
        for (int32_t j = 1; j <= d.n; ++j) {
            fp[static_cast<std::size_t>(j - 1)] = s.face_a(j) - 1;
            fs[static_cast<std::size_t>(j - 1)] = s.sta_a(j);
        }
        H5Dclose(create_fixed(geo, nm.face_points, H5T_NATIVE_INT32, fp.size(), fp.data()));
        H5Dclose(create_fixed(geo, nm.face_stations, H5T_NATIVE_FLOAT, fs.size(), fs.data()));
        need(seg_cell.ubound() >= ns - 1, who, std::string(what) + " cell list is shorter than the segments");
        std::vector<std::string> cells;
        for (int32_t i = 1; i <= ns - 1; ++i) {
            const int32_t e = seg_cell(i);
            need(e >= 1 && e <= d.n - 1, who,
                 std::string(what) + " cell entry " + std::to_string(e) + " of segment " + std::to_string(i));
            cells.push_back(cell_text(s.cell_a(e) - 1));
        }
        const hid_t c = create_texts(seg, nm.cells, 10, cells);
        describe(c, nm.cells, "The given Segment is inside of this Cell");
        H5Dclose(c);
        lh.dset_a[ds] =
            hdf_create_series(lh.hw_tw_cells_group_id, nm.cell_ws, static_cast<hsize_t>(d.n - 1), block, open_one);
        lh.dims_a[ds] = {static_cast<hsize_t>(d.n - 1), static_cast<hsize_t>(block.num_times)};
        return d;
    };
    const side_2d hw = side(lw.hw, k.hw_reach, k.hw_2d, lw.seg_hw_a, lw.seg_hw_cell_a,
                            {"Headwater River Stations", "Headwater Face Points", "Headwater Face Points Stations",
                             "Headwater Cells", "Water Surface HW Cells"},
                            ds_cells_hw, "headwater");
    const side_2d tw = side(lw.tw, k.tw_reach, k.tw_2d, lw.seg_tw_a, lw.seg_tw_cell_a,
                            {"Tailwater River Stations", "Tailwater Face Points", "Tailwater Face Points Stations",
                             "Tailwater Cells", "Water Surface TW Cells"},
                            ds_cells_tw, "tailwater");

    // Centreline cells of the culvert barrels and of the gates of active gate groups.
    if (k.num_clv < 1 && !k.gate_flow) return;
    const hid_t gc = hdf_structure_group(geo, "Gates and Culverts", open_one);
    const auto cl_cells = [&](const std::string& group, const char* hw_name, const char* tw_name, int32_t n,
                              auto hw_sta, auto tw_sta) {
        const std::string link = rtrim(fit(group, 12));
        hdf_check_link_name("lateral structure group", link);
        const hid_t g = hdf_structure_group(gc, link, open_one);
        const auto cells = [&](const side_2d& d, const char* name, auto sta_of) {
            if (d.n < 1) return;
            std::vector<int32_t> v(static_cast<std::size_t>(n));
            for (int32_t j = 1; j <= n; ++j) v[static_cast<std::size_t>(j - 1)] = centreline_cell(d, sta_of(j));
            H5Dclose(create_fixed(g, name, H5T_NATIVE_INT32, v.size(), v.data()));
        };
        cells(hw, hw_name, hw_sta);
        cells(tw, tw_name, tw_sta);
        H5Gclose(g);
    };
    for (int32_t j = 1; j <= k.num_clv; ++j) {
        const clvrt_i& c = lw.clvrt(j);
        cl_cells(
            c.name, "Culvert CL Cell HW", "Culvert CL Cell TW", std::clamp<int32_t>(c.num_barrel, 0, 25),
            [&](int32_t b) { return c.sta_us(b); }, [&](int32_t b) { return c.sta_ds(b); });
    }
    if (k.gate_flow)
        for (int32_t j = 1; j <= k.num_gate; ++j) {
            const gate_i& g = lw.gate(j);
            cl_cells(
                g.name, "Gate CL Cell HW", "Gate CL Cell TW", std::clamp<int32_t>(g.num_sta, 0, 25),
                [&](int32_t b) { return g.sta(b); }, [&](int32_t b) { return g.sta(b); });
        }
    H5Gclose(gc);
}

void open_lat(int32_t b, const l_weir_i& lw, int32_t k) {
    ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const lat_kind kind = kind_of(lw);
    const node& nd = mod_data::node_a(lw.nsec);
    const int32_t ng = block.is_lat_gate ? kind.num_gate : 0;
    const int32_t nc = block.is_lat_cuv ? kind.num_clv : 0;
    ob_struc& out = block.lat_a(k);
    out.num_gate = ng;
    out.num_cuv = nc;
    out.is_gate = ng > 0 ? -1 : 0;  // logicals as 4-byte words
    out.is_cuv = nc > 0 ? -1 : 0;
    out.is_breach = 0;
    lat_hdf& lh = h.lat_hdf_a(k);
    if (ng > 0) mod_hdf::mod_hdf_ob_lat_gate_hdf_init(b, k, ng);
    if (nc > 0) mod_hdf::mod_hdf_ob_lat_cuv_hdf_init(b, k, nc);

    const std::string name = group_name(kind, lw, nd);
    hdf_check_link_name(kind.connection ? "storage area connection" : "lateral structure", name);
    lh.group_id = hdf_structure_group(kind.connection ? h.sa_2d_conn_group_id : h.lat_group_id, name, open_one);
    hdf_attri_scalar_i(lh.group_id, "Node Pointer", lw.nsec);
    if (has_segments(block, kind)) open_segments(block, lh, kind, lw, "\"" + name + "\"");

    const l_weir_qvx none;
    const column_list vars = structure_columns(kind, block.is_lat_flow_hw, none);
    out.num_var = static_cast<int32_t>(vars.size());
    lh.dset_a[ds_var] = create_with_units(lh.group_id, "Structure Variables", vars, block, lh.dims_a[ds_var]);
    const float sta0 = lw.crest.num_pt >= 1 && lw.crest.sta_a.ubound() >= 1 ? lw.crest.sta_a(1) : 0.0f;
    const float fz = mod_data::si_feet;
    hdf_attri_scalar_r(lh.dset_a[ds_var], "Starting Weir Sta", sta0 * fz);
    hdf_attri_scalar_r(lh.dset_a[ds_var], "Weir Sta for WS HW", (sta0 + lw.hw.cl) * fz);
    hdf_attri_scalar_r(lh.dset_a[ds_var], "Weir Sta for WS TW", (sta0 + lw.tw.cl) * fz);

    if (ng > 0)
        lh.gate_group_id = hdf_group_series(
            lh.group_id, "Gate Groups", "gate group", ng, [&](int32_t j) { return lw.gate(j).name; },
            [&](int32_t j) { return names_and_units(gate_columns(none, j)); }, block, open_one, lh.gate_hdf_a);
    if (nc > 0)
        lh.cuv_group_id = hdf_group_series(
            lh.group_id, "Culvert Groups", "culvert group", nc, [&](int32_t j) { return lw.clvrt(j).name; },
            [&](int32_t j) { return names_and_units(culvert_columns(none, j)); }, block, open_one, lh.cuv_hdf_a);
    if (kind.weir)
        lh.dset_a[ds_weir] =
            create_with_units(lh.group_id, "Weir Variables", weir_columns(none), block, lh.dims_a[ds_weir]);
    if (kind.breach) {
        out.is_breach = -1;
        lh.dset_a[ds_breach] = create_with_units(lh.group_id, "Breaching Variables", breach_columns(kind, none), block,
                                                 lh.dims_a[ds_breach]);
        hdf_attri_scalar_r(lh.dset_a[ds_breach], "Centerline Breach", (sta0 + lw.breach.sta_cl) * fz);
    }
}

// ---------------------------------------------------------------------------------------
// Writing

void write_row(const ob& block, const std::array<hsize_t, 2>& dims, hid_t dset, const column_list& cols) {
    if (dset <= 0) return;
    if (cols.size() != dims[0])
        hdf_structure_fail(write_one, "Lateral structure row of " + std::to_string(cols.size()) +
                                          " values for a dataset of " + std::to_string(dims[0]) + " columns");
    Array1<float>& row = mod_qvx::d1_a;
    for (std::size_t c = 0; c < cols.size(); ++c) row(static_cast<long>(c) + 1) = screened(cols[c]);
    hdf_write_row_real(block, dims, dset, &row(1), write_one);
}

// A row of values of a record array times the factor, as many as the dataset has columns.
void write_values(const ob& block, const std::array<hsize_t, 2>& dims, hid_t dset, const Array1<float>& a,
                  float factor) {
    if (dset <= 0) return;
    Array1<float>& row = mod_qvx::d1_a;
    for (long i = 1; i <= static_cast<long>(dims[0]); ++i) row(i) = hdf_value_at(a, i) * factor;
    hdf_write_row_real(block, dims, dset, &row(1), write_one);
}

void write_lat_file(const ob& block, const lat_hdf& lh, const ob_struc& out, const l_weir_i& lw, const l_weir_qvx& r) {
    lat_kind k = kind_of(lw);
    // The breach record's piping and secondary-opening switches follow the breach as it
    // grows; the row keeps the columns the layout made (9, 10 piping, 13 second set, 15 both).
    const hsize_t nb = lh.dims_a[ds_breach][0];
    k.piping = nb == 10 || nb == 15;
    k.second = nb >= 13;
    const float fq = mod_data::si_cfs, fz = mod_data::si_feet;
    // record arrays by segment station and by 2D cell
    write_values(block, lh.dims_a[ds_flow], lh.dset_a[ds_flow], r.dyn6_a, fq);
    write_values(block, lh.dims_a[ds_ws_hw], lh.dset_a[ds_ws_hw], r.dyn7_a, fz);
    write_values(block, lh.dims_a[ds_ws_tw], lh.dset_a[ds_ws_tw], r.dyn8_a, fz);
    write_values(block, lh.dims_a[ds_cells_hw], lh.dset_a[ds_cells_hw], r.dyn9_a, fz);
    write_values(block, lh.dims_a[ds_cells_tw], lh.dset_a[ds_cells_tw], r.dyn10_a, fz);
    write_row(block, lh.dims_a[ds_var], lh.dset_a[ds_var], structure_columns(k, block.is_lat_flow_hw, r));
    for (int32_t g = 1; g <= out.num_gate && g <= lh.gate_hdf_a.ubound(); ++g)
        write_row(block, lh.gate_hdf_a(g).dims, lh.gate_hdf_a(g).dset_id, gate_columns(r, g));
    for (int32_t j = 1; j <= out.num_cuv && j <= lh.cuv_hdf_a.ubound(); ++j)
        write_row(block, lh.cuv_hdf_a(j).dims, lh.cuv_hdf_a(j).dset_id, culvert_columns(r, j));
    write_row(block, lh.dims_a[ds_weir], lh.dset_a[ds_weir], weir_columns(r));
    if (out.is_breach != 0) write_row(block, lh.dims_a[ds_breach], lh.dset_a[ds_breach], breach_columns(k, r));
}

}  // namespace

void hdf_open_lat_a(int32_t b) {
    ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const hid_t p = h.struct_parent_id;
    const int32_t n = std::max<int32_t>(block.num_lat, 0);
    bool any_connection = false, any_reach = false;
    for (int32_t k = 1; k <= n; ++k) {
        const bool c = kind_of(structure_of(block, k, open_all)).connection;
        any_connection = any_connection || c;
        any_reach = any_reach || !c;
    }
    if (any_reach) {
        h.lat_group_id = hdf_create_group(p, "Lateral Structures", open_all);
    }
    if (any_connection) hdf_sa_2d_conn_group(h, open_all);
    mod_hdf::mod_hdf_ob_lat_hdf_init(b, n);
    if (block.lat_a.ubound() < n) ho::mod_hdf_ob_lat_init(b, n);
    for (int32_t k = 1; k <= n; ++k) open_lat(b, structure_of(block, k, open_all), k);
}

void hdf_write_lat(int32_t b) {
    const ob& block = ho::ob_a(b);
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const int32_t n = std::min<int32_t>(block.num_lat, static_cast<int32_t>(h.lat_hdf_a.ubound()));
    for (int32_t k = 1; k <= n; ++k) {
        const l_weir_i& lw = structure_of(block, k, write_one);
        const int32_t p = block.lat_pt_a(k);
        if (p > mod_qvx_best::l_weir_qvx_best_a.ubound())
            hdf_structure_fail(write_one, "Lateral structure " + std::to_string(p) + " has no result record");
        const lat_hdf& lh = h.lat_hdf_a(k);
        std::size_t m = 20;
        for (const auto& d : lh.dims_a) m = std::max<std::size_t>(m, d[0] + 20);
        mod_qvx::mqvx_init_d1(static_cast<int32_t>(m));
        write_lat_file(block, lh, block.lat_a(k), lw, mod_qvx_best::l_weir_qvx_best_a(p));
    }
}

}  // namespace wep
