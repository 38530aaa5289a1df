// Elevation-controlled gate records and the reference locations of gate entries.
//
// A storage-area reference is stored as the storage area's number (the node's
// structure index), never as its node number; a 2D-area reference as the area's number.
#include "input/read_elev_gates.h"

#include <string>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_un_common.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"

namespace wep {

using namespace read_un_common;

namespace {

constexpr const char* section = "GATE OPERATIONS";

std::string node_place(int32_t n) {
    const node& nd = mod_data::node_a(n);
    return trim(nd.river_name) + " " + trim(nd.reach_name) + " " + trim(nd.rs_text) + " " + trim(nd.node_name);
}

[[noreturn]] void stop_2d_reference(int32_t node_num) {
    mod_writ::line_a(1) = "FONT= RED LARGE";
    mod_writ::line_a(2) = " ";
    mod_writ::line_a(3) = "Error with Elevation controlled gates";
    mod_writ::line_a(4) = " ";
    mod_writ::mwr_l_all(4);
    mod_writ::error_stop(std::vector<std::string>{"FONT= RED", "For this version of JOV-WEP ",
                                                  "Elevation controlled gates can only reference a 2D area",
                                                  "if the gate is connected to that 2D area.", node_place(node_num)});
}

// A reference that is used must be a cross section or a storage area of the model.
int32_t checked_ref_type(const job_c& job, int32_t node_num, int32_t ref, const char* which) {
    const std::string rec = "elevation-control reference " + std::string(which) + " of the structure at node " +
                            std::to_string(node_num);
    un_check_node(section, rec, ref, job.num_node);
    const int32_t t = un_node_type(ref);
    if (t != node_kind::cross_section && t != node_kind::storage_area)
        un_stop(section, rec, "the reference is neither a cross section nor a storage area",
                "node " + std::to_string(ref) + ", type " + std::to_string(t));
    return t;
}

int32_t store_number(int32_t ref) { return mod_data::node_a(ref).type_pt; }

bool is_2d_store(int32_t ref) {
    const int32_t s = store_number(ref);
    return s >= 1 && s <= mod_data::store_a.ubound() && mod_data::store_a(s).is_q2d;
}

}  // namespace

void check_opening_fields(const std::string& record, const gate_con& g, float initial) {
    un_check_not_negative(section, record, "the opening rate", g.rate_open);
    un_check_not_negative(section, record, "the closing rate", g.rate_close);
    un_check_not_negative(section, record, "the largest opening", g.opening_max);
    un_check_not_negative(section, record, "the smallest opening", g.opening_min);
    un_check_not_negative(section, record, "the initial opening", initial);
}

void read_elev_gate(TextFile& f, job_c& /*job*/, int32_t node_num, int32_t k, gate_con& g) {
    const std::string rec = "elevation group of entry " + std::to_string(k) + " (structure node " +
                            std::to_string(node_num) + ")";
    FieldCursor e2 = un_label_then_line(f, "E1 of " + rec, "E2 of " + rec);
    g.elev_open = e2.f(8);
    g.elev_close = e2.f(8);
    g.rate_open = e2.f(8);
    g.rate_close = e2.f(8);
    g.opening_max = e2.f(8);
    g.opening_min = e2.f(8);
    const float initial = e2.f(8);
    check_opening_fields("E2 of " + rec, g, initial);
    if (!is_defined(g.opening)) {
        g.opening = initial;
        g.is_elev_set = true;
    }
    FieldCursor e3 = un_line_at(f, "E3 of " + rec);
    g.is_ref = e3.l(8);
    g.is_ref2 = e3.l(8);
    g.ref_node = e3.i(8);
    g.ref_node2 = e3.i(8);
    g.diff_open = e3.f(8);
    g.diff_close = e3.f(8);
    g.is_elevation = true;
    g.is_reverse = g.is_ref2 ? g.diff_close > g.diff_open : g.elev_close > g.elev_open;
}

lateral_weight lateral_centre_weight(const Dyn1<float>& hw_sta, int32_t hw_num, float centre) {
    lateral_weight w;
    if (hw_num == 1) {
        w.pos1 = w.pos2 = 1;
        w.ratio = 1.0f;
        return w;
    }
    int pos = 1;
    bool exact = false;
    findct(&hw_sta(1), hw_num, centre, pos, exact);
    const int32_t n = std::min(std::max(pos, 2), hw_num);
    intrpt(hw_sta(n - 1), hw_sta(n), centre, 1.0f, 0.0f, w.ratio);
    w.pos1 = n - 1;
    w.pos2 = n;
    return w;
}

void elev_gate_references(const job_c& job, int32_t node_num, int32_t j, gate_con& g) {
    const int32_t type = un_node_type(node_num);
    const int32_t k = mod_data::node_a(node_num).type_pt;
    const int32_t ics_before = un_node_ics(node_num - 1);

    if (node_kind::is_inline(type)) {
        if (g.is_ref || g.is_ref2) {
            if (checked_ref_type(job, node_num, g.ref_node, "1") == node_kind::cross_section) {
                g.ref_ics = un_node_ics(g.ref_node);
            } else {
                g.ref_ics = ics_before;
                g.is_ref_area = true;
                g.ref_node = store_number(g.ref_node);
            }
        } else {
            g.ref_ics = ics_before;
            if (type == node_kind::inline_connection) {
                g.is_ref = true;
                g.is_ref_area = true;
                g.ref_node = mod_data::i_weir_i_a(k).nsa_us;
            }
        }
        if (g.is_ref2) {
            if (checked_ref_type(job, node_num, g.ref_node2, "2") == node_kind::cross_section) {
                g.ref_ics2 = un_node_ics(g.ref_node2);
            } else {
                g.ref_ics2 = 0;
                g.is_ref2_area = true;
                g.ref_node2 = store_number(g.ref_node2);
            }
        } else {
            g.ref_ics2 = 0;
        }
        return;
    }
    if (type != node_kind::lateral_structure) return;

    const l_weir_i& lw = mod_data::l_weir_i_a(k);
    if (g.is_elevation && !g.is_ref && !g.is_ref2) {
        if (lw.is_hw_store()) {  // the headwater is a storage area
            g.is_ref_area = true;
            g.ref_node = lw.hw_store();
        } else if (lw.is_hw_2d) {
            g.is_ref_area = g.is_ref_lat_hw = true;
            g.ref_node = lw.nqd_hw;
        } else {
            // the group's centre station among the headwater points
            const std::string rec = "elevation-controlled gate of the lateral structure at node " +
                                    std::to_string(node_num);
            if (lw.hw.num < 1)
                un_stop(section, rec, "the structure has no headwater cross sections to take a reference from",
                        std::to_string(lw.hw.num));
            if (j < 1 || j > lw.num_gate || lw.gate(j).num_sta < 1)
                un_stop(section, rec, "the gate group has no opening stations", std::to_string(j));
            const gate_i& gg = lw.gate(j);
            const float centre = 0.5f * (gg.sta(1) + gg.sta(gg.num_sta));
            const lateral_weight w = lateral_centre_weight(lw.hw.sta_a, lw.hw.num, centre);
            g.weight_ref = w.ratio;
            g.ref_ics = un_node_ics(lw.hw.node_a(w.pos1));
            g.ref_ics2 = un_node_ics(lw.hw.node_a(w.pos2));
        }
    }
    if (g.is_ref || g.is_ref2) {
        const int32_t t = checked_ref_type(job, node_num, g.ref_node, "1");
        if (t == node_kind::cross_section) {
            g.ref_ics = un_node_ics(g.ref_node);
        } else if (is_2d_store(g.ref_node) && lw.is_hw_2d) {
            if (store_number(g.ref_node) != lw.nqd_hw) stop_2d_reference(node_num);
            g.is_ref_lat_hw = g.is_ref_area = true;
            g.ref_node = lw.nqd_hw;
        } else {
            g.is_ref_area = true;
            g.ref_node = store_number(g.ref_node);
        }
    }
    if (g.is_ref2) {
        const int32_t t = checked_ref_type(job, node_num, g.ref_node2, "2");
        if (t == node_kind::cross_section) {
            g.ref_ics2 = un_node_ics(g.ref_node2);
        } else {
            g.is_ref2_area = true;
            if (is_2d_store(g.ref_node2) && lw.is_tw_2d) {
                if (store_number(g.ref_node2) != lw.nqd_tw) stop_2d_reference(node_num);
                g.is_ref2_lat_tw = true;
                g.ref_node2 = lw.nqd_tw;
            } else {
                g.ref_node2 = store_number(g.ref_node2);
            }
        }
    }
}

}  // namespace wep
