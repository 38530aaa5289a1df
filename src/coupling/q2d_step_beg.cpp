// Boundary values of a 2D area at the start of a 2D step; see q2d_step_beg.h.
#include "coupling/q2d_step_beg.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "coupling/q2d_internal.h"
#include "coupling/q2d_lateral.h"
#include "coupling/q2d_line_flow.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/hyd_records.h"
#include "services/table_search.h"
#include "solver/loop_chunk.h"
#include "state/fv_settings.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_record.h"

namespace wep {

using solverregion2d::SolverRegion2D;
namespace hs = hydraulicsetup;

namespace {

constexpr int32_t max_line_sta = 800;   // line stations examined
constexpr int32_t max_slices = 800;     // slices of a section
constexpr float sta_tol = 0.001f;       // a line station this close to a section end starts no slice

double bottom_of(const SolverRegion2D& r, int32_t cell) { return solverregion2d::cellbottom(r, cell); }


// theta-weighted stage and flow of the cross section of a node over the step (those of the
// network's minimum-error iteration where is_best)
bool unknowns_at(int32_t node, bool is_best, float& ws, float& q) {
    // On a false return ws and q keep what the caller passed, so callers must test the result
    // before reading them.
    if (node < 1 || node > mod_tepo::node2ics.size()) return false;
    const int32_t ics = mod_tepo::node2ics(node);
    if (ics < 1 || ics > mod_ccomp::z.size()) return false;
    const float th = c_job_cont.theta;
    // With theta 0.6, z 10.0 and dz 0.5 the stage is 10.3, a point inside the step rather than its
    // end. Flow is weighted the same way, so both belong to the same moment.
    ws = th * (is_best ? mod_ccomp::dz_best : mod_ccomp::dz)(ics) + mod_ccomp::z(ics);
    q = th * (is_best ? mod_ccomp::dq_best : mod_ccomp::dq)(ics) + mod_ccomp::q(ics);
    return true;
}

void rain(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, const Array1<hydro>& hydros,
          const q2d_step_lists& v) {
    if (!a.is_bc_hydro || a.num_hydro < 1) return;
    // The rain record is looked for only in the last flow line of the area, so a precipitation
    // line at any other place is not found here.
    q2d_bc_flow& l = a.bc_hydro_a(a.num_hydro);
    // A negative step begin is warm-up, when no rain falls. This return, like the others above the
    // copy loop, leaves precip_q_a as it was.
    if (!l.is_precip || mod_time::d_time_step_beg < 0.0) return;
    if (l.nh_pt < 1 || l.nh_pt > hydros.size()) return;
    const float rate = hydros(l.nh_pt).flow / 3600.0f;  // ft/h -> ft/s
    if (rate > 0.0f) {
        q2d_mark_wet(st);
        const Array1<int32_t>& cells = r.setup.int_flow_cells;
        for (int32_t i = 1; i <= v.int_flow.size() && i <= cells.size(); ++i) {
            // Dividing by the inverse area multiplies by the area: 0.36 ft/h is 0.0001 ft/s, and
            // over a cell of 10000 ft^2 (inverse area 0.0001) that gives 1 ft^3/s.
            const float q = static_cast<float>(rate / r.geometry.grid.cellinvarea(cells(i)));
            // Rain enters the area, so it is subtracted under the solver's sign rule, while the
            // volumes below count it as positive.
            v.int_flow(i) -= q;
            l.work1 += static_cast<double>(q) * dt;
            st.vol_in += static_cast<double>(q) * dt;
        }
    }
    // The copy takes the whole internal-flow list, which holds nothing but rain at this point: the
    // list was cleared just before, and lateral structures, pumps and internal lines add to it
    // later. The kept values are therefore negative for rain, or 0 when the rate is 0.
    const int32_t n = std::min<int32_t>(v.int_flow.size(), static_cast<int32_t>(l.precip_q_a.size()));
    for (int32_t i = 1; i <= n; ++i) l.precip_q_a(i) = v.int_flow(i);
}

void normal_depth(SolverRegion2D& r, const q2d_area& a) {
    if (!a.is_bc_nd) return;
    // The friction-gradient list is used when it has cells, otherwise the gradient list. With
    // neither, the view is empty and q2d_list_set drops every value.
    const hs::ValueView slope = r.setup.fgrad_cells.size() > 0 ? hs::gethydraulicsextbdryfgradval(r.setup)
                                : r.setup.grad_cells.size() > 0 ? hs::gethydraulicsextbdrygradval(r.setup)
                                                                : hs::ValueView();
    for (int32_t k = 1; k <= a.num_nd; ++k) {
        const q2d_bc_nd& l = a.bc_nd_a(k);
        // The slope is entered as a positive number and stored negated as the gradient, so 0.001
        // becomes -0.001.
        const double s = -static_cast<double>(l.slope);
        for (int32_t j = 1; j <= l.num; ++j) q2d_list_set(slope, q2d_cell_pos(r, l.cell_a(j)), s);
    }
}

float at_fraction(float end, float beg, float fraction) {
    // An end value of 80 and a begin value of 40 at fraction 0.25 give 50. At fraction 1 the end
    // value is returned as it stands, without rounding from the blend.
    return fraction < 1.0f ? fraction * end + (1.0f - fraction) * beg : end;
}

void flow_hydrograph(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, hydro& h, float fraction,
                     const q2d_step_lists& v) {
    if (h.bc_line < 1 || h.bc_line > a.num_hydro) return;
    q2d_bc_flow& l = a.bc_hydro_a(h.bc_line);
    const float q = at_fraction(h.flow, h.flow_prev, fraction);
    // Written as a negated test so that a NaN flow also counts as no flow. The line's kept cell
    // flows are zeroed here, since otherwise those of an earlier step would remain; the solver
    // lists were already cleared.
    if (!(std::fabs(q) > 0.0f)) {
        l.val_a.fill(0.0f);
        return;
    }
    const double vol = static_cast<double>(q) * dt;
    // work1 is a signed running total, while vol_in and vol_out hold magnitudes. A flow of -20
    // over 30 s adds -600 to work1 and 600 to vol_out, and does not mark the area wet.
    l.work1 += vol;
    if (q > 0.0f) {
        st.vol_in += vol;
        q2d_mark_wet(st);
    } else {
        st.vol_out += std::fabs(vol);
    }
    if (l.is_eg_slope) q2d_solve_area_beg_flow(h, a, h.bc_line, q, r);
    q2d_line_flow_to_cells(r, h, l, q, v, true);
}

void stage_hydrograph(SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, const hydro& h, float fraction,
                      const q2d_step_lists& v) {
    if (h.bc_line < 1 || h.bc_line > a.num_stage) return;
    const float w = at_fraction(h.stage, h.stage_prev, fraction);
    if (st.stage_line_ws_a.size() < static_cast<std::size_t>(a.num_stage))
        st.stage_line_ws_a.resize(static_cast<std::size_t>(a.num_stage));
    // bc_line counts from 1 and the vector from 0. The stage is kept for the line's full cell
    // count, including cells too high to receive it below.
    std::vector<float>& ws = st.stage_line_ws_a[static_cast<std::size_t>(h.bc_line - 1)];
    ws.assign(static_cast<std::size_t>(std::max(a.bc_stage_a(h.bc_line).num, 0)), w);
    const int32_t n = std::min<int32_t>(h.num_cell, static_cast<int32_t>(h.cell_a.size()));
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t c = h.cell_a(j);
        // Only a cell whose bottom lies strictly below the stage gets a value. Stage lists are not
        // cleared at the step start, so a skipped cell's entry stays as it was. A line with all
        // its cells at or above the stage does not make the area wet.
        if (static_cast<double>(w) > bottom_of(r, c)) {
            q2d_mark_wet(st);
            q2d_list_set(v.stage, q2d_cell_pos(r, c), w);
        }
    }
}

}  // namespace

int32_t q2d_cell_pos(const SolverRegion2D& r, int32_t cell) {
    // The result 0 lies outside every list, and q2d_list_add and q2d_list_set ignore it, so
    // callers can pass it on unchecked.
    return cell >= 1 && cell <= r.setup.cell_pos.size() ? r.setup.cell_pos(cell) : 0;
}

void q2d_mark_wet(q2d_area_state& st) {
    // The area's own flag decides whether q2d_solve_area hands the area to the solver or gives it
    // no equation set; the run-wide one controls the iteration line of the sliced solve.
    st.is_wet = true;
    mod_q2d::is_q2d_wet = true;
}

void q2d_line_flow_to_cells(const SolverRegion2D& r, const hydro& h, q2d_bc_flow& l, float q, const q2d_step_lists& v,
                            bool is_internal_kept) {
    // The shortest of the declared count and the two arrays limits the loop, so a partly filled
    // line is read only where both cell and share exist.
    const int32_t n = std::min<int32_t>({h.num_cell, static_cast<int32_t>(h.cell_a.size()),
                                         static_cast<int32_t>(h.frac_a.size())});
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t pos = q2d_cell_pos(r, h.cell_a(j));
        const float qj = q * h.frac_a(j);
        if (h.is_internal) {
            // Flows are added because a cell may also take rain, pumps or other lines. A flow of
            // 100 with share 0.25 puts -25 into the list.
            q2d_list_add(v.int_flow, pos, -static_cast<double>(qj));
        } else {
            q2d_list_add(v.qv_flow, pos, -static_cast<double>(qj));
            // Velocities are set, not added: where several sources feed one cell, the last one
            // written stands, while their flows sum.
            if (j <= h.vel_a.size()) q2d_list_set(v.qv_vel, pos, -static_cast<double>(h.vel_a(j)));
        }
        // The line keeps the flow positive into the area, opposite in sign to the solver list.
        if ((is_internal_kept || !h.is_internal) && j <= l.val_a.size()) l.val_a(j) = qj;
    }
}

q2d_step_lists q2d_step_lists_of(SolverRegion2D& r) {
    // A view left empty here makes later adds and sets for that kind do nothing. The others write
    // straight into the region's setup, so the region must outlive them.
    q2d_step_lists v;
    hs::HydraulicSetup& s = r.setup;
    if (s.flow_cells.size() > 0) v.ext_flow = hs::gethydraulicsextbdryflowval(s);
    if (s.int_flow_cells.size() > 0) v.int_flow = hs::gethydraulicsintbdryflowval(s);
    if (s.stage_cells.size() > 0) v.stage = hs::gethydraulicsextbdryhval(s);
    if (s.flowvel_cells.size() > 0 && s.flowvel_cells.extent(2) > 0) {
        v.qv_flow = hs::gethydraulicsextbdryflowvelvalonlyflow(s);
        v.qv_vel = hs::gethydraulicsextbdryflowvelvalonlyvel(s);
    }
    return v;
}

q2d_step_lists q2d_step_lists_cleared(SolverRegion2D& r, q2d_area_state& st) {
    const q2d_step_lists v = q2d_step_lists_of(r);
    // Each source adds to these lists, so without the reset the flows of the previous step would
    // be counted again. The stage view is left out on purpose of the loop's rule: stages are set,
    // not summed.
    for (const hs::ValueView* l : {&v.ext_flow, &v.int_flow, &v.qv_flow, &v.qv_vel}) l->fill(0.0);
    if (v.qv_flow.size() > 0) {
        st.lat_face_wk1_a.fill(0.0);
        st.lat_face_wk2_a.fill(0.0);
    }
    return v;
}

std::vector<float> q2d_slice_stations(float ls, float rs, const std::vector<float>& line_sta, int32_t nl) {
    std::vector<float> sta{ls};
    const int32_t n = std::min<int32_t>({nl, max_line_sta, static_cast<int32_t>(line_sta.size())});
    // The loop stops at 800 stations including ls; with rs appended that is 801 stations, hence at
    // most 800 slices.
    for (int32_t k = 0; k < n && static_cast<int32_t>(sta.size()) < max_slices; ++k) {
        const float x = line_sta[static_cast<std::size_t>(k)];
        // Ends 0 and 100 with line stations 0, 40, 100, 150 give 0, 40, 100. The tolerance keeps a
        // line station that coincides with an end from making a slice of nearly no width.
        if (x > ls + sta_tol && x < rs - sta_tol) sta.push_back(x);
    }
    sta.push_back(rs);
    return sta;
}

std::vector<int32_t> q2d_slice_cells(float ls, float rs, const std::vector<float>& line_sta, int32_t nl,
                                     int32_t num_slice, int32_t num_link) {
    std::vector<int32_t> m;
    const int32_t n = std::min<int32_t>({nl, max_line_sta, static_cast<int32_t>(line_sta.size())});
    // An empty result makes q2d_slice_add place no flow at all, as it loops only over the
    // intervals returned.
    if (num_slice < 1 || num_link < 1 || n < 1) return m;
    int32_t first = 1, last = 1;
    bool exact = false;
    findct(line_sta.data(), n, ls, first, exact);
    // Interval i runs from station i to i + 1, so an exact hit on ls is already the start of its
    // interval. An exact hit on rs is the end of one and must step back. With stations 0, 40, 100,
    // 150, ls 40 gives interval 2, and rs 100 is station 3 and also gives interval 2.
    if (!exact) --first;
    findct_r(line_sta.data(), n, rs, last, exact);
    if (exact) --last;
    // A section reaching past either end of the line sends its outer slices to the first or last
    // interval, so their flow is not lost.
    const auto clamp = [num_link](int32_t i) { return std::clamp(i, 1, num_link); };
    m.reserve(static_cast<std::size_t>(num_slice));
    for (int32_t k = 1; k <= num_slice; ++k)
        m.push_back(clamp(k == 1 ? first : k == num_slice ? last : first + k - 1));
    return m;
}

void q2d_solve_area_beg_pump(const q2d_area& a, q2d_area_state& st, const q2d_links& links, hs::ValueView int_flow,
                             const SolverRegion2D& r) {
    for (std::size_t k = 0; k < links.pumps.size(); ++k) {
        const q2d_pump_link& p = links.pumps[k];
        // Pump results are numbered from 1 in the same order as links.pumps, so the two must stay
        // aligned.
        const int32_t np = static_cast<int32_t>(k) + 1;
        if (np > mod_pump::pump_c_a.size()) break;
        const float q = mod_pump::pump_c_a(np).q;
        if (!(q > 0.0f)) continue;
        // Positive means out of the area, so the intake adds q and the outlet subtracts it. With
        // both ends in this area the two entries cancel in total and only move water between
        // cells.
        if (p.is_in_2d && p.nqd_in == a.nqd) q2d_list_add(int_flow, q2d_cell_pos(r, p.cell_in), q);
        if (p.is_out_2d && p.nqd_out == a.nqd) {
            q2d_list_add(int_flow, q2d_cell_pos(r, p.cell_out), -static_cast<double>(q));
            st.is_wet = true;
        }
    }
}

void q2d_solve_area_beg_reach(q2d_area& a, q2d_area_state& st, double dt, SolverRegion2D& r, q2d_links& links,
                              const q2d_run_settings& s, const q2d_section_slices& slices, const q2d_step_lists& v) {
    for (int32_t i = 1; i <= a.num_reach_con; ++i) {
        const int32_t nr = a.reach_con_a(i);
        if (nr < 1 || static_cast<std::size_t>(nr) > links.reaches.size()) continue;
        q2d_reach_link& rl = links.reaches[static_cast<std::size_t>(nr - 1)];
        float ws = 0.0f, q = 0.0f;
        q2d_reach_end& us = rl.us;
        if (us.is_2d && us.nqd == a.nqd && unknowns_at(rl.node_us, links.is_network_best, ws, q)) {
            if (mod_time::is_ratio_warmup_flow) {
                // A base above 1.0e38 means not yet taken, so the first stage seen during the ramp
                // becomes the base and is held from then on.
                if (rl.us_wsel_warmup > 1.0e38f) rl.us_wsel_warmup = ws;
                const float ratio = mod_time::ratio_warmup_flow;
                // A base of 10, a current stage of 12 and a ratio of 0.75 give 10.5; as the ratio
                // falls to 0 the network's stage takes over.
                ws = ratio * rl.us_wsel_warmup + (1.0f - ratio) * ws;
            }
            for (int32_t c : us.link_cell)
                if (bottom_of(r, c) < static_cast<double>(ws)) {
                    st.is_wet = true;
                    q2d_list_set(v.stage, q2d_cell_pos(r, c), ws);
                }
        }
        q2d_reach_end& ds = rl.ds;
        if (!ds.is_2d || ds.nqd != a.nqd || !unknowns_at(rl.node_ds, links.is_network_best, ws, q)) continue;
        const int32_t num_link = static_cast<int32_t>(ds.link_cell.size());
        const q2d_slice_flow f = q2d_slice_split(slices, rl.node_ds, ws, q, rl.ds_sta, num_link);
        // The volume comes from the full reach flow as a magnitude, and the sign of q picks inflow
        // or outflow. It does not depend on how the slices are placed.
        const double vol = std::fabs(static_cast<double>(q) * dt);
        (q > 0.0f ? st.vol_reach_in : st.vol_reach_out) += vol;
        // Sized before the call because q2d_slice_add writes only to entries that already exist.
        rl.ds_q_slice.resize(static_cast<std::size_t>(num_link), 0.0f);
        rl.ds_vel_slice.resize(static_cast<std::size_t>(num_link), 0.0f);
        q2d_slice_add(f, q, ds.link_cell, r, s.is_vel_off, v, &rl.ds_q_slice, &rl.ds_vel_slice);
    }
}

q2d_slice_flow q2d_slice_split(const q2d_section_slices& slices, int32_t node, float ws, float q,
                               const std::vector<float>& line_sta, int32_t num_link) {
    // num_link intervals are bounded by num_link + 1 stations.
    const int32_t nl = std::min<int32_t>(num_link + 1, max_line_sta);
    float ls = 0.0f, rs = 0.0f;
    slices.ends(node, ls, rs);
    const std::vector<float> sta = q2d_slice_stations(ls, rs, line_sta, nl);
    const int32_t num_slice = static_cast<int32_t>(sta.size()) - 1;
    q2d_slice_flow f;
    // Slices the split callback does not fill stay unset and are turned into 0 below.
    f.frac.assign(static_cast<std::size_t>(num_slice), q2d_unset);
    f.vel = f.frac;
    slices.split(node, ws, q, sta, f.frac, f.vel);
    f.frac.resize(static_cast<std::size_t>(num_slice), q2d_unset);
    f.vel.resize(static_cast<std::size_t>(num_slice), 0.0f);
    // The negated comparison catches NaN as well as the unset mark. Zeroing both values keeps
    // either from reaching the solver's lists.
    for (std::size_t k = 0; k < f.frac.size(); ++k)
        if (!(f.frac[k] <= 1.0e38f)) f.frac[k] = f.vel[k] = 0.0f;
    f.interval = q2d_slice_cells(ls, rs, line_sta, nl, num_slice, num_link);
    return f;
}

void q2d_slice_add(const q2d_slice_flow& f, float q, const std::vector<int32_t>& link_cell, const SolverRegion2D& r,
                   bool is_vel_off, const q2d_step_lists& v, std::vector<float>* q_slice,
                   std::vector<float>* vel_slice) {
    for (std::size_t k = 0; k < f.interval.size() && k < f.frac.size(); ++k) {
        // Intervals count from 1, link_cell from 0. An interval without a linked cell is passed
        // over together with its flow.
        const std::size_t m = static_cast<std::size_t>(f.interval[k] - 1);
        if (m >= link_cell.size()) continue;
        const float qk = q * f.frac[k];
        if (q_slice && m < q_slice->size()) (*q_slice)[m] = qk;
        if (vel_slice && m < vel_slice->size()) (*vel_slice)[m] = f.vel[k];
        const int32_t pos = q2d_cell_pos(r, link_cell[m]);
        // With velocities on, a flow of 200 and a share of 0.3 adds -60 to the flow part and sets
        // the negated velocity beside it. With them off, the same -60 goes to the external flow
        // list alone.
        if (!is_vel_off) {
            q2d_list_add(v.qv_flow, pos, -static_cast<double>(qk));
            q2d_list_set(v.qv_vel, pos, -static_cast<double>(f.vel[k]));
        } else {
            q2d_list_add(v.ext_flow, pos, -static_cast<double>(qk));
        }
    }
}

void q2d_solve_area_beg(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, Array1<hydro>& hydros,
                        q2d_links& links, const q2d_run_settings& s, const q2d_section_slices& slices, float fraction,
                        const step_clock& clock) {
    // 1. flow values start from 0; stages and slopes keep what they held
    const q2d_step_lists v = q2d_step_lists_cleared(r, st);
    st.is_vol_short = false;
    // minimum water surfaces, outside warm-up
    if (mod_time::d_time_step_beg >= 0.0) {
        // Step times are in hours and the times of minima in days, so 36 h is kept as 1.5. Each
        // pass of the parallel loop touches only its own cell.
        const float day = static_cast<float>(mod_time::d_time_step_beg / 24.0);
        const long n = std::min({st.cell_ws_a.size(), st.cell_ws_min_a.size(), st.cell_ws_min_time_a.size()});
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
        for (long i = 1; i <= n; ++i)
            if (st.cell_ws_a(i) < st.cell_ws_min_a(i)) {
                st.cell_ws_min_a(i) = st.cell_ws_a(i);
                st.cell_ws_min_time_a(i) = day;
            }
    }
    // Rain must come right after the clearing and before any other internal flow, because it
    // copies the whole list as the rain of each cell.
    rain(dt, r, a, st, hydros, v);
    q2d_solve_area_beg_lat(dt, r, a, st, links, v, clock);
    q2d_solve_area_beg_pump(a, st, links, v.int_flow, r);
    normal_depth(r, a);
    if (a.num_reach_con > 0) q2d_solve_area_beg_reach(a, st, dt, r, links, s, slices, v);
    for (int32_t k = 1; k <= hydros.size(); ++k) {
        hydro& h = hydros(k);
        // Precipitation records are skipped because rain() has already applied them; taking them
        // here too would count the water twice.
        if (h.area_2d != a.nqd || h.is_precip) continue;
        if (h.is_flow)
            flow_hydrograph(dt, r, a, st, h, fraction, v);
        else if (h.is_stage)
            stage_hydrograph(r, a, st, h, fraction, v);
    }
}

q2d_section_slices q2d_section_slices_from_model() {
    q2d_section_slices out;
    out.ends = [](int32_t node, float& ls, float& rs) {
        auto xs = std::make_unique<xs_i>();
        md_xs_i(node, *xs);
        // A section without stations gets both ends at 0, which leads to a single slice of zero
        // width.
        ls = xs->se.num > 0 ? xs->se.sta(1) : 0.0f;
        rs = xs->se.num > 0 ? xs->se.sta(xs->se.num) : 0.0f;
    };
    out.split = [](int32_t node, float ws, float q, const std::vector<float>& sta, std::vector<float>& frac,
                   std::vector<float>& vel) {
        auto xs = std::make_unique<xs_i>();
        auto o = std::make_unique<xs_o>();
        xs_ctl xc;
        md_xs_i(node, *xs);
        u_xs_c(xc);
        // Slices beyond q_dist_sub_max are not computed. Their entries keep the unset mark, and
        // q2d_slice_split gives them no flow.
        const int n = std::min<int>(static_cast<int>(sta.size()) - 1, q_dist_sub_max);
        // n slices need n + 1 bounding stations, so the loop runs one past the slice count.
        for (int i = 1; i <= n + 1; ++i) xs->q_dist.sta(i) = sta[static_cast<std::size_t>(i - 1)];
        xs->q_dist.num = n;
        xs->q_dist.is_on = true;
        xc.is_q_dist = true;
        hydpar(ws, q, *xs, xc, *o);
        // A NaN result or a distribution that was not computed marks all slices unset, so the
        // reach end then adds no flow to the cells.
        const bool done = o->q_dist.is_computed && !o->is_nan;
        for (int i = 1; i <= n; ++i) {
            frac[static_cast<std::size_t>(i - 1)] = done ? o->q_dist.val(i, 1) : q2d_unset;
            vel[static_cast<std::size_t>(i - 1)] = done ? o->q_dist.val(i, 9) : q2d_unset;
        }
    };
    return out;
}

}  // namespace wep
