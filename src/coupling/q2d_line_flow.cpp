// Flow distribution along a boundary line; see q2d_line_flow.h.
#include "coupling/q2d_line_flow.h"

#include <algorithm>
#include <cmath>

#include "services/table_search.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

constexpr float tol_ws = 0.005f;     // water-surface tolerance (ft)
constexpr float not_found = undefined;  // upper bound not yet found
// Counted separately by the expansion and the refinement; each tests it after evaluating the
// conveyance, so a search gives up on its trial 101.
constexpr int max_trials = 100;

struct FaceK {
    double k = 0.0;     // conveyance (ft^3/s)
    double area = 0.0;  // flow area (ft^2)
};

// Conveyance of face f at water surface w; brings the face state of the area's equation
// set (the one its solver reads) of f to w.
FaceK face_k(SolverRegion2D& r, int32_t f, double w) {
    FaceK out;
    // With any other solver type the face state stays untouched, and conveyance and area are both
    // 0.
    if (r.control.solver_type != equations::diffusion_wave && r.control.solver_type != equations::shallow_water)
        return out;
    gridbathstate::GridBathState& st = solverregion2d::activefacestate(r);
    gridbathface::updatebathface(r.geometry.bath.faces(f), w, r.geometry.grid.facelength(f), st.facewsel(f),
                                 st.facearea(f), st.facehydrad(f), st.facemann(f));
    out.area = st.facearea(f);
    const double rad = st.facehydrad(f), n = st.facemann(f);
    // A dry face, or one without a positive roughness, carries nothing, but its area is still
    // returned.
    if (out.area <= 0.0 || rad <= 0.0 || n <= 0.0) return out;
    out.k = std::pow(rad, static_cast<double>(0.6666667f)) / n * out.area;
    return out;
}

double cell_ws(const SolverRegion2D& r, int32_t c) { return r.wsel(c); }

// Weighted conveyance of the line at one water surface w, or (w absent) each face at its
// cell's water surface.
double line_k(SolverRegion2D& r, const q2d_bc_flow& l, const double* w) {
    // Each face's conveyance counts by its face_frac_a. The evaluation also moves the face state,
    // leaving every face of the line at the surface last tried.
    double sum = 0.0;
    for (int32_t j = 1; j <= l.num; ++j)
        sum += static_cast<double>(l.face_frac_a(j)) * face_k(r, l.face_a(j), w ? *w : cell_ws(r, l.cell_a(j))).k;
    return sum;
}

float interp(float k_lo, float k_hi, float k_t, float w_lo, float w_hi) {
    float w = 0.0f;
    intrpt(k_lo, k_hi, k_t, w_lo, w_hi, w);
    return w;
}

// The common water surface carrying k_t; false when the search gives up.
bool find_common_ws(SolverRegion2D& r, q2d_bc_flow& l, float k_t, float& w_f) {
    // Keeps a bracket with K(w_lo) <= k_t < K(w_hi), starting at the line's lowest cell, where K
    // is taken as 0. It closes when K is within 0.1 % of k_t or the bracket is no wider than
    // tol_ws.
    const double z = l.min_cell_z;
    const float tol_k = 0.001f * k_t;
    l.wsel_prev = l.wsel;
    float w_lo = static_cast<float>(z), k_lo = 0.0f, w_hi = not_found, k_hi = 0.0f;
    double w = l.wsel;
    bool converged = false;
    if (z < w) {
        const double k = line_k(r, l, &w);
        if (std::fabs(k_t - k) <= tol_k) {
            w_f = static_cast<float>(w);
            return true;
        }
        if (k <= k_t) {
            w_lo = static_cast<float>(w);
            k_lo = static_cast<float>(k);
            // The step is just under the tolerance, so a target that has hardly changed settles at
            // once: from 10 ft the next trial is 10.00495 ft, and if that carries too much, the
            // bracket is already narrower than 0.005 ft.
            w = w + 0.99 * tol_ws;
        } else {
            w_hi = static_cast<float>(w);
            k_hi = static_cast<float>(k);
        }
    } else {
        // The last surface does not lie above the lowest cell, so it gives no start; begin one
        // foot above that cell.
        w = z + 1.0;
    }
    // Skipped when the starting surface already carried too much, since the bracket is then
    // closed.
    if (w_hi > 1.0e38f) {  // expansion
        for (int n = 1;; ++n) {
            const double k = line_k(r, l, &w);
            if (k <= k_t) {
                w_lo = static_cast<float>(w);
                k_lo = static_cast<float>(k);
            } else {
                w_hi = static_cast<float>(w);
                k_hi = static_cast<float>(k);
            }
            if (std::fabs(k_t - k) <= tol_k) {
                w_f = static_cast<float>(w);
                converged = true;
                break;
            }
            if (w_hi - w_lo <= tol_ws) {
                w_f = (w_hi + w_lo) * 0.5f;
                converged = true;
                break;
            }
            if (n > max_trials) return false;
            const float d = static_cast<float>(w - z);
            if (w_hi <= 1.0e38f) break;
            // Here K is still at or below k_t, so the depth d must grow. Far from the target it
            // more than doubles (d = 1 gives 4), which also keeps K = 0 out of the divisions
            // below. Nearer, it scales by the missing ratio: K = 80 for k_t = 100 and d = 1 gives
            // 1.2625.
            if (n >= 8 || k < 0.5 * k_t)
                w = z + (d + 1.0f) * 2.0f;
            else if (n < 4)
                w = z + (k_t / k) * 1.01 * d;
            else
                w = z + (k_t / k) * 1.1 * d;
        }
    }
    if (converged) return true;
    w = interp(k_lo, k_hi, k_t, w_lo, w_hi);
    // Trials in a row that landed on the same side; a trial on the other side resets the count.
    int n_lo = 0, n_hi = 0;
    for (int n = 1;; ++n) {  // refinement
        const double k = line_k(r, l, &w);
        if (k <= k_t) {
            ++n_lo;
            n_hi = 0;
            w_lo = static_cast<float>(w);
            k_lo = static_cast<float>(k);
        } else {
            ++n_hi;
            n_lo = 0;
            w_hi = static_cast<float>(w);
            k_hi = static_cast<float>(k);
        }
        if (std::fabs(k_t - k) <= tol_k) {
            w_f = static_cast<float>(w);
            return true;
        }
        if (w_hi - w_lo <= tol_ws) {
            w_f = interp(k_lo, k_hi, k_t, w_lo, w_hi);
            return true;
        }
        if (n > max_trials) return false;
        // Even trials interpolate and odd ones bisect, but a run on one side means the far end is
        // not moving, so the next trial leans towards the end that is. Between 10 and 11 ft, five
        // trials in a row above the target give 10.3, nine give 10.1.
        if (n_hi >= 9)
            w = 0.1f * w_hi + 0.9f * w_lo;
        else if (n_hi >= 5)
            w = 0.3f * w_hi + 0.7f * w_lo;
        else if (n_lo >= 9)
            w = 0.9f * w_hi + 0.1f * w_lo;
        else if (n_lo >= 5)
            w = 0.7f * w_hi + 0.3f * w_lo;
        else if (n % 2 == 0)
            w = interp(k_lo, k_hi, k_t, w_lo, w_hi);
        else
            w = (w_hi + w_lo) * 0.5f;
    }
}

}  // namespace

void q2d_solve_area_beg_flow(hydro& h, q2d_area& area, int32_t slot, float q, SolverRegion2D& r) {
    q2d_bc_flow& l = area.bc_hydro_a(slot);
    // Cleared before any return, so an internal line, a zero flow or a failed search leaves
    // velocities of 0 beside the previous shares.
    h.vel_a.fill(0.0f);
    if (h.is_internal || q == 0.0f) return;
    const bool outflow = q < 0.0f;
    bool have_ws = false;  // shares at one common water surface w_f
    float w_f = 0.0f;
    bool shares = true;
    if (!outflow) {
        double depth = 0.0;
        const double k_c = q2d_solve_area_beg_flow_k_depth(area, slot, r, depth);
        const double w_c = l.min_cell_z + depth;
        // The conveyance that passes q at this slope: q = 200 and a slope of 0.0004 need 200 /
        // 0.02 = 10000. The slope must be positive.
        const float k_t = q / std::sqrt(l.eg_slope);
        if (k_c >= k_t && l.is_check_tw) {
            w_f = static_cast<float>(w_c);
            have_ws = true;
        } else {
            have_ws = shares = find_common_ws(r, l, k_t, w_f);
        }
    }
    if (shares) {
        // An outflow has no common surface and leaves the stored one, the start of the next
        // search, as it was.
        if (have_ws) l.wsel = w_f;
        // The faces' conveyances and areas in the line's work arrays (sized on the first
        // sharing, reused by every later step).
        if (l.share_k_a.size() != l.num) {
            l.share_k_a.allocate(l.num);
            l.share_area_a.allocate(l.num);
        }
        double k_sum = 0.0;
        for (int32_t j = 1; j <= l.num; ++j) {
            const FaceK fk = face_k(r, l.face_a(j), have_ws ? static_cast<double>(w_f) : cell_ws(r, l.cell_a(j)));
            l.share_k_a(j) = fk.k;
            l.share_area_a(j) = fk.area;
            k_sum += static_cast<double>(l.face_frac_a(j)) * fk.k;
        }
        for (int32_t j = 1; j <= l.num; ++j) {
            // A line without conveyance gets shares of 0 rather than a division by zero.
            if (k_sum <= 0.0) {
                h.frac_a(j) = 0.0f;
                continue;
            }
            // Weighted conveyances of 50 and 150 give shares of 0.25 and 0.75. The velocity below
            // takes the sign of q, so it is negative for an outflow.
            const double share = std::clamp(static_cast<double>(l.face_frac_a(j)) * l.share_k_a(j) / k_sum, 0.0, 1.0);
            h.frac_a(j) = static_cast<float>(share);
            if (l.share_area_a(j) > 0.0) h.vel_a(j) = static_cast<float>((q * share) / l.share_area_a(j));
        }
    }
    // The trials left the faces at trial surfaces. This must run after a failed search too,
    // because the solver reads the same face state.
    for (int32_t j = 1; j <= l.num; ++j) face_k(r, l.face_a(j), cell_ws(r, l.cell_a(j)));
}

double q2d_solve_area_beg_flow_k2(double w, int32_t cell, int32_t face, SolverRegion2D& r, bool is_cell,
                                  double& area) {
    if (r.control.solver_type != equations::diffusion_wave && r.control.solver_type != equations::shallow_water)
        return 0.0;
    // With is_cell set, w is ignored. The face stays at the surface used here; nothing restores
    // it.
    const FaceK fk = face_k(r, face, is_cell ? cell_ws(r, cell) : w);
    area = fk.area;
    return fk.k;
}

double q2d_solve_area_beg_flow_k(q2d_area& area, int32_t slot, SolverRegion2D& r, double w, bool is_cell) {
    return line_k(r, area.bc_hydro_a(slot), is_cell ? nullptr : &w);
}

// Depths are measured from min_cell_z, which the caller adds back to get a surface. Conveyances of
// 100 at 2 ft and 300 at 4 ft give 1400 / 400 = 3.5 ft; a line without conveyance gives 0.
double q2d_solve_area_beg_flow_k_depth(q2d_area& area, int32_t slot, SolverRegion2D& r, double& depth) {
    const q2d_bc_flow& l = area.bc_hydro_a(slot);
    double k = 0.0, kd = 0.0;
    for (int32_t j = 1; j <= l.num; ++j) {
        const double wc = cell_ws(r, l.cell_a(j));
        const double kj = static_cast<double>(l.face_frac_a(j)) * face_k(r, l.face_a(j), wc).k;
        k += kj;
        kd += kj * (wc - l.min_cell_z);
    }
    depth = k > 0.0 ? kd / k : 0.0;
    return k;
}

}  // namespace wep
