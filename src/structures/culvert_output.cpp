// Output of a culvert node.
#include "structures/culvert_output.h"

#include <algorithm>
#include <cmath>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "services/table_search.h"
#include "structures/culvert_entry.h"

namespace wep {

namespace {

// An undefined term then drops out of the volume sum below instead of swamping it with the marker
// value.
float zero_if_undefined(float v) { return is_defined(v) ? v : 0.0f; }

// The bounding sections after the culvert record: downstream at the slot past the groups,
// upstream 12 records later. With flow the downstream section stands at the profile's water
// surface and the upstream one at the crossing's upstream water surface, both with the
// crossing's flow; without flow only their header values go out, with undefined flows.
void c_out_bounding(bool is_flow, const job_c& jc, const c_out_sections& sec, const cuv_o_rec& co, int n_groups,
                    op_hdr& op) {
    // The loop below points the header at each section's record in turn, so the caller's header is
    // kept here and put back at the end.
    const op_hdr saved = op;
    op_ctl c;
    op_kind k;
    u_op_c(c);
    u_op_ib(k);
    ss_o so;
    u_ss_o(so);
    crit_o cr;
    u_crit_o(cr);
    egbreak eb;
    u_egbreak(eb);
    const float q = co.r4(1);
    node nd_ds = sec.nd_ds, nd_us = sec.nd_us;
    nd_ds.node_type = nd_us.node_type = node_kind::cross_section;
    // One undefined value among these turns both sections into header-only records; they are not
    // written with one full and one empty.
    const bool has_ws = is_flow && is_defined(q) && is_defined(sec.ws_ds_profile) && is_defined(co.r4(8));
    if (has_ws) {
        nd_ds.q = nd_us.q = q;
        xs_ctl xc{};
        hydpar(sec.ws_ds_profile, q, *sec.ds, xc, *sec.o_ds);
        hydpar(co.r4(8), q, *sec.us, xc, *sec.o_us);
    } else {
        nd_ds.q = nd_us.q = undefined;
        u_xs_o(*sec.o_ds);
        u_xs_o(*sec.o_us);
        c.is_head_only = true;
    }
    c.is_len_here = c.is_len = !c.is_head_only;
    // With irec_xs at 100 and two groups the downstream record is 100 + 4 + 10 = 114 and the
    // upstream one 126.
    const int32_t slot = op.irec_xs + 4 + 5 * n_groups;
    const struct {
        const node& nd;
        xs_i& xs;
        const xs_o& o;
        int32_t rec;
    } sides[] = {{nd_ds, *sec.ds, *sec.o_ds, slot}, {nd_us, *sec.us, *sec.o_us, slot + 12}};
    for (const auto& sd : sides) {
        op.n_obj = sd.nd.nxs;
        op.irec_xs = op.irec_rch = sd.rec;
        op.is_no_prev = true;
        flag_set none;
        op_stand(op, k, c, jc, sd.nd, sd.xs, sd.o, so, cr, wse{sd.o.hp.wsel, 0.0f, sd.o.hp.wsel}, eb, none);
    }
    op = saved;
}

}  // namespace

// The steps build on one another. The recomputed upstream water surface has to reach word 8 before
// the differences, end values and submergence flags read it, and the volume needs the section
// areas found on the way. The culvert record is written after all of that, and the bounding
// sections, whose hydpar calls overwrite o_us and o_ds, come last.
void c_output(bool has_flow, const job_c& jc, const node& nd, const c_out_sections& sec, crit_ctl& cc,
              c_out_words& out, c_out_maxima& mx, op_hdr& op, const op_kind& kind, const op_ctl& ctl, flag_set& flags) {
    cuv_o_rec& co = out.cuv;
    // The clamp keeps the group loops within ten groups whatever the count word holds.
    const int n = std::clamp(co.i4(23), 0, 10);
    const bool is_gate = co.l4(34);
    float a_us = 0.0f, a_ds = 0.0f;
    // With word 25 equal to 1 the words stand as they came, but the volume is still added and the
    // records are still written.
    if (co.i4(25) != 1) {
        if (has_flow && !co.l4(37)) {
            const float q = co.r4(1);
            // These stand unless the node has more than one section and the recomputation below
            // replaces them.
            float ws_sec_us = co.r4(8), eg_sec_us = co.r4(3), ws_sec_ds = co.r4(9), eg_sec_ds = co.r4(7);
            if (sec.n_sections > 1 && sec.us && sec.o_us && is_defined(eg_sec_us) && is_defined(q)) {
                xs_ctl xc{};
                // The section evaluated with its water surface at the energy level gives the
                // search its starting properties. They are copied to start because o_us is also
                // handed to the search for its result.
                hydpar(eg_sec_us, q, *sec.us, xc, *sec.o_us);
                hyd_pr start = sec.o_us->hp, calc{};
                egbreak eb{};
                crit_o cr{};
                wsafib(jc.is_subcritical, q, eg_sec_us, *sec.us, start, cc, is_gate,
                       sec.road ? c_low_point(*sec.road) : -undefined, eb, *sec.o_us, calc, cr, flags);
                if (cr.is_crit && cr.wsel == sec.o_us->hp.wsel) flags.set_warn(51);
                ws_sec_us = sec.o_us->hp.wsel;
                // Only a subcritical run changes the crossing's words, and the energy word only
                // when it is off by more than 0.001 ft. The local values used for the culvert ends
                // follow the recomputed section in either case.
                if (jc.is_subcritical) {
                    co.set_r4(8, ws_sec_us);
                    if (!near(co.r4(3), sec.o_us->hp.eg, 0.001f)) co.set_r4(3, sec.o_us->hp.eg);
                }
                eg_sec_us = sec.o_us->hp.eg;
                a_us = sec.o_us->hp.area(1);
                if (sec.ds && sec.o_ds && is_defined(sec.ws_ds_profile)) {
                    hydpar(sec.ws_ds_profile, q, *sec.ds, xc, *sec.o_ds);
                    ws_sec_ds = sec.o_ds->hp.wsel;
                    eg_sec_ds = sec.o_ds->hp.eg;
                    a_ds = sec.o_ds->hp.area(1);
                }
            }
            co.set_r4(10, std::fabs(co.r4(8) - co.r4(9)));
            co.set_r4(11, std::fabs(co.r4(6) - co.r4(7)));
            // Values at the culvert ends.
            if (!is_gate) {
                const int i = std::clamp(co.i4(24), 1, 10);
                const clvrt_o_rec& g = out.clvrt[static_cast<std::size_t>(i - 1)];
                // When the two words are equal the group's own values are used.
                if (g.r4(9) < g.r4(8)) {
                    co.set_r4(15, ws_sec_us);
                    co.set_r4(16, eg_sec_us);
                    co.set_r4(17, ws_sec_ds);
                    co.set_r4(18, eg_sec_ds);
                } else {
                    co.set_r4(15, g.r4(13));
                    co.set_r4(16, g.r4(10));
                    co.set_r4(17, g.r4(12));
                    co.set_r4(18, g.r4(11));
                }
            } else if (sec.road) {
                crit_o cr{};
                xs_o work{};
                critws(q, cc, *sec.road, cr, work, flags);
                const float eg_us = co.r4(3);
                const float ws_in = std::max(std::min(eg_us, ws_sec_us), c_low_point(*sec.road));
                const float eg_out = std::min(std::max(cr.eg, eg_sec_ds), eg_us);
                // The outlet level is capped at the inlet level first and then raised to the
                // downstream low point, which may lift it above the inlet again. With ws_in 12.0
                // and a low point of 12.5 it becomes 12.5, and the larger of the two stored in
                // word 15 keeps the inlet from standing below the outlet.
                float ws_out = std::min(std::max(cr.wsel, ws_sec_ds), ws_in);
                if (sec.ds_in) ws_out = std::max(ws_out, c_low_point(*sec.ds_in));
                co.set_r4(16, eg_us);
                co.set_r4(15, std::max(ws_in, ws_out));
                co.set_r4(18, eg_out);
                co.set_r4(17, ws_out);
            }
            for (int i = 0; i < n; ++i) {
                clvrt_o_rec& g = out.clvrt[static_cast<std::size_t>(i)];
                // A water surface exactly at the sum counts as submerged.
                g.set_l4(93, co.r4(8) >= g.r4(29) + g.r4(24));
                g.set_l4(94, co.r4(9) >= g.r4(30) + g.r4(24));
            }
            // The strict comparison keeps the earlier profile when a later one only equals the
            // maximum.
            if (co.r4(15) > mx.ws_inlet) {
                mx.ws_inlet = co.r4(15);
                mx.profile = jc.npr;
            }
            mx.eg_inlet = std::max(mx.eg_inlet, co.r4(16));
            mx.ws_outlet = std::max(mx.ws_outlet, co.r4(17));
            mx.eg_outlet = std::max(mx.eg_outlet, co.r4(18));
        } else {
            // Without flow the results of an earlier profile must not remain in the records.
            // Crossing words 7 and 9 and group words 5, 6 and 24 to 46 are left as they are.
            for (int k : {8, 3, 10, 11}) co.set_r4(k, undefined);
            for (int k = 26; k <= 33; ++k) co.set_i4(k, 0);
            out.weir.fill_undefined();
            flags = {};
            for (int i = 0; i < n; ++i) {
                clvrt_o_rec& g = out.clvrt[static_cast<std::size_t>(i)];
                for (int k = 1; k <= 4; ++k) g.set_r4(k, undefined);
                for (int k = 7; k <= 23; ++k) g.set_r4(k, undefined);
                for (int k = 47; k <= 78; ++k) g.set_r4(k, undefined);
                for (int k : {92, 93, 94}) g.set_l4(k, false);
            }
        }
    }
    // Water volume of the crossing.
    float a_in = 0.0f, a_out = 0.0f;
    for (int i = 0; i < n; ++i) {
        a_in += zero_if_undefined(out.clvrt[static_cast<std::size_t>(i)].r4(18));
        a_out += zero_if_undefined(out.clvrt[static_cast<std::size_t>(i)].r4(17));
    }
    const float a_w = is_gate ? zero_if_undefined(out.weir.r4(7)) : 0.0f;
    const float l1 = zero_if_undefined(co.r4(12)), l3 = zero_if_undefined(co.r4(14));
    // Deck lengths that exceed the reach give no middle part: 60 - 40 - 30 counts as 0, not -10.
    const float l_m = is_defined(sec.len_us_node) ? std::max(sec.len_us_node - l1 - l3, 0.0f) : 0.0f;
    a_us = zero_if_undefined(a_us);
    a_ds = zero_if_undefined(a_ds);
    // The volume adds to what word 22 already holds. With no weir area, 200 and 50 ft2 over a 20
    // ft inlet side give 2500 ft3, and 160 and 50 ft2 over a 10 ft outlet side give 1050.
    co.set_r4(22, zero_if_undefined(co.r4(22)) + a_w * l_m + (a_us + a_w + a_in) / 2.0f * l1 +
                      (a_ds + a_w + a_out) / 2.0f * l3);
    node copy = nd;
    copy.node_type = node_kind::culvert;
    op_clv(op, kind, ctl, jc, copy, co, out.clvrt, out.weir, flags);
    if (sec.n_sections > 1 && sec.us && sec.ds && sec.o_us && sec.o_ds)
        c_out_bounding(has_flow && !co.l4(37), jc, sec, co, n, op);
}

}  // namespace wep
