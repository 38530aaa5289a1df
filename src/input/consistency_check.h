// Consistency of a plan's input files, checked once after every file has been read and
// before anything is computed: each index and count the computation follows is checked
// against what it indexes, and the values no computation can use are refused.
//
//   check_plan_consistency()   the whole check; a violation stops the run through the
//                              failure path with a message naming the file, the record
//                              and the value
//
// The parts, in the order they run:
//   table references   rows of the computation points, the node map of the cross-section
//                      nodes, the interior-boundary connection records (points, sections,
//                      storage areas, structure records, families and nodes each kind's
//                      rows use), output locations, the unsteady loss coefficients
//   plan values        nodes outside every reach, step divisors giving steps below a
//                      millisecond, flow-distribution tables shorter than the sections,
//                      the implicit weighting factor, iterations and tolerances
//   missing subsystems 2D flow areas, sediment transport, breaches, navigation dams, lateral structures
//                      and the structures the structure weir does not describe, whose
//                      computation is not built; structure connections (weir and spillways
//                      in a reach or between storage areas) held in anything but an
//                      inline-structure record
//
// Reads: the model state filled by the geometry/plan, table-file, unsteady-flow and plan
// HDF5 readers (mod_data, mod_cxs, mod_cbnd, mod_ccomp, mod_tepo, varo_ibc, mod_storage,
// hy_tepo, mod_un_data, mod_un_con, c_job_cont, c_iter, mod_hdf_output) and the names of
// the run's files (file_set::names). Writes nothing.
#pragma once

#include <string>

namespace wep {

struct ibc_con_rec;

void check_plan_consistency();

// The subsystem that the structure of a connection computed by the structure weir
// (interior-boundary kinds 2, 8 and the weirs of kind 9) needs and this build lacks;
// empty when a plain broad-crested weir along a crest line held in a lateral-structure
// record describes it (with is_lateral: the lateral-structure rows, which also compute its
// gate groups, culverts, outlet rating curve and flow series).
std::string structure_flow_missing(const ibc_con_rec& con, bool is_lateral = false);
// A connection whose structure has both sides in 2D cells: the 2D areas compute it, the
// network's row for it carries no flow.
bool is_between_2d_cells(const ibc_con_rec& con);
// The name of a connection in messages: its own name, else river, reach and station.
std::string connection_name(const ibc_con_rec& con);
// Stops the run: the unsteady flow of `what` is not available in this build (`name`
// names the structure or data that needs it).
[[noreturn]] void subsystem_not_available(const std::string& what, const std::string& name);

}  // namespace wep
