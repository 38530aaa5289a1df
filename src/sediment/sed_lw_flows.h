// What the lateral structures exchange with the sediment: the nodes along each structure, the
// flow its steady evaluation takes over each crest segment, and where the diverted water goes.
//
//   sed_lw_nodes            the nodes along a structure: its headwater cross sections in order
//                           (crest segment i lies between entries i and i+1); none when its
//                           headwater is not a reach
//   sed_lw_receiving_nodes  the cross-section nodes where diverted sediment waits to enter
//                           another reach (the nodes that get a waiting column at start-up)
//   sed_lw_exchange_fill    the exchange record of every structure for the current profile
//   sed_lw_exchange_of_run  the same, as a new list, for the segment sweep
//
// How the records are read from the structure's hydraulics:
//   - q_seg_a(i) is the flow the structure's last steady evaluation takes out of headwater
//     interval i (between headwater sections i and i+1), positive out of the reach; the same
//     flows the steady flow distribution takes out of the reach. A structure that the steady
//     profile does not compute (its flow is not taken out of the reach by trials) takes no
//     water, and then no sediment. In the unsteady sediment mode the flows are those of the
//     time loop's evaluation of the structure in the step just computed (mod_lw_un::rec_a),
//     which the network takes out of the reach.
//   - Sediment passes on (is_sed_pass) when the tailwater is a reach of the model: its
//     tailwater cross sections. A tailwater that is a storage area, a 2D area or outside the
//     model passes nothing on: the diverted sediment leaves the reach.
//   - A tailwater of one section receives at that node (is_recv_one, node_recv_a(2)).
//     Otherwise the entries pair the headwater section that starts each crest piece's
//     headwater interval (sending) with the tailwater section that starts its tailwater
//     interval (receiving), by the structure's own merged stationing; the flow of an entry is
//     the flow over its pieces. The diversion parks the sediment at the section after the
//     receiving one, the downstream end of the receiving interval. The entries of one sending
//     node never carry more than the node's diverted flow (their positive flows are scaled
//     down to it when the pieces of an interval flow both ways), so no mass is made.
//
// Module data read: mod_data::l_weir_i_a, node_a, job counts; the steady records of the
// structures (mod_lw_steady::state_a, set up here at start-up when not yet), their unsteady
// records (mod_lw_un::rec_a) in the unsteady sediment mode (mod_sed::is_unsteady_sed); mod_ibc::node2ics,
// ics2node. Flows cfs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "sediment/sed_diversion.h"
#include "state/node.h"

namespace wep {

std::vector<int32_t> sed_lw_nodes(int32_t lw);
std::vector<int32_t> sed_lw_receiving_nodes(const job_c& job);
void sed_lw_exchange_fill(const job_c& job, Array1<sed_lw_exchange>& lw_a);
Array1<sed_lw_exchange> sed_lw_exchange_of_run(const job_c& job);

}  // namespace wep
