// Residuals of the network equations of an iteration: how far the rows just assembled are
// from holding, before their solution turns them into corrections. A step counts as
// converged only when its changes and these residuals are within the run's tolerances: a
// small stage change alone can leave a flow imbalance standing (the corrections go to the
// flows when no flow tolerance is set, or stall on a clamped stage).

#include "network/row_residuals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "network/iteration_control.h"
#include "network/reach_2d_bnd.h"
#include "network/skyline.h"

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// |b| / d, the change that cancels b through the coefficient d; a row without the
// coefficient is not measured this way (0).
float cancelling_change(float b, float d) { return d > 0.0f ? std::fabs(b) / d : 0.0f; }

// Keeps the larger ratio and where it stands; a ratio that is not a number always wins.
void keep_largest(residual_max& res, float ratio, int32_t node, int32_t store) {
    if (ratio > res.ratio || (std::isnan(ratio) && !std::isnan(res.ratio))) {
        res.ratio = ratio;
        res.node = node;
        res.store = store;
    }
}

// The skyline store read in place: element (i, j) of the profile, 0 outside it. The scan
// runs after every assembly over every segment, so it reads the store through plain
// pointers (the profile arrays and the store are 1-based: index p is at p - 1).
struct store_reader {
    const float* a = &mod_ccomp::asky(1);
    const int32_t* idia = &mod_ccomp::idia(1);
    const int32_t* ileft = &mod_ccomp::ileft(1);
    const int32_t* ihigh = &mod_ccomp::ihigh(1);
    float at(int32_t i, int32_t j) const {
        if (j < i) return i - j <= ileft[i - 1] ? a[idia[i - 1] + (i - j) - 1] : 0.0f;
        if (j == i) return a[idia[i - 1] - 1];
        return j - i <= ihigh[j - 1] ? a[idia[j - 1] - (j - i) - 1] : 0.0f;
    }
    // The continuity row r and the momentum row r + 1 of a segment, columns r-1 .. r+2, as at()
    // reads them: straight from their places when all eight lie inside the profile (the
    // four-point rows of a reach), else element by element.
    void segment_rows(int32_t r, sky_row4& cont, sky_row4& mom) const {
        if (ileft[r - 1] >= 1 && ileft[r] >= 2 && ihigh[r] >= 1 && ihigh[r + 1] >= 2) {
            const float* const d0 = a + idia[r - 1] - 1;  // d0[0] = (r, r)
            const float* const d1 = a + idia[r] - 1;      // d1[0] = (r+1, r+1)
            const float* const d2 = a + idia[r + 1] - 1;  // d2[0] = (r+2, r+2)
            cont = {d0[1], d0[0], d1[-1], d2[-2]};
            mom = {d1[2], d1[1], d1[0], d2[-1]};
            return;
        }
        cont = {at(r, r - 1), at(r, r), at(r, r + 1), at(r, r + 2)};
        mom = {at(r + 1, r - 1), at(r + 1, r), at(r + 1, r + 1), at(r + 1, r + 2)};
    }
};

// The rows of segment n are the four-point rows: their flow coefficients are those the
// segment writes, -theta/DXE and theta/DXE (a structure or an interior series writes others:
// exact continuity -theta and theta, a flow or stage held by one coefficient). Compared by
// a product, within the rounding of the quotient the rows were written with.
bool is_segment_rows(float a, float c, float dxe, float theta) {
    return dxe > 0.0f && c > 0.0f && a == -c && std::fabs(c * dxe - theta) <= 1e-5f * theta;
}

float larger(float x, float y) { return y > x ? y : x; }

// Whether the iterate leaves section n at its floor: no deeper than twice the water-surface
// tolerance (at least 0.01 ft) above its invert.
bool is_at_floor(int32_t n) {
    namespace cc = mod_ccomp;
    if (n > mod_data::cvar_xs_a.ubound()) return false;
    return cc::z(n) + cc::dz(n) - mod_data::table_invert(n) <= head_dry_depth();
}

// A storage area whose stage is an unknown balanced by its own row.
bool is_balanced_store(int32_t s) {
    if (mod_ccomp::irowzsa(s) <= 0) return false;
    if (s <= mod_storage::satyp.ubound() && mod_storage::satyp(s) == "I") return false;
    if (s > mod_data::store_a.ubound()) return false;
    const store& st = mod_data::store_a(s);
    return !st.is_q2d && !st.is_unconnected;
}

}  // namespace

segment_residual_values segment_residuals(const sky_row4& cont, float b_cont, const sky_row4& mom, float b_mom,
                                          float dxe) {
    segment_residual_values v;
    v.cont_flow = std::fabs(b_cont) * dxe;
    v.cont_stage = cancelling_change(b_cont, std::fabs(cont.b) + std::fabs(cont.d));
    v.mom_flow = cancelling_change(b_mom, std::fabs(mom.a) + std::fabs(mom.c));
    v.mom_stage = cancelling_change(b_mom, std::fabs(mom.b) + std::fabs(mom.d));
    return v;
}

namespace {

// Calls f(reach, is_pond_headed, n, r, cont, mom, dxe) for every segment n of the reaches whose
// rows (continuity r, momentum r + 1) are the four-point rows of a segment.
constexpr int32_t rows_ahead = 8;
template <class F>
void for_each_segment_rows(const store_reader& sky, F&& f) {
    namespace cc = mod_ccomp;
    const float theta = c_job_cont.theta;
    const int32_t nrow = mod_cbnd::nrow;
    for (int32_t reach = 1; reach <= mod_cbnd::nrch; ++reach) {
        const int32_t last = mod_cbnd::noded(reach);
        // (a pond: a storage area, not a 2D area, heads the reach)
        const bool is_pond_headed = reach <= mod_un_data::reach_un_a.ubound() &&
                                    mod_un_data::reach_un_a(reach).is_us_store && !reach_us_in_2d(reach);
        for (int32_t n = mod_cbnd::nodeu(reach); n < last; ++n) {
            // (the rows of the segment `rows_ahead` below are asked from memory while this
            // one's are read: the assembly wrote the whole store since they were last read)
            if (n + rows_ahead < last) sky_prefetch_segment_rows(cc::irowz(n + rows_ahead));
            const int32_t r = cc::irowz(n);
            if (r < 2 || r + 2 > nrow) continue;  // no segment rows at n
            const float dxe = cc::dxequiv(n);
            sky_row4 cont, mom;
            sky.segment_rows(r, cont, mom);
            if (!is_segment_rows(cont.a, cont.c, dxe, theta)) continue;  // by its flow coefficients
            f(reach, is_pond_headed, n, r, cont, mom, dxe);
        }
    }
}

}  // namespace

void segment_row_scales(std::vector<float>& scales) {
    const int32_t nrow = mod_cbnd::nrow;
    scales.assign(static_cast<std::size_t>(std::max(nrow, 0)), 0.0f);
    if (nrow < 1) return;
    const float tol_ws = c_iter.tol_ws;
    const float tol_q = c_iter.tol_q;
    const bool has_flow_tol = tol_q < 1e38f;
    // 1 / the larger of the row's scales, as a stage and (with a flow tolerance) as a flow
    const auto inverse = [&](float stage_d, float flow_d) {
        float w = stage_d > 0.0f ? 1.0f / (tol_ws * stage_d) : 0.0f;
        if (has_flow_tol && flow_d > 0.0f) w = larger(w, 1.0f / (tol_q * flow_d));
        return std::isfinite(w) ? w : 0.0f;
    };
    for_each_segment_rows(store_reader{}, [&](int32_t, bool, int32_t, int32_t r, const sky_row4& cont,
                                              const sky_row4& mom, float dxe) {
        scales[static_cast<std::size_t>(r - 1)] = inverse(std::fabs(cont.b) + std::fabs(cont.d), 1.0f / dxe);
        scales[static_cast<std::size_t>(r)] =
            inverse(std::fabs(mom.b) + std::fabs(mom.d), std::fabs(mom.a) + std::fabs(mom.c));
    });
}

double scaled_residual_norm(const std::vector<float>& scales) {
    const int32_t nrow = std::min<int32_t>(mod_cbnd::nrow, static_cast<int32_t>(scales.size()));
    const float* const rhs = nrow >= 1 ? &mod_ccomp::b(1) : nullptr;
    double sum = 0.0;
    for (int32_t r = 1; r <= nrow; ++r) {
        const float w = scales[static_cast<std::size_t>(r - 1)];
        if (w == 0.0f) continue;
        const double x = double(rhs[r - 1]) * w;
        sum += x * x;
    }
    return sum;
}

void row_residuals(residual_max& res) {
    namespace cc = mod_ccomp;
    res = residual_max{};
    const float tol_ws = c_iter.tol_ws;
    const float tol_q = c_iter.tol_q;
    const float tol_sa = c_iter.tol_sa;
    const bool has_flow_tol = tol_q < 1e38f;  // 3e38 stands for the run file's 0: no flow test
    const int32_t nrow = mod_cbnd::nrow;
    if (nrow < 1) return;
    const store_reader sky;
    const float* const rhs = &cc::b(1);  // rhs[r - 1] = b(r)
    for_each_segment_rows(sky, [&](int32_t reach, bool is_pond_headed, int32_t n, int32_t r, const sky_row4& cont,
                                   const sky_row4& mom, float dxe) {
        const float bc = rhs[r - 1], bm = rhs[r];
        if (std::isnan(bc) || std::isnan(bm)) {
            keep_largest(res, std::nanf(""), n, 0);  // never within
            return;
        }
        // Whether a measure of the segment passes the largest ratio so far, by products
        // (the quotients are taken only then): |b| > R tol d; the flow measures only when
        // the run has a flow tolerance.
        const float lim = res.ratio;
        const float fc = std::fabs(bc), fm = std::fabs(bm);
        bool is_more = fc > lim * tol_ws * (std::fabs(cont.b) + std::fabs(cont.d)) ||
                       fm > lim * tol_ws * (std::fabs(mom.b) + std::fabs(mom.d));
        if (!is_more && has_flow_tol)
            is_more = fc * dxe > lim * tol_q || fm > lim * tol_q * (std::fabs(mom.a) + std::fabs(mom.c));
        if (!is_more) return;
        segment_residual_values v = segment_residuals(cont, bc, mom, bm, dxe);
        // A segment below the head of a reach a storage area heads, with an end at its
        // floor: the friction of the dry end makes the momentum row's flow derivative
        // thousands of times its stage derivatives, so a flow change of a millionth of a cfs
        // cancels the row while its head equivalent stays at hundredths of a foot through
        // every iteration (a reach draining to its bed below its pond held its steps at the
        // iteration limit with all changes under the tolerance). Where the rise that flow
        // change would store at the segment's sections over the step (by the continuity
        // row) is under a twentieth of the tolerance, the least change that unsettles a
        // shallow point, that rise is the row's stage measure; a larger one is a flow the
        // dry end cannot be said to hold, and the head equivalent stands. The head's own
        // segment keeps its measure: a dry head is held by its row with the pond, whose
        // rows take it, and steps accepted there on the flow measure went on to lose water.
        if (is_pond_headed && n > mod_cbnd::nodeu(reach) && v.mom_stage > 0.0f &&
            (is_at_floor(n) || is_at_floor(n + 1))) {
            const float stored = cancelling_change(v.mom_flow * cont.c, std::fabs(cont.b) + std::fabs(cont.d));
            if (stored < 0.05f * tol_ws && stored < v.mom_stage) v.mom_stage = stored;
        }
        const float ratio = larger(larger(v.cont_stage, v.mom_stage) / tol_ws, larger(v.cont_flow, v.mom_flow) / tol_q);
        keep_largest(res, ratio, n, 0);
    });
    for (int32_t s = 1; s <= mod_storage::nsa; ++s) {
        if (!is_balanced_store(s)) continue;
        const int32_t r = cc::irowzsa(s);
        const float b = cc::b(r);
        const float stage = cancelling_change(b, std::fabs(sky.at(r, r)));
        const float ratio = std::isnan(b) ? std::nanf("") : larger(stage / tol_sa, std::fabs(b) / tol_q);
        keep_largest(res, ratio, 0, s);
    }
}

bool residuals_within_tolerances(const residual_max& res) { return res.ratio < 1.0f; }

}  // namespace wep
