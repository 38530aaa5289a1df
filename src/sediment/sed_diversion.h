// Lateral-structure diversion of sediment and the waiting extra mass of a section.
//
//   sed_seg_lw           at a node where lateral structures take water out of the reach,
//                        removes each structure's share of the load leaving the section
//                        (diverted flow over node flow plus diverted flow, by class up to
//                        the structure's class limit; the node flow is the river's past the
//                        structures, which in the unsteady sediment mode is the section's
//                        flow less the structures' outflow) and, when the water enters another
//                        reach, parks that sediment as extra mass waiting at the receiving
//                        section(s)
//   sed_seg_mass_extra   adds the extra mass waiting at a node (from a lateral structure or
//                        reintroduced dredged material) to the load entering its section,
//                        and clears it, so that it enters once
//
// The per-section maps are indexed by the node's cross-section index (node.nxs): rows of
// mod_sed::sed_nsec_lw_a 1 and 2 the first and second diverting structure, 3 and 4 their
// class limits v (classes 1..v-1 diverted; all 20 when v < 2); mod_sed::sed_nsec_lat_extra_a
// the column of mod_sed::sed_lat_extra_a waiting there (0 none); mod_sed::sed_dredge_extra_a
// the reintroduced mass.
//
// What a lateral structure exchanges with the sediment (sed_lw_exchange, one per structure,
// indexed like mod_data::l_weir_i_a) is passed in by the caller: the nodes along it, the flow
// over each crest segment and where the diverted water goes. The run fills it from the
// structure's steady hydraulics, or from those of the time step in the unsteady sediment
// mode (sed_lw_flows.h).
//
// Module data read: mod_data::node_a (node flows of the current profile through md_node,
// cross-section indices), mod_ibc::node2ics, ics2node. Written: the load record passed in,
// mod_sed::sed_lat_extra_a, mod_sed::sed_dredge_extra_a. Masses tons, flows cfs.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_cursor.h"
#include "state/node.h"

namespace wep {

// The sediment exchange of one lateral structure for the current step.
struct sed_lw_exchange {
    Array1<int32_t> node_lw_a;    // nodes along the structure; crest segment i lies between entries i and i+1
    int32_t num_node_lw = 0;      // entries of node_lw_a
    Array1<float> q_seg_a;        // flow over crest segment i, positive out of the reach (cfs)
    bool is_sed_pass = false;     // the diverted water (and its sediment) enters another reach
    bool is_recv_one = false;     // it enters that reach at one node, node_recv_a(2)
    int32_t num_recv = 0;         // entries of the sending / receiving lists
    Array1<int32_t> node_send_a;  // sending node of each entry
    Array1<int32_t> node_recv_a;  // receiving node of each entry
    Array1<float> q_recv_a;       // flow of each entry into the receiving reach (cfs)
};

// The diversion at the cursor's node; mass.mass_extra_a has been cleared by the caller and
// loses what the structures divert (the sum of both, as negative lateral mass of the flow
// entering the next section). lw_a(s) is structure s. store_a is
// not used (no sediment is routed through storage areas).
void sed_seg_lw(const job_c& job, const sed_con_rec& con, const sed_t_ct& ct, sed_t_mass_rec& mass,
                const Array1<sed_lw_exchange>& lw_a, Array1<sed_store>& store_a);

// The extra mass waiting at the cursor's node into mass.mass_in_a (classes 1..20; the total
// word unchanged); the lateral part is also added to mass.mass_extra_a.
void sed_seg_mass_extra(const job_c& job, const sed_con_rec& con, const sed_t_ct& ct, sed_t_mass_rec& mass);

}  // namespace wep
