// Flows of the openings of an inline structure for a headwater and a tailwater, with dQ/dz of
// both where the network solver needs them.
//
//   in_weir          weir flow over the crest with the bays of open-top gates cut out (the
//                    bays form a sorted clip list; overlapping or touching bays stop the run)
//   wi_clv           flow of all culvert groups (barrel flow times identical barrels)
//   wi_irc           flow of the outlet rating curve (headwater against flow)
//   wi_pipe          flow through the pipe of a piping breach
//
// Module data read: mod_data::node_a (names in messages), mod_time::is_warmup,
// mod_data::job_c_sav (initial-condition switch). Written: the outlet curve's warning
// switches in the structure record.
// Units: elevations and stations ft, flows cfs, derivatives cfs/ft.
#pragma once

#include "state/inline_structure.h"
#include "state/node.h"
#include "state/xs_record.h"
#include "structures/inline_records.h"
#include "structures/lateral_outlets.h"
#include "structures/weir_flow.h"

namespace wep {

// Weir flow over the crest section xs for headwater hw; the clip list of xs is restored.
// wo.eg receives hw.
struct opening_flow {
    float q = 0.0f;      // flow (cfs)
    float dq_up = 0.0f;  // dQ/d(headwater)
    float dq_dn = 0.0f;  // dQ/d(tailwater)
};
opening_flow in_weir(const job_c& jc, float hw, xs_i& xs, const i_weir_i& iw, weir_i& w, weir_c& wc, weir_flow_o& wo);

// Culvert groups; the total goes to c.q_clv and o.q_clv. The derivatives are sums over the
// groups; in a steady computation with the flow against the reach direction each group's
// two derivatives are exchanged and negated.
opening_flow wi_clv(const job_c& jc, const i_weir_i& iw, iw_flow_c& c, iw_flow_o& o);

// Outlet rating curve at the headwater water surface of c; the flow goes to c.q_rc, o.q_rc.
opening_flow wi_irc(i_weir_i& iw, iw_flow_c& c, iw_flow_o& o);

// Piping opening of a breaching structure: the breach pipe kernel with the headwater energy
// and water surface and the tailwater water surface of c, on a copy of the structure's weir
// record w whose coefficient is the breach's piping coefficient; sets c.is_pipe_flow when
// the pipe passes flow.
lw_pipe_flow wi_pipe(const i_weir_i& iw, iw_flow_c& c, const weir_i& w, weir_c& wc);

}  // namespace wep
