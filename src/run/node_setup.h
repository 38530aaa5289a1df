// Node, junction, hydrograph, groundwater and storage-connection set-up of the unsteady run.
//
//   jobinit_node_loop()       one pass over the nodes: result-record links of interior
//                             boundaries (inline and lateral structures, pumps), storage-area
//                             connections of connectors and pumps (culvert groups and lateral
//                             structures get theirs from their own set-up)
//   xsinit(...)               levees, continuous conveyance, ice switches and bank stations of
//                             one station-elevation set of a cross section
//   jobinit_junction()        junction end lists, same-river pairs and the junction switches
//                             of the unsteady rows
//   mark_family_structures()  (end of the node pass) sets is_frc of the structures on
//                             hydraulic tables whose gates, outlet rating curve or flow
//                             series add to their family's flow
//   jobinit_hydro()           hydrograph cross sections and length weights of uniform inflows
//   jobinit_gw()              groundwater result records and links
//   jobinit_store_alloc(s, n) grows the connection list of storage area s to hold n entries
//   store_con_register(...)   registers one connection in a storage area, returns its number
//
// Module data read: mod_data (node_a, reach, junction, store_a, ...), mod_ibc maps, mod_cbnd.
// Written: the records above, jct_un (network/boundary_rows.h), hydro_lat_a weights,
// gw_qvx_a, store connection lists.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

struct job_c;
struct levee;
struct ineff;
struct ice_i;

// One station-elevation set of a cross section as xsinit reads and writes it.
struct xsinit_set {
    const float* sta = nullptr;    // stations of the set's points (element 1 first)
    const float* el = nullptr;     // elevations
    int32_t npt = 0;               // points of the set
    int32_t j = 1;                 // set number
    int32_t num_sets = 1;          // sets of the cross section
    const float* n_sta = nullptr;  // n-value change stations
    int32_t num_n = 0;
    float conv_setting = 0.0f;     // slope limit of the composite channel n
};
// Switches and bank stations of the cross section that xsinit updates.
struct xsinit_state {
    bool is_subdivided = false;    // n breakpoints inside the channel
    bool is_composite = false;     // composite channel n
    float chst_l = 0.0f;           // left bank station
    float chst_r = 0.0f;           // right bank station
    bool is_moved = false;         // a bank station was moved onto the ground line
    bool is_egcont = false;        // continuous conveyance (no levee, no non-permanent ineffective area)
};
void xsinit(const xsinit_set& set, levee& lev, const ineff& inf, ice_i& ice, xsinit_state& xs);

void jobinit_node_loop();
void mark_family_structures();
void jobinit_junction();
void jobinit_hydro();
void jobinit_gw();
void jobinit_store_alloc(int32_t nsto, int32_t n);
// Registers a connection of the given kind (1 reach end, 6 lateral structure, 9 culvert
// group, 10 connector, 12 pump, -1 lateral inflow, -2 precipitation, -3 groundwater) in
// storage area nsto and returns its connection number.
int32_t store_con_register(int32_t nsto, int32_t kind, int32_t index, int32_t node, bool is_ds,
                           const std::string& name);

}  // namespace wep
