// "Geometry Info" tables of the result header: the names of the 2D flow areas, one text
// row per computation node and the river-reach-station label of every cross section,
// with links into the run diagnostics.
//
//   hdf_hd_node(hdf_c)            writes the group (last step of the header)
//   node_info_row(nd, is_2d)      the row of one node (132 characters)
//   xs_label(nd)                  the 42-character label of a cross-section node
//
// Reads: node records, mod_ibc cross-section maps, storage-area records, run-control
// node count, mod_hdf::computation_block_global_id and q2d_global_id.
#pragma once

#include <string>

#include "state/mod_hdf_output.h"
#include "state/node.h"

namespace wep {

void hdf_hd_node(const hdf_c_rec& hdf_c);
std::string node_info_row(const node& nd, bool is_2d);
std::string xs_label(const node& nd);

}  // namespace wep
