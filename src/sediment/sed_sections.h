// Sediment sections of the parameter sets and their neighbour nodes.
//
//   sed_data_init2    registers the sediment nodes and sections of one parameter set and
//                     recomputes the per-class bed-area constants
//   sed_data_init2b   registers one node (a cross section: one section; a bridge: its
//                     upstream and downstream internal sections)
//   sed_data_init2b2  the subsection stations of one section from its movable-bed limits;
//                     stops the run when a limit lies outside the section
//   sed_data_init3    the upstream and downstream neighbour node of every sediment section
//   sed_bridge_section  an internal section of a bridge, with its pier set when it has one
//
// Module data read: mod_data::node_a (type, table index, cross-section index, reach,
// names), mod_data::reach (node ranges), the section and bridge records through
// md_xs_i / md_nxs_i / md_xs_pi / md_br, mod_sed::unit_weight_tons_a and class_size_a.
// Written: the set's section table (sed_i.nsec_a, num_node), the sections' sed_sta and
// sed_xs records passed in, mod_sed::d_si_sq_ft_per_ton_a and d_2si_sq_ft_per_ton_a.
// Stations in ft; the constants in ft2 per ton.
//
// The full route (job_c.is_sed_transport, sediment data from the plan file) fills the
// sections' sed_xs records and gives bridge sections subsection stations; the reduced
// route only gives cross-section nodes their subsection stations.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/fixed_array.h"
#include "state/mod_sed.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep {

void sed_data_init2(const job_c& job, sed_con_rec& con, sed_i& set, Array1<sed_xs>& sed_xs_a,
                    const Fixed1<sed_class_size, num_class_max>& class_size_a, Array1<sed_sta>& sed_sta_a, br_i& br,
                    xs_i& xs);
void sed_data_init2b(const job_c& job, sed_con_rec& con, int32_t n, sed_i& set, Array1<sed_xs>& sed_xs_a,
                     Array1<sed_sta>& sed_sta_a, int32_t& count, br_i& br, xs_i& xs);
void sed_data_init2b2(const sed_i& set, sed_sta& sta, const xs_i& xs);
// Section s (nxs) of the bridge at node n into xs, with pier set pier when is_pier.
void sed_bridge_section(int32_t n, int32_t s, bool is_pier, int32_t pier, xs_i& xs);
void sed_data_init3(const job_c& job, const sed_con_rec& con, const Array1<sed_i>& sed_i_a, Array1<sed_xs>& sed_xs_a);

}  // namespace wep
