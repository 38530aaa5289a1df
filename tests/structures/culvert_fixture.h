// Small culvert group records for the structures tests.
#pragma once

#include "state/bridge_culvert_weir.h"

namespace wep::test {

// A group of one barrel: shape, rise, span, length, inverts, n, ke, kx.
inline clvrt_i make_group(int shape, float rise, float span, float length = 100.0f, float inv_us = 100.0f,
                          float inv_ds = 99.0f, float n = 0.013f) {
    clvrt_i g;
    g.shape = shape;
    g.rise = rise;
    g.rise_eff = rise;
    g.span = span;
    g.length = length;
    g.inv_us = g.inv_us_eff = inv_us;
    g.inv_ds = g.inv_ds_eff = inv_ds;
    g.inv_eff_max = inv_us > inv_ds ? inv_us : inv_ds;
    g.mann_n = n;
    g.ke = 0.5f;
    g.kx = 1.0f;
    g.num_barrel = g.num_barrel_c = 1;
    g.chart = 1;
    g.scale = 1;
    g.el_tol = 0.01f;
    g.name = "Group 1";
    return g;
}

}  // namespace wep::test
