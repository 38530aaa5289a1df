// Lateral structures: weir, header lines of 20 and 13 fields, then the records the
// header asks for, in file order.
#include "input/read_lateral.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "input/read_culvert.h"
#include "input/read_gates.h"
#include "input/read_geometry_common.h"
#include "input/read_inline.h"
#include "services/mod_writ.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

namespace {

// Points of one side: (point, station) pairs; cells when both sides are the same area.
void read_side(TextFile& f, const Block& b, lw_side& side, bool is_2d, bool same_area) {
    const int32_t h = side.num;
    side.sta_a.allocate(h);
    side.slope_a.allocate(h);
    (is_2d ? side.face_a : side.node_a).allocate(h);
    side.list2_a.allocate(2, h);
    int32_t i = 0;
    while (i < h)
        record(f, b, [&](FieldCursor& c) {
            for (int k = 0; k < 5 && i < h; ++k) {
                ++i;
                const int32_t p = c.i(8);
                side.sta_a(i) = c.f(8);
                if (is_2d)
                    side.face_a(i) = p + 1;
                else
                    side.node_a(i) = p;
            }
        });
    if (!is_2d)
        for (int32_t k = 1; k <= h; ++k) check_room(f, side.node_a(k), 1, mod_data::size.num_node, b, "point node");
    side.cell_a.allocate(h - 1);
    side.cell0_a.allocate(h - 1);
    if (same_area) {
        const auto v = geo_read::ints(f, h - 1, 10, 8, b);
        if (h < 2) record(f, b, [](FieldCursor&) {});
        for (int32_t k = 1; k <= h - 1; ++k) side.cell_a(k) = v[k - 1] + 1;
        for (int32_t k = 1; k <= h - 1; ++k) side.cell0_a(k) = side.cell_a(k);
    } else {
        side.seg_a.allocate(h - 1);
    }
}

// A crest that is read is a line along the structure: stations never fall (a vertical step
// repeats one), and its points span a length. A crest of one point, one whose stations fall
// (a point cut short reads as station 0) or one of no length passes no flow at any water
// level, which no structure of a plan means.
void check_crest(const TextFile& f, const Block& b, const lw_crest& crest, long first_line) {
    const int32_t n = crest.num_pt;
    if (n == 0) return;   // a structure without a weir crest (its openings pass the flow)
    if (n == 1) geo_read::stop_at(f, b, "a crest of one point has no length", first_line);
    for (int32_t j = 2; j <= n; ++j)
        if (crest.sta_a(j) < crest.sta_a(j - 1)) {
            std::ostringstream t;
            t << "crest station " << crest.sta_a(j) << " of point " << j << " lies before station "
              << crest.sta_a(j - 1) << " of point " << j - 1;
            geo_read::stop_at(f, b, t.str(), first_line + (2L * (j - 1)) / 10);
        }
    if (!(crest.sta_a(n) > crest.sta_a(1))) {
        std::ostringstream t;
        t << "the crest's " << n << " points all lie at station " << crest.sta_a(1) << ": it has no length";
        geo_read::stop_at(f, b, t.str(), first_line);
    }
}

// What every phase of reading one lateral structure works with.
struct lw_reader {
    job_c& job;
    std::string_view reach, rs;
    TextFile& f;
    int32_t n;     // the structure's node
    int32_t k;     // its number in mod_data::l_weir_i_a
    l_weir_i& lw;  // its record
    Block bh, bs;  // error blocks: header, station/elevation data
};

// 1: a new structure record for node n, its derived switches cleared. Returns its number.
int32_t new_structure(TextFile& f, const Block& bh, int32_t n, node& nd) {
    using namespace mod_data;
    const int32_t k = geo_read::next_number(f, total.num_l_weir, l_weir_i_a.ubound(), bh, "lateral structure number");
    check_room(f, static_cast<long>(total.num_weir) + 1, 1, weir_i_a.ubound(), bh, "weir number");
    nd.type_pt = k;
    l_weir_i& lw = l_weir_i_a(k);
    lw.nsec = n;
    lw.nlw = k;
    lw.breach.w22 = 0;
    lw.is_breach = false;
    // The derived switches start cleared.
    lw.is_hw_2d = lw.is_tw_2d = false;
    lw.is_hw_river = lw.is_hw_area = lw.is_hw_sa = lw.is_tw_sa = false;
    lw.is_same_area = lw.is_area_pair = lw.is_lat_stage = lw.is_weir_only = false;
    lw.is_tw_out = lw.is_tw_ratio = lw.has_tw_pt = lw.is_tw_pt_river = false;
    lw.w91.fill(0);
    return k;
}

// 3-4: the two header lines, checked, with the switches they imply. Returns whether gate
// groups follow.
bool read_header_lines(const lw_reader& r) {
    using namespace mod_data;
    TextFile& f = r.f;
    l_weir_i& lw = r.lw;
    const Block& bh = r.bh;
    record(f, bh, [&](FieldCursor& c) {
        lw.coef_lw = c.f(8);
        lw.crest.num_pt = c.i(8);
        lw.is_hw_ws() = c.l(8);
        lw.hw.i_item = c.i(8);
        lw.hw.r_item = c.f(8);
        lw.is_gate_flow = c.l(8);
        lw.num_gate = c.i(8);
        lw.is_q_first_prof = c.l(8);
        lw.q_tol() = c.f(8);
        lw.is_clv = c.l(8);
        lw.is_hager = c.l(8);
        lw.is_hager_slope = c.l(8);
        lw.is_hager_angle = c.l(8);
        lw.hager_height = c.f(8);
        lw.hager_slope = c.f(8);
        lw.hager_length = c.f(8);
        lw.hager_angle = c.f(8);
        lw.is_q_ts = c.l(8);
        lw.is_hw_store() = c.l(8);
        lw.hw_store() = c.i(8);
    });
    const long line1 = f.line_number();
    const bool is_gate = lw.is_gate_flow;
    if (lw.is_hager) lw.is_hw_ws() = true;
    if (lw.is_q_first_prof) {
        r.job.w72 = !r.job.is_split_opt;
        r.job.is_split_opt = true;
    }
    record(f, bh, [&](FieldCursor& c) {
        lw.is_sa = c.l(8);
        lw.nsa = c.i(8);
        lw.is_tw_reach() = c.l(8);
        lw.tw_node() = c.i(8);
        lw.is_rc = c.l(8);
        lw.is_rc_weir() = c.l(8);
        lw.is_div_rule() = c.l(8);
        lw.tw.r_item = c.f(8);
        lw.tw.i_item = c.i(8);
        lw.is_tw_half() = c.l(8);
        lw.hw.num = c.i(8);
        lw.tw.num = c.i(8);
        lw.lat_stage_req() = c.l(8);
    });
    // The point counts size the structure's arrays: each point takes room in the lines that
    // follow (five headwater or tailwater points, or ten crest values, a line).
    check_room(f, lw.crest.num_pt, 0, read_support::count_room(f, 10), bh, "crest point count", line1);
    check_room(f, lw.hw.num, 0, read_support::count_room(f, 5), bh, "headwater point count");
    check_room(f, lw.tw.num, 0, read_support::count_room(f, 5), bh, "tailwater point count");
    if (is_gate) check_room(f, lw.num_gate, 0, lw_gate_max, bh, "gate group count", line1);
    // Areas are referred to by number and must have been read before this node.
    if (lw.is_hw_store()) check_room(f, lw.hw_store(), 1, total.num_store, bh, "headwater storage area", line1);
    if (lw.is_sa) check_room(f, lw.nsa, 1, total.num_store, bh, "tailwater storage area");
    check_room(f, lw.tw_node(), 0, size.num_node, bh, "tailwater node");
    // the lateral weir equation multiplies the head by it: a negative one reverses the flow,
    // one beyond any weir's overflows it (NaN at 1e38); a structure without a weir crest (an
    // outlet rating curve alone, a simple connection) does not use it
    const bool is_crest = !(lw.is_rc && !lw.is_rc_weir()) && !lw.is_weir_line2;
    if (is_crest) geo_read::check_within(f, lw.coef_lw, 0.0f, geo_read::weir_coef_limit, bh, "weir coefficient", line1);
    lw.is_tw_ratio = lw.is_tw_reach() && !lw.is_tw_half();
    if (!lw.is_tw_reach()) lw.is_tw_half() = false;
    if (lw.is_rc_weir()) lw.is_rc = true;
    return is_gate;
}

// 5: the structure's first-guess flows per profile (zero unless given).
void read_profile_flows(const lw_reader& r) {
    auto& qf = mod_profile::lw_q_out_first_prof_a;
    const int32_t num_prof = r.job.num_prof;
    if (num_prof > 0) {
        check_room(r.f, num_prof, 0, qf.ubound(1), r.bs, "profile count of the structure's flows");
        check_room(r.f, r.k, 1, qf.ubound(2), r.bs, "lateral structure of the structure's flows");
    }
    for (int32_t p = 1; p <= num_prof; ++p) qf(p, r.k) = 0.0f;
    if (r.lw.is_q_first_prof) {
        const auto v = geo_read::reals_min1(r.f, num_prof, 10, 8, r.bs);
        for (int32_t p = 1; p <= num_prof; ++p) qf(p, r.k) = v[p - 1];
    }
}

// 6: what the two sides are (river, storage area, 2D area, the same area, outside).
void derive_sides(l_weir_i& lw, bool is_gate) {
    using mod_data::store_a;
    if (!lw.is_hw_store()) {
        lw.is_hw_river = true;
    } else {
        lw.is_hw_area = true;
        if (store_a(lw.hw_store()).is_q2d)
            lw.is_hw_2d = true;
        else
            lw.is_hw_sa = true;
    }
    if (lw.is_sa) {
        if (store_a(lw.nsa).is_q2d)
            lw.is_tw_2d = true;
        else
            lw.is_tw_sa = true;
    }
    if (lw.is_hw_store() && lw.is_sa) {
        if (lw.hw_store() == lw.nsa) {
            lw.is_same_area = true;
            store_a(lw.nsa).num_hyd_lat += 1;
        } else {
            lw.is_area_pair = true;
        }
    }
    if (lw.is_hw_river && lw.is_tw_2d && lw.lat_stage_req()) {
        lw.is_lat_stage = true;
        lw.is_weir_only = !(lw.is_clv || is_gate || lw.is_rc || lw.is_q_ts);
        store_a(lw.nsa).num_lat_stage += 1;
    }
    if (!lw.is_same_area) lw.lat_stage_req() = false;
    if (!lw.is_tw_reach() && !lw.is_sa) lw.is_tw_out = true;
}

// 7-8: the headwater and tailwater points.
void read_points(const lw_reader& r) {
    l_weir_i& lw = r.lw;
    const int32_t h = lw.hw.num, t = lw.tw.num;
    if (h > 0) read_side(r.f, r.bs, lw.hw, lw.is_hw_2d, lw.is_same_area);
    if (t > 0) {
        lw.has_tw_pt = true;
        lw.is_tw_ratio = true;
        lw.is_tw_pt_river = !lw.is_tw_2d;
        read_side(r.f, r.bs, lw.tw, lw.is_tw_2d, lw.is_same_area);
        // A reach tailwater takes its points as nodes of the network, also when the
        // structure names a 2D area as well (its points were then read as face points).
        if (lw.is_tw_reach())
            for (int32_t j = 1; j <= t; ++j)
                check_room(r.f, lw.is_tw_2d ? lw.tw.face_a(j) : lw.tw.node_a(j), 1, mod_data::size.num_node, r.bs,
                           "tailwater point node of the reach tailwater");
    }
}

// 9: the crest, read when it is kept (with the weir, or without an outlet rating curve);
// a structure computed without a crest gets a two-point crest at 3.0e38. Returns the
// station offset of the openings: the first crest station.
float read_crest(const lw_reader& r) {
    TextFile& f = r.f;
    const Block& bs = r.bs;
    l_weir_i& lw = r.lw;
    const int32_t num_se = lw.crest.num_pt;
    const int32_t h = lw.hw.num, t = lw.tw.num;
    const int32_t alloc = num_se + h + t + (h > 0 ? 20 : 70) + (t == 0 ? 50 : 0);
    lw.crest.sta_a.allocate(alloc);
    lw.crest.elev_a.allocate(alloc);
    lw.cur.sta_a.allocate(alloc);
    lw.cur.elev_a.allocate(alloc);
    lw.crest.num_alloc = alloc;
    lw.cur.num_alloc = alloc;
    if (lw.is_rc_weir() || !lw.is_rc) {
        const auto v = geo_read::reals_min1(f, 2L * num_se, 10, 8, bs);
        const long first_line = f.line_number() - std::max(0L, (2L * num_se - 1) / 10);
        for (int32_t j = 1; j <= num_se; ++j) {
            lw.crest.sta_a(j) = v[2 * (j - 1)];
            lw.crest.elev_a(j) = v[2 * (j - 1) + 1];
            // The weir, its breach and its 2D faces compute on the crest in single precision.
            const long line = first_line + (2L * (j - 1)) / 10;
            geo_read::check_coordinate(f, lw.crest.sta_a(j), geo_read::station_limit, bs, "crest station", line);
            geo_read::check_coordinate(f, lw.crest.elev_a(j), geo_read::elevation_limit, bs, "crest elevation", line);
        }
        if (!lw.is_weir_line2) check_crest(f, bs, lw.crest, first_line);   // a simple connection's is replaced
    }
    if ((lw.is_rc && !lw.is_rc_weir()) || lw.is_weir_line2) {
        lw.crest.num_pt = 2;
        lw.crest.sta_a(1) = lw.crest.sta_a(2) = 0.0f;
        lw.crest.elev_a(1) = lw.crest.elev_a(2) = 3.0e38f;
    }
    return alloc >= 1 ? lw.crest.sta_a(1) : 0.0f;
}

// 12-13: gate groups and culverts, their stations measured from the first crest point.
void read_openings(const lw_reader& r, bool is_gate, float offset) {
    l_weir_i& lw = r.lw;
    if (is_gate) {
        for (int32_t g = 1; g <= lw.num_gate; ++g) {
            float off = offset;
            gate_i gr;
            read_gate(r.job, r.reach, r.rs, r.f, false, off, gr);
            lw.gate(g) = gr;
        }
    } else {
        lw.num_gate = 0;
    }
    lw.num_clv = 0;
    if (lw.is_clv) {
        const auto bc = error_block(" An error occurred while reading the number of culvert groups", r.rs, r.reach);
        read_structure_culverts(r.reach, r.rs, r.f, bc, lw, lw_clv_max);
        for (int32_t g = 1; g <= lw.num_clv; ++g)
            for (int32_t b = 1; b <= lw.clvrt(g).num_barrel; ++b) {
                lw.clvrt(g).sta_us(b) -= offset;
                lw.clvrt(g).sta_ds(b) -= offset;
            }
    }
}

// 14: the outlet rating curve.
void read_outlet_rating_curve(const lw_reader& r) {
    l_weir_i& lw = r.lw;
    lw.is_rc_above = lw.is_rc_below = false;
    lw.rc_cleared.fill(0);
    record(r.f, r.bs, [&](FieldCursor& c) {
        lw.num_rc = c.i(8);
        lw.is_rc_elmin = c.l(8);
        lw.rc_sta = c.f(8);
    });
    check_room(r.f, lw.num_rc, 0, lw_rc_max, r.bs, "rating-curve point count");
    const auto v = geo_read::reals_min1(r.f, 2L * lw.num_rc, 10, 8, r.bs);
    geo_read::split_pairs(v, lw.num_rc, lw.rc_elev, lw.rc_q);
}

// 16: the model's diversion rule (mod_data::old_river), at node n.
void read_diversion_rule(const lw_reader& r) {
    using namespace mod_data;
    TextFile& f = r.f;
    old_river_node_pt = r.n;
    is_old_river = true;
    record(f, r.bs, [&](FieldCursor& c) {
        old_river.node_div_us = c.i(8);
        old_river.node_div_ds = c.i(8);
        old_river.node_out_us = c.i(8);
        old_river.node_out_ds = c.i(8);
        old_river.frac = c.f(8);
    });
    for (int32_t v : {old_river.node_div_us, old_river.node_div_ds, old_river.node_out_us, old_river.node_out_ds})
        check_room(f, v, 1, size.num_node, r.bh, "diversion-rule node");
    if (r.job.is_post_processor) {
        old_river.frac_prof_a.allocate(std::max(r.job.num_prof, 0));
        const auto v = geo_read::reals_min1(f, r.job.num_prof, 10, 8, r.bs);
        for (int32_t p = 1; p <= r.job.num_prof; ++p) old_river.frac_prof_a(p) = v[p - 1];
        old_river.is_prof = true;
        old_river.is_active = false;
    } else {
        old_river.is_prof = false;
        old_river.is_active = true;
    }
}

}  // namespace

void read_wl(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, node& nd) {
    using namespace mod_data;
    const auto bh =
        error_block(" An error occurred while reading the header information for a lateral weir", rs, reach);
    const int32_t k = new_structure(f, bh, n, nd);  // 1
    l_weir_i& lw = l_weir_i_a(k);
    const auto bs =
        error_block(" An error occurred while reading the station/elevation data for a lateral weir", rs, reach);
    const lw_reader r{job, reach, rs, f, n, k, lw, bh, bs};
    const int32_t w = ++total.num_weir;  // 2: weir
    read_wer(reach, rs, f, true, weir_i_a(w));
    lw.nw = w;
    lw.is_weir_line2 = weir_i_a(w).is_line2;
    const bool is_gate = read_header_lines(r);  // 3-4
    read_profile_flows(r);                      // 5
    derive_sides(lw, is_gate);                  // 6
    read_points(r);                             // 7-8
    const float offset = read_crest(r);         // 9
    // 10-11: a discarded record and line.
    const Block bp{" An error occurred while reading the cross section pointer data for a",
                   "lateral weir at river station " + std::string(rs) + " in reach " + std::string(reach),
                   std::string(read_support::review_line)};
    (void)geo_read::reals_min1(f, job.num_prof, 10, 8, bp);
    geo_read::label(f);
    read_openings(r, is_gate, offset);          // 12-13
    if (lw.is_rc) read_outlet_rating_curve(r);  // 14
    if (lw.is_q_ts && job.is_post_processor) {  // 15: hydrograph flows per profile
        geo_read::label(f);
        geo_read::profile_values(f, job.num_prof, mod_profile::lw_q_ts_prof_a, k, r.bs, "hydrograph flows",
                                 "lateral structure");
    }
    if (lw.is_div_rule()) read_diversion_rule(r);  // 16
    // 17: steady-results records.
    total.op_pos += (is_gate ? lw.num_gate : 0) + 5 * lw.num_clv + (lw.is_rc ? 3 : 0) + 4;
}

}  // namespace wep
