// Groundwater interflow of reaches and storage areas: the explicit exchange terms of the
// continuity rows, and the set-up of the groundwater links.
//
//   gwhead(a, t, z, g)                  head of the exchange, an outflow limited by the hydraulic depth
//   groundwater_loss(link, ics, s, b)   loss of the segment ending at cross section ics from b
//   groundwater_segment_loss(i, ...)    the same for the reach rows: segment starting at section i
//   store_gw_matrix(cx)                 exchange of every storage-area link
//   store_gw_slot(sa, link)             connection slot of a storage area that receives a link
//   hydro_ground_init()                 link numbers, section marks and reverse lists (the
//                                       unsteady reader's link set-up, through the run's
//                                       reading calls)
//
// Module data read: mod_un_data::hydro_ground_a, ground_total, groundwater_ics_pt_a,
// mod_data::cvar_xs_a (invert and pilot-row elevations), mod_storage (zsa, dzsa),
// mod_tepo::node2ics; theta through the rows context cx of store_gw_matrix. Written: b of the
// continuity rows and (through cx) of the storage-area rows, mod_qvx_best::gw_qvx_a and store_qvx_a, groundwater_ics_pt_a, num_gw_xs, num_gw_sa,
// gw_xs_pt_a, gw_sa_pt_a. The exchanged volumes are booked by the run's volume accounting.
// Units: stages and lengths ft, areas ft2, widths ft, flows cfs (positive out of the river
// or storage area), conductivity ft per hour.
#pragma once

#include <cstdint>

namespace wep {

struct cvar_values;
struct rows_context;

// Lengths, stages, areas and widths of the two ends of one reach segment.
struct gw_segment {
    float dxc = 0.0f, dxv = 0.0f, dxe = 0.0f;  // channel, overbank and equivalent lengths
    float z1 = 0.0f, ac1 = 0.0f, dac1 = 0.0f, av1 = 0.0f, dav1 = 0.0f;  // upstream end
    float z2 = 0.0f, ac2 = 0.0f, dac2 = 0.0f, av2 = 0.0f, dav2 = 0.0f;  // downstream end
};

float gwhead(float a, float t, float z, float g);
// Subtracts the exchange of the segment ending at cross section ics (link: its series
// record) from b and records it in the link's result record.
void groundwater_loss(int32_t link, int32_t ics, const gw_segment& s, float& b);
// One end of a reach segment as the reach rows have it: stage and flow estimates and the
// properties at that stage.
struct gw_end {
    float z = 0.0f;
    float q = 0.0f;
    const cvar_values& p;
};
// Reach rows: the segment from cross section i to i + 1 (properties taken again at the
// groundwater stage where that lies above an end).
void groundwater_segment_loss(int32_t i, float dxc, float dxv, float dxe, const gw_end& e1, const gw_end& e2, float& b);
void store_gw_matrix(const rows_context& cx);
int32_t store_gw_slot(int32_t sa, int32_t link);
int32_t hydro_ground_init();

}  // namespace wep
