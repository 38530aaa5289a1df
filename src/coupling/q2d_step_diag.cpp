// Diagnostics, running extremes and face bed shear of a 2D step; see q2d_step_end.h.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/state_reset.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "coupling/q2d_step_end.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "solver/grid_bath_state.h"
#include "solver/loop_chunk.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/reach_2d_link.h"
#include "state/reach_records.h"
#include "state/xs_tables.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {
// Gate for the whole run, shared by all areas: the first report clears it, after which the cell
// scan and further reports return at once.
bool is_first_instability = true;  // no area has gone unstable yet in this run
WEP_KEEP_INITIAL(is_first_instability);

// Times of maxima and minima are kept in days while the clock runs in hours, so hour 36 is stored
// as 1.5.
float in_days(float hours) { return hours / 24.0f; }
// A step that ends at a negative time belongs to the warm-up, and the running maxima guarded by
// this test leave it out.
bool outside_warmup() { return mod_time::time_step_end >= 0.0f; }
}  // namespace

namespace {

std::string fixed(double v, int d) { return trim(fmt::F(v, 16, d)); }

// The reach whose end joined to area nqd lists cell c among the cells inside its faces, with
// that end (0 when none).
int32_t reach_at_cell(int32_t nqd, long c, bool& is_ds) {
    // Reaches are searched in number order and the downstream end before the upstream one, so a
    // cell listed by several ends is credited to the first match. is_ds is written only on a
    // match.
    for (long nr = 1; nr <= mod_reach2d::link_a.size(); ++nr) {
        const reach_2d_links& l = mod_reach2d::link_a(nr);
        for (const reach_2d_link* e : {&l.ds, &l.us}) {
            if (!e->is_linked || e->nqd != nqd) continue;
            if (std::find(e->cell_in_a.begin(), e->cell_in_a.end(), static_cast<int32_t>(c)) == e->cell_in_a.end())
                continue;
            is_ds = e == &l.ds;
            return static_cast<int32_t>(nr);
        }
    }
    return 0;
}

std::string reach_text(int32_t nr) {
    // A number outside the reach table still gives a readable text, the bare number, instead of an
    // index out of range.
    if (nr < 1 || nr > mod_data::reach.ubound()) return "reach " + std::to_string(nr);
    return "reach " + blank_controls(rtrim(mod_data::reach(nr).river_name)) + " " +
           blank_controls(rtrim(mod_data::reach(nr).reach_name));
}

}  // namespace

// What a message says of cell c: where it lies, what befell its water surface (said), and the
// cause the step's values show: the end of a reach that fed it, else the face around it whose
// velocity failed or was the largest.
std::vector<std::string> q2d_cell_cause_lines(const q2d_area& a, const SolverRegion2D* r, const q2d_links* links,
                                              long c, const std::string& said) {
    std::vector<std::string> out;
    // Cell 0 means that no cell was found, as when no surface moved in the sought direction; the
    // caller then gets no lines at all.
    if (c < 1) return out;
    std::string where = "Cell " + std::to_string(c);
    // The region may be null, as when the instability scan calls this. The text then has the cell
    // number and possibly a reach end, but no coordinates, bottom or face velocity.
    const gridgeometry::GridGeometry* g = r ? &r->geometry.grid : nullptr;
    if (g && c <= g->cellx.size() && c <= g->celly.size())
        where += " at (" + fixed(g->cellx(c), 1) + ", " + fixed(g->celly(c), 1) + ")";
    if (r && c <= r->geometry.grid.ncells) where += ", bottom " + fixed(solverregion2d::cellbottom(*r, static_cast<int32_t>(c)), 2) + " ft";
    out.push_back(where + ": " + said);
    bool is_ds = false;
    if (const int32_t nr = reach_at_cell(a.nqd, c, is_ds); nr > 0) {
        std::string q;
        // Flows per cell are summed for a downstream end only, and only when the links were passed
        // in. Reach numbers start at 1 and the vector at 0, hence nr - 1.
        if (is_ds && links && static_cast<std::size_t>(nr) <= links->reaches.size()) {
            double sum = 0.0;
            for (float x : links->reaches[static_cast<std::size_t>(nr - 1)].ds_q_slice) sum += x;
            q = " (" + fixed(sum, 1) + " cfs over the reach end's cells)";
        }
        out.push_back(std::string("Cause: it lies at the ") + (is_ds ? "downstream" : "upstream") + " end of " +
                      reach_text(nr) + (is_ds ? ", whose flow it takes" : ", which it gives its flow") + q + ".");
        // A reach end takes precedence: once one is named, the faces around the cell are not
        // examined.
        return out;
    }
    // Faces are looked up for interior cells only; a number beyond ncells ends with the location
    // line alone.
    if (!g || c > g->ncells) return out;
    int32_t worst = 0;
    // Starting below zero lets even a still face be picked, so worst stays 0 only if no face had a
    // usable index. The test after the loop then drops a largest velocity of 0.
    double v_worst = -1.0;
    bool is_failed_face = false;
    const auto faces = gridgeometry::getccwfacesaroundcell(*g, static_cast<int32_t>(c));
    for (int32_t k = 1; k <= gridgeometry::getnumfacesaroundcell(*g, static_cast<int32_t>(c)); ++k) {
        const int32_t f = faces(k);
        if (f < 1 || f > r->face_vel.size()) continue;
        const double v = r->face_vel(f);
        // A NaN would fail the size comparison below and go unnoticed, so it is tested first. The
        // first such face ends the search, whatever the velocities of the others.
        if (!std::isfinite(v)) {
            worst = f;
            is_failed_face = true;
            break;
        }
        if (std::fabs(v) > v_worst) {
            v_worst = std::fabs(v);
            worst = f;
        }
    }
    if (worst == 0 || (!is_failed_face && !(v_worst > 0.0))) return out;
    out.push_back(is_failed_face ? "Cause: the velocity of its face " + std::to_string(worst) + " is not a number."
                                 : "Cause: its face " + std::to_string(worst) + " carries the largest velocity around it, " +
                                       fixed(v_worst, 2) + " ft/s.");
    return out;
}

void q2d_step_instability(const q2d_area& a, const q2d_area_state& st, int32_t num_cell) {
    if (!is_first_instability) return;
    // the first cell whose surface is not a number (the scan in parallel: the smallest index)
    const long n = std::min<long>(num_cell, st.cell_ws_a.size());
    // n + 1 stands for "none found". Each thread lowers its own copy and the reduction keeps the
    // smallest, so the reported cell does not depend on how the threads share the work.
    long first = n + 1;
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n)) reduction(min : first)
    for (long i = 1; i <= n; ++i)
        if (jov_isnan(st.cell_ws_a(i))) first = std::min(first, i);
    if (first <= n) q2d_step_report_instability(a, nullptr, nullptr, first);
}

// The end of the step asks this before it tests surfaces for NaN, and leaves the test out once an
// instability has been reported.
bool q2d_step_instability_pending() { return is_first_instability; }

void q2d_step_report_instability(const q2d_area& a, const SolverRegion2D* r, const q2d_links* links, long cell) {
    if (!is_first_instability) return;
    // The run is marked unstable with the time at which the failing step began, not the time at
    // which it ended.
    mod_misc::is_unstable = true;
    mod_misc::time_unstable = mod_time::time_step_beg;
    std::string stamp;
    hours_date_to_timestamp(mod_time::year_beg, mod_time::month_beg, mod_time::day_of_month_beg,
                            mod_time::d_hour_of_day_beg, stamp);
    for (int k = 1; k <= mod_writ::line_a_count; ++k) mod_writ::line_a(k) = "";
    mod_writ::line_a(1) = "FONT= RED LARGE";
    mod_writ::line_a(3) = "2D flow went unstable ";
    mod_writ::mwr_line(4);
    mod_writ::line_a(1) = "FONT= RED";
    mod_writ::line_a(2) = "2D flow area " + blank_controls(rtrim(a.name)) + "  at " + rtrim(stamp);
    mod_writ::line_a(3) = "";
    mod_writ::mwr_line(3);
    // Which cell went first and what the step put into it, so that the modeller can find the
    // cause (the lines above name only the area and the time).
    const std::vector<std::string> lines =
        q2d_cell_cause_lines(a, r, links, cell, "its water surface is not a finite number.");
    if (!lines.empty()) {
        for (int k = 1; k <= mod_writ::line_a_count; ++k) mod_writ::line_a(k) = "";
        int k = 0;
        // The cause text is at most two lines, location and cause, so with the closing blank line
        // k ends at 3 or less.
        for (const std::string& l : lines) mod_writ::line_a(++k) = l;
        mod_writ::line_a(++k) = "";
        mod_writ::mwr_line(k);
    }
    // Cleared last and even when no cause lines were produced, since the heading and the area's
    // line have already been written.
    is_first_instability = false;
}

void q2d_step_courant(double dt, SolverRegion2D& r, q2d_area_state& st, const q2d_run_settings& s,
                      const q2d_engine_step& eng) {
    // Travel-time form: speed times step length over the face's distance. At 5 ft/s, a 10 s step
    // and 100 ft this gives 0.5. Both forms may be on, and they then compete for the same
    // courant_max.
    if (s.is_courant_travel_time) {
        const long nf = std::min({st.face_vel_a.size(), eng.face_vx2.extent(2), eng.face_vy2.extent(2),
                                  st.face_dist_a.size()});
        for (int32_t f = 1; f <= nf; ++f) {
            const bool has_xy = f <= st.face_vx_a.size() && f <= st.face_vy_a.size();
            // Each face has two reconstructed velocities. Where their x components differ the face
            // gets velocity 0 and no Courant number; the test is written as a negated equality so
            // that NaN lands here too.
            if (!(eng.face_vx2(1, f) == eng.face_vx2(2, f))) {  // a dry interior face (or NaN)
                if (has_xy) st.face_vx_a(f) = st.face_vy_a(f) = 0.0f;
                continue;
            }
            const float vx = static_cast<float>(eng.face_vx2(1, f)), vy = static_cast<float>(eng.face_vy2(1, f));
            if (has_xy) {
                st.face_vx_a(f) = vx;
                st.face_vy_a(f) = vy;
            }
            const float speed = std::sqrt(vx * vx + vy * vy);
            const float d = st.face_dist_a(f);
            // A distance that is zero, negative or huge gives 0, which can never raise a maximum,
            // and avoids the division by zero.
            const float c = d > 0.0f && d < 1.0e38f ? static_cast<float>(static_cast<double>(speed) * dt / d) : 0.0f;
            if (f <= st.face_courant_max_a.size() && c > st.face_courant_max_a(f) && outside_warmup()) {
                st.face_courant_max_a(f) = c;
                st.face_courant_max_time_a(f) = in_days(mod_time::time_step_end);
            }
            // The step's own maximum is raised during warm-up as well, unlike the running maximum
            // per face above. Nothing in this method resets it.
            if (c > st.courant_max) {
                st.courant_max = c;
                st.courant_max_face = f;
            }
        }
    }
    // Residence-time form: the share of a cell's water that leaves in the step. A cell with 1000
    // ft^3 losing 50 cfs drains in 20 s, so a 10 s step gives 0.5. The face flows must be those of
    // this step, which is why the end of the step fills face_flow_a before calling here.
    if (s.is_courant_residence_time) {
        // The engine's cell state, brought to the current water surfaces.
        if (!r.engine.cell_state_current) {
            gridbathstate::updatecellstate(r.engine.bath_state, r.wsel);
            r.engine.cell_state_current = true;
        }
        const gridbathstate::GridBathState& cell_bath = r.engine.bath_state;
        const gridgeometry::GridGeometry& g = r.geometry.grid;
        const bool flows = st.face_flow_a.size() > 0;
        for (int32_t ic = 1; ic <= std::min<long>(st.num_cell_interior, cell_bath.cellvol.size()); ++ic) {
            float out = 0.0f;
            const auto faces = gridgeometry::getccwfacesaroundcell(g, ic);
            const auto signs = gridgeometry::getccwfaceoriensaroundcell(g, ic);
            for (int32_t k = 1; flows && k <= gridgeometry::getnumfacesaroundcell(g, ic); ++k) {
                // The orientation sign times the face flow is positive out of the cell. With sign
                // 1 and a flow of 30, qf is -30 and out grows by 30; inflows are ignored.
                const float qf = -static_cast<float>(signs(k)) * st.face_flow_a(faces(k));  // into ic
                if (qf < 0.0f) out -= qf;
            }
            const float vol = static_cast<float>(cell_bath.cellvol(ic));
            float c = 0.0f;
            // A cell without water or outflow keeps 0, which also avoids dividing by zero.
            if (vol > 0.0f && out > 0.0f) {
                const float drain = vol / out;
                c = static_cast<float>(dt / drain);
                if (c > st.courant_max) {
                    st.courant_max = c;
                    st.courant_max_cell = ic;
                }
            }
            if (ic <= st.cell_courant_max_a.size() && c > st.cell_courant_max_a(ic) && outside_warmup()) {
                st.cell_courant_max_a(ic) = c;
                st.cell_courant_max_time_a(ic) = in_days(mod_time::time_step_end);
            }
        }
    }
}

void q2d_step_convergence(const SolverRegion2D& r, const q2d_area& a, q2d_area_state& st) {
    const solverconvergence::SolverConvergence& cv = r.convergence;
    st.conv_status = 0;
    // On convergence only the status is reset; err_max and err_cell keep what an earlier step
    // left.
    if (cv.not_converged && cv.outer_cell > 0) {
        st.err_max = cv.outer_correction_trimmed;
        st.err_cell = cv.outer_cell;
        // Status 1 or 4 means the iterations stopped without restoring an iterate, 2 or 3 that one
        // was restored; 3 and 4 are the cases where trimmed_differs is set.
        st.conv_status = cv.restored ? (cv.trimmed_differs ? 3 : 2) : (cv.trimmed_differs ? 4 : 1);
        // Errors are compared across areas as multiples of each area's own tolerance: 0.03 ft
        // against 0.01 ft gives 3 and outranks 0.05 ft against 0.05 ft.
        const float ratio = static_cast<float>(st.err_max / a.ws_tol);
        if (ratio > mod_q2d::q2d_err_ratio) {
            mod_q2d::q2d_err_ratio = ratio;
            mod_q2d::q2d_err = st.err_max;
            mod_q2d::q2d_err_nqd = a.nqd;
            mod_q2d::q2d_err_cell = st.err_cell;
        }
        // A cell is counted only when its error reached the tolerance, so the count tells how many
        // steps it held up.
        if (ratio >= 1.0f && st.err_cell <= st.cell_max_iter_count_a.size())
            st.cell_max_iter_count_a(st.err_cell) += 1;
    }
    // Stored as one less than the number of iterations; the water books' report adds the one back
    // when it prints iter_max.
    const int32_t it = cv.num_iter - 1;
    if (it > st.iter_max) {
        st.iter_max = it;
        mod_q2d::q2d_iter = std::max(mod_q2d::q2d_iter, it);
    }
}

long q2d_step_ws_extremes_count(const q2d_area_state& st) {
    // The shortest of the five arrays sets the range, so if one of them is empty no extremes are
    // kept. The end of the step uses the same count when it updates the extremes within its own
    // parallel loop.
    return std::min({st.cell_ws_a.size(), st.cell_ws_max_a.size(), st.cell_ws_min_a.size(),
                     st.cell_ws_max_time_a.size(), st.cell_ws_min_time_a.size()});
}

void q2d_step_ws_extremes(q2d_area_state& st) {
    const float t = q2d_step_extremes_time();
    const long n = q2d_step_ws_extremes_count(st);
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (long i = 1; i <= n; ++i) q2d_step_ws_extremes_cell(st, i, t);
}

float q2d_step_extremes_time() { return in_days(mod_time::time_step_end); }

void q2d_step_vel_extremes(q2d_area_state& st) {
    const float t = q2d_step_extremes_time();
    const long n = std::min({st.face_vel_max_a.size(), st.face_vel_a.size(), st.face_vel_min_a.size(),
                             st.face_vel_max_time_a.size(), st.face_vel_min_time_a.size()});
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (long f = 1; f <= n; ++f) {
        const float v = st.face_vel_a(f);
        // Values below -1.0e38 mark a maximum not yet armed. Velocities of 3 and then 2 ft/s leave
        // 0 after the first step and 2 after the second. Sizes are compared but the signed
        // velocity is stored, so the direction is kept.
        if (st.face_vel_max_a(f) >= -1.0e38f) {
            if (std::fabs(v) > std::fabs(st.face_vel_max_a(f))) {
                st.face_vel_max_a(f) = v;
                st.face_vel_max_time_a(f) = t;
            }
        } else if (std::fabs(v) > 0.0f) {
            st.face_vel_max_a(f) = 0.0f;  // the first step with flow only arms the maximum
        }
        // The minimum is the velocity smallest in size, so a face that comes to rest gets 0 and
        // the time of the first such step.
        if (std::fabs(v) < std::fabs(st.face_vel_min_a(f))) {
            st.face_vel_min_a(f) = v;
            st.face_vel_min_time_a(f) = t;
        }
    }
}

bool q2d_face_shear_now(SolverRegion2D& r, const q2d_area_state& st, const q2d_run_settings& s, q2d_engine_step& eng,
                        Array1<double>& shear) {
    // Each refusal returns before shear is touched, so callers must use the array only after true.
    // Shear needs a wet area, the engine's shear routine and one of the two equation sets tested
    // below.
    if (!s.is_shear || !st.is_wet || !eng.facebedshear) return false;
    if (r.control.solver_type != equations::diffusion_wave && r.control.solver_type != equations::shallow_water)
        return false;
    const long m = st.face_shear_a.size();
    if (m <= 0) return false;
    shear.allocate(m);
    // Zeroed first, so a face the routine does not write reads as no shear.
    shear.fill(0.0);
    eng.facebedshear(r, shear);
    return true;
}

void q2d_solve_shear(SolverRegion2D& r, q2d_area_state& st, const q2d_run_settings& s, q2d_engine_step& eng) {
    if (st.is_shear_suppressed) return;  // the shear read from a restart file stands until the next step
    Array1<double> shear;
    if (!q2d_face_shear_now(r, st, s, eng, shear)) return;
    const long m = shear.size();
    const float t = in_days(mod_time::time_step_end);
    // The current shear is stored for all m faces, but its maximum only as far as both the value
    // and time arrays reach.
    const long nmax = std::min({m, st.face_shear_max_a.size(), st.face_shear_max_time_a.size()});
    for (long i = 1; i <= m; ++i) {
        st.face_shear_a(i) = static_cast<float>(shear(i));
        if (i <= nmax && std::fabs(st.face_shear_a(i)) > std::fabs(st.face_shear_max_a(i))) {
            st.face_shear_max_a(i) = st.face_shear_a(i);
            st.face_shear_max_time_a(i) = t;
        }
    }
}

}  // namespace wep
