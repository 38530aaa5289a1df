// Reader of the structure tables of the plan HDF5 file: links of the culvert barrels, gate
// openings and outlets of lateral structures to 2D cells.
#include "input/plan_hdf_struc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/text.h"
#include "input/hdf_read.h"
#include "input/read_lateral.h"
#include "services/mod_writ.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/struc_links.h"

namespace wep {

namespace {

// The four kinds in the order of the passes.
enum Kind { k_cuv = 0, k_gate = 1, k_ts = 2, k_rc = 3 };

// Rows of one element (barrel, opening, outlet) in the two cells tables.
struct remote_barrel {
    int32_t us_count = 0, us_first = 0;
    int32_t ds_count = 0, ds_first = 0;
};

// One group as found in the tables: its id in the cells tables, its elements and its runs.
struct remote_group {
    std::vector<remote_barrel> barrel_a;
    int32_t hdf_group_pt = 0;  // group-table row (culverts, gates) or outlet ordinal
    int32_t num_barrel = 0;
    int32_t hdf_cell_pt_us = 0, num_cell_us = 0;
    int32_t hdf_cell_pt_ds = 0, num_cell_ds = 0;
};

// Work record of one row of the structure table.
struct remote {
    std::array<std::vector<remote_group>, 4> group_a;  // by Kind
    int32_t node_pt = 0;
    int32_t nlw = 0;            // lateral-structure number; 0 when not a lateral structure
    bool is_lw = false;
    bool is_us_cells = false;   // rows in the pass's "Upstream Cells"
    bool is_ds_cells = false;   // rows in the pass's "Downstream Cells"
};

// One side's cells table, 1-based references (vectors indexed by row - 1).
struct CellTable {
    bool present = false;
    int32_t rows = 0;
    std::string label;
    std::vector<int32_t> elem, grp, cell, struc;
    std::vector<float> sta_start, sta_end;
};

struct KindNames {
    const char* group;       // group in "Structures"
    const char* elements;    // element group (culverts, gates)
    const char* group_id;    // group-id member of the cells tables
    const char* element_id;  // element-id member of the cells tables
    const char* what;        // for messages
    const char* elements_what;
};
constexpr KindNames kind_names[4] = {
    {"Culvert Groups", "Barrels", "Culv Group ID", "Barrel ID", "culvert group", "barrels"},
    {"Gate Groups", "Openings", "Gate Group ID", "Opening ID", "gate group", "openings"},
    {"Outlet Time Series", nullptr, "Outlet ID", nullptr, "outlet time series", nullptr},
    {"Outlet Rating Curves", nullptr, "Outlet ID", nullptr, "outlet rating curve", nullptr},
};

// The structure has gate groups. Its gate switch is not the test: after the run files are
// read it says whether a gate group is open, and closed gates keep their links.
bool has_gate_groups(const l_weir_i& lw) { return lw.num_gate > 0; }

class StrucReader {
public:
    StrucReader() = default;
    // With the trace output of the older group readers (see the header).
    StrucReader(std::ostream& out, std::ostream& unit_444) : trace_out_(&out), trace_444_(&unit_444) {}
    void run(job_c& job, hid_t geometry);

private:
    const HdfReader rd_{"READ_UN_HDF_STRUC"};
    std::ostream* trace_out_ = nullptr;   // group searches and finished upstream elements
    std::ostream* trace_444_ = nullptr;   // culvert groups of every structure row after each kind's tables
    std::vector<remote> remote_a_;      // one per structure row
    std::vector<int32_t> struc_node_;   // "SNN ID" per structure row
    int32_t num_struc_ = 0;
    std::string file_;                  // name of the plan file, for messages

    [[noreturn]] void data_error(const std::string& label, int32_t row, const std::string& what) const;
    std::vector<int32_t> refs(hid_t dset, const char* member, int32_t n, int32_t limit, const char* of) const;
    std::vector<float> reals(hid_t dset, const char* member, int32_t n) const;
    std::vector<float> lengths(hid_t dset, const char* member, int32_t n) const;

    void structure_table(hid_t at);
    void kind_pass(hid_t structures, Kind k);
    CellTable cell_table(hid_t loc, const char* name, Kind k, int32_t num_groups, bool& any);
    void group_ids(Kind k, hid_t gtable, const std::vector<int32_t>& grp_struc);
    void element_counts(Kind k, hid_t etable, const std::vector<int32_t>& bar_grp, int32_t num_groups);
    void scan(Kind k, const CellTable& t, bool us);
    void connect(Kind k, remote& rm, const CellTable& us, const CellTable& ds);
    void trace_culvert_groups() const;
};

std::string row_text(int32_t row) { return "row " + std::to_string(row) + " (counting from 0)"; }

void StrucReader::data_error(const std::string& label, int32_t row, const std::string& what) const {
    mod_writ::error_stop(std::vector<std::string>{"Error in the structure links to 2D cells of the plan HDF5 file " + file_,
                                                  label + (row >= 0 ? " " + row_text(row) : std::string()) + ": " + what});
}

// A 0-based reference column, checked against 0 .. limit - 1 and made 1-based.
std::vector<int32_t> StrucReader::refs(hid_t dset, const char* member, int32_t n, int32_t limit, const char* of) const {
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    hdf_read_compound_integer(dset, member, v.data(), n);
    for (int32_t r = 0; r < n; ++r) {
        int32_t& x = v[static_cast<std::size_t>(r)];
        if (x < 0 || x >= limit)
            data_error(hdf_dataset_label(dset), r,
                       "\"" + std::string(member) + "\" " + std::to_string(x) + " is not " + of + " (0 to " +
                           std::to_string(static_cast<long>(limit) - 1) + ")");
        ++x;
    }
    return v;
}

std::vector<float> StrucReader::reals(hid_t dset, const char* member, int32_t n) const {
    std::vector<float> v(static_cast<std::size_t>(n));
    hdf_read_compound_real(dset, member, v.data(), n);
    return v;
}

// A column of lengths, stored in the plan's length unit, in feet (a metric plan's metres
// divided by si_feet, as the other plan tables are read).
std::vector<float> StrucReader::lengths(hid_t dset, const char* member, int32_t n) const {
    std::vector<float> v = reals(dset, member, n);
    if (mod_data::is_metric) {
        const float f = 1.0f / mod_data::si_feet;
        for (float& x : v) x *= f;
    }
    return v;
}

// The structure table: node of each row, velocity-into-2D switch, and the group lists of
// the lateral structures from their records.
void StrucReader::structure_table(hid_t at) {
    num_struc_ = rd_.table_rows(at);
    const std::string label = hdf_dataset_label(at);
    const auto n = static_cast<std::size_t>(num_struc_);
    struc_node_.assign(n, 0);
    std::vector<int32_t> vel(n, 0);
    hdf_read_compound_integer(at, "SNN ID", struc_node_.data(), num_struc_);
    hdf_read_compound_integer(at, "LW Velocity Into 2D", vel.data(), num_struc_);
    remote_a_.assign(n, remote{});
    const long num_node = mod_data::node_a.allocated() ? mod_data::node_a.ubound() : 0;
    const long num_lw = mod_lw::l_w_i_a.ubound();
    std::vector<int32_t> row_of_lw(static_cast<std::size_t>(num_lw) + 1, -1);
    for (int32_t i = 0; i < num_struc_; ++i) {
        remote& rm = remote_a_[static_cast<std::size_t>(i)];
        const int32_t nn = struc_node_[static_cast<std::size_t>(i)];
        if (nn < 1 || nn > num_node)
            data_error(label, i, "\"SNN ID\" " + std::to_string(nn) + " is not a node of the geometry (1 to " +
                                     std::to_string(num_node) + ")");
        rm.node_pt = nn;
        const node& nd = mod_data::node_a(nn);
        if (nd.node_type != node_kind::lateral_structure) continue;
        const int32_t nlw = nd.type_pt;
        if (nlw < 1 || nlw > num_lw || nlw > mod_data::l_weir_i_a.ubound())
            data_error(label, i, "node " + std::to_string(nn) + " has lateral structure " + std::to_string(nlw) +
                                     ", not one of the " + std::to_string(num_lw) + " of the geometry");
        int32_t& first = row_of_lw[static_cast<std::size_t>(nlw)];
        if (first >= 0)
            data_error(label, i, "node " + std::to_string(nn) + " is the lateral structure of " + row_text(first) +
                                     " already");
        first = i;
        rm.nlw = nlw;
        rm.is_lw = true;
        const l_weir_i& lw = mod_data::l_weir_i_a(nlw);
        if (vel[static_cast<std::size_t>(i)] == 1) mod_lw::l_w_i_a(nlw).is_vel_into_2d = true;
        auto groups = [&](Kind k, int32_t count, int32_t max, auto elements) {
            if (count > max)
                data_error(label, i, "the lateral structure of node " + std::to_string(nn) + " has " +
                                         std::to_string(count) + " " + kind_names[k].what + "s, at most " +
                                         std::to_string(max) + " are possible");
            auto& list = rm.group_a[k];
            list.resize(static_cast<std::size_t>(std::max(count, 0)));
            for (int32_t g = 1; g <= count; ++g) {
                remote_group& rg = list[static_cast<std::size_t>(g - 1)];
                rg.num_barrel = std::max(elements(g), 0);
                rg.barrel_a.assign(static_cast<std::size_t>(rg.num_barrel), remote_barrel{});
            }
        };
        if (lw.is_clv) groups(k_cuv, lw.num_clv, lw_link_cuv_max, [&](int32_t g) { return lw.clvrt(g).num_barrel; });
        if (has_gate_groups(lw)) groups(k_gate, lw.num_gate, lw_link_gate_max, [&](int32_t g) { return lw.gate(g).num_open; });
        if (lw.is_rc) groups(k_rc, 1, 1, [](int32_t) { return 1; });
        if (lw.is_q_ts) groups(k_ts, 1, 1, [](int32_t) { return 1; });
    }
}

bool kind_flag(const l_weir_i& lw, Kind k) {
    switch (k) {
        case k_cuv: return lw.is_clv;
        case k_gate: return has_gate_groups(lw);
        case k_ts: return lw.is_q_ts;
        case k_rc: return lw.is_rc;
    }
    return false;
}

// One side's cells table of a pass: read and checked when present.
CellTable StrucReader::cell_table(hid_t loc, const char* name, Kind k, int32_t num_groups, bool& any) {
    CellTable t;
    if (!rd_.exists(loc, name)) return t;
    any = true;
    const HdfId d = rd_.dataset(loc, name);
    t.present = true;
    t.rows = rd_.table_rows(d);
    t.label = hdf_dataset_label(d);
    const int32_t n = t.rows;
    if (kind_names[k].element_id) {
        t.elem.assign(static_cast<std::size_t>(n), 0);
        hdf_read_compound_integer(d, kind_names[k].element_id, t.elem.data(), n);
    }
    t.grp = refs(d, kind_names[k].group_id, n, num_groups, kind_names[k].elements ? "a group row" : "an outlet");
    t.cell = refs(d, "Cell Index", n, std::numeric_limits<int32_t>::max(), "a cell index");
    t.struc = refs(d, "Struct ID", n, num_struc_, "a structure row");
    t.sta_start = lengths(d, "Station Start", n);
    t.sta_end = lengths(d, "Station End", n);
    for (const auto& [col, name] : {std::pair{&t.sta_start, "Station Start"}, std::pair{&t.sta_end, "Station End"}})
        for (int32_t r = 0; r < n; ++r)
            if (!std::isfinite((*col)[static_cast<std::size_t>(r)]))
                data_error(t.label, r, "\"" + std::string(name) + "\" is not a finite number");
    return t;
}

// Ids of the groups of the lateral structures: the group-table row (culverts, gates) or the
// ordinal among the rows of lateral structures (outlets).
void StrucReader::group_ids(Kind k, hid_t gtable, const std::vector<int32_t>& grp_struc) {
    const std::string label = hdf_dataset_label(gtable);
    const bool is_outlet = kind_names[k].elements == nullptr;
    std::vector<char> seen(static_cast<std::size_t>(num_struc_) + 1, 0);
    std::vector<int32_t> last_row(static_cast<std::size_t>(num_struc_) + 1, 0);  // last group row of each structure
    int32_t prev = -1, kk = 0, ordinal = 0;
    for (int32_t i = 1; i <= static_cast<int32_t>(grp_struc.size()); ++i) {
        const int32_t s = grp_struc[static_cast<std::size_t>(i - 1)];
        remote& rm = remote_a_[static_cast<std::size_t>(s - 1)];
        if (!rm.is_lw) continue;
        auto& list = rm.group_a[k];
        if (is_outlet) {
            ++ordinal;
            if (seen[static_cast<std::size_t>(s)])
                data_error(label, i - 1, "a second outlet row of structure row " + std::to_string(s - 1));
            seen[static_cast<std::size_t>(s)] = 1;
            if (!list.empty()) list[0].hdf_group_pt = ordinal;
            continue;
        }
        if (s != prev) {
            if (seen[static_cast<std::size_t>(s)])
                data_error(label, i - 1, "the rows of structure row " + std::to_string(s - 1) + " are not consecutive");
            seen[static_cast<std::size_t>(s)] = 1;
            kk = 1;
        } else {
            ++kk;
        }
        prev = s;
        if (kk > static_cast<int32_t>(list.size()))
            data_error(label, i - 1, "structure row " + std::to_string(s - 1) + " has " + std::to_string(list.size()) + " " +
                                         kind_names[k].what + "s in the geometry, this row is its " +
                                         std::to_string(kk) + "th");
        list[static_cast<std::size_t>(kk - 1)].hdf_group_pt = i;
        last_row[static_cast<std::size_t>(s)] = i;
    }
    // A structure listed here lists all its groups.
    for (int32_t s = 1; s <= num_struc_; ++s) {
        const int32_t row = last_row[static_cast<std::size_t>(s)];
        if (row == 0) continue;
        const auto& list = remote_a_[static_cast<std::size_t>(s - 1)].group_a[k];
        int32_t listed = 0;
        for (const remote_group& rg : list) listed += rg.hdf_group_pt > 0;
        if (listed < static_cast<int32_t>(list.size()))
            data_error(label, row - 1, "structure row " + std::to_string(s - 1) + " has " + std::to_string(list.size()) + " " +
                                           kind_names[k].what + "s in the geometry, this table lists " +
                                           std::to_string(listed));
    }
}

// The element table: each group of a lateral structure has as many rows as its record has
// barrels or openings.
void StrucReader::element_counts(Kind k, hid_t etable, const std::vector<int32_t>& bar_grp, int32_t num_groups) {
    std::vector<int32_t> count(static_cast<std::size_t>(num_groups) + 1, 0);
    for (const int32_t g : bar_grp) ++count[static_cast<std::size_t>(g)];
    for (const remote& rm : remote_a_)
        for (const remote_group& rg : rm.group_a[k]) {
            if (rg.hdf_group_pt == 0) continue;
            const int32_t n = count[static_cast<std::size_t>(rg.hdf_group_pt)];
            if (n != rg.num_barrel)
                data_error(hdf_dataset_label(etable), -1,
                           "group row " + std::to_string(rg.hdf_group_pt - 1) + " has " + std::to_string(n) +
                               " rows, its " + kind_names[k].what + " in the geometry has " + std::to_string(rg.num_barrel) +
                               " " + kind_names[k].elements_what);
        }
}

// Runs of rows per group and per element in one side's cells table.
void StrucReader::scan(Kind k, const CellTable& t, bool us) {
    const int32_t n = t.rows;
    const bool has_elem = !t.elem.empty();
    int32_t prev_s = -1, prev_g = -1;
    remote_group* cur = nullptr;
    auto at = [](const std::vector<int32_t>& v, int32_t r) { return v[static_cast<std::size_t>(r - 1)]; };
    for (int32_t r = 1; r <= n; ++r) {
        const int32_t s = at(t.struc, r);
        remote& rm = remote_a_[static_cast<std::size_t>(s - 1)];
        if (s != prev_s) {
            (us ? rm.is_us_cells : rm.is_ds_cells) = true;
            prev_s = s;
            prev_g = -1;
        }
        const int32_t g = at(t.grp, r);
        if (g == prev_g) {
            ++(us ? cur->num_cell_us : cur->num_cell_ds);
        } else {
            cur = nullptr;
            for (remote_group& rg : rm.group_a[k]) {
                if (us && trace_out_) *trace_out_ << rg.hdf_group_pt << ' ' << g << '\n';
                if (rg.hdf_group_pt == g) {
                    cur = &rg;
                    break;
                }
            }
            if (!cur)
                data_error(t.label, r - 1,
                           "\"" + std::string(kind_names[k].group_id) + "\" " + std::to_string(g - 1) + " is no " +
                               kind_names[k].what + " of the lateral structure of structure row " + std::to_string(s - 1));
            // The rows of a group are consecutive: a second run would replace the first.
            const int32_t earlier = us ? cur->hdf_cell_pt_us : cur->hdf_cell_pt_ds;
            if (earlier != 0)
                data_error(t.label, r - 1,
                           "the rows of " + std::string(kind_names[k].elements ? kind_names[k].what : "the outlet") +
                               " \"" + kind_names[k].group_id + "\" " + std::to_string(g - 1) +
                               " are not consecutive (its rows from row " + std::to_string(earlier - 1) +
                               " end before this one)");
            (us ? cur->hdf_cell_pt_us : cur->hdf_cell_pt_ds) = r;
            (us ? cur->num_cell_us : cur->num_cell_ds) = 1;
        }
        prev_g = g;
        const bool run_ends = r == n || at(t.grp, r + 1) != g || at(t.struc, r + 1) != s;
        if (!run_ends) continue;
        const int32_t first = us ? cur->hdf_cell_pt_us : cur->hdf_cell_pt_ds;
        const int32_t count = us ? cur->num_cell_us : cur->num_cell_ds;
        auto set = [&](remote_barrel& b, int32_t f, int32_t c) {
            (us ? b.us_first : b.ds_first) = f;
            (us ? b.us_count : b.ds_count) = c;
        };
        if (cur->num_barrel == 1) {
            set(cur->barrel_a[0], first, count);
            continue;
        }
        int32_t e = 0, prev_id = 0;
        for (int32_t q = first; q < first + count; ++q) {
            const int32_t id = has_elem ? at(t.elem, q) : 0;
            if (e == 0 || id != prev_id) {
                if (++e > cur->num_barrel)
                    data_error(t.label, q - 1,
                               "more elements than the " + std::to_string(cur->num_barrel) + " of its " +
                                   kind_names[k].what + " (\"" + kind_names[k].element_id + "\" " + std::to_string(id) + ")");
                set(cur->barrel_a[static_cast<std::size_t>(e - 1)], q, 1);
            } else {
                ++(us ? cur->barrel_a[static_cast<std::size_t>(e - 1)].us_count
                      : cur->barrel_a[static_cast<std::size_t>(e - 1)].ds_count);
            }
            prev_id = id;
        }
    }
}

// The culvert groups of every structure row with their first cells rows.
void StrucReader::trace_culvert_groups() const {
    std::ostream& o = *trace_444_;
    for (std::size_t i = 0; i < remote_a_.size(); ++i) {
        const remote& rm = remote_a_[i];
        o << "  \n" << "i, nlw " << i + 1 << ' ' << rm.nlw << '\n';
        const auto& groups = rm.group_a[k_cuv];
        if (groups.empty()) continue;
        o << "remote_a(i)%num_c_group  " << groups.size() << '\n' << " node_pt " << rm.node_pt << '\n';
        for (const remote_group& rg : groups)
            o << " hdf_group_pt " << rg.hdf_group_pt << '\n'
              << " hdf_cell_pt_us, ds " << rg.hdf_cell_pt_us << ' ' << rg.hdf_cell_pt_ds << '\n';
    }
}

// A group as it stands, field by field: each element's ten lists and ten single fields,
// then the group's count, inverts and side flags.
void trace_group(std::ostream& o, const lw_group& g) {
    auto values = [&o](const auto& a) {
        if (a.allocated())
            for (long i = 1; i <= a.ubound(); ++i) o << ' ' << a(i);
    };
    o << " group_temp";
    for (long e = 1; e <= g.barrel_a.ubound(); ++e) {
        const lw_conn& c = g.barrel_a(e);
        values(c.sta_us), values(c.sta_ds), values(c.cell_us), values(c.cell_ds), values(c.frac_us), values(c.frac_ds);
        values(c.q_us), values(c.q_ds), values(c.q_us_prev), values(c.q_ds_prev);
        o << ' ' << c.wsel_hw << ' ' << c.wsel_tw << ' ' << c.w_a(1) << ' ' << c.w_a(2) << ' ' << c.wsel_us << ' '
          << c.wsel_ds << ' ' << c.w_b(1) << ' ' << c.w_b(2) << ' ' << c.num_pt_us << ' ' << c.num_pt_ds;
    }
    o << ' ' << g.num_barrel << ' ' << g.el_up << ' ' << g.el_dn << ' ' << (g.is_us ? 'T' : 'F') << ' '
      << (g.is_ds ? 'T' : 'F') << '\n';
}

// The model-data stop: an element without upstream cells on a linked upstream side.
[[noreturn]] void model_data_stop(const l_weir_i& lw, Kind k) {
    mod_writ::line_a(1) = "FONT= RED";
    mod_writ::line_a(2) = " ";
    mod_writ::mwr_l_all(2);
    const bool along_reach = lw.is_hw_river;
    const bool in_2d_area = lw.is_same_area;
    auto store_name = [](int32_t s) {
        const auto& st = mod_data::store_a;
        return fit(st.allocated() && s >= 1 && s <= st.ubound() ? st(s).name : std::string(), 16);
    };
    const int32_t nst = lw.is_hw_store() ? lw.hw_store() : 0;
    const int32_t nst_ds = lw.is_sa ? lw.nsa : 0;
    const node* nd = lw.nsec >= 1 && lw.nsec <= mod_data::node_a.ubound() ? &mod_data::node_a(lw.nsec) : nullptr;
    auto nd_field = [&](std::string node::*f, std::size_t w) { return fit(nd ? nd->*f : std::string(), w); };
    std::string l1, l2;
    if (along_reach) {
        l1 = "For the Lateral Structure at";
        l2 = nd_field(&node::river_name, 16) + " " + nd_field(&node::reach_name, 16) + " " + nd_field(&node::rs_text, 8) + ",";
    } else if (in_2d_area) {
        l1 = "For the Hydraulic Structure " + nd_field(&node::node_name, 16);
        l2 = "in 2D area " + store_name(nst) + ",";
    } else {
        l1 = "For the SA Connection " + nd_field(&node::node_name, 16);
        l2 = "between " + store_name(nst) + " and " + store_name(nst_ds) + ",";
    }
    const bool cuv = k == k_cuv;
    mod_writ::error_stop(std::vector<std::string>{
        l1, l2, "there is an error with the model data.",
        cuv ? "If any of the culverts have GIS centerlines," : "If any of the gates have GIS centerlines,",
        cuv ? "then all of the culverts must have GIS centerlines," : "then all of the gates must have GIS centerlines,"});
}

// One side of one element from its run of rows (an upstream side without rows stops).
void fill_side(lw_conn& c, bool us, const remote_barrel& b, const CellTable& t, const l_weir_i& lw, Kind k) {
    const int32_t count = us ? b.us_count : b.ds_count;
    const int32_t first = us ? b.us_first : b.ds_first;
    if (us && count == 0) model_data_stop(lw, k);
    (us ? c.num_pt_us : c.num_pt_ds) = count + 1;
    Array1<float>& sta = us ? c.sta_us : c.sta_ds;
    Array1<int32_t>& cell = us ? c.cell_us : c.cell_ds;
    sta.allocate(count + 1);
    cell.allocate(count);
    (us ? c.frac_us : c.frac_ds).allocate(count);
    (us ? c.q_us : c.q_ds).allocate(count);
    (us ? c.q_us_prev : c.q_ds_prev).allocate(count);
    for (int32_t i = 1; i <= count; ++i) {
        const auto r = static_cast<std::size_t>(first + i - 2);
        cell(i) = t.cell[r];
        sta(i) = t.sta_start[r];
    }
    // Without rows no row gives the end station: it stays 0.
    if (count > 0) sta(count + 1) = t.sta_end[static_cast<std::size_t>(first + count - 2)];
}

// The group list of one kind of one lateral structure, its link marks and its elements' cells.
void StrucReader::connect(Kind k, remote& rm, const CellTable& us, const CellTable& ds) {
    if (!rm.is_us_cells && !rm.is_ds_cells) return;
    const l_weir_i& lw = mod_data::l_weir_i_a(rm.nlw);
    l_w_i& li = mod_lw::l_w_i_a(rm.nlw);
    Array1<lw_group>& list = k == k_cuv ? li.c_group_a : k == k_gate ? li.g_group_a : k == k_ts ? li.ts_group_a : li.rc_group_a;
    const int32_t num_groups = static_cast<int32_t>(rm.group_a[k].size());
    list.allocate(num_groups);
    for (const bool is_us : {true, false}) {
        if (!(is_us ? lw.is_hw_2d && rm.is_us_cells : lw.is_tw_2d && rm.is_ds_cells)) continue;
        li.is_hdf_2d = true;
        (k == k_cuv ? li.is_hdf_2d_cuv : k == k_gate ? li.is_hdf_2d_gate : k == k_ts ? li.is_hdf_2d_ts : li.is_hdf_2d_rc) = true;
        for (int32_t j = 1; j <= num_groups; ++j) {
            lw_group& grp = list(j);
            const remote_group& rg = rm.group_a[k][static_cast<std::size_t>(j - 1)];
            lw_link& part = k == k_cuv ? li.cuv_link(j) : k == k_gate ? li.gate_link(j) : k == k_ts ? li.ts_link : li.rc_link;
            part.is_link = true;
            (is_us ? part.is_link_us : part.is_link_ds) = true;
            (is_us ? grp.is_us : grp.is_ds) = true;
            if (is_us || !grp.barrel_a.allocated()) grp.barrel_a.allocate(rg.num_barrel);
            grp.num_barrel = rg.num_barrel;
            for (int32_t e = 1; e <= rg.num_barrel; ++e) {
                fill_side(grp.barrel_a(e), is_us, rg.barrel_a[static_cast<std::size_t>(e - 1)], is_us ? us : ds, lw, k);
                if (is_us && trace_out_) {
                    *trace_out_ << " j " << j << '\n';
                    trace_group(*trace_out_, grp);
                }
            }
        }
    }
}

// One kind: its tables, the runs of rows, then the links of every lateral structure.
void StrucReader::kind_pass(hid_t structures, Kind k) {
    const KindNames& names = kind_names[k];
    if (!rd_.exists(structures, names.group)) return;
    const HdfId g = rd_.group(structures, names.group);
    const HdfId gtable = rd_.dataset(g, "Attributes");
    const int32_t num_groups = rd_.table_rows(gtable);
    const std::vector<int32_t> grp_struc = refs(gtable, "Struct ID", num_groups, num_struc_, "a structure row");
    HdfId cells_loc, etable;
    std::vector<int32_t> bar_grp;
    if (names.elements) {
        cells_loc = rd_.group(g, names.elements);
        etable = rd_.dataset(cells_loc, "Attributes");
        const int32_t num_bar = rd_.table_rows(etable);
        bar_grp = refs(etable, names.group_id, num_bar, num_groups, "a group row");
    } else {
        // Outlets: station and width of each lateral structure's outlet.
        const std::vector<float> sta = lengths(gtable, "Station", num_groups);
        const std::vector<float> width = lengths(gtable, "Width", num_groups);
        for (int32_t l = 0; l < num_groups; ++l) {
            const remote& rm = remote_a_[static_cast<std::size_t>(grp_struc[static_cast<std::size_t>(l)] - 1)];
            if (!rm.is_lw) continue;
            l_weir_i& lw = mod_data::l_weir_i_a(rm.nlw);
            (k == k_ts ? lw.ts_sta : lw.rc_sta) = sta[static_cast<std::size_t>(l)];
            (k == k_ts ? lw.ts_width : lw.rc_width) = width[static_cast<std::size_t>(l)];
        }
    }
    group_ids(k, gtable, grp_struc);
    if (names.elements) element_counts(k, etable, bar_grp, num_groups);
    // Each pass sees only its own kind's cells rows.
    for (remote& rm : remote_a_) rm.is_us_cells = rm.is_ds_cells = false;
    bool any = false;
    const hid_t loc = names.elements ? static_cast<hid_t>(cells_loc) : static_cast<hid_t>(g);
    const CellTable us = cell_table(loc, "Upstream Cells", k, num_groups, any);
    const CellTable ds = cell_table(loc, "Downstream Cells", k, num_groups, any);
    scan(k, us, true);
    scan(k, ds, false);
    if (trace_444_) trace_culvert_groups();
    if (!any) return;
    // Outlets in outlet-row order, the other kinds in structure-row order; every structure
    // is visited once (a second outlet row of one structure was refused).
    auto visit = [&](int32_t s) {
        remote& rm = remote_a_[static_cast<std::size_t>(s - 1)];
        if (rm.is_lw && kind_flag(mod_data::l_weir_i_a(rm.nlw), k)) connect(k, rm, us, ds);
    };
    if (names.elements) {
        for (int32_t s = 1; s <= num_struc_; ++s) visit(s);
    } else {
        for (const int32_t s : grp_struc) visit(s);
    }
}

void StrucReader::run(job_c& job, hid_t geometry) {
    const ssize_t len = H5Fget_name(geometry, nullptr, 0);
    if (len > 0) {
        std::string name(static_cast<std::size_t>(len) + 1, '\0');
        H5Fget_name(geometry, name.data(), name.size());
        file_ = blank_controls(name.substr(0, static_cast<std::size_t>(len)));
    }
    mod_lw::l_w_i_a.deallocate();
    mod_lw::l_w_i_a.allocate(std::max<int32_t>(job.num_l_weir, 0));
    if (!rd_.exists(geometry, "Structures")) return;
    const HdfId structures = rd_.group(geometry, "Structures");
    if (!rd_.exists(structures, "Attributes")) return;
    {
        const HdfId at = rd_.dataset(structures, "Attributes");
        structure_table(at);
    }
    for (const Kind k : {k_cuv, k_gate, k_ts, k_rc}) kind_pass(structures, k);
}

}  // namespace

void read_un_hdf_struc(job_c& job, hid_t geometry) {
    StrucReader r;
    r.run(job, geometry);
}

void read_un_hdf_struc_traced(job_c& job, hid_t geometry, std::ostream& out, std::ostream& unit_444) {
    StrucReader r(out, unit_444);
    r.run(job, geometry);
}

}  // namespace wep
