// Analytic cross sections for the hydraulics tests: a section record built from
// a list of ground points, one Manning's n per region and the bank stations,
// with its elevation summary computed the way the section loader computes it.
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "hydraulics/hyd_records.h"
#include "model_services/xs_elev_summary.h"
#include "state/mod_data.h"

namespace wep::test {

struct n_region {
    float sta;  // station where the region begins
    float n;    // Manning's n
};

// Heap-held section record (the record is large).
inline std::unique_ptr<xs_i> make_section(std::initializer_list<std::pair<float, float>> pts,
                                          std::initializer_list<n_region> ns, float chst_l, float chst_r) {
    auto xs = std::make_unique<xs_i>();
    se_line& se = xs->se;
    se.num = 0;
    for (const auto& p : pts) {
        ++se.num;
        se.sta(se.num) = p.first;
        se.el(se.num) = p.second;
    }
    xs->se_set(1) = se;
    xs->num_se = 1;
    xs->num_n = 0;
    for (const auto& r : ns) {
        ++xs->num_n;
        xs->n_sta(xs->num_n) = r.sta;
        xs->n_val(xs->num_n) = r.n;
    }
    xs->n_val_in = xs->n_val;
    xs->chst_l = chst_l;
    xs->chst_r = chst_r;
    xs->ns = 0;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    xs->elmin.w(12) = xs->elmin.w(13);
    return xs;
}

// A left levee at station sta whose top stands at el.
inline void left_levee(xs_i& xs, float sta, float el) {
    xs.levee.is_l = true;
    xs.levee.sta_l = sta;
    xs.levee.el_l = el;
}

// One ineffective block from station beg to end, in force up to elevation el.
inline void one_ineffective_block(xs_i& xs, float beg, float end, float el) {
    xs.ineff.is_on = true;
    xs.ineff.num = 1;
    xs.ineff.sta_beg(1) = beg;
    xs.ineff.sta_end(1) = end;
    xs.ineff.el(1) = el;
}

// A 10 ft rectangle (walls to 20, n 0.03) with a lid whose underside lies at 4 ft
// (set 2, a box outline rising to the walls): a box culvert or a deck spanning the channel.
inline std::unique_ptr<xs_i> lidded_box() {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 0, 10);
    se_line& lid = xs->se_set(2);
    const float pts[][2] = {{-5, 20}, {0, 20}, {0, 4}, {10, 4}, {10, 20}, {15, 20}};
    lid.num = 6;
    for (int i = 0; i < 6; ++i) {
        lid.sta(i + 1) = pts[i][0];
        lid.el(i + 1) = pts[i][1];
    }
    xs->num_se = 2;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    return xs;
}

// A 40 ft rectangle (walls to 20, n 0.03) under a bridge deck spanning stations
// 10..30 with its underside at 4 (set 2 rises to the top of the walls outside it).
inline std::unique_ptr<xs_i> bridge_deck_rectangle() {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {40, 0}, {40, 20}, {45, 20}}, {{-5, 0.03f}}, 0, 40);
    se_line& deck = xs->se_set(2);
    const float pts[][2] = {{-5, 20}, {0, 20}, {10, 20}, {10, 4}, {30, 4}, {30, 20}, {40, 20}, {45, 20}};
    deck.num = 8;
    for (int i = 0; i < 8; ++i) {
        deck.sta(i + 1) = pts[i][0];
        deck.el(i + 1) = pts[i][1];
    }
    xs->num_se = 2;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    return xs;
}

// Result record on the heap.
inline std::unique_ptr<xs_o> make_result() { return std::make_unique<xs_o>(); }

// Manning conveyance of an area and perimeter in internal units.
inline double manning_k(double n, double a, double p) { return 1.48592 / n * a * std::pow(a / p, 2.0 / 3.0); }

}  // namespace wep::test
