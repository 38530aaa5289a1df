// A culvert crossing between two wide rectangular channels with a flat road above it,
// for the tests of the culvert entry and the culvert validation cases.
#pragma once

#include <memory>

#include "hydraulics/hydpar.h"
#include "hydraulics/xs_fixture.h"
#include "structures/culvert_entry.h"
#include "structures/culvert_fixture.h"

namespace wep::test {

struct culvert_crossing {
    job_c jc;
    node nd;
    hyd_pr known;
    cuv_i ci;
    cuv_c x;
    c_out_words out;
    std::array<clvrt_i, 10> gi{};
    std::array<clvrt_c, 10> gc{};
    std::array<clvrt_o, 10> go{};
    std::unique_ptr<xs_i> us, ds, road;
    xs_o o_us, o_ds, o_ds2;
    crit_ctl cc;
    crit_o co, co2;
    weir_i w;
    weir_c wc;
    weir_flow_o wo;
    wsprof mix;
    float eg = 0.0f;

    // Channels 60 ft wide with their bottom at el_ch; road crest at el_road over 60 ft.
    explicit culvert_crossing(float el_ch = 97.5f, float el_road = 112.0f) {
        us = make_section({{-1, 140}, {0, 140}, {0, el_ch}, {60, el_ch}, {60, 140}, {61, 140}}, {{-1, 0.03f}}, 0, 60);
        ds = make_section({{-1, 140}, {0, 140}, {0, el_ch}, {60, el_ch}, {60, 140}, {61, 140}}, {{-1, 0.03f}}, 0, 60);
        road = make_section({{0, 140}, {0.01f, el_road}, {59.99f, el_road}, {60, 140}}, {{0, 0.03f}}, 0, 60);
        jc.is_subcritical = true;
        ci.el_weir_min = el_road;
        w.coef = 2.6f;
    }
    void add_group(const clvrt_i& g) { gi[static_cast<std::size_t>(ci.num_clv++)] = g; }

    // Upstream energy for flow q with the downstream water surface tw.
    float run(float& q, float tw, bool is_ws = false) {
        xs_ctl xc{};
        hydpar(tw, q < 0 ? -q : q, *ds, xc, o_ds);
        known = o_ds.hp;
        culvert(q, jc, nd, known, ci, x, out, gi, gc, go, *us, *ds, *road, o_us, o_ds, o_ds2, cc, co, co2, w, wc, wo,
                mix, eg, is_ws, flag_sink);
        return eg;
    }
    flag_set flag_sink;
};

}  // namespace wep::test
