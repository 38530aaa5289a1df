// Working records of a lateral structure for the unsteady tests, and the network arrays it
// reads: a river headwater of two sections (nodes 1 and 2 at stations 0 and 100), a
// storage-area tailwater (area 1), the stationing 0, 50, 100 and a flat working crest at
// crest_el; the weir coefficient 2.6.
#pragma once

#include "state/lateral_structure.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "structures/lateral_unsteady.h"

namespace wep::test {

// The network arrays the structure reads: cross sections 1 and 2 at nodes 1 and 2 (stages,
// changes, flows, zero), storage area 1.
inline void two_section_network() {
    for (auto* a : {&mod_ccomp::z, &mod_ccomp::dz, &mod_ccomp::q, &mod_ccomp::dq}) a->allocate_fill(1, 2, 0.0f);
    mod_tepo::node2ics.allocate(2);
    mod_tepo::node2ics(1) = 1;
    mod_tepo::node2ics(2) = 2;
    mod_storage::zsa.allocate_fill(1, 1, 0.0f);
    mod_storage::dzsa.allocate_fill(1, 1, 0.0f);
}

inline void two_section_setup(lw_un_rec& s, float crest_el) {
    s.in.hw.kind = lw_side_kind::reach;
    s.in.tw.kind = lw_side_kind::storage_area;
    s.in.tw.nst = 1;
    s.in.weir_coef = 2.6f;
    lw_setup_out& su = s.su;
    su.ok = true;
    su.sta_new = {0.0f, 50.0f, 100.0f};
    su.sta_new_hw_int = {1, 1};
    su.sta_new_tw_int = {1, 1};
    su.sta_new_hw_node = {2, 2, 2};
    su.sta_new_tw_node = {1, 1, 1};
    su.hw.sta = {0.0f, 100.0f};
    su.hw.node = {1, 2};
    su.tw.sta = {0.0f, 100.0f};
    su.tw.node = {1, 1};
    su.tw.frac = 1.0f;
    su.wcrest_sta = {0.0f, 50.0f, 100.0f};
    su.wcrest_el = {crest_el, crest_el, crest_el};
    su.n_wcrest = su.n_wcrest_alloc = 3;
    su.elmin = su.elmin_weir = 100.0f;
}

// One gate group on the structure: a gate 10 ft wide at station 50 with its sill at 100 ft,
// open 2 ft.
inline void one_gate_at_50(l_weir_i& rec) {
    gate_i& g = rec.gate(1);
    g.width = 10.0f;
    g.opening = g.opening_max = 2.0f;
    g.invert = 100.0f;
    g.coef_discharge = 0.6f;
    g.coef_orifice = 0.8f;
    g.opening_exp = 1.0f;
    g.head_exp = 0.5f;
    g.coef_weir = 3.0f;
    g.num_open = g.num_sta = 1;
    g.sta(1) = 50.0f;
    g.is_open = true;
    rec.num_gate = 1;
}

}  // namespace wep::test
