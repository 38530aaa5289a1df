// The faces of a 2D area along a lateral structure's crest.

#include "coupling/q2d_lw_face_bath.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/markers.h"
#include "services/table_search.h"
#include "solver/grid_bath_tables.h"

namespace wep {

namespace {

// Slope and intercept of crest segment i (0-based points i, i + 1).
lw_line crest_line(std::span<const float> sta, std::span<const float> el, std::size_t i) {
    const float x1 = sta[i], x2 = sta[i + 1], y1 = el[i], y2 = el[i + 1];
    if (y1 < 1.0e38f && y2 < 1.0e38f && x1 < x2) {
        const float a = (y1 - y2) / (x1 - x2);
        return {a, y1 - a * x1};
    }
    return {undefined, 0.0f};
}

// The crest points (1-based) a face spanning x1 .. x2 covers: from the first point at or after
// x1 to the last at or before x2; at a vertical step on a span end the higher point of the step.
std::pair<int, int> span_points(std::span<const float> sta, std::span<const float> el, float x1, float x2) {
    const int n = static_cast<int>(sta.size());
    int p1 = 1, p2 = n;
    bool exact = false;
    findct(sta.data(), n, x1, p1, exact);
    if (exact) {
        int last = p1;
        while (last < n && sta[static_cast<std::size_t>(last)] == x1) ++last;
        if (el[static_cast<std::size_t>(last - 1)] > el[static_cast<std::size_t>(p1 - 1)]) p1 = last;
    }
    findct_r(sta.data(), n, x2, p2, exact);
    if (exact) {
        int first = p2;
        while (first > 1 && sta[static_cast<std::size_t>(first - 2)] == x2) --first;
        if (el[static_cast<std::size_t>(first - 1)] > el[static_cast<std::size_t>(p2 - 1)]) p2 = first;
    }
    return {p1, p2};
}

// The levels of a face table: the span's crest elevations and steps of max(range / 50, 0.5)
// from the lowest, sorted, then thinned to levels more than 0.1 above the last kept one (the
// top level kept whenever it is higher at all).
std::vector<float> face_levels(std::span<const float> el, int p1, int p2) {
    std::vector<float> lv(el.begin() + (p1 - 1), el.begin() + p2);
    const float hi = *std::max_element(lv.begin(), lv.end());
    const float lo = *std::min_element(lv.begin(), lv.end());
    const float delta = std::max((hi - lo) / 50.0f, 0.5f);
    for (float s = lo + delta; s < hi; s += delta) lv.push_back(s);
    std::sort(lv.begin(), lv.end());
    std::vector<float> kept{lv.front()};
    for (std::size_t k = 1; k + 1 < lv.size(); ++k)
        if (lv[k] > kept.back() + 0.1f) kept.push_back(lv[k]);
    if (lv.size() > 1 && lv.back() > kept.back()) kept.push_back(lv.back());
    return kept;
}

}  // namespace

void q2d_lw_face_bath_area(std::span<const float> crest_sta, std::span<const float> crest_el, float wsel, int p1,
                           int p2, float& area_w, float& wp_length) {
    area_w = 0.0f;
    wp_length = 0.0f;
    weir_i weir{};
    weir.coef = 1.0f;
    lw_weir_data d;
    d.weir_coef = 1.0f;
    // no tailwater bed: the weir draws from no reach here
    const lw_seg_lines ln{{0.0f, wsel}, {0.0f, wsel}, {0.0f, -1.0e9f}, {}};
    lw_weir_out lo;
    lw_step_levels keep;
    lw_weir_acc acc;
    for (int i = std::max(p1, 1); i < p2 && i < static_cast<int>(crest_sta.size()); ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const lw_weir_seg s{crest_sta[k], crest_sta[k + 1], wsel,       wsel,        wsel,
                            wsel,         -1.0e9f,          -1.0e9f,    crest_el[k], crest_el[k + 1],
                            crest_line(crest_sta, crest_el, k)};
        lw_seg_flow f;
        lw_weir(d, lo, weir, keep, s, ln, f, acc);
    }
    area_w = acc.area_w;
    wp_length = acc.wp_length;
}

std::vector<lw_line> q2d_lw_face_bath(std::span<const float> crest_sta, std::span<const float> crest_el,
                                      std::span<const lw_face_span> faces, bool build_tables,
                                      gridbathymetry::GridBathymetry& bath, bool is_breach) {
    const int n = static_cast<int>(std::min(crest_sta.size(), crest_el.size()));
    crest_sta = crest_sta.first(static_cast<std::size_t>(n));
    crest_el = crest_el.first(static_cast<std::size_t>(n));
    std::vector<lw_line> lines;
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(n); ++i) lines.push_back(crest_line(crest_sta, crest_el, i));
    if (n == 0) return lines;
    int se_pt2_old = 0;
    for (const lw_face_span& fs : faces) {
        auto [se_pt1, se_pt2] = span_points(crest_sta, crest_el, fs.x1, fs.x2);
        se_pt1 = std::max({se_pt1, build_tables ? se_pt2_old : 0, 1});
        if (se_pt1 > n) continue;  // the face lies wholly beyond the crest
        se_pt2 = std::min(std::max(se_pt1 + 1, se_pt2), n);
        double d_z_bot = static_cast<double>(undefined);
        if (build_tables) {
            gridbathface::GridBathFace& t = bath.faces(fs.face);
            const std::size_t a = static_cast<std::size_t>(se_pt1 - 1);
            if (se_pt2 - se_pt1 == 1 && crest_el[a] == crest_el[a + 1]) {
                // Flat span: a one-point table (it grows by depth times face length above).
                t.npts = 1;
                t.elev(1) = static_cast<double>(crest_el[a]);
                bath.faceminelev(fs.face) = static_cast<double>(crest_el[a]);
            } else {
                const std::vector<float> lv = face_levels(crest_el, se_pt1, se_pt2);
                const double mann = t.mann().size() > 0 ? t.mann(1) : 0.0;
                const int32_t np = static_cast<int32_t>(lv.size());
                gridbathface::allocatebathface(t, np);
                for (int32_t k = 1; k <= np; ++k) {
                    t.mann(k) = mann;
                    t.elev(k) = static_cast<double>(lv[static_cast<std::size_t>(k - 1)]);
                    float area = 0.0f, wp = 0.0f;
                    if (k > 1) q2d_lw_face_bath_area(crest_sta, crest_el, lv[static_cast<std::size_t>(k - 1)], se_pt1,
                                                     se_pt2, area, wp);
                    t.area(k) = static_cast<double>(area);
                    t.hydrad(k) = wp > 0.0f ? static_cast<double>(area / wp) : 0.0;
                }
                bath.faceminelev(fs.face) = t.elev(1);
                se_pt2_old = se_pt2;
            }
            d_z_bot = bath.faceminelev(fs.face);
        } else {
            float lo = undefined;
            for (int j = se_pt1; j <= se_pt2; ++j) lo = std::min(lo, crest_el[static_cast<std::size_t>(j - 1)]);
            d_z_bot = static_cast<double>(lo);
        }
        for (int32_t c : {fs.cell1, fs.cell2}) {
            if (c < 1) continue;
            const double b = bath.cellminelev(c);
            if (!(b > d_z_bot)) continue;
            const double d_delta = b - d_z_bot;
            if (d_delta <= static_cast<double>(0.011f) || is_breach) {
                bath.cellminelev(c) = d_z_bot;
                gridbathcell::GridBathCell& ct = bath.cells(c);
                for (int32_t k = 1; k <= ct.npts; ++k) ct.elev(k) -= d_delta;
                if (ct.npts > 0) ct.elev(1) = d_z_bot;
            }
        }
    }
    return lines;
}

}  // namespace wep
