// Dredging input (see read_sed_dredge.h).
#include "sediment/read_sed_dredge.h"

#include <algorithm>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_support.h"
#include "sediment/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "state/mod_data.h"

namespace wep {

// Reads one section line of a dredging event and stores it twice: at place j of the event and in
// the node's own entry for that event. The method code decides how the two station values become a
// dredged range and whether the target is an elevation or an amount. The event's progress is reset
// on each call, so this belongs to set-up. The node is checked before anything is stored under it,
// and the node's entry is copied last, once the range and switches are settled.
void read_sed_trans_dredge(TextFile& f, int32_t e, int32_t j, int32_t method) {
    using namespace mod_sed;
    sed_dredge& d = sed_dredge_a(e);
    // 1. The event's switches of this call.
    d.is_el_target = d.is_amount_target = d.is_active = d.is_init = false;
    d.frac_step = d.frac_done = 0.0f;
    // A negative start time marks the event as finished from the outset.
    d.is_done = d.time_start < 0.0f;
    // 2. The line.
    int32_t node = 0;
    float x = 0.0f, y = 0.0f, target = 0.0f, val5 = 0.0f;
    try {
        FieldCursor c(f);
        node = c.i(8);
        x = c.f(8);
        y = c.f(8);
        target = c.f(8);
        val5 = c.f(8);
    } catch (const FieldError& err) {
        sed_read_stop(err);
    } catch (const IoError& err) {
        read_support::stop_on_io_error(err);
    }
    const int32_t num_node = static_cast<int32_t>(mod_data::node_a.ubound());
    // Any node that is not a cross section gives 0, which the next test refuses.
    const int32_t nxs =
        node >= 1 && node <= num_node && mod_data::node_a(node).node_type == 1 ? mod_data::node_a(node).nxs : 0;
    if (nxs < 1 || nxs > mod_data::chst_l_a.ubound() || nxs > mod_data::chst_r_a.ubound())
        sed_read_refuse(f, "dredged section " + std::to_string(j) + " of dredging event " + std::to_string(e) +
                               " names node " + std::to_string(node) +
                               ", which is not a cross-section node of the model");
    // 3-5. Node, region and target.
    d.node_a(j) = node;
    // Midway between the section's two chst stations: 50 and 150 give 100.
    const float centre = (mod_data::chst_l_a(nxs) + mod_data::chst_r_a(nxs)) / 2.0f;
    switch (method) {
        case 0: case 3: case 5:
            d.sta_l_a(j) = x;
            d.sta_r_a(j) = y;
            break;
        case 1:
            // Here x is the centre and y the width: 100 and 40 give 80 to 120.
            d.sta_l_a(j) = x - 0.5f * y;
            d.sta_r_a(j) = x + 0.5f * y;
            break;
        case 2: case 4: case 6:
            // The width is laid about the section's own centre and x is not used.
            d.sta_l_a(j) = centre - 0.5f * y;
            d.sta_r_a(j) = centre + 0.5f * y;
            break;
        default:
            break;
    }
    d.val5_a(j) = val5;
    if (method == 5 || method == 6) d.is_method_5_6 = true;
    if (method <= 2) {
        d.el_target_a(j) = target;
        d.is_el_target = true;
    } else {
        d.amount_a(j) = target;
        d.is_amount_target = true;
    }
    // 6-7. The node's record and its entry for the event.
    sed_node_dredge& nd = sed_node_dredge_a(node);
    // Keeps the highest event number seen for the node, whatever order events arrive in.
    nd.num_event = std::max(nd.num_event, e);
    nd.is_dredged = nd.is_dredged_b = true;
    if (rtrim(mod_data::node_a(1).node_name) == "Template") nd.is_template = true;
    sed_node_dredge_ev& ev = nd.ev_a(e);
    ev.sta_l = d.sta_l_a(j);
    ev.sta_r = d.sta_r_a(j);
    ev.el_target = d.el_target_a(j);
    ev.amount_step = d.amount_a(j);
    ev.val5 = d.val5_a(j);
    ev.amount_done = 0.0f;
    ev.result = undefined;
    ev.i_event = e;
    ev.is_el_target = d.is_el_target;
    ev.is_amount_target = d.is_amount_target;
    ev.is_method_5_6 = d.is_method_5_6;
    ev.is_no_dates = d.is_no_dates;
}

}  // namespace wep
