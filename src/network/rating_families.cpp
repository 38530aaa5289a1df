#include "network/rating_families.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/io_error.h"
#include "core/text.h"
#include "network/network_matrix.h"
#include "network/network_properties.h"
#include "network/skyline.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "services/unit_table.h"
#include "model_services/file_set.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/unsteady_arrays.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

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

float tw_of(const fam_rc& f, int32_t k) { return f.curve(k).tw_elev; }

// Upper curve N2 (2..nc) of the pair that brackets the tailwater zt, searched from the
// family's curve hint; is_past is set when an upward search ran past the last curve.
int32_t upper_curve(fam_rc& f, float zt, bool& is_past) {
    const int32_t nc = f.num_curves;
    int32_t h = std::min(std::max(f.curve_start, 1), nc);
    int32_t n2 = 2;
    is_past = false;
    if (zt > tw_of(f, h)) {
        n2 = nc;
        is_past = true;
        for (int32_t k = h + 1; k <= nc; ++k)
            if (zt < tw_of(f, k)) {
                n2 = k;
                is_past = false;
                break;
            }
    } else if (h >= 2) {
        for (int32_t k = h; k >= 2; --k)
            if (zt > tw_of(f, k - 1)) {
                n2 = k;
                break;
            }
    }
    n2 = std::max(n2, 2);
    f.curve_start = n2;
    return n2;
}

// Flow of curve k at headwater z, with its slope dQ/dz.
float curve_flow(sub_rc& c, float z, float& slope) {
    float q = 0.0f;
    aray_int_dz(c.hw_elev.v, c.flow.v, c.num_pt, z, c.pt_start, q, slope);
    return q;
}
// Headwater of curve k for flow q, with its slope dz/dQ.
float curve_head(sub_rc& c, float q, float& slope) {
    float z = 0.0f;
    aray_int_dz(c.flow.v, c.hw_elev.v, c.num_pt, q, c.pt_start, z, slope);
    return z;
}
float curve_head(sub_rc& c, float q) {
    float z = 0.0f;
    aray_int(c.flow.v, c.hw_elev.v, c.num_pt, q, c.pt_start, z);
    return z;
}

// Free-flow flow at headwater z (extrapolating), with its slope.
float free_flow_at(fam_rc& f, float z, float& slope) {
    int iend = 0;
    return yiint(z, f.free_elev.v, f.free_flow.v, f.num_free, f.free_start, slope, iend);
}
// Free-flow headwater for flow q (extrapolating), with its slope dz/dQ.
float free_head_at(fam_rc& f, float q, float& slope) {
    int iend = 0;
    return yiint(q, f.free_flow.v, f.free_elev.v, f.num_free, f.free_start, slope, iend);
}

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

// Properties of one end of a structure segment: area, its stage derivative, velocity and
// momentum coefficient. The conveyance share and the coefficient keep their last values
// when the total conveyance or the channel area is zero.
struct end_props {
    float a = 0.0f, da = 0.0f, v = 0.0f, beta = 1.0f;
};
end_props end_properties(int32_t ics, float q, float z, float& phi, float& beta) {
    const cvar_values c = cvar(mod_cxs::xmile(ics), q, z, ics);
    end_props e;
    e.a = c.ac + c.av;
    e.da = c.dac + c.dav;
    const float k = c.cch + c.cv;
    if (k != 0.0f) phi = c.cch / k;
    if (q == 0.0f) {
        beta = 1.0f;
    } else if (c.ac != 0.0f && k != 0.0f) {
        const float qc = phi * q, qv = (1.0f - phi) * q;
        const float b = ((c.av > 0.0f ? qv * qv / c.av : 0.0f) + qc * qc / c.ac) / (q * q / e.a);
        if (!std::isnan(b)) beta = b;
    }
    e.beta = beta;
    e.v = e.a != 0.0f ? q / e.a : 0.0f;
    return e;
}

// The end values of interior boundary ibc, the array grown to the boundary count when it
// was sized for fewer (a model assembled without the allocation of the table-file reader).
family_ends& family_ends_of(int32_t ibc) {
    Array1<family_ends>& a = varo_ibc::family_ends_a;
    if (a.ubound() < ibc) a.reallocate(std::max<int32_t>(ibc, mod_ibc::nibc));
    return a(ibc);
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

rc_flow rating_curve_get_flow(float zh, float zt, fam_rc& f) {
    rc_flow r;
    const int32_t nc = f.num_curves;
    if (nc < 2 || zt < tw_of(f, 1)) {
        r.is_extrapolated_tw = true;
        return r;
    }
    if (zt > tw_of(f, nc)) r.is_extrapolated_tw = r.is_extrapolated_q = true;
    bool is_past = false;
    const int32_t n2 = upper_curve(f, zt, is_past);
    const int32_t n1 = n2 - 1;
    sub_rc& c1 = f.curve(n1);
    sub_rc& c2 = f.curve(n2);
    if (zh > c2.hw_elev(c2.num_pt)) {
        r.is_extrapolated_tw = true;
        r.q = r.dq_dzh = r.dq_dzt = 0.0f;
        return r;
    }
    const float tw1 = c1.tw_elev, tw2 = c2.tw_elev;
    const float wf1 = (tw2 - zt) / (tw2 - tw1), wf2 = (zt - tw1) / (tw2 - tw1);

    // Special case: each curve read at its own tailwater plus the head zh - zt.
    if (!mod_un_custom::custom(42) && (zh <= tw2 || zh >= c1.hw_elev(c1.num_pt))) {
        const float h = zh - zt;
        float qk[2], dk[2];
        sub_rc* cs[2] = {&c1, &c2};
        for (int m = 0; m < 2; ++m) {
            sub_rc& c = *cs[m];
            const float hw = c.tw_elev + h;
            if (hw > c.hw_elev(c.num_pt)) {
                qk[m] = free_flow_at(f, hw, dk[m]);
            } else {
                qk[m] = curve_flow(c, hw, dk[m]);
            }
        }
        r.q = wf1 * qk[0] + wf2 * qk[1];
        r.dq_dzh = wf1 * dk[0] + wf2 * dk[1];
        r.dq_dzt = -r.dq_dzh;
        return r;
    }

    // Normal case: walk down the flows until the tailwater-weighted headwater brackets zh.
    auto weighted_head = [&](float q) { return wf1 * curve_head(c1, q) + wf2 * curve_head(c2, q); };
    int pos = 1;
    bool exact = false;
    findct(c1.hw_elev.v, c1.num_pt, zh, pos, exact);
    float qh = c1.flow(std::min(pos, c1.num_pt));
    float wh = weighted_head(qh);
    float ql = 0.0f, wl = 0.0f;
    bool is_converged = false;
    for (int32_t pass = 1;; ++pass) {
        auto last_below = [&](const sub_rc& c) {
            int32_t j = 1;
            for (int32_t k = 1; k <= c.num_pt; ++k)
                if (c.flow(k) < qh) j = k;
            return j;
        };
        const int32_t j1 = last_below(c1), j2 = last_below(c2);
        ql = std::max(c1.flow(j1), c2.flow(j2));
        wl = weighted_head(ql);
        if (pass > 500) break;
        if (zh >= wl || ql == 0.0f || (j1 == 1 && j2 == 1)) {
            is_converged = true;
            break;
        }
        qh = ql;
        wh = wl;
    }
    if (is_converged) {
        intrpt(wl, wh, zh, ql, qh, r.q);
        r.dq_dzh = wh != wl ? (qh - ql) / (wh - wl) : 0.0f;
    } else {
        // Bisection on the flow between the curves' flows around zh.
        pos = 1;
        findct(c1.hw_elev.v, c1.num_pt, zh, pos, exact);
        qh = c1.flow(std::min(pos, c1.num_pt));
        pos = c2.num_pt;
        findct_r(c2.hw_elev.v, c2.num_pt, zh, pos, exact);
        ql = c2.flow(std::max(pos, 1));
        wh = rating_curve_get_wsel(qh, zt, f, zh).zh;
        wl = rating_curve_get_wsel(ql, zt, f, zh).zh;
        float qt = 0.5f * (qh + ql);
        for (int32_t trial = 1; trial <= 100; ++trial) {
            qt = 0.5f * (qh + ql);
            const float w = rating_curve_get_wsel(qt, zt, f, zh).zh;
            if (w > zh) {
                qh = qt;
                wh = w;
            } else {
                ql = qt;
                wl = w;
            }
            if (wh - wl > 0.001f) r.dq_dzh = (qh - ql) / (wh - wl);
            if (wh - wl <= 0.002f || ((qh != 0.0f && (qh - ql) / qh < 0.01f) && wh - wl < 0.005f)) break;
        }
        r.q = qt;
    }
    float s_unused = 0.0f;
    const float q1 = curve_flow(c1, zh, s_unused), q2 = curve_flow(c2, zh, s_unused);
    r.dq_dzt = (q2 - q1) / (tw2 - tw1);
    return r;
}

rc_wsel rating_curve_get_wsel(float q, float zt, fam_rc& f, float zh_in) {
    rc_wsel r;
    r.zh = zh_in;
    const int32_t nc = f.num_curves;
    if (nc < 2) {
        r.is_extrapolated_q = true;
        return r;
    }
    const sub_rc& first = f.curve(1);
    if (q >= first.flow(first.num_pt) && tw_of(f, 1) >= zt) {
        r.is_extrapolated_q = true;
        return r;
    }
    if (zt > tw_of(f, nc)) r.is_tw_high = true;
    bool is_past = false;
    const int32_t n2 = upper_curve(f, zt, is_past);
    // A tailwater below the lowest curve lies outside the curves as well: there the family
    // gives no submerged flow and its free-flow curve governs.
    if (is_past || zt < tw_of(f, 1)) r.is_extrapolated_tw = true;
    sub_rc& c1 = f.curve(n2 - 1);
    sub_rc& c2 = f.curve(n2);
    if (q > c2.flow(c2.num_pt)) r.is_extrapolated_q = true;
    float d1 = 0.0f, d2 = 0.0f;
    float hw1 = 0.0f;
    if (q > c1.flow(c1.num_pt)) {
        hw1 = free_head_at(f, q, d1);
    } else {
        hw1 = curve_head(c1, q, d1);
    }
    const float hw2 = curve_head(c2, q, d2);
    const float tw1 = c1.tw_elev, tw2 = c2.tw_elev;
    intrpt(tw1, tw2, zt, hw1, hw2, r.zh);
    r.dzh_dzt = (hw2 - hw1) / (tw2 - tw1);
    r.dzh_dq = d1 + (zt - tw1) * (d2 - d1) / (tw2 - tw1);
    float s1 = 0.0f, s2 = 0.0f;
    const float q1 = curve_flow(c1, r.zh, s1), q2 = curve_flow(c2, r.zh, s2);
    intrpt(q1, q2, q, s1, s2, r.dq_dzh);
    r.dq_dzt = (q2 - q1) / (tw2 - tw1);
    return r;
}

rc_free rating_curve_get_flow_free(float zh, fam_rc& f) {
    rc_free r;
    aray_int_dz(f.free_elev.v, f.free_flow.v, f.num_free, zh, f.free_start, r.q, r.dq_dzh);
    r.is_extrapolated_q = zh > f.free_elev(f.num_free);
    return r;
}

float rc_qfree(int32_t r, float q1, float zhf, float s, float z1, float z2, int32_t direction) {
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
    mod_ccomp::b(r) = rhs;
    return rhs;
}

void one_way_flow(int32_t /*s*/, int32_t i, int32_t i2) {
    using namespace mod_ccomp;
    const float th = theta();
    const int32_t r = irowz(i);
    skycpt(r, -th, 0.0f, th, 0.0f);
    b(r) = q(i) - q(i2);
    skympt(r + 1, 0.0f, 0.0f, -1.0f, 0.0f);
    b(r + 1) = q(i2);
}

float rchy(int32_t ibc, int32_t iteration, int32_t i1, int32_t i) {
    (void)iteration;
    using namespace mod_ccomp;
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    family_check(con.table_pt, [&con] {
        return "the structure at river " + rtrim(con.river_name) + ", reach " + rtrim(con.reach_name) +
               ", station " + rtrim(con.river_station);
    });
    fam_rc& f = mod_data::fam_rc_a(con.table_pt);
    ibc_qvx& res = mod_qvx_best::ibc_qvx_a(ibc);
    const float th = theta();
    const float g = mod_data::gravity;
    const int32_t i2 = i + 1;
    const int32_t r = irowz(i);
    const float z1 = ze(i), z2 = ze(i2);
    float q1 = min_flow(qe(i)), q2 = min_flow(qe(i2));
    float zh = q2 > 0.0f ? z1 : z2;
    float zt = q2 > 0.0f ? z2 : z1;
    float zhs = zh;
    float dq_dzhw = 0.0f, dq_dztw = 0.0f;

    // The conveyance share and momentum coefficient of each end keep their last values,
    // each structure its own.
    family_ends& ends = family_ends_of(ibc);
    const end_props e1 = end_properties(i1, q1, z1, ends.phi1, ends.beta1);
    const end_props e2 = end_properties(i1 + 1, q2, z2, ends.phi2, ends.beta2);

    bool is_blocked = false;
    const int32_t d = f.flow_dir;
    if (is_one_way(d)) {
        const int32_t s = z1 >= z2 ? 1 : -1;
        if (s != d) {
            one_way_flow(s, i, i2);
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
        if (!mod_un_custom::custom(90)) carry_extrapolated_mark(ibc);
        const int32_t nf = f.num_free;
        float dzhf = 0.0f;
        const float zhf = free_head_at(f, std::fabs(q1), dzhf);
        if (std::fabs(q1) > f.free_flow(nf)) mark_extrapolated(res, true);
        const rc_wsel w = rating_curve_get_wsel(std::fabs(q2), zt, f, zhs);

        if (!mod_un_custom::custom(90)) {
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
            exact_continuity(i);
            if (zhs <= zhf || w.is_extrapolated_q) {
                rc_qfree(r + 1, q1, zhf, dzhf, z1, z2, f.frc_int);
            } else {
                // The structure as a head loss sh inside the momentum balance of the segment.
                const float dx = mod_cxs::slgch(i1);
                const float t = th / dx;
                const float abar = 0.5f * (e1.a + e2.a);
                const float gg = t * g * abar;
                float ca = -e1.v * e1.beta * t;
                float cc = e2.v * e2.beta * t;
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
                b(r + 1) = -((e2.beta * e2.v - e1.beta * e1.v) * q1 / dx + g * abar * (z2 - z1) / dx +
                             g * abar * sh / dx);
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
            b(r) = (q1 - q2) * sgn;
            const float c[4] = {is_reverse ? 0.0f : th, is_reverse ? th * dqs_dzt : -th * dqs_dzh,
                                is_reverse ? -th : 0.0f, is_reverse ? th * dqs_dzh : -th * dqs_dzt};
            skympt(r + 1, c[0], c[1], c[2], c[3]);
            b(r + 1) = is_reverse ? -qs - q2 : qs - q1;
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

void rating_curve_xsec2(xs_i& xs, int32_t nsec) {
    using namespace mod_ccomp;
    md_xs_i(nsec, xs);
    const in_rc& rc = xs.in_rc;
    if (rc.num < 2) return;
    const int32_t i = mod_tepo::node2ics(nsec);
    const int32_t i2 = i + 1;
    const int32_t r = irowz(i);
    const float z1 = ze(i), z2 = ze(i2);
    const float q1 = min_flow(qe(i)), q2 = min_flow(qe(i2));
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
        rc_qfree(r + 1, q1, zr, s, z1, z2, d);
    } else {
        exact_continuity(i);
        skympt(r + 1, 0.0f, theta(), 0.0f, 0.0f);
        b(r + 1) = theta() * (zt - ze(i));
    }
}

void rating_curve_xsec(xs_i& xs) {
    for (int32_t k = 1; k <= mod_misc::num_nsec_rating; ++k) {
        const int32_t nsec = mod_misc::nsec_rating_pt_a(k);
        if (nsec < 1 || nsec > mod_data::node_a.ubound()) continue;
        const int32_t rn = mod_data::node_a(nsec).reach_pt;
        if (rn < 1 || rn > mod_data::reach.ubound()) continue;
        const bool is_ds_end = rn <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(rn).is_ds_store;
        if (nsec == mod_data::reach(rn).node_last && is_ds_end) continue;  // the downstream boundary row applies it
        rating_curve_xsec2(xs, nsec);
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
        const float qf = free_flow_at(f, zh, dqf);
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
