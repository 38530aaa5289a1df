// Small crest sections and weir records for the weir, gate and inline-structure tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "hydraulics/hyd_records.h"
#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/xs_record.h"

namespace wep::test {

// A section whose working line is the crest (station, elevation) points; banks at l and r.
inline std::unique_ptr<xs_i> crest_section(std::initializer_list<std::pair<float, float>> pts, float chst_l = -1e30f,
                                           float chst_r = 1e30f) {
    auto xs = std::make_unique<xs_i>();
    int i = 0;
    for (const auto& [s, e] : pts) {
        ++i;
        xs->se.sta(i) = s;
        xs->se.el(i) = e;
    }
    xs->se.num = i;
    xs->se_set(1) = xs->se;
    xs->num_se = 1;
    xs->chst_l = chst_l;
    xs->chst_r = chst_r;
    // One roughness region, so that the section's properties are all finite.
    xs->num_n = 1;
    xs->n_sta(1) = xs->se.sta(1);
    xs->n_val(1) = xs->n_val_in(1) = 0.04f;
    return xs;
}

// A result record for a crest section's properties at the headwater (it is large: one for all
// tests).
inline xs_o& crest_out() {
    static xs_o o;
    return o;
}

// A broad-crested weir record with coefficient c.
inline weir_i broad_weir(float c) {
    weir_i w;
    w.coef = c;
    return w;
}

// A sluice gate group: one gate 10 ft wide and 4 ft high on a sill at 100, Cd 0.6, Co 0.8,
// opening and head exponents 1 and 0.5, weir coefficient 3 over the sill.
inline gate_i sluice_group() {
    gate_i g;
    g.width = 10.0f;
    g.height = 4.0f;
    g.invert = 100.0f;
    g.top_elev = 104.0f;
    g.coef_discharge = 0.6f;
    g.coef_orifice = 0.8f;
    g.opening_exp = 1.0f;
    g.head_exp = 0.5f;
    g.coef_weir = 3.0f;
    g.num_open = 1;
    return g;
}

}  // namespace wep::test
