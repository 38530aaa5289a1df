#include "coupling/q2d_redo_lw.h"

#include <algorithm>
#include <cmath>

#include "coupling/q2d_redo.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"

namespace wep {

namespace {

namespace mr = mod_redo;

// A flow difference d of ratio r that fails the tolerances: the convergence is cleared and
// the largest error kept (of equal weights the first stays).
void record_error(float d, float r, int32_t node) {
    mr::is_redo_1d_2d_converged = false;
    const float rel = r / mr::redo_1d_2d_q_tol;
    const float w = mr::redo_1d_2d_q_min_tol == 0.0f ? rel : std::min(std::fabs(d) / mr::redo_1d_2d_q_min_tol, rel);
    if (w > mr::redo_q_err_ratio) {
        mr::redo_q_err = d;
        mr::redo_q_err_ratio = w;
        mr::node_q_err = node;
    }
}

bool agrees(float d, float r) { return r <= mr::redo_1d_2d_q_tol || std::fabs(d) <= mr::redo_1d_2d_q_min_tol; }

void face_flow_check(redo_lw& lw) {
    float qa = 0.0f, qc = 0.0f;
    for (float q : lw.q_face_assumed) qa += q;
    for (float q : lw.q_face_computed) qc += q;
    const float d = qc - qa;
    if (qa == 0.0f && qc == 0.0f) return;
    const float r = std::fabs(d) / std::max(std::fabs(qc), std::fabs(qa));
    if (agrees(d, r)) return;
    record_error(d, r, lw.node);
    const std::size_t n = std::min(lw.q_face_assumed.size(), lw.q_face_computed.size());
    for (std::size_t i = 0; i < n; ++i) lw.q_face_assumed[i] = 0.5f * lw.q_face_assumed[i] + 0.5f * lw.q_face_computed[i];
}

// Weight of the pass before in the secant step towards a zero flow difference: the value at
// 0 of the line through (d1, 1) and (d2, 0), 0.5 when d1 = d2, within [0, 1].
float secant_weight(float d1, float d2) {
    if (d1 == d2) return 0.5f;
    return std::clamp(d2 / (d2 - d1), 0.0f, 1.0f);
}

void recompute_check(redo_lw& lw, bool is_area_upstream, const redo_lw_eval& eval) {
    const float qa = lw.q_total;
    redo_lw work = lw;
    if (eval.get_wsel) eval.get_wsel(work);
    if (eval.total_flow) eval.total_flow(work);
    const float qc = work.q_total;
    const float d = qc - qa;
    if (qc == 0.0f || qa == 0.0f) return;
    const float r = std::fabs(d) / std::max(std::fabs(qc), std::fabs(qa));
    lw.q_diff_prev = lw.q_diff;
    lw.q_diff = d;
    if (agrees(d, r)) return;
    record_error(d, r, lw.node);

    // New assumed tailwater values, formed completely before they replace the old ones.
    const std::size_t m = lw.ws_tw_last.size();
    std::vector<float> t(m);
    const int32_t p = mr::redo_1d_2d_iter;
    const float d1 = lw.q_diff, d2 = lw.q_diff_prev;
    const bool is_reach_to_2d = lw.is_hw_reach && lw.is_tw_q2d;
    const bool is_sign_change = (d1 >= 0.0f && d2 <= 0.0f) || (d1 <= 0.0f && d2 >= 0.0f);
    const float w = secant_weight(d1, d2);
    for (std::size_t i = 0; i < m; ++i) {
        const float x = lw.ws_tw_last[i];
        const float y = i < lw.ws_tw_prev.size() ? lw.ws_tw_prev[i] : x;
        const float c = i < work.ws_tw.size() ? work.ws_tw[i] : x;
        if (is_reach_to_2d && p < 1)
            t[i] = 0.7f * x + 0.3f * c;
        else if (is_reach_to_2d && is_sign_change)
            t[i] = p % 4 == 0 ? 0.8f * w * x + 0.8f * (1.0f - w) * y + 0.2f * c : w * x + (1.0f - w) * y;
        else
            t[i] = 0.5f * x + 0.5f * c;
    }
    if (lw.ws_tw.size() < m) lw.ws_tw.resize(m);
    std::copy(t.begin(), t.end(), lw.ws_tw.begin());

    if (is_area_upstream) {
        const std::size_t n = std::min({lw.ws_hw.size(), lw.ws_hw_ref.size(), work.ws_hw.size()});
        for (std::size_t i = 0; i < n; ++i)
            if (work.ws_hw[i] != lw.ws_hw_ref[i]) lw.ws_hw[i] = 0.5f * (work.ws_hw[i] + lw.ws_hw_ref[i]);
    }
    if (eval.get_wsel) eval.get_wsel(lw);
}

}  // namespace

void us_flow_redo_lw_check(std::vector<redo_lw>& lws, const std::vector<std::vector<int32_t>>& area_lats,
                           const redo_lw_eval& eval, bool is_off) {
    if (is_off || mod_time::is_ratio_warmup_flow) return;
    for (std::size_t ka = 0; ka < area_lats.size(); ++ka) {
        const int32_t k = static_cast<int32_t>(ka) + 1;
        for (const int32_t n : area_lats[ka]) {
            if (n < 1 || n > static_cast<int32_t>(lws.size())) continue;
            redo_lw& lw = lws[static_cast<std::size_t>(n - 1)];
            if (lw.is_q2d_internal) continue;
            if (lw.is_face_flow) {
                face_flow_check(lw);
            } else if (lw.nqd_hw == k) {
                recompute_check(lw, true, eval);
            } else if (lw.nqd_tw == k && !lw.is_hw_q2d) {
                recompute_check(lw, false, eval);
            }
        }
    }
}

}  // namespace wep
