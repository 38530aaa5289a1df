#include "network/row_residuals.h"

#include <cmath>

#include "network/skyline.h"

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"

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

// The rows of segment n are the four-point rows: their flow coefficients are those the
// segment writes, -theta/DXE and theta/DXE (a structure or an interior series writes others).
bool is_segment_rows(const sky_row4& cont, int32_t n, float theta) {
    const float dxe = mod_ccomp::dxequiv(n);
    if (!(dxe > 0.0f)) return false;
    const float tdxe = theta / dxe;
    return cont.c == tdxe && cont.a == -tdxe;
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

void row_residuals(residual_max& res) {
    namespace cc = mod_ccomp;
    res = residual_max{};
    const float tol_ws = c_iter.tol_ws;
    const float tol_q = c_iter.tol_q;
    const float tol_sa = c_iter.tol_sa;
    const float theta = c_job_cont.theta;
    for (int32_t reach = 1; reach <= mod_cbnd::nrch; ++reach) {
        for (int32_t n = mod_cbnd::nodeu(reach); n < mod_cbnd::noded(reach); ++n) {
            const int32_t r = cc::irowz(n);
            const sky_row4 cont = skycgt(r);
            if (!is_segment_rows(cont, n, theta)) continue;
            const sky_row4 mom = skymgt(r + 1);
            const segment_residual_values v = segment_residuals(cont, cc::b(r), mom, cc::b(r + 1), cc::dxequiv(n));
            const float ratio = std::fmax(std::fmax(v.cont_stage, v.mom_stage) / tol_ws,
                                          std::fmax(v.cont_flow, v.mom_flow) / tol_q);
            // fmax passes over a not-a-number argument: a row that is not a number is kept here
            const bool is_nan = std::isnan(cc::b(r)) || std::isnan(cc::b(r + 1));
            keep_largest(res, is_nan ? std::nanf("") : ratio, n, 0);
        }
    }
    for (int32_t s = 1; s <= mod_storage::nsa; ++s) {
        if (!is_balanced_store(s)) continue;
        const int32_t r = cc::irowzsa(s);
        const float b = cc::b(r);
        const float stage = cancelling_change(b, std::fabs(skyget(r, r)));
        const float ratio = std::isnan(b) ? std::nanf("") : std::fmax(stage / tol_sa, std::fabs(b) / tol_q);
        keep_largest(res, ratio, 0, s);
    }
}

bool residuals_within_tolerances(const residual_max& res) { return res.ratio < 1.0f; }

}  // namespace wep
