// Structure flows of the unsteady network until the lateral-structure hydraulics exist: the
// flow of a storage-area connection held in a lateral-structure record (inline structures
// are computed by the structures layer, the road weir of a culvert connection by its
// culvert code).
//
//   wi_un_standin(...)            flow of the structure of interior boundary ibc between a
//                                 headwater and a tailwater, with d|Q|/dZ of both sides. Only
//                                 a plain broad-crested weir along a crest line is computed
//                                 (a connection held in a lateral-structure record); gates,
//                                 culverts, outlet ratings, flow series, breaches, ogee and
//                                 sharp crests stop the run with a message naming the structure
//
// Module data read: varo_ibc::ibc_con, mod_data::node_a, l_weir_i_a, weir_i_a.
// Written: mod_qvx_best::store_qvx_a (inflow and outflow totals of the storage areas at
// the connection's ends).
// Units: stations and elevations ft, flows cfs (the weir coefficient carries the units).
#pragma once

#include <cstdint>

namespace wep {

// Flow of a structure: the sign follows the sense (negative when it is not positive);
// the derivatives are those of the flow's size.
struct structure_flow {
    float gate_opening = 0.0f;
    float q = 0.0f;          // total flow
    float q_weir = 0.0f;     // weir flow
    float q_gate = 0.0f;     // gate flow
    float dq_dzh = 0.0f;     // d|Q|/d(headwater)
    float dq_dzt = 0.0f;     // d|Q|/d(tailwater)
    bool is_use_wsel = false;  // the structure asks for a headwater stage
    float wsel_k = 0.0f;       // that stage
};

structure_flow wi_un_standin(int32_t ibc, bool is_wsel_known, bool is_flow_pos, float time, float dt_sec,
                             int32_t iteration, float zh, float qh, int32_t kh, float zt, float qt, int32_t kt);

}  // namespace wep
