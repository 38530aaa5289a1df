// Hydrographs of inline and lateral structures read back from the result file and written to
// the store: the structure's variables, each gate group's and culvert group's variables and
// the breach. See qvx_export_objects.h.
//
//   qvx_write_hydro_i_weir / qvx_write_hydro_lat           one structure, families in order
//   qvx_write_hydro_i_weir_var, _gate, _cuv, _breach        the families (the lateral
//     structure runs the same routines: its view carries what differs)
//   qvx_write_hydro_i_weir_var_hdf_get, _gate_, _cuv_, _breach_hdf_get   their readers
// Both kinds run the family members over a description of the structure (its pathname base
// texts, its families and the open identifiers of its datasets); they differ in the base
// texts, the variables read per gate and culvert group, the breach dataset and variable
// count, four more translated names of the lateral kind, and the readers' names.
#include <hdf5.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/text.h"
#include "output/qvx_export_objects.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/scratch.h"
#include "state/unsteady_series.h"

namespace wep::qvx_export {

namespace {

constexpr std::string_view inst_val = "INST-VAL";

// The readers of one kind, as its failure lines name them.
struct reader_names {
    std::string_view var, gate, cuv, breach;
};
constexpr reader_names inline_readers{"QVX_WRITE_HYDRO_I_WEIR_VAR_HDF_GET", "QVX_WRITE_HYDRO_I_WEIR_GATE_HDF_GET",
                                      "QVX_WRITE_HYDRO_I_WEIR_CUV_HDF_GET", "QVX_WRITE_HYDRO_I_WEIR_BREACH_HDF_GET"};
constexpr reader_names lateral_readers{"QVX_WRITE_HYDRO_LAT_VAR_HDF_GET", "QVX_WRITE_HYDRO_LAT_GATE_HDF_GET",
                                       "QVX_WRITE_HYDRO_LAT_CUV_HDF_GET", "QVX_WRITE_HYDRO_LAT_BREACH_HDF_GET"};

// One group of gates or culverts: its 12-character name and its dataset.
struct group_view {
    std::string name;
    hid_t dset = 0;
};

// What the family writer needs of one structure.
struct structure_view {
    bool is_lateral = false;
    std::string a;                    // A part (33 characters)
    std::string base_b;               // base B part (64 characters)
    std::string ts_name;              // name of the outlet time-series hydrograph
    int32_t num_var = 0;              // columns of "Structure Variables"
    hid_t var_dset = 0;               // "Structure Variables"
    bool is_gate = false, is_cuv = false, is_breach = false;
    std::vector<group_view> gates, culverts;
    int32_t gate_vars = 0, cuv_vars = 0;  // variables read per gate / culvert group
    hid_t breach_dset = 0;            // "Levee Breaching" / "Breaching Variables"
    int32_t breach_vars = 0;
    const reader_names* readers = &inline_readers;
};

bool low_bit(int32_t w) { return (w & 1) != 0; }

// The block's entry of the structure in slot; a slot without one ends the run.
const ob_struc& entry_of(const Array1<ob_struc>& list, int32_t slot, std::string_view routine) {
    if (slot < list.lbound() || slot > list.ubound()) qvx_hdf_fail(routine);
    return list(slot);
}

std::string name_of_hydro_other(int32_t k) {
    return k >= mod_un_data::hydro_other_a.lbound() && k <= mod_un_data::hydro_other_a.ubound()
               ? rtrim(mod_un_data::hydro_other_a(k).name)
               : std::string();
}

bool is_piping(int32_t breach_pt) {
    return breach_pt >= mod_un_data::levee_breach_con_a.lbound() &&
           breach_pt <= mod_un_data::levee_breach_con_a.ubound() &&
           mod_un_data::levee_breach_con_a(breach_pt).is_piping;
}

// A part and base B of a structure on a reach at its node, or of a connection.
void base_texts(structure_view& v, const node& nd, bool on_reach, std::string_view kind_text) {
    if (on_reach) {
        v.a = cut(rtrim(cut(nd.river_name, 16)) + " " + rtrim(cut(nd.reach_name, 16)), 33);
        v.base_b = cut(rtrim(cut(nd.rs_text, 8)) + std::string(kind_text), 64);
    } else {
        v.a = "SA CONNECTION";
        v.base_b = rtrim(cut(nd.node_name, 16));
    }
}

// Units of a variable: its unit text trimmed and cut to 8 characters.
std::string units_of(const std::vector<std::string>& info, int32_t var) {
    return fit(cut(trim(info[static_cast<std::size_t>(2 * (var - 1) + 1)]), 8), 8);
}
std::string name_in(const std::vector<std::string>& info, int32_t var) {
    return rtrim(info[static_cast<std::size_t>(2 * (var - 1))]);
}

// One column of a structure dataset into mod_qvx::d1_a with the dataset's names and units.
std::vector<std::string> read_var(hid_t d, int32_t var, int32_t count, std::string_view routine, int32_t nw) {
    qvx_read_columns(d, nw, var, 1, mod_qvx::d1_a.data(), routine);
    return qvx_read_name_units(d, "Variable_Unit", count, routine);
}

// The family members. The inline structure's members below serve the lateral structure too:
// the structure view carries what differs (base texts, variables per gate and culvert
// group, breach dataset and count, the lateral translations, the readers' names).

// Column var of "Structure Variables" into mod_qvx::d1_a, with the dataset's names and units.
std::vector<std::string> qvx_write_hydro_i_weir_var_hdf_get(const structure_view& v, int32_t var, int32_t nw) {
    return read_var(v.var_dset, var, v.num_var, v.readers->var, nw);
}
// Column var of gate group g's dataset, with its names and units.
std::vector<std::string> qvx_write_hydro_i_weir_gate_hdf_get(const structure_view& v, std::size_t g, int32_t var,
                                                             int32_t nw) {
    return read_var(v.gates[g].dset, var, v.gate_vars, v.readers->gate, nw);
}
// Column var of culvert group c's dataset, with its names and units.
std::vector<std::string> qvx_write_hydro_i_weir_cuv_hdf_get(const structure_view& v, std::size_t c, int32_t var,
                                                            int32_t nw) {
    return read_var(v.culverts[c].dset, var, v.cuv_vars, v.readers->cuv, nw);
}
// Column var of the breach dataset, with its names and units.
std::vector<std::string> qvx_write_hydro_i_weir_breach_hdf_get(const structure_view& v, int32_t var, int32_t nw) {
    return read_var(v.breach_dset, var, v.breach_vars, v.readers->breach, nw);
}

// The structure variables: translated C parts, suffixes on the trimmed base B.
void qvx_write_hydro_i_weir_var(ob& b, const structure_view& v, int32_t nw) {
    const std::string base = rtrim(v.base_b);
    for (int32_t var = 1; var <= v.num_var; ++var) {
        const std::vector<std::string> info = qvx_write_hydro_i_weir_var_hdf_get(v, var, nw);
        const struct_var_name t = qvx_translate_struct_var(name_in(info, var), v.is_lateral);
        const std::string bpart =
            t.suffix == struct_suffix::none ? v.base_b : base + qvx_struct_suffix_text(t.suffix, v.ts_name);
        qvx_object_series(b, v.a, 33, bpart, 64, t.c_part, 32, units_of(info, var), inst_val);
    }
}

// One series of a gate or culvert group: the group name after the trimmed base B, variable 1
// translated from `first` to `first_c`.
void group_series(ob& b, const structure_view& v, const group_view& g, int32_t var,
                  const std::vector<std::string>& info, std::string_view first, std::string_view first_c) {
    const std::string bpart = rtrim(v.base_b) + " " + rtrim(cut(g.name, 12));
    std::string c = name_in(info, var);
    if (var == 1 && c == first) c = std::string(first_c);
    qvx_object_series(b, v.a, 33, bpart, 64, c, 32, units_of(info, var), inst_val);
}

void qvx_write_hydro_i_weir_gate(ob& b, const structure_view& v, int32_t nw) {
    for (std::size_t g = 0; g < v.gates.size(); ++g)
        for (int32_t var = 1; var <= v.gate_vars; ++var)
            group_series(b, v, v.gates[g], var, qvx_write_hydro_i_weir_gate_hdf_get(v, g, var, nw), "Gate Flow",
                         "FLOW-GATE");
}

void qvx_write_hydro_i_weir_cuv(ob& b, const structure_view& v, int32_t nw) {
    for (std::size_t c = 0; c < v.culverts.size(); ++c)
        for (int32_t var = 1; var <= v.cuv_vars; ++var)
            group_series(b, v, v.culverts[c], var, qvx_write_hydro_i_weir_cuv_hdf_get(v, c, var, nw), "Culvert Flow",
                         "FLOW-CULVERT");
}

// The breach series: base B, C parts prefixed with "Breach " (but its flow and velocity).
void qvx_write_hydro_i_weir_breach(ob& b, const structure_view& v, int32_t nw) {
    for (int32_t var = 1; var <= v.breach_vars; ++var) {
        const std::vector<std::string> info = qvx_write_hydro_i_weir_breach_hdf_get(v, var, nw);
        qvx_object_series(b, v.a, 33, v.base_b, 64, qvx_breach_c_part(name_in(info, var)), 64, units_of(info, var),
                          inst_val);
    }
}

template <class Ids>
hid_t group_dset(const Ids& ids, int32_t k) {
    return k >= ids.lbound() && k <= ids.ubound() ? ids(k).dset_id : 0;
}

}  // namespace

struct_var_name qvx_translate_struct_var(std::string_view stored, bool is_lateral) {
    struct row {
        std::string_view stored, c;
        struct_suffix suffix;
        bool lateral_only;
    };
    static constexpr std::array<row, 12> table{{
        {"Total Flow", "FLOW-TOTAL", struct_suffix::none, false},
        {"Weir Flow", "FLOW-WEIR", struct_suffix::none, false},
        {"Total Gate Flow", "FLOW-GATE", struct_suffix::gate_total, false},
        {"Total Culvert Flow", "FLOW-CULVERT", struct_suffix::culvert_total, false},
        {"Rating Curve Flow", "FLOW-RATING CURVE", struct_suffix::outlet_rc, false},
        {"Time Series Flow", "FLOW-TIME SERIES", struct_suffix::time_series, false},
        {"Stage HW", "STAGE-HW", struct_suffix::none, false},
        {"Stage TW", "STAGE-TW", struct_suffix::none, false},
        {"Stage HW US", "STAGE-HW-US", struct_suffix::none, true},
        {"Stage HW DS", "STAGE-HW-DS", struct_suffix::none, true},
        {"Flow HW US", "FLOW-HW-US", struct_suffix::none, true},
        {"Flow HW DS", "FLOW-HW-DS", struct_suffix::none, true},
    }};
    const std::string name = rtrim(stored);
    for (const row& r : table)
        if (name == r.stored && (is_lateral || !r.lateral_only)) return {std::string(r.c), r.suffix};
    return {name, struct_suffix::none};
}

std::string qvx_struct_suffix_text(struct_suffix s, std::string_view ts_name) {
    switch (s) {
        case struct_suffix::gate_total: return " GATE TOTAL";
        case struct_suffix::culvert_total: return " CULVERT TOTAL";
        case struct_suffix::outlet_rc: return " OUTLET RC";
        case struct_suffix::time_series: return " " + rtrim(ts_name);
        case struct_suffix::none: break;
    }
    return "";
}

std::string qvx_breach_c_part(std::string_view stored) {
    const std::string name = rtrim(stored);
    if (name == "Breach Flow" || name == "Breach Velocity") return name;
    return "Breach " + name;
}

namespace {
// What the two kinds' views differ in beyond their records: the base-text kind, the
// variables read per gate and culvert group, the place of the breach dataset and the
// breach variables (a piping breach has one more).
struct kind_layout {
    bool is_lateral;
    std::string_view label;
    int32_t gate_vars, cuv_vars;
    std::size_t breach_ds;
    int32_t breach_vars;
};
constexpr kind_layout inline_layout{false, " INL STRUCT ", 2, 1, 1, 6};
constexpr kind_layout lateral_layout{true, " LAT STRUCT ", 4, 3, 2, 9};

// One structure's families in order, from its record, its block entry and the open
// identifiers of its datasets (on_reach: the headwater side is a river reach).
template <class Rec, class Ids>
void write_structure(ob& b, const kind_layout& k, const reader_names& r, const Rec& rec, bool on_reach,
                     const ob_struc& info, const Ids& ids) {
    structure_view v;
    v.is_lateral = k.is_lateral;
    v.readers = &r;
    base_texts(v, mod_data::node_a(rec.nsec), on_reach, k.label);
    v.ts_name = name_of_hydro_other(rec.q_ts_pt);
    v.num_var = std::max(info.num_var, 0);
    v.var_dset = ids.dset_a[0];
    v.is_gate = low_bit(info.is_gate);
    v.is_cuv = low_bit(info.is_cuv);
    v.is_breach = low_bit(info.is_breach);
    for (int32_t g = 1; g <= std::clamp(rec.num_gate, 0, gate_groups_max); ++g)
        v.gates.push_back({rec.gate(g).name, group_dset(ids.gate_hdf_a, g)});
    for (int32_t c = 1; c <= std::clamp(rec.num_clv, 0, 10); ++c)
        v.culverts.push_back({rec.clvrt(c).name, group_dset(ids.cuv_hdf_a, c)});
    v.gate_vars = k.gate_vars;
    v.cuv_vars = k.cuv_vars;
    v.breach_dset = ids.dset_a[k.breach_ds];
    v.breach_vars = k.breach_vars + (is_piping(rec.breach.breach_pt) ? 1 : 0);
    const int32_t nw = qvx_object_buffer(b);
    qvx_write_hydro_i_weir_var(b, v, nw);
    if (v.is_gate) qvx_write_hydro_i_weir_gate(b, v, nw);
    if (v.is_cuv) qvx_write_hydro_i_weir_cuv(b, v, nw);
    if (v.is_breach) qvx_write_hydro_i_weir_breach(b, v, nw);
}
}  // namespace

void qvx_write_hydro_i_weir(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh, const i_weir_i& iw, int32_t slot) {
    const reader_names& r = inline_readers;
    const ob_struc& info = entry_of(b.i_weir_a, slot, r.var);
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    const i_weir_hdf none{};
    const i_weir_hdf& ids =
        slot >= h.i_weir_hdf_a.lbound() && slot <= h.i_weir_hdf_a.ubound() ? h.i_weir_hdf_a(slot) : none;
    if (iw.nsec < 1 || iw.nsec > mod_data::node_a.ubound()) qvx_hdf_fail(r.var);
    write_structure(b, inline_layout, r, iw, !iw.is_sa_conn, info, ids);
}

void qvx_write_hydro_lat(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh, const l_weir_i& lw, int32_t slot) {
    const reader_names& r = lateral_readers;
    const ob_struc& info = entry_of(b.lat_a, slot, r.var);
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    const lat_hdf none{};
    const lat_hdf& ids = slot >= h.lat_hdf_a.lbound() && slot <= h.lat_hdf_a.ubound() ? h.lat_hdf_a(slot) : none;
    if (lw.nsec < 1 || lw.nsec > mod_data::node_a.ubound()) qvx_hdf_fail(r.var);
    // the headwater side is a river reach unless the record joins a storage or 2D area there
    write_structure(b, lateral_layout, r, lw, !lw.is_hw_store(), info, ids);
}

}  // namespace wep::qvx_export
