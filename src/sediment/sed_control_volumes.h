// Control volumes of the sediment sections and the transport segments along which load
// is routed.
//
//   sed_data_init4           per section: lengths to the neighbours (across an adjacent
//                            bridge), the start-up measuring elevation el_bed_max, the lowest
//                            point between the movable-bed limits, the movable-bed widths
//                            and areas at el_bed_max, the bottom of the movable bed; the
//                            transport segments with their ends; the closing of unbounded
//                            pier lines; the stop for a section between two structures; the
//                            control-volume lengths
//   sed_data_init4_internal  the structure flags of a section from the nodes between it and
//                            one of its neighbours
//   sed_structure_stop       the four lines of a section between two structures, then the
//                            failure ending
//   sed_section_start_geometry  the start of section s of node n from its ground line as it
//                            stands (a cross section, or an internal section of a bridge):
//                            lowest point between the movable-bed limits, the run's start
//                            invert, widths and areas of a unit flow at el_bed_max (a
//                            continued run's restored ground line)
//
// Module data read: mod_data::node_a (type, table index, cross-section number, reach,
// lengths, names), mod_data::reach (node range, ends), the section and bridge records
// through md_xs_i / md_nxs_i / md_xs_pi / md_br, mod_sed::is_dredge and the dredging
// node records. Written: the sed_xs records, sed_con (log settings, sand class range,
// segments tran_a and num_sed_tran), each set's i_sed_tran, mod_data::pier_line_a.
//
// Field names of these rules in this model (rule name -> field): sed_xs.el_max ->
// el_bed_max, el_bed_min (bottom of the movable bed) -> el_bed_min, el_eff_max ->
// el_eff_max (the effective bed eff_bottom that sed_area_at_max computes); node.i_type ->
// node_type, i_xs -> nxs, i_table -> type_pt, len_a -> (len_lob, len_ch, len_rob); reach
// nj_us / nj_ds -> jct_us / jct_ds, junc_link_us / _ds -> jct_us_pos / jct_ds_pos,
// is_us_bc / is_ds_bc -> is_ext_us / is_ext_ds, is_us_other / is_ds_other -> is_store_us /
// is_store_ds; br_i.len_up / len_br / len_dn -> len_r(2) / len_r(1) / len_r(3), nxs_us /
// nxs_ds -> nxs / nxs2, is_pier_xs -> is_pier, pier_us / pier_ds -> nxs_pier / nxs_pier2,
// node -> node_no; sed_tran.pos_a / num_pos -> sec_a / num_sec.
// Lengths and elevations ft, areas ft2.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep {

void sed_data_init4(const job_c& job, sed_con_rec& con, Array1<sed_i>& sed_i_a, Array1<sed_xs>& sed_xs_a,
                    Array1<sed_sta>& sed_sta_a, br_i& br, xs_i& xs, xs_o& xo);
// is_us: the walk goes toward the upstream neighbour ns (node numbers down from n).
void sed_data_init4_internal(sed_xs& sx, int32_t n, int32_t ns, bool is_us);

[[noreturn]] void sed_structure_stop(int32_t node);
void sed_section_start_geometry(int32_t n, int32_t s, const sed_i& set, xs_i& xs, xs_o& xo);

}  // namespace wep
