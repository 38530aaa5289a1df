// Step-end update of the 1D network unknowns. See update_unknowns.h.
#include "network/update_unknowns.h"

#include "network/pond_head_limit_owed.h"
#include "network/pond_head_lift.h"

#include "network/reach_2d_bnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/lateral_structure_rows.h"
#include "network/modified_puls.h"
#include "network/network_properties.h"
#include "network/network_segment_rows.h"
#include "network/station_velocities.h"
#include "network/storage_area.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// The sections held at a floor, by node from 1: by a row in the present step
// (stage_floor_hold), or lifted by the last iteration's changes (stage_floor_lift, the nodes
// in lifted_nodes).
constexpr uint8_t held_by_row = 1, lifted = 2;
std::vector<uint8_t> held_at_floor;
std::vector<int32_t> lifted_nodes;
// The sections lifted from at or under their inverts by any iteration of the present step
// (stage_floor_lift), by node from 1; forgotten at the step's end.
std::vector<uint8_t> lifted_in_step;
// The sections the last iteration of the step before lifted back to their floor, by node
// from 1: the step's last correction asked them below it.
std::vector<int32_t> pushed_under_floor;  // 0 or 1 (a restart file keeps it as a 4-byte field)
WEP_KEEP_INITIAL(held_at_floor, lifted_nodes, lifted_in_step, pushed_under_floor);

bool is_held_at_floor(int32_t n) { return n <= static_cast<int32_t>(held_at_floor.size()) && held_at_floor[n - 1] != 0; }

// A line of the text output file, when it is printed.
void text_out(const std::string& line) {
    const int unit = cio.unit[1];
    if (mod_un_con::is_bco_print && unit > 0 && units::is_open(unit)) units::write_line(unit, line);
}

std::string pad16(const std::string& s) {
    std::string t = s.substr(0, std::min<std::size_t>(s.size(), 16));
    t.resize(16, ' ');
    return t;
}

// The run ends: the largest stage change of the step is beyond the abort limit. The message
// names the section at `at`.
void abort_step(int32_t at) {
    std::string hms;
    hours_to_ch_h_m_s(c_job_cont.hour, hms);
    const std::string when = ccdate.substr(0, std::min<std::size_t>(ccdate.size(), 9)) + "   " + hms;
    mod_misc::is_write_error_msg = true;
    auto& l = mod_writ::line_a;
    l(1) = "FONT= RED BOLD";
    l(2) = " ";
    l(3) = "   ****   ERROR:  Solution Solver Failed   ****";
    l(4) = "FONT= RED";
    l(5) = " ";
    l(6) = "Minimum error exceeds allowable tolerance at   " + when;
    l(7) = " ";
    l(8) = "FONT= NORMAL";
    mod_writ::mwr_l_all(8);
    std::string river, reach, rs;
    if (at >= 1 && at <= mod_tepo::ics2node.ubound()) {
        const int32_t ns = mod_tepo::ics2node(at);
        if (ns >= 1 && ns <= mod_data::node_a.ubound()) {
            const node& nd = mod_data::node_a(ns);
            river = nd.river_name;
            reach = nd.reach_name;
            rs = nd.rs_text;
        }
    }
    // Names go to the host with control characters blanked; the tabs separate them.
    const std::string loc = blank_controls(pad16(river)) + "\t" + blank_controls(pad16(reach)) + "\t" +
                            blank_controls((rs + "        ").substr(0, 8));
    wepappwrite(loc.substr(0, 132));
    text_out(" ");
    text_out(" WARNING! Solution Solver Aborted.");
    text_out(" Minimum error exceeds allowable tolerance at   " + when + " " + river + " " + reach + " " + rs);
    text_out(" ");
    mod_misc::is_unstable = true;
    c_job_cont.is_detail = false;
    c_job_cont.is_detail_step = false;
    c_iter.iter_max = 0;
    mod_misc::time_unstable = mod_ccomp::t;
}

// Whole-array assignment dst = src (an unallocated source frees the copy) that reuses the
// copy's storage when the extents agree, so that a step allocates nothing.
template <class T>
void whole_copy(Array1<T>& dst, const Array1<T>& src) {
    if (!src.allocated()) {
        if (dst.allocated()) dst.deallocate();
        return;
    }
    if (!dst.allocated() || dst.lbound() != src.lbound() || dst.ubound() != src.ubound()) {
        dst = src;
        return;
    }
    std::copy(src.begin(), src.end(), dst.begin());
}

// True when a rule value of a cross section is in the catalogue: the previous step's
// changes and errors of the sections are read by those values only (rule_values), so
// without one their copies are left out.
bool is_section_rule_value() {
    const auto& e = mod_data::var_get_misc_a;
    for (long k = e.lbound(); k <= e.ubound(); ++k)
        if (e(k).is_xs) return true;
    return false;
}

void store_extremes(int32_t j) {
    namespace cc = mod_ccomp;
    const float zj = mod_storage::zsa(j);
    if (!(cc::t >= 0.0f)) return;
    if (zj > cc::zsamax(j) && cc::zsamax(j) < 1e20f && !std::isnan(cc::zsamax(j))) {
        cc::zsamax(j) = zj;
        cc::time_at_zsamax(j) = cc::t;
    }
    if (cc::zsamin(j) > zj && !std::isnan(cc::zsamin(j))) {
        cc::zsamin(j) = zj;
        cc::time_at_zsamin(j) = cc::t;
    }
}

std::string storage_warning(float stage, const std::string& name, const std::string& tail, float elev) {
    const float f = mod_data::si_feet;
    return fmt::format("(A,F9.2,A,A,A,F9.2)", "WARNING!  Water surface of ", stage * f, " in Storage area: ",
                       pad16(name), tail, elev * f);
}

}  // namespace

bool is_beyond_its_table(int32_t n, float z, float q) {
    const cvar_values c = cvar(0.0f, q, z, n);
    const double k = static_cast<double>(c.cch) + static_cast<double>(c.cv);
    return static_cast<double>(q) * static_cast<double>(q) > k * k;
}

// Whether section n lies in a reach the floor holds whole: one a lateral structure draws from
// or one a storage area heads. The structure's draw bound and the 2D areas' books of the water
// the floor puts back are made for a reach whose dry sections the floor holds (a reach below a
// breach that drains to its dry limit passed the breach more than the river brought when its
// sections kept their stages); a reach a pond heads drains to its dry limit as the pond falls
// below its head, whose row holds the head at that floor, and the pond's rows take the reach's
// dry sections held alike. Not a reach a 2D area heads: its head takes the area's outflow as
// a flow, and a dry section below it held at the floor while the head stands deep passes
// back up to the head what the head's swings ask, water the floor makes.
bool is_in_reach_the_floor_holds(int32_t n) {
    const int32_t r = reach_of_node(n);
    if (r == 0) return false;
    if (r <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(r).is_us_store && !reach_us_in_2d(r)) return true;
    for (const lw_un_rec& s : mod_lw_un::rec_a) {
        if (s.hw != lw_un_side::reach || s.su.hw.node.empty()) continue;
        const int32_t node = s.su.hw.node.front();
        if (node < mod_tepo::node2ics.lbound() || node > mod_tepo::node2ics.ubound()) continue;
        // (a cross section number: set against the reach's cross sections, which the reader
        // keeps in step with its points)
        const int32_t i = mod_tepo::node2ics(node);
        if (i >= mod_cbnd::icsu(r) && i <= mod_cbnd::icsd(r)) return true;
    }
    return false;
}

bool is_lifted_to_floor(int32_t n, float z, float q_start, float q, float tol) {
    const float floor = stage_floor(n, tol);
    if (!(floor >= z)) return false;
    // kept only where the section carried water downstream at both ends of the step
    if (!(q_start > 0.0f && q > 0.0f)) return true;
    return z <= mod_data::table_invert(n) || is_held_at_floor(n) || is_in_reach_the_floor_holds(n) ||
           (floor > z && is_beyond_its_table(n, z, q));
}

void stage_floor_hold(int32_t n) {
    if (n < 1) return;
    if (static_cast<int32_t>(held_at_floor.size()) < n) held_at_floor.resize(static_cast<size_t>(n), 0);
    held_at_floor[n - 1] |= held_by_row;
}

void stage_floor_lift(int32_t n) {
    if (n < 1) return;
    if (static_cast<int32_t>(lifted_in_step.size()) < n) lifted_in_step.resize(static_cast<size_t>(n), 0);
    lifted_in_step[n - 1] = 1;
    if (static_cast<int32_t>(held_at_floor.size()) < n) held_at_floor.resize(static_cast<size_t>(n), 0);
    if ((held_at_floor[n - 1] & lifted) == 0) lifted_nodes.push_back(n);
    held_at_floor[n - 1] |= lifted;
}

bool was_pushed_under_floor(int32_t n) {
    return n >= 1 && n <= static_cast<int32_t>(pushed_under_floor.size()) && pushed_under_floor[n - 1] != 0;
}

std::vector<int32_t>& pushed_under_floor_nodes() { return pushed_under_floor; }

bool is_lifted_in_step(int32_t n) { return n >= 1 && n <= static_cast<int32_t>(lifted_in_step.size()) && lifted_in_step[n - 1] != 0; }

void stage_floor_lifts_clear() {
    for (const int32_t n : lifted_nodes) held_at_floor[n - 1] &= static_cast<uint8_t>(~lifted);
    lifted_nodes.clear();
}

void update_unknowns(reach_end_work& ends, storage_work& stores, const step_clock& clock, int32_t first_node) {
    namespace cc = mod_ccomp;
    const bool was_unstable = mod_misc::is_unstable;

    // 1. Previous-step copies of the lateral structures belong to their own subsystem (none yet).
    // 2. A plan of 2D areas only has no 1D unknowns.
    if (mod_data::is_q2d_only) return;
    // (the reach's water at the step's start, for the books of a pond heading it)
    pond_head_reach_water_at_start();

    // 3. Abort on a too large stage change (not while slicing or a 1D/2D redo is short of its
    // final level). The pass a 1D/2D redo keeps at its iteration limit is measured by the stage
    // change of the whole step as well: its network iterations settle on the flows the passes
    // left, however far the passes were from agreeing on them.
    const bool is_kept_pass = mod_redo::is_redo_in_progress && mod_redo::is_redo_last_pass;
    float dz_test = cc::dz_max;
    int32_t nz_test = cc::nz_max;
    if (is_kept_pass) {
        const int32_t nn = mod_cbnd::nrch >= 1 ? mod_cbnd::noded(mod_cbnd::nrch) : 0;
        for (int32_t n = 1; n <= nn; ++n)
            if (std::fabs(cc::dz(n)) > dz_test || std::isnan(cc::dz(n))) {
                dz_test = std::fabs(cc::dz(n));
                nz_test = n;
            }
    }
    if (was_unstable) {
        c_job_cont.is_detail_step = false;
    } else if ((dz_test > mod_misc::dz_max_abort || std::isnan(dz_test)) &&
               (!mod_un_con::is_time_slicing || mod_un_con::is_time_slice_final) &&
               (!mod_redo::is_redo_in_progress || mod_redo::is_redo_final || is_kept_pass)) {
        cc::nz_max = nz_test;
        // the instability grew first where the unconverged steps before this one began
        abort_step(first_node >= 1 ? first_node : nz_test);
    }

    // 4. Previous-step copies.
    whole_copy(cc::z_prev_a, cc::z);
    whole_copy(cc::q_prev_a, cc::q);
    if (is_section_rule_value()) {
        whole_copy(cc::dz_prev, cc::dz_best);
        whole_copy(cc::dq_prev, cc::dq_best);
        whole_copy(cc::dz_error_prev_a, cc::dz_error_best_a);
        whole_copy(cc::dq_error_prev_a, cc::dq_error_best_a);
    }
    whole_copy(mod_un_data::q_lat_ics_prev_a, mod_un_data::q_lat_ics_best_a);

    // 5. Cross sections.
    const int32_t npts = mod_cbnd::nrch >= 1 ? mod_cbnd::noded(mod_cbnd::nrch) : 0;
    const float tol = c_iter.tol_ws;
    for (int32_t n = 1; n <= npts; ++n) {
        if (mod_un_data::is_modpuls && modpuls_update_node(n)) continue;  // stage and flow from its table
        cc::z_d_a(n) += static_cast<double>(cc::dz(n));
        cc::z(n) = static_cast<float>(cc::z_d_a(n));
        cc::dz(n) = 0.0f;
        if (!mod_data::is_q1d && n <= mod_data::cvar_xs_a.ubound()) {
            if (is_lifted_to_floor(n, cc::z(n), cc::q(n), cc::q(n) + cc::dq(n), tol)) {
                const float floor = stage_floor(n, tol);
                const float d = floor - cc::z(n);
                pond_head_lift_note(n, cc::z(n), floor);
                cc::z(n) = floor;
                cc::z_d_a(n) = static_cast<double>(floor);
                if (n <= mod_qvx_best::xs_qvx_a.ubound()) mod_qvx_best::xs_qvx_a(n).dz_error = std::fabs(d);
                if (std::fabs(d) > cc::dz_max) {
                    cc::dz_max = std::fabs(d);
                    cc::nz_max = n;
                }
            }
        }
        cc::q(n) += cc::dq(n);
        cc::dq(n) = 0.0f;
    }
    pushed_under_floor.assign(held_at_floor.size(), 0);
    for (std::size_t i = 0; i < held_at_floor.size(); ++i) pushed_under_floor[i] = (held_at_floor[i] & lifted) != 0 ? 1 : 0;
    std::fill(held_at_floor.begin(), held_at_floor.end(), uint8_t{0});
    std::fill(lifted_in_step.begin(), lifted_in_step.end(), uint8_t{0});
    lifted_nodes.clear();

    // The water the continuity rows storing the tables' change of the areas let through
    // unstored, for the next step (after the changes are applied: at the stages the volume
    // accounting counts; the wetting-front marks of the step are read there).
    // (the water the first solve's holds under the pond took out of the rows' balance, where
    // the step was accepted after that solve)
    if (first_node == 0)
        pond_head_holds_taken();
    else
        pond_head_holds_clear();
    pond_head_limit_prepare();
    storage_owed_at_step_end(clock, first_node == 0);
    store_owed_at_step_end(clock, first_node == 0);
    pond_head_limit_store_owed(clock, first_node == 0);
    pond_head_lift_store_owed();
    // A new step starts with no point ahead of a wetting front.
    wetting_front_marks_clear();

    // 6. Reach ends (their records made at the first step end).
    if (ends.us_a.ubound() < mod_cbnd::nrch) {
        ends.us_a.allocate(std::max(mod_cbnd::nrch, 1));
        ends.ds_a.allocate(std::max(mod_cbnd::nrch, 1));
    }
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        const int32_t iu = mod_cbnd::nodeu(r), id = mod_cbnd::noded(r);
        reach_end_un& u = ends.us_a(r);
        reach_end_un& d = ends.ds_a(r);
        u.flow_prev = u.flow;
        if (!u.is_hold) u.flow = cc::q(iu);
        u.stage_prev = u.stage;
        u.stage = cc::z(iu);
        d.stage_prev = d.stage;
        if (!d.is_hold) d.stage = cc::z(id);
        d.flow_prev = d.flow;
        d.flow = cc::q(id);
    }

    // 7. Modified Puls sections.
    modpuls_update_reaches();

    // 8. Volume check.
    if (cc::is_dq_error_fix) update_dq_error(clock.dt_hours);

    // 9. Extremes (from time 0 on).
    cc::update_extremes(npts);
    // Station velocity extremes of the flow-distribution tables every step ("MAX_1D_Q_V").
    if (mod_un_custom::custom(custom_slot::max_1d_q_v) && cc::t >= 0.0f) update_unknowns_q_vel_loop();

    // 10. Storage areas.
    const bool keep_sa = mod_time::is_warmup && mod_un_con::is_keep_store_wsel_warmup;
    bool below_note = false;
    if (!keep_sa) {
        for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
            store& st = mod_data::store_a(j);
            if (st.is_q2d) continue;
            store_volume_start(stores, j) = st.vol;
            const double zd = mod_storage::zsa_d_a(j) + static_cast<double>(mod_storage::dzsa(j));
            mod_storage::zsa(j) = std::max(static_cast<float>(zd), st.el_min);
            mod_storage::zsa_d_a(j) = std::max(zd, static_cast<double>(st.el_min));
            store_extremes(j);
            float area = 0.0f;
            const float v = savol(j, mod_storage::zsa(j), area);
            mod_storage::qsa(j) = (v - mod_storage::vsa(j)) / clock.dt_sec;
            mod_storage::vsa(j) = v;
            if (mod_storage::z0sa(j) > mod_storage::zsa(j) && !mod_misc::is_unstable) {
                below_note = true;
                text_out("");
                text_out(storage_warning(mod_storage::zsa(j), st.name, " below storage area invert of ",
                                         mod_storage::z0sa(j)));
            }
            const int32_t m = mod_storage::nsavol(j);
            if (mod_storage::surfa(j) <= 0.0f && m >= 1 && mod_storage::zsa(j) > mod_storage::zsavol(m, j) &&
                !mod_misc::is_unstable) {
                if (j <= mod_misc::is_extrapolated_above_store_a.ubound()) mod_misc::is_extrapolated_above_store_a(j) = true;
                text_out("");
                text_out(storage_warning(mod_storage::zsa(j), st.name, " is above top of storage area curve",
                                         mod_storage::zsavol(m, j)));
            }
        }
    }
    // 11. Changes cleared.
    for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
        mod_storage::dzsa(j) = 0.0f;
        mod_storage::dvsa(j) = 0.0f;
    }
    if (below_note && !mod_misc::is_unstable)
        text_out("          Check all connections to the storage area for elevations below the storage area minimum.");

    // 12. Cumulative volumes.
    if (!mod_time::is_warmup) {
        cc::omi_q_add_a.fill(0.0f);
        cc::is_omi_q_add = false;
        hy_tepo::accumulate_volumes(clock.d_dt_hours);
        if (mod_un_data::is_q_cum) {
            const double s = clock.d_dt_sec;
            for (int32_t n = 1; n <= mod_un_data::q_cum_ics_a.ubound() && n <= cc::q.ubound(); ++n) {
                mod_un_data::q_cum_ics_a(n) += static_cast<double>(cc::q(n)) * s;
                if (n <= mod_un_data::q_lat_ics_best_a.ubound())
                    mod_un_data::q_lat_cum_ics_a(n) += static_cast<double>(mod_un_data::q_lat_ics_best_a(n)) * s;
            }
        }
    }

    // 13. Unconnected storage areas follow their own volume balance.
    if (!keep_sa) {
        for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
            const store& st = mod_data::store_a(j);
            if (!st.is_unconnected || st.is_q2d) continue;
            mod_storage::zsa(j) = st.wsel;
            store_extremes(j);
        }
    }
}

void copy_best(lateral_rows_work& lat) {
    mod_qvx_best::mod_qvx_copy_best();
    modpuls_copy_best();
    latspw_keep_best(lat);
}

void update_dq_error(float dt_h) {
    namespace cc = mod_ccomp;
    cc::dq_error_fix_a.fill(0.0f);
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        const int32_t i1 = mod_cbnd::nodeu(r), i2 = mod_cbnd::noded(r);
        cvar_values c = cvar(0.0f, cc::q(i1), cc::z(i1), i1);
        cvar_values c0 = cvar(0.0f, cc::q_prev_a(i1), cc::z_prev_a(i1), i1);
        for (int32_t k = i1; k < i2; ++k) {
            const cvar_values n1 = cvar(0.0f, cc::q(k + 1), cc::z(k + 1), k + 1);
            const cvar_values n0 = cvar(0.0f, cc::q_prev_a(k + 1), cc::z_prev_a(k + 1), k + 1);
            const float lc = mod_cxs::slgch(k), lv = mod_cxs::slgv(k);
            const float v = (c.ac + n1.ac) * lc + (c.av + n1.av + c.s + n1.s) * lv;
            const float v0 = (c0.ac + n0.ac) * lc + (c0.av + n0.av + c0.s + n0.s) * lv;
            const float qm = 0.5f * ((cc::q_prev_a(k) - cc::q_prev_a(k + 1)) + (cc::q(k) - cc::q(k + 1)));
            cc::dq_error_fix_a(k) = 0.5f * (v0 - v) + qm * dt_h * 3600.0f;
            c = n1;
            c0 = n0;
        }
    }
}

}  // namespace wep
