// The pump-end pass of the geometry reader: after the geometry file has been read,
// each end of a pump station (inlet, outlet, reference) is completed from the node it
// names: its reach, cross section, storage area or 2D cell.
//
#include "input/pump_ends.h"

#include <algorithm>
#include <string>

#include "state/pump_storage.h"

#include <cctype>

#include "input/read_support.h"
#include "model_services/file_set.h"
#include "services/mod_writ.h"
#include "state/node.h"
#include "state/reach_records.h"

namespace wep {

namespace {

// Number of the 2D flow area that storage area ns is: its rank among the 2D storage areas.
int q2d_area_rank(int ns) {
    int rank = 0;
    for (int k = 1; k <= ns; ++k)
        if (mod_data::store_a(k).is_q2d) ++rank;
    return rank;
}

// Cell (0-based) written by the host into the first 8 characters of the station name, read as an
// 8-column integer field; -1 when they do not read as an integer of at least 0.
long cell_from_name(const std::string& name) {
    std::string f = name.substr(0, std::min<std::size_t>(8, name.size()));
    std::string digits;
    for (char c : f)
        if (c != ' ') digits += c;
    if (digits.empty()) return 0;  // an all-blank field reads as 0
    std::size_t k = 0;
    if (digits[0] == '+') k = 1;
    if (k >= digits.size()) return -1;
    long v = 0;
    for (; k < digits.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(digits[k]))) return -1;
        v = v * 10 + (digits[k] - '0');
    }
    return v;
}

struct EndRef {
    con_end& end;
    bool& is_sa;
    int32_t& use;
    float& w;
    int32_t& nxs2;
};

// Stops the run: an end of pump station np that names no storage area and no point of a reach.
[[noreturn]] void stop_end(const pump_i& p, int np, int loc, const char* why) {
    const node& me = mod_data::node_a(p.node_no);
    mod_writ::error_stop({" An error occurred while reading the header information for a pump",
                          read_support::location_line(me.rs_text, me.reach_name), std::string(read_support::review_line),
                          " Pump station " + std::to_string(np) + " of the geometry file " + file_set::names.geometry +
                              ": node " + std::to_string(loc) + " " + why});
}

void complete_end(pump_i& p, int np, int loc, float dist, EndRef e, bool may_be_2d) {
    if (loc < 1 || loc > mod_data::node_a.ubound()) stop_end(p, np, loc, "is not a node of the model");
    const node& nd = mod_data::node_a(loc);
    if (nd.node_type == node_kind::storage_area && (nd.type_pt < 1 || nd.type_pt > mod_data::store_a.ubound()))
        stop_end(p, np, loc, "is a storage area the model does not hold");
    if (nd.node_type != node_kind::storage_area && (nd.reach_pt < 1 || nd.reach_pt > mod_data::reach.ubound()))
        stop_end(p, np, loc, "lies in no reach and is no storage area");
    if (nd.node_type == node_kind::storage_area) {
        e.is_sa = true;
        e.use = nd.type_pt;
        if (may_be_2d && mod_data::store_a(nd.type_pt).is_q2d) {
            const long cell = cell_from_name(p.name);
            if (cell < 0) {
                const node& me = mod_data::node_a(p.node_no);
                mod_writ::error_stop({" An error occurred while reading the header information for a pump",
                                      read_support::location_line(me.rs_text, me.reach_name),
                                      std::string(read_support::review_line),
                                      " The 2D cell in the name of pump station " + std::to_string(np) + " (\"" +
                                          p.name.substr(0, 8) + "\") of the geometry file " +
                                          file_set::names.geometry + " is not a cell number"});
            }
            e.end.ncell = static_cast<int32_t>(cell + 1);
            e.end.nqd = q2d_area_rank(nd.type_pt);
            e.end.is_q2d = true;
            e.end.end_word(16) = 1;
            e.end.end_tail(1) = 1;
            e.end.end_tail2(2) = 0;
        }
        return;
    }
    e.is_sa = false;
    e.use = nd.nxs;
    mod_data::node_a(loc).is_pump_end = true;
    e.w = (nd.len_ch > 0.0f && dist > 0.0f) ? (nd.len_ch - dist) / nd.len_ch : 1.0f;
    // Next cross-section node after the location, no further than the last node of its reach.
    const int last = mod_data::reach(nd.reach_pt).node_last;
    int n2 = last;
    for (int n = loc + 1; n <= last; ++n) {
        if (mod_data::node_a(n).node_type == node_kind::cross_section) {
            n2 = n;
            break;
        }
    }
    e.nxs2 = mod_data::node_a(n2).nxs;
}

}  // namespace

void pump_end_pass(int np) {
    pump_i& p = mod_data::pump_i_a(np);
    if (p.loc_trig == 0) p.loc_trig = p.loc_in;
    complete_end(p, np, p.loc_in, p.loc_in_r, {p.end_in, p.is_sa_in, p.use_in, p.w_in, p.nxs2_in}, true);
    if (p.loc_out > 0) {
        p.is_sa_out = false;
        p.use_out = 0;
        p.nxs2_out = 0;
        complete_end(p, np, p.loc_out, p.loc_out_r, {p.end_out, p.is_sa_out, p.use_out, p.w_out, p.nxs2_out}, true);
    }
    complete_end(p, np, p.loc_trig, p.loc_trig_r, {p.end_trig, p.is_sa_trig, p.use_trig, p.w_trig, p.nxs2_trig},
                 false);
}

}  // namespace wep
