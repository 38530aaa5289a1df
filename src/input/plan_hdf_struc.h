// Reader of the structure tables of the plan HDF5 file ("/Geometry/Structures"): the 2D
// cells at the upstream and downstream ends of the culvert barrels, gate openings and
// outlets of lateral structures, linked into mod_lw::l_w_i_a (state/struc_links.h).
//
//   read_un_hdf_struc(job, geometry)   allocates mod_lw::l_w_i_a with one default record per
//                    lateral structure of `job`, then, when "Structures" and its "Attributes"
//                    exist, reads the structure table and the four kinds in the order culvert
//                    groups, gate groups, outlet time series, outlet rating curves, and for
//                    each lateral structure that has the kind and cells rows on a side whose
//                    area is 2D builds the kind's group list, the elements' cells and stations,
//                    and the link marks; also the outlets' "Station" and "Width" (l_weir_i
//                    rc_sta/rc_width, ts_sta/ts_width)
//
// The stations and widths are stored in the plan's length unit and held in feet, the unit
// of the geometry file's stations they replace or stand beside: a metric plan's values are
// divided by mod_data::si_feet.
//
// Row references and cell indices are 0-based in the file and 1-based in memory; "SNN ID" is
// a node number as stored. Each kind pass starts with no structure flagged as having cells
// rows, so a side is built only from the kind's own cells tables. An element without
// upstream rows on a linked upstream side stops with the model-data message naming the
// structure; an element without downstream rows gets a downstream side without cells (one
// station, 0). References outside their tables, two rows for one lateral structure, group
// rows or barrel/opening rows that do not match the structure's record, more element runs
// than a group holds, a group's cells rows in more than one run, stations that are not
// finite numbers, and cells rows of a group the structure does not have stop naming the
// dataset and row. A structure has gate groups when its record counts any (its gate switch
// tells only whether one is open). A missing required object or
// an HDF5 failure stops with "HDF_ERROR trying to use HDF output file" / "Subroutine
// READ_UN_HDF_STRUC" and a line naming the object.
// Reads: mod_data::node_a (type, type_pt, names), mod_data::l_weir_i_a (kind flags, group
// counts, barrels and openings, sides), mod_data::store_a (names), the side switches of the
// geometry reader, mod_data::is_metric and si_feet. Writes: mod_lw::l_w_i_a; l_weir_i outlet stations and widths.
//
//   read_un_hdf_struc_traced(job, geometry, out, unit_444)
//                    the same reading, with the trace output of the older group readers
//                    (called by no run): on `out`, for each upstream cells row that opens a
//                    group, one line "group-id searched-id" per group record examined, and
//                    after each element of a linked upstream side the lines " j <group>"
//                    and " group_temp <the whole group>"; on `unit_444`, after each kind's
//                    tables, per structure row "  ", "i, nlw <row> <nlw>" and its culvert
//                    groups with their first upstream and downstream cells rows
#pragma once

#include <hdf5.h>

#include <iosfwd>

#include "state/node.h"

namespace wep {

void read_un_hdf_struc(job_c& job, hid_t geometry);
void read_un_hdf_struc_traced(job_c& job, hid_t geometry, std::ostream& out, std::ostream& unit_444);

}  // namespace wep
