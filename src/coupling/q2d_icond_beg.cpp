// Boundary values of one ramp-up step of a 2D area; see q2d_icond_run.h.
#include <algorithm>
#include <cmath>
#include <memory>

#include "coupling/q2d_step_beg.h"
#include "coupling/q2d_icond_run.h"
#include "coupling/q2d_line_flow.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/hyd_records.h"
#include "state/fv_settings.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep {

using solverregion2d::SolverRegion2D;
namespace hs = hydraulicsetup;

namespace icb {  // helpers of this file (named: the unity build joins files)

constexpr float froude_limit = 0.8f;  // a faster section takes at least critical depth

// An index outside the mesh gives undefined_d, so such a cell loses each std::min and fails the
// tests for a stage above its bottom; callers need no range check of their own.
double bottom_of(const SolverRegion2D& r, int32_t cell) {
    return cell >= 1 && cell <= r.geometry.bath.cellminelev.size() ? solverregion2d::cellbottom(r, cell) : undefined_d;
}
// Counterpart of bottom_of with the opposite sign: a cell without a surface reads as far below any
// real level.
double ws_of(const SolverRegion2D& r, int32_t cell) {
    return cell >= 1 && cell <= r.wsel.size() ? r.wsel(cell) : -undefined_d;
}

// Reach numbers count from 1 and the vector from 0. The pointer goes into env.ic.reaches, so
// writes through it last into the next ramp step, and it must not be held across a resize of that
// vector.
q2d_icond_reach* reach_ic(q2d_icond_env& env, int32_t nr) {
    return nr >= 1 && static_cast<std::size_t>(nr) <= env.ic.reaches.size()
               ? &env.ic.reaches[static_cast<std::size_t>(nr - 1)]
               : nullptr;
}

// Conveyance-weighted water surface of the cells behind the faces of a downstream end;
// false when no face conveys.
bool line_ws(SolverRegion2D& r, const q2d_reach_end& e, double& ws) {
    // Surfaces are averaged as heights above ref, the lowest bottom of the cells, and ref is added
    // back at the end. With ref 100, a surface of 102 at conveyance 300 and one of 104 at 100 give
    // skd = 600 + 400 and sk = 400, so ws = 102.5.
    double sk = 0.0, skd = 0.0, ref = undefined_d;
    const std::size_t n = std::min(e.link_cell.size(), e.link_face.size());
    for (std::size_t j = 0; j < n; ++j) ref = std::min(ref, bottom_of(r, q2d_icond_inner_cell(r, e.link_face[j], e.link_cell[j])));
    for (std::size_t j = 0; j < n; ++j) {
        const int32_t c = q2d_icond_inner_cell(r, e.link_face[j], e.link_cell[j]);
        double area = 0.0;
        const double k = q2d_solve_area_beg_flow_k2(0.0, c, e.link_face[j], r, true, area);
        if (k > 0.0) {
            sk += k;
            skd += (ws_of(r, c) - ref) * k;
        }
    }
    // Written as a negated comparison so that a NaN sum fails too. ws is left untouched here, and
    // the caller relies on that: it still holds the -undefined_d it was set to.
    if (!(sk > 0.0)) return false;
    ws = ref + skd / sk;
    return true;
}

void normal_depth(SolverRegion2D& r, const q2d_area& a, const q2d_run_settings& s) {
    if (!a.is_bc_nd) return;
    // is_q2d_norm picks which of the two slope lists of the region is written. The list is fetched
    // only when it has cells; otherwise an empty view stands in. Slopes go in negated: 0.002 on
    // the line becomes -0.002 in the list.
    const bool ws_slope = s.is_q2d_norm;
    const hs::ValueView slope = ws_slope ? (r.setup.grad_cells.size() > 0 ? hs::gethydraulicsextbdrygradval(r.setup)
                                                                           : hs::ValueView())
                                         : (r.setup.fgrad_cells.size() > 0 ? hs::gethydraulicsextbdryfgradval(r.setup)
                                                                            : hs::ValueView());
    for (int32_t k = 1; k <= a.num_nd; ++k) {
        const q2d_bc_nd& l = a.bc_nd_a(k);
        for (int32_t j = 1; j <= l.num && j <= l.cell_a.size(); ++j)
            q2d_list_set(slope, q2d_cell_pos(r, l.cell_a(j)), -static_cast<double>(l.slope));
    }
}

const q2d_store_link* store_of(const q2d_icond_env& env, const q2d_area& a) {
    return a.nqd >= 1 && static_cast<std::size_t>(a.nqd) <= env.links.stores.size()
               ? &env.links.stores[static_cast<std::size_t>(a.nqd - 1)]
               : nullptr;
}
const q2d_lat_link* lat_of(const q2d_icond_env& env, int32_t lat) {
    return lat >= 1 && static_cast<std::size_t>(lat) <= env.links.lats.size()
               ? &env.links.lats[static_cast<std::size_t>(lat - 1)]
               : nullptr;
}

// A structure between the area and a storage area: its segment flows on the area's side
// into the flow values (flow-and-velocity values with the segment velocity when the
// structure gives velocities); the area is wet when the net flow enters it.
void side_structure(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, int32_t lat,
                    const q2d_lat_link& lk, q2d_icond_env& env, const q2d_step_lists& v) {
    // side_flows fills seg, and the result is used only when one side is this 2D area and the
    // other a storage area. The side then decides which flows, areas and cells are read; the three
    // vectors must come from the same side because they share the index i.
    q2d_lat_segments seg;
    env.lat.side_flows(lat, r, a, dt, seg);
    const bool handled = (lk.is_hw_q2d && seg.is_tw_store) || (lk.is_tw_q2d && seg.is_hw_store);
    if (!handled) return;
    const bool area_on_tw = seg.is_hw_store;
    const std::vector<float>& q = area_on_tw ? seg.q_tw : seg.q_hw;
    const std::vector<float>& area = area_on_tw ? seg.area_tw : seg.area_hw;
    const std::vector<int32_t>& cells = area_on_tw ? lk.seg_cell_tw : lk.seg_cell_hw;
    double total = 0.0;
    for (std::size_t i = 0; i < q.size() && i < cells.size(); ++i) {
        const int32_t pos = q2d_cell_pos(r, cells[i]);
        if (lk.is_q2d_vel) {
            const float ai = i < area.size() ? area[i] : 0.0f;
            q2d_list_add(v.qv_flow, pos, q[i]);
            // A segment with no positive flow area, or none listed, gets velocity 0 instead of a
            // division by zero. A flow of -20 through an area of 8 gives -2.5.
            q2d_list_set(v.qv_vel, pos, ai > 0.0f ? q[i] / ai : 0.0f);
        } else {
            q2d_list_add(v.ext_flow, pos, q[i]);
        }
        // Segment flows are negative when water enters the area, so the sum is negated: flows of
        // -30 and 10 leave total = 20, and the area is marked wet below.
        total -= q[i];
    }
    // Remote flows land in the internal-flow list and not in total, so they need a wet test of
    // their own. Here the plain sum must be positive, without the change of sign used for total.
    // The flags name the side to handle, headwater then tailwater; a structure inside the area
    // passes both as true.
    if (seg.is_remote) {
        env.lat.remote(lat, r, st, v.int_flow, !area_on_tw, area_on_tw);
        if (!st.is_wet) {
            double sum = 0.0;
            for (int32_t i = 1; i <= v.int_flow.size(); ++i) sum += v.int_flow(i);
            if (sum > 0.0) q2d_mark_wet(st);
        }
    }
    if (total > 0.0) q2d_mark_wet(st);
}

// A structure inside the area: its segment flows on both sides into the internal-flow values.
void inside_structure(double dt, SolverRegion2D& r, q2d_area_state& st, int32_t lat, const q2d_lat_link& lk,
                      q2d_icond_env& env, const q2d_step_lists& v) {
    q2d_lat_segments seg;
    env.lat.inside_flows(lat, r, dt, seg);
    for (std::size_t i = 0; i < seg.q_hw.size() && i < lk.seg_cell_hw.size(); ++i)
        q2d_list_add(v.int_flow, q2d_cell_pos(r, lk.seg_cell_hw[i]), seg.q_hw[i]);
    for (std::size_t i = 0; i < seg.q_tw.size() && i < lk.seg_cell_tw.size(); ++i)
        q2d_list_add(v.int_flow, q2d_cell_pos(r, lk.seg_cell_tw[i]), seg.q_tw[i]);
    if (seg.is_remote) env.lat.remote(lat, r, st, v.int_flow, true, true);
}

void flow_hydrograph(SolverRegion2D& r, q2d_area& a, q2d_area_state& st, hydro& h, float ratio,
                     const q2d_step_lists& v) {
    // bc_line counts from 1 within the area's flow lines; a hydrograph tied to no valid line adds
    // nothing.
    if (h.bc_line < 1 || h.bc_line > a.num_hydro) return;
    q2d_bc_flow& l = a.bc_hydro_a(h.bc_line);
    const float q = h.flow * ratio;
    if (q > 0.0f) q2d_mark_wet(st);
    if (l.is_eg_slope) q2d_solve_area_beg_flow(h, a, h.bc_line, q, r);
    q2d_line_flow_to_cells(r, h, l, q, v, false);
}

// base is both input and output: it refers to this hydrograph's entry in env.ic.stage_base. The
// first ramp step fills it with the lowest starting surface of the line's cells, and later steps
// find it set and reuse it, so the ramp keeps one fixed starting point while the area fills.
void stage_hydrograph(SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, const hydro& h, float& base,
                      float ratio, const q2d_step_lists& v) {
    if (h.bc_line < 1 || h.bc_line > a.num_stage) return;
    const int32_t n = std::min<int32_t>(h.num_cell, static_cast<int32_t>(h.cell_a.size()));
    if (base > 1.0e38f) {
        for (int32_t j = 1; j <= n; ++j) {
            const int32_t c = h.cell_a(j);
            if (c >= 1 && c <= r.setup.wsel_start.size())
                base = static_cast<float>(std::min(static_cast<double>(base), r.setup.wsel_start(c)));
        }
        // starting surfaces not set: the ramp starts from the lowest bottom of the cells
        if (base > 1.0e38f)
            for (int32_t j = 1; j <= n; ++j)
                base = static_cast<float>(std::min(static_cast<double>(base), bottom_of(r, h.cell_a(j))));
    }
    // Linear blend from base to the hydrograph stage. With base 100, stage 110 and ratio 0.25 the
    // line stands at 102.5; at ratio 1 it stands at 110.
    const float w = h.stage * ratio + base * (1.0f - ratio);
    if (st.stage_line_ws_a.size() < static_cast<std::size_t>(a.num_stage))
        st.stage_line_ws_a.resize(static_cast<std::size_t>(a.num_stage));
    // The whole line gets the one level, whether or not its cells are reached below. The clamp at
    // 0 keeps a negative count from turning into a huge unsigned size.
    st.stage_line_ws_a[static_cast<std::size_t>(h.bc_line - 1)].assign(
        static_cast<std::size_t>(std::max(a.bc_stage_a(h.bc_line).num, 0)), w);
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t c = h.cell_a(j);
        // Cells whose bottom is at or above the level are passed over and do not make the area
        // wet; their stage entry keeps its earlier value.
        if (bottom_of(r, c) < static_cast<double>(w)) {
            q2d_mark_wet(st);
            q2d_list_set(v.stage, q2d_cell_pos(r, c), w);
        }
    }
}

}  // namespace icb

// Gives the cell across face f from c. With 12 on the left and 40 on the right, c = 12 returns 40
// and c = 40 returns 12. A c on neither side returns the left cell, and a face number out of range
// returns c itself.
int32_t q2d_icond_inner_cell(const SolverRegion2D& r, int32_t f, int32_t c) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    if (f < 1 || f > g.nfaces) return c;
    return g.faceleftcell(f) == c ? g.facerightcell(f) : g.faceleftcell(f);
}

// A reach can touch the area at either end or at both, so the two ends are tested separately. The
// upstream end imposes a stage on the cells; the downstream end delivers a flow.
void q2d_icond_area_beg_reach(q2d_area& a, q2d_area_state& st, SolverRegion2D& r, float ratio, q2d_icond_env& env,
                              const q2d_step_lists& v) {
    for (int32_t i = 1; i <= a.num_reach_con && i <= a.reach_con_a.size(); ++i) {
        const int32_t nr = a.reach_con_a(i);
        q2d_icond_reach* ic = icb::reach_ic(env, nr);
        if (!ic || static_cast<std::size_t>(nr) > env.links.reaches.size()) continue;
        q2d_reach_link& rl = env.links.reaches[static_cast<std::size_t>(nr - 1)];
        // upstream end: the reach's stage on its cells (the run starts only once it is set)
        if (rl.us.is_2d && rl.us.nqd == a.nqd && ic->us_wsel_bc <= 1.0e38f) {
            const float w = ic->us_wsel_bc;
            // Stored only while still unset, so it keeps the first stage used in the ramp-up.
            if (rl.us_wsel_warmup > 1.0e38f) rl.us_wsel_warmup = w;
            for (int32_t c : rl.us.link_cell)
                if (static_cast<double>(w) > icb::bottom_of(r, c)) {
                    q2d_mark_wet(st);
                    q2d_list_set(v.stage, q2d_cell_pos(r, c), w);
                }
        }
        // downstream end: the ramped profile flow of its last node, slice by slice
        if (!rl.ds.is_2d || rl.ds.nqd != a.nqd) continue;
        if (rl.node_ds < 1 || rl.node_ds > mod_data::node_a.size()) continue;
        const float q = ratio * mod_data::node_a(rl.node_ds).q_prof;
        // Without a positive flow, NaN included, the end adds nothing and ds_wsel_bc stays as it
        // was.
        if (!(q > 0.0f)) continue;
        q2d_mark_wet(st);
        double ws = -undefined_d;
        bool critical = !icb::line_ws(r, rl.ds, ws);
        if (!critical) {
            float eg = 0.0f, fr_t = 0.0f, fr_m = 0.0f;
            env.section.at(rl.node_ds, static_cast<float>(ws), q, eg, fr_t, fr_m);
            // Critical depth is also taken when the energy is undefined or NaN, which the negated
            // comparison catches, or when either Froude number exceeds the limit.
            critical = !(eg <= 1.0e38f) || fr_t > icb::froude_limit || fr_m > icb::froude_limit;
        }
        if (critical) {
            // The search starts from the stage of the previous step. Critical depth can only raise
            // the surface: 101.2 with a critical level of 101.8 becomes 101.8. When no face
            // conveyed, ws is still -undefined_d and the critical level replaces it.
            const float wc = env.section.critical(rl.node_ds, q, ic->ds_wsel_bc);
            if (std::isfinite(wc)) ws = std::max(ws, static_cast<double>(wc));
        }
        const float wsel = static_cast<float>(ws);
        // no conveying face and no critical depth: the stage held for the reach is kept
        if (wsel > -1.0e38f) ic->ds_wsel_bc = wsel;
        const int32_t num_link = static_cast<int32_t>(rl.ds.link_cell.size());
        const q2d_slice_flow f = q2d_slice_split(env.slices, rl.node_ds, wsel, q, rl.ds_sta, num_link);
        q2d_slice_add(f, q, rl.ds.link_cell, r, env.s.is_vel_off, v);
    }
}

// The lists are cleared first because the sources after that add to them; clearing any later would
// drop flows. Reaches come next, then structures, then hydrographs, and stage-form structures
// last, once the other values are in place.
void q2d_icond_area_beg(double dt, SolverRegion2D& r, q2d_area& a, q2d_area_state& st, float ratio,
                        q2d_icond_env& env) {
    // flows start from 0; stages and slopes keep what they held
    const q2d_step_lists v = q2d_step_lists_cleared(r, st);
    icb::normal_depth(r, a, env.s);
    if (a.num_reach_con > 0) q2d_icond_area_beg_reach(a, st, r, ratio, env, v);
    const q2d_store_link* sl = icb::store_of(env, a);
    if (sl) {
        for (int32_t lat : sl->lat_con) {
            const q2d_lat_link* lk = icb::lat_of(env, lat);
            // Structures inside the area and stage-form ones are left out here; the hyd_lat and
            // lat_stage loops below serve those lists through other calls.
            if (!lk || lk->is_q2d_internal || lk->is_q2d_stage) continue;
            if (env.lat.side_wsel) env.lat.side_wsel(lat, r, a, st);
            if (env.lat.side_flows) icb::side_structure(dt, r, a, st, lat, *lk, env, v);
        }
        for (int32_t lat : sl->hyd_lat) {
            const q2d_lat_link* lk = icb::lat_of(env, lat);
            if (lk && env.lat.inside_flows) icb::inside_structure(dt, r, st, lat, *lk, env, v);
        }
    }
    // Grown but not cleared, so bases found in earlier steps survive. Entry k - 1 belongs to
    // hydrograph k, which means the order of env.hydros must stay the same during the ramp.
    if (env.ic.stage_base.size() < static_cast<std::size_t>(env.hydros.size()))
        env.ic.stage_base.resize(static_cast<std::size_t>(env.hydros.size()), q2d_unset);
    for (int32_t k = 1; k <= env.hydros.size(); ++k) {
        hydro& h = env.hydros(k);
        if (h.area_2d != a.nqd || h.is_precip) continue;
        // Flow is tested before stage, so a hydrograph with both flags set acts as a flow.
        if (h.is_flow)
            icb::flow_hydrograph(r, a, st, h, ratio, v);
        else if (h.is_stage)
            icb::stage_hydrograph(r, a, st, h, env.ic.stage_base[static_cast<std::size_t>(k - 1)], ratio, v);
    }
    if (sl && env.lat.stage)
        for (int32_t lat : sl->lat_stage) env.lat.stage(lat, r, a, st, v.stage);
}

q2d_icond_section q2d_icond_section_from_model() {
    q2d_icond_section out;
    out.at = [](int32_t node, float ws, float q, float& eg, float& froude_t, float& froude_m) {
        auto xs = std::make_unique<xs_i>();
        auto o = std::make_unique<xs_o>();
        xs_ctl xc;
        md_xs_i(node, *xs);
        u_xs_c(xc);
        hydpar(ws, q, *xs, xc, *o);
        // A failed section evaluation is passed on as an unset energy, which the reach code reads
        // as a reason to use critical depth.
        eg = o->is_nan ? q2d_unset : o->hp.eg;
        froude_t = o->hp.fr_t;
        froude_m = o->hp.fr_m;
    };
    out.critical = [](int32_t node, float q, float ws_start) {
        auto xs = std::make_unique<xs_i>();
        auto o = std::make_unique<xs_o>();
        md_xs_i(node, *xs);
        crit_ctl ci;
        ci.tol = 0.1f;
        ci.max_try = 40;
        ci.is_req = true;
        ci.is_quiet = true;
        crit_o co;
        u_crit_o(co);
        // An unset stage is not offered as a start; co then keeps what u_crit_o put there.
        if (ws_start < 1.0e38f) {
            co.wsel_last = ws_start;
            co.is_ws_start = true;
        }
        flag_set flags;
        critws(q, ci, *xs, co, *o, flags);
        return co.wsel;
    };
    return out;
}

}  // namespace wep
