// Families of rating curves in the network: the rows of a reach segment spanned by a
// structure given by a family, the one-way blocking rows and the rows of cross sections that
// carry their own stage-flow rating. The look-ups in a family's curves that these rows use
// (`rating_curve_get_flow`, `rating_curve_get_wsel`, `rating_curve_get_flow_free`) are in
// structures/rating_curve_lookup.h, shared with the starting profile across a crossing.

#include "network/rating_families.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/io_error.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/network_segment_rows.h"
#include "network/skyline.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "structures/rating_curve_lookup.h"

namespace wep {

namespace {

// A flow raised in magnitude to at least 0.001, keeping its sign (0 becomes +0.001).
float min_flow(float q) {
    if (std::fabs(q) >= 0.001f) return q;
    return q < 0.0f ? -0.001f : 0.001f;
}

// Listing of the flow-form rows of a structure ("IB_NEW") on unit 731, a file named after
// the run (project stem, "ibnew", run number). When the file cannot be opened the rows are
// not listed: the listing is a diagnostic and the run does not depend on it.
constexpr int listing_unit = 731;
bool is_listing_failed = false;

void list_mom_flow(int32_t node, float q1, float q2, const float (&c)[4]) {
    if (is_listing_failed) return;
    if (!units::is_open(listing_unit)) {
        try {
            units::open(listing_unit, file_set::names.prj + "ibnew" + file_set::names.nnb, UnitForm::text,
                        OpenStatus::replace, 0);
        } catch (const IoError&) {
            is_listing_failed = true;
            return;
        }
    }
    units::write_line(listing_unit, "");
    units::write_line(listing_unit, fmt::list("MOM FLOW"));
    units::write_line(listing_unit, fmt::list(node, q1, q2));
    units::write_line(listing_unit, fmt::list(c[0], c[1], c[2], c[3]));
}

// A one-way family passes flow in one direction only; any value other than +1 and -1
// lets the flow go both ways.
bool is_one_way(int32_t d) { return d == 1 || d == -1; }

// Item 10 of the result record: the flow lies above the rating curve (not in an unstable run
// when `is_guarded`).
void mark_extrapolated(ibc_qvx& res, bool is_guarded) {
    if (!is_guarded || !mod_misc::is_unstable) res.is_extrapolated = true;
}

// Carries the mark of the best iteration into the per-boundary warning and clears the mark
// of the current record.
void carry_extrapolated_mark(int32_t ibc) {
    if (mod_qvx_best::ibc_qvx_best_a(ibc).is_extrapolated &&
        ibc <= mod_misc::is_extrapolated_above_rating_curve_a.ubound())
        mod_misc::is_extrapolated_above_rating_curve_a(ibc) = true;
    mod_qvx_best::ibc_qvx_a(ibc).is_extrapolated = false;
}

// Area and its stage derivative at one end of a structure segment.
struct end_props {
    float a = 0.0f, da = 0.0f;
};
end_props end_properties(int32_t ics, float q, float z) {
    const cvar_values c = cvar(mod_cxs::xmile(ics), q, z, ics);
    return {c.ac + c.av, c.dac + c.dav};
}

}  // namespace

// ---------------------------------------------------------------------------

void family_check(int32_t k, const std::string& what) {
    family_check(k, [&what] { return what; });
}

void family_check(int32_t k, const std::function<std::string()>& what) {
    auto stop = [&](const std::string& why) {
        mod_writ::error_stop({"The family of rating curves of " + what() + " cannot be used:", why,
                              "The computation cannot continue."});
    };
    if (k < 1 || k > mod_data::fam_rc_a.ubound()) stop("it names family " + std::to_string(k) + ", which does not exist.");
    const fam_rc& f = mod_data::fam_rc_a(k);
    if (f.num_free < 2) stop("its free-flow curve has fewer than two points.");
    if (f.num_curves == 1) stop("it has a single submerged curve (none, or at least two, are needed).");
    for (int32_t j = 1; j <= f.num_curves; ++j) {
        if (f.curve(j).num_pt < 2) stop("submerged curve " + std::to_string(j) + " has fewer than two points.");
        if (j >= 2 && !(f.curve(j).tw_elev > f.curve(j - 1).tw_elev))
            stop("the tailwater elevations of its submerged curves do not rise.");
    }
}

float rc_qfree(const rows_context& cx, int32_t r, float q1, float zhf, float s, float z1, float z2, int32_t direction) {
    float rhs = 0.0f;
    if (q1 > 0.0f && direction >= 0) {
        skympt(r, s, -1.0f, 0.0f, 0.0f);
        rhs = z1 - zhf;
    } else if (q1 < 0.0f && direction <= 0) {
        skympt(r, 0.0f, 0.0f, -s, -1.0f);
        rhs = z2 - zhf;
    } else {
        skympt(r, 1.0f, 0.0f, 0.0f, 0.0f);
        rhs = -q1;
    }
    cx.b(r) = rhs;
    return rhs;
}

void one_way_flow(const rows_context& cx, int32_t /*s*/, int32_t i, int32_t i2) {
    const float th = cx.theta;
    const int32_t r = cx.irowz(i);
    skycpt(r, -th, 0.0f, th, 0.0f);
    cx.b(r) = cx.q(i) - cx.q(i2);
    skympt(r + 1, 0.0f, 0.0f, -1.0f, 0.0f);
    cx.b(r + 1) = cx.q(i2);
}

float rchy(const rows_context& cx, int32_t ibc, int32_t iteration, int32_t i1, int32_t i) {
    (void)iteration;
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    family_check(con.table_pt, [&con] {
        return "the structure at river " + rtrim(con.river_name) + ", reach " + rtrim(con.reach_name) +
               ", station " + rtrim(con.river_station);
    });
    fam_rc& f = mod_data::fam_rc_a(con.table_pt);
    ibc_qvx& res = mod_qvx_best::ibc_qvx_a(ibc);
    const float th = cx.theta;
    const float g = mod_data::gravity;
    const int32_t i2 = i + 1;
    const int32_t r = cx.irowz(i);
    const float z1 = cx.ze(i), z2 = cx.ze(i2);
    float q1 = min_flow(cx.qe(i)), q2 = min_flow(cx.qe(i2));
    float zh = q2 > 0.0f ? z1 : z2;
    float zt = q2 > 0.0f ? z2 : z1;
    float zhs = zh;
    float dq_dzhw = 0.0f, dq_dztw = 0.0f;

    const end_props e1 = end_properties(i1, q1, z1);
    const end_props e2 = end_properties(i1 + 1, q2, z2);

    bool is_blocked = false;
    const int32_t d = f.flow_dir;
    if (is_one_way(d)) {
        const int32_t s = z1 >= z2 ? 1 : -1;
        if (s != d) {
            one_way_flow(cx, s, i, i2);
            is_blocked = true;
        } else if (q2 * static_cast<float>(d) < 0.0f) {
            // Flow against the only direction the structure passes: start from a small
            // flow in that direction.
            q1 = q2 = 0.001f * static_cast<float>(d);
        }
        zh = q2 > 0.0f ? z1 : z2;
        zt = q2 > 0.0f ? z2 : z1;
        zhs = zh;
    }

    if (!is_blocked) {
        if (!mod_un_custom::custom(custom_slot::ib_new)) carry_extrapolated_mark(ibc);
        const int32_t nf = f.num_free;
        float dzhf = 0.0f;
        const float zhf = rating_curve_free_head_at(f, std::fabs(q1), dzhf);
        if (std::fabs(q1) > f.free_flow(nf)) mark_extrapolated(res, true);
        const rc_wsel w = rating_curve_get_wsel(std::fabs(q2), zt, f, zhs);

        if (!mod_un_custom::custom(custom_slot::ib_new)) {
            zhs = w.zh;
            float dsh_dq = w.dzh_dq, dsh_dzt = w.dzh_dzt;
            const float dsh_dzh = 0.0f;
            dq_dzhw = w.dq_dzh;
            dq_dztw = w.dq_dzt;
            if (w.is_tw_high) mark_extrapolated(res, false);
            if (w.is_extrapolated_q && std::fabs(q1) > f.free_flow(nf - 1)) mark_extrapolated(res, false);
            float sh = 0.0f;
            if (w.is_extrapolated_tw && zhf > -1.0e19f && zhf < zhs) {
                zhs = zt;
                dsh_dq = dsh_dzt = 0.0f;
            } else {
                sh = zhs - zt;
                if (q1 < 0.0f) {
                    sh = -sh;
                    dsh_dzt = -dsh_dzt;
                }
            }
            // A flow above the upper submerged curve's last point still has a headwater on
            // that curve continued: where it stands above the free-flow headwater the
            // crossing is drowned (a flood over the road backed up from below, whose curves
            // end where the crossing routine gave no higher headwater), and the free-flow row
            // would put the headwater under the tailwater.
            const bool is_no_head = w.is_extrapolated_q && !w.is_past_curve_end;
            // A tailwater over the free-flow headwater drowns the crossing, whose headwater
            // then stands at least at the tailwater. Where the curves read there give less
            // (read past the ends of curves the crossing routine shortened, or between curves
            // so read), the structure passes the flow for no loss, as over the highest curve:
            // that row meets the free-flow row where the tailwater reaches the free-flow
            // headwater.
            if (!is_no_head && zt > zhf && zhs < zt) {
                zhs = zt;
                sh = 0.0f;
                dsh_dq = dsh_dzt = 0.0f;
            }
            exact_continuity(i);
            if (zhs <= zhf || is_no_head) {
                rc_qfree(cx, r + 1, q1, zhf, dzhf, z1, z2, f.frc_int);
            } else {
                // The structure as a head loss sh inside the momentum balance of the segment.
                // The family's headwater is the stage of the section before the crossing for
                // the flow and the tailwater at the section after it: the change of velocity
                // head between the two sections is in it already, as it is in the free-flow
                // curve. The row carries no change of momentum flux of its own, so that it
                // gives the stage the curves give (zhs) and meets the free-flow row where
                // zhs reaches the free-flow headwater.
                const float dx = mod_cxs::slgch(i1);
                const float t = th / dx;
                const float abar = 0.5f * (e1.a + e2.a);
                const float gg = t * g * abar;
                float ca = 0.0f;
                float cc = 0.0f;
                float cb = 0.5f * g * (z2 - z1) * e1.da * t - g * abar * t + 0.5f * t * g * e1.da * sh;
                float cd = g * abar * t + 0.5f * g * (z2 - z1) * e2.da * t + 0.5f * t * g * e2.da * sh;
                if (q1 >= 0.0f) {
                    cb += 0.5f * gg * dsh_dzh;
                    cd += 0.5f * gg * dsh_dzt;
                    cc += gg * dsh_dq;
                } else {
                    cb += 0.5f * gg * dsh_dzt;
                    cd += 0.5f * gg * dsh_dzh;
                    ca += gg * dsh_dq;
                }
                skympt(r + 1, ca, cb, cc, cd);
                cx.b(r + 1) = -(g * abar * (z2 - z1) / dx + g * abar * sh / dx);
            }
        } else {
            // Flow form: the structure's flow for the two stages.
            zhs = w.zh;
            const rc_flow fl = rating_curve_get_flow(zh, zt, f);
            float qs = fl.q, dqs_dzh = fl.dq_dzh, dqs_dzt = fl.dq_dzt;
            if (fl.is_extrapolated_tw || fl.is_extrapolated_q || !(zhs > zhf)) {
                const rc_free ff = rating_curve_get_flow_free(zh, f);
                qs = ff.q;
                dqs_dzh = ff.dq_dzh;
                dqs_dzt = 0.0f;
            }
            dq_dzhw = dqs_dzh;
            dq_dztw = dqs_dzt;
            const bool is_reverse = q2 <= 0.0f;
            const float sgn = is_reverse ? -1.0f : 1.0f;
            skycpt(r, -th * sgn, 0.0f, th * sgn, 0.0f);
            cx.b(r) = (q1 - q2) * sgn;
            const float c[4] = {is_reverse ? 0.0f : th, is_reverse ? th * dqs_dzt : -th * dqs_dzh,
                                is_reverse ? -th : 0.0f, is_reverse ? th * dqs_dzh : -th * dqs_dzt};
            skympt(r + 1, c[0], c[1], c[2], c[3]);
            cx.b(r + 1) = is_reverse ? -qs - q2 : qs - q1;
            list_mom_flow(i, q1, q2, c);
        }
    }

    // Result record.
    const node& nd = mod_data::node_a(con.node_num);
    res.node = con.node_num;
    res.node_type = nd.node_type;
    res.struct_index = nd.type_pt;
    res.flow = q1;
    res.stage_hw = q2 > 0.0f ? zhs : zt;
    res.stage_tw = q2 > 0.0f ? zt : zhs;
    res.dflow_dstage_hw = dq_dzhw;
    res.reserved1 = dq_dztw;
    if (res.is_extrapolated) mod_misc::is_extrapolated_above_rating_curve_this_time_step = true;
    return q2;
}

void rating_curve_xsec2(const rows_context& cx, xs_i& xs, int32_t nsec) {
    md_xs_i(nsec, xs);
    const in_rc& rc = xs.in_rc;
    if (rc.num < 2) return;
    const int32_t i = mod_tepo::node2ics(nsec);
    const int32_t i2 = i + 1;
    const int32_t r = cx.irowz(i);
    const float z1 = cx.ze(i), z2 = cx.ze(i2);
    const float q1 = min_flow(cx.qe(i)), q2 = min_flow(cx.qe(i2));
    const float zt = q2 > 0.0f ? z2 : z1;
    const int32_t d = q2 > 0.0f ? 1 : -1;
    int pos = 1;
    float zr = 0.0f;
    aray_int(rc.q.v, rc.el.v, rc.num, std::fabs(q2), pos, zr);
    if (zr > zt || !rc.is_not_below) {
        // Interval of the flow in the table (the first one when below it).
        bool exact = false;
        int m = 1;
        findct(rc.q.v, rc.num, std::fabs(q2), m, exact);
        m = std::min(std::max(m, 2), rc.num);
        const float dqm = rc.q(m) - rc.q(m - 1);
        const float s = dqm != 0.0f ? (rc.el(m) - rc.el(m - 1)) / dqm : 0.0f;
        exact_continuity(i);
        rc_qfree(cx, r + 1, q1, zr, s, z1, z2, d);
    } else {
        exact_continuity(i);
        skympt(r + 1, 0.0f, cx.theta, 0.0f, 0.0f);
        cx.b(r + 1) = cx.theta * (zt - cx.ze(i));
    }
}

void rating_curve_xsec(const rows_context& cx, xs_i& xs) {
    for (int32_t k = 1; k <= mod_misc::num_nsec_rating; ++k) {
        const int32_t nsec = mod_misc::nsec_rating_pt_a(k);
        if (nsec < 1 || nsec > mod_data::node_a.ubound()) continue;
        const int32_t rn = mod_data::node_a(nsec).reach_pt;
        if (rn < 1 || rn > mod_data::reach.ubound()) continue;
        const bool is_ds_end = rn <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(rn).is_ds_store;
        if (nsec == mod_data::reach(rn).node_last && is_ds_end) continue;  // the downstream boundary row applies it
        rating_curve_xsec2(cx, xs, nsec);
    }
}

rc_flow rchy_q1d(int32_t ibc, int32_t /*iteration*/, float za, float zb) {
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    fam_rc& f = mod_data::fam_rc_a(con.table_pt);
    ibc_qvx& res = mod_qvx_best::ibc_qvx_a(ibc);
    res.is_extrapolated = false;
    const float zh = std::max(za, zb), zt = std::min(za, zb);
    rc_flow out;
    if (zh > f.free_elev(1)) {
        float dqf = 0.0f;
        const float qf = rating_curve_free_flow_at(f, zh, dqf);
        if (zh > f.free_elev(f.num_free)) mark_extrapolated(res, true);
        const rc_flow qs = rating_curve_get_flow(zh, zt, f);
        if (qf <= qs.q || qs.is_extrapolated_tw || qs.is_extrapolated_q) {
            out.q = qf;
            out.dq_dzh = dqf;
            out.dq_dzt = 0.0f;
            if (qs.is_extrapolated_q) mark_extrapolated(res, true);
        } else {
            out = qs;
        }
    }
    res.node_type = con.node_type;
    res.node = con.node_num;
    res.struct_index = con.struct_pt;
    res.stage_hw = 0.0f;
    res.stage_tw = 0.0f;
    res.flow = out.q;
    res.dflow_dstage_hw = out.dq_dzh;
    if (res.is_extrapolated) mod_misc::is_extrapolated_above_rating_curve_this_time_step = true;
    out.is_extrapolated_tw = out.is_extrapolated_q = false;
    return out;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(is_listing_failed);
}  // namespace wep
