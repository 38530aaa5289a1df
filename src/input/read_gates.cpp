// Gate groups: identification record; rating curve (openings, then per headwater its
// flows) or coefficient and weir-shape records; openings per profile (number, opening)
// five pairs a line; station count and stations.
#include "input/read_gates.h"

#include <cmath>
#include <string>

#include "input/read_geometry_common.h"
#include "input/read_plan_header.h"
#include "state/mod_data.h"
#include "state/profile_results.h"

namespace wep {

using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

void read_gate(const job_c& job, std::string_view reach, std::string_view rs, TextFile& f, bool is_inline,
               float& sta_offset, gate_i& g) {
    using namespace mod_data;
    const auto b =
        error_block(" An error occurred while reading gate information for the gated structure", rs, reach);
    (void)is_inline;
    const int32_t gate_no =
        geo_read::next_number(f, total.num_gate_group, mod_profile::gate_open_prof_a.ubound(2), b, "gate group number");
    g = gate_i{};
    g.gate_no = gate_no;
    g.w85 = 0;
    record(f, b, [&](FieldCursor& c) {
        g.name = c.a(12);
        c.skip(4);
        g.height = c.f(8);
        g.width = c.f(8);
        g.invert = c.f(8);
        g.coef_orifice = c.f(8);
        g.is_half_head = c.l(8);
        g.num_open = c.i(8);
        g.is_gate_rc = c.l(8);
    });
    check_room(f, g.num_open, 0, gate_sta_max, b, "gate opening count");
    g.opening_max = g.height;
    g.is_overflow = false;
    g.is_open_top = false;
    if (g.is_gate_rc) {
        geo_read::label(f);
        g.gate_rc_pt = geo_read::next_number(f, total.num_gate_rating_curve, gate_rating_curve_a.ubound(), b,
                                             "gate rating-curve number");
        int32_t ng = 0, nw = 0;
        record(f, b, [&](FieldCursor& c) {
            ng = c.i(8);
            nw = c.i(8);
        });
        // the curve's openings and flows follow in the file, ten values a line, one line
        // (at least) per headwater
        check_room(f, ng, 0, read_support::count_room(f, 10), b, "gate rating-curve opening count");
        check_room(f, nw, 0, read_support::count_room(f, 1), b, "gate rating-curve headwater count");
        check_room(f, static_cast<long>(ng) * nw, 0, read_support::count_room(f, 10), b,
                   "gate rating-curve openings times headwaters");
        md_init_gate_rating_curve(g.gate_rc_pt, ng, nw);
        gate_rating_curve& rc = gate_rating_curve_a(g.gate_rc_pt);
        rc.ng = ng;
        rc.nw = nw;
        const auto op = geo_read::reals_min1(f, ng, 10, 8, b);
        for (int32_t k = 1; k <= ng; ++k) rc.open_a(k) = op[k - 1];
        for (int32_t i = 1; i <= nw; ++i) {
            record(f, b, [&](FieldCursor& c) { rc.wsel_a(i) = c.f(8); });
            const auto q = geo_read::reals_min1(f, ng, 10, 8, b);
            for (int32_t k = 1; k <= ng; ++k) rc.flow_a(i, k) = q[k - 1];
        }
    } else {
        geo_read::label(f);
        record(f, b, [&](FieldCursor& c) {
            g.trunnion_height = c.f(8);
            g.coef_discharge = c.f(8);
            g.trunnion_exp = c.f(8);
            g.opening_exp = c.f(8);
            g.head_exp = c.f(8);
            g.coef_weir = c.f(8);
            g.weir_head_design = c.f(8);
            g.is_weir_ogee = c.l(8);
            g.is_overflow = c.l(8);
            g.is_open_top = c.l(8);
        });
        const long coef_line = f.line_number();
        record(f, b, [&](FieldCursor& c) {
            g.is_weir_sharp = c.l(8);
            g.is_weir_coef_kc = c.l(8);
            g.is_weir_coef_rb = c.l(8);
            g.weir_class = c.i(8);
            g.weir_height = c.f(8);
        });
        // weir flow over the gate structure, Q = C L H^1.5, as a weir's (a sharp crest with
        // a coefficient formula computes its own)
        const bool is_own_coef = g.is_weir_sharp && (g.is_weir_coef_kc || g.is_weir_coef_rb);
        if (!is_own_coef)
            geo_read::check_within(f, g.coef_weir, 0.0f, geo_read::weir_coef_limit, b, "gate weir coefficient",
                                   coef_line);
        g.top_elev = g.invert + g.height;
    }

    // Openings per profile.
    geo_read::label(f);
    auto& gn = mod_profile::gate_num_prof_a;
    auto& go = mod_profile::gate_open_prof_a;
    if (job.num_prof > 0) check_room(f, job.num_prof, 0, go.ubound(1), b, "profile count of the gate openings");
    int32_t p = 0;
    do {
        record(f, b, [&](FieldCursor& c) {
            for (int k = 0; k < 5 && p < job.num_prof; ++k) {
                ++p;
                gn(p, g.gate_no) = c.i(8);
                go(p, g.gate_no) = c.f(8);
                // of the group's openings, none to all are open, each by an opening of 0 or more
                check_room(f, gn(p, g.gate_no), 0, g.num_open, b, "open gates of profile " + std::to_string(p));
                geo_read::check_within(f, go(p, g.gate_no), 0.0f, undefined, b,
                                       "gate opening of profile " + std::to_string(p));
            }
        });
    } while (p < job.num_prof);

    // The inline gate factor equals the lateral one (plan header); both kept as read.
    g.stability_exp = mod_data::l_gate_stability_exp;
    if (is_inline) sta_offset = 0.0f;

    // Stations; the count is written as a real field and read as a whole number.
    geo_read::label(f);
    float count = 0.0f;
    record(f, b, [&](FieldCursor& c) { count = c.f(8); });
    if (!(count >= 0.0f && count <= static_cast<float>(gate_sta_max)) || count != std::floor(count))
        check_room(f, static_cast<long>(count < 0.0f ? -1 : gate_sta_max + 1), 0, gate_sta_max, b,
                   "gate station count");
    g.num_sta = static_cast<int32_t>(count);
    const auto st = geo_read::reals_min1(f, g.num_sta, 10, 8, b);
    for (int32_t k = 1; k <= g.num_sta; ++k) g.sta(k) = st[k - 1];
    for (int32_t k = 1; k <= g.num_open; ++k) g.sta(k) -= sta_offset;
    g.sta_org = g.sta;
    g.is_sed_close = false;
    g.w86.fill(0);
}

}  // namespace wep
