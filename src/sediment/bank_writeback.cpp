// The station-elevation of a bank cross section after bank change.

#include "sediment/bank_writeback.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "state/se_points.h"
#include "services/mod_writ.h"
#include "services/table_search.h"

namespace wep::bank {
namespace {

const float m_ft = 0.3048f;

// Room for c points in line 1, keeping its points.
void grow_line(se_data_line& line, const sed_bank_xs& rec, int32_t c) {
    if (c <= line.num_max && line.sta_a.ubound() >= c) return;
    const std::vector<float> s(line.sta_a.begin(), line.sta_a.end()), e(line.el_a.begin(), line.el_a.end());
    if (rec.nxs >= 1 && rec.nxs <= mod_data::se_data_a.ubound() && mod_data::se_data_a(rec.nxs).line_a.ubound() >= 1 &&
        &mod_data::se_data_a(rec.nxs).line_a(1) == &line) {
        mod_data::md_init_se_data_points_realloc(rec.nxs, 1, c);
    } else {
        line.sta_a.allocate(c);
        line.el_a.allocate(c);
        line.num_max = c;
    }
    for (std::size_t i = 0; i < s.size() && static_cast<long>(i) < c; ++i) {
        line.sta_a(static_cast<long>(i) + 1) = s[i];
        line.el_a(static_cast<long>(i) + 1) = e[i];
    }
}

// The ground line after bank change is kept a line the hydraulics can take, as the
// geometry reader accepts ground lines: stations that never decrease, no point given twice, no
// vertical wall without width, the section's own ends. The bank model can leave a turned-
// back profile (the overhang pass is not repeated after the retreat scaling, a failure
// plane can come out beyond the section's end and move the profile's first point there),
// and such a line makes the water-surface search fail. So:
// 1. a point that stands channelward of the next point toward the channel is pulled back
//    onto that point's station (the rule of the toe scour's overhang pass);
// 2. points beyond the section's first (last) station are brought to it; of the points
//    then at the end station the line keeps the outermost one when it is higher than the
//    innermost one, and the innermost one (a vertical wall at the section's end);
// 3. a point equal to the one before it, and the middle one of three points at one
//    station that lies above or below both (a wall without width), are dropped.
void keep_ground_line_sound(se_data_line& line, float x1, float xn, bool is_left) {
    const int32_t n = line.num;
    if (n < 2) return;
    std::vector<float> s(static_cast<std::size_t>(n)), e(s.size());
    for (int32_t i = 1; i <= n; ++i) {
        s[static_cast<std::size_t>(i - 1)] = line.sta_a(i);
        e[static_cast<std::size_t>(i - 1)] = line.el_a(i);
    }
    // 1. Overhangs pulled back toward the bank's landward side.
    if (is_left) {
        for (std::size_t j = s.size() - 1; j-- > 0;) s[j] = std::min(s[j], s[j + 1]);
    } else {
        for (std::size_t j = 1; j < s.size(); ++j) s[j] = std::max(s[j], s[j - 1]);
    }
    // 2. The section's ends.
    if (s.front() < x1) {
        std::size_t k = 0;
        for (std::size_t j = 0; j < s.size(); ++j) {
            if (s[j] <= x1) {
                s[j] = x1;
                k = j;
            }
        }
        if (k > 0) {
            std::vector<float> ns, ne;
            if (e[0] > e[k]) {
                ns.push_back(s[0]);
                ne.push_back(e[0]);
            }
            ns.insert(ns.end(), s.begin() + static_cast<long>(k), s.end());
            ne.insert(ne.end(), e.begin() + static_cast<long>(k), e.end());
            s.swap(ns);
            e.swap(ne);
        }
    }
    if (s.back() > xn) {
        std::size_t k = s.size() - 1;
        for (std::size_t j = s.size(); j-- > 0;) {
            if (s[j] >= xn) {
                s[j] = xn;
                k = j;
            }
        }
        if (k + 1 < s.size()) {
            const float e_end = e.back();
            const bool higher = e_end > e[k];
            s.resize(k + 1);
            e.resize(k + 1);
            if (higher) {
                s.push_back(xn);
                e.push_back(e_end);
            }
        }
    }
    // 3. Repeated points and walls without width.
    std::vector<float> os, oe;
    for (std::size_t j = 0; j < s.size(); ++j) {
        os.push_back(s[j]);
        oe.push_back(e[j]);
        for (bool changed = true; changed;) {
            changed = false;
            const std::size_t m = os.size();
            if (m >= 2 && os[m - 1] == os[m - 2] && oe[m - 1] == oe[m - 2]) {
                os.pop_back();
                oe.pop_back();
                changed = true;
            } else if (m >= 3 && os[m - 1] == os[m - 2] && os[m - 2] == os[m - 3]) {
                const float a = oe[m - 3], b = oe[m - 2], c = oe[m - 1];
                if ((b > a && b > c) || (b < a && b < c)) {
                    os.erase(os.end() - 2);
                    oe.erase(oe.end() - 2);
                    changed = true;
                }
            }
        }
    }
    for (std::size_t j = 0; j < os.size(); ++j) {
        line.sta_a(static_cast<long>(j) + 1) = os[j];
        line.el_a(static_cast<long>(j) + 1) = oe[j];
    }
    line.num = static_cast<int32_t>(os.size());
}

}  // namespace

void bank_ground_line_update(const sed_con_rec& con, sed_xs& xs_sed, sed_sta& sta, const se_line& ground,
                             sed_bank_xs& rec, bool is_left, se_data& se, const bank_change& ch) {
    sed_bank_side& w = rec.input;
    sed_bank_side& side = is_left ? rec.left : rec.right;
    const int32_t nl = w.num_layer;
    for (int32_t k = 1; k <= nl; ++k) {
        w.ly_area_fail_a(k) = w.ly_area_fail_a(k) / 0.3048 / 0.3048;
        w.ly_area_toe_a(k) = w.ly_area_toe_a(k) / 0.3048 / 0.3048;
    }
    const float x1 = ground.sta(1), e1 = ground.el(1);
    const float xn = ground.sta(ground.num), en = ground.el(ground.num);

    // Top and toe held within the section.
    float t;
    if (is_left) {
        t = ch.sta_toe / m_ft;
        if (x1 > t) {
            t = x1;
            side.sta_toe = static_cast<double>(x1 * m_ft);
        } else {
            side.sta_toe = static_cast<double>(ch.sta_toe);
        }
        const float p = ch.sta_top / m_ft;
        if (x1 > p) {
            side.sta_top = static_cast<double>(x1 * m_ft);
            side.el_top = static_cast<double>(e1 * m_ft);
        } else {
            side.sta_top = static_cast<double>(ch.sta_top);
            side.el_top = static_cast<double>(ch.el_top);
        }
        if (rec.left.is_toe_at_mov_l) {
            xs_sed.sta_move_l = t;
            sta.ls_sed = t;
        }
    } else {
        t = -(ch.sta_toe / m_ft);
        if (t > xn) {
            t = xn;
            side.sta_toe = static_cast<double>(-(xn * m_ft));
        } else {
            side.sta_toe = static_cast<double>(ch.sta_toe);
        }
        const float p = -(ch.sta_top / m_ft);
        if (p > xn) {
            side.sta_top = static_cast<double>(-(xn * m_ft));
            side.el_top = static_cast<double>(en * m_ft);
        } else {
            side.sta_top = static_cast<double>(ch.sta_top);
            side.el_top = static_cast<double>(ch.el_top);
        }
        if (rec.right.is_toe_at_mov_r) {
            xs_sed.sta_move_r = t;
            sta.rs_sed = t;
        }
    }
    // Top of a failed bank.
    double failed = 0.0;
    for (int32_t k = 1; k <= nl; ++k) failed += w.ly_area_fail_a(k);
    if (failed > 0.0 && ch.intbestfppoint >= 1) {
        float s = static_cast<float>(rec.sta_a(ch.intbestfppoint) / 0.3048);
        const float y = static_cast<float>(rec.el_a(ch.intbestfppoint) / 0.3048);
        if (is_left) {
            s = std::max(s, x1);
            side.sta_top = static_cast<double>(s * m_ft);
        } else {
            const float st = std::min(-s, xn);
            side.sta_top = static_cast<double>(-(st * m_ft));
        }
        side.el_top = static_cast<double>(y * m_ft);
    }

    // The bank profile in feet, section frame.
    const int32_t n0 = rec.num_pts;
    se_line p;
    p.num = n0;
    if (is_left) {
        for (int32_t k = 1; k <= n0; ++k) {
            p.sta(k) = static_cast<float>(rec.sta_a(k) / 0.3048);
            p.el(k) = static_cast<float>(rec.el_a(k) / 0.3048);
        }
        if (n0 >= 1) {
            int pos = 1;
            bool exact = false;
            findct_r(p.sta.data(), n0, t, pos, exact);
            float near_sta;
            if (pos < 1) {
                near_sta = p.sta(1);
            } else if (pos >= n0) {
                near_sta = p.sta(n0);
            } else {
                near_sta = (t - p.sta(pos) <= p.sta(pos + 1) - t) ? p.sta(pos) : p.sta(pos + 1);
            }
            if (std::fabs(near_sta - t) < 1.0e-6f) t = near_sta;
        }
    } else {
        std::vector<double> s(static_cast<std::size_t>(n0)), e(static_cast<std::size_t>(n0));
        for (int32_t k = 1; k <= n0; ++k) {
            s[static_cast<std::size_t>(k - 1)] = static_cast<double>(static_cast<float>(-rec.sta_a(n0 + 1 - k)));
            e[static_cast<std::size_t>(k - 1)] = static_cast<double>(static_cast<float>(rec.el_a(n0 + 1 - k)));
        }
        for (int32_t k = 1; k <= n0; ++k) {
            rec.sta_a(k) = s[static_cast<std::size_t>(k - 1)];
            rec.el_a(k) = e[static_cast<std::size_t>(k - 1)];
            p.sta(k) = static_cast<float>(rec.sta_a(k) / 0.3048);
            p.el(k) = static_cast<float>(rec.el_a(k) / 0.3048);
        }
        t = -static_cast<float>(rec.right.sta_toe / 0.3048);
    }

    // A profile point that is not a number stops the run before the ground line is touched.
    for (int32_t k = 1; k <= p.num; ++k) {
        if (!std::isfinite(p.sta(k)) || !std::isfinite(p.el(k))) {
            mod_writ::error_stop({"Bank failure: point " + std::to_string(k) + " of the bank profile of the cross section at node " +
                                      std::to_string(rec.node) + " is not a number after bank change",
                                  "(sed_bank_se)"});
        }
    }

    // Join position in the ground line.
    se_data_line& line = se.line_a(1);
    const int32_t m = line.num;
    auto S = [&](int32_t i) { return line.sta_a(i); };
    int32_t join = 0;
    auto count = [&]() { return is_left ? p.num + m - join : join - 1 + p.num; };
    // The ground line is replaced over the whole range the profile covered at set-up: a toe
    // that retreated from the profile's last point must not leave the old face behind it.
    const float first_sta = ch.has_end_beg ? std::min(p.sta(1), -static_cast<float>(ch.sta_end_beg / 0.3048)) : p.sta(1);
    const float last_sta =
        ch.has_end_beg ? std::max(p.sta(p.num), static_cast<float>(ch.sta_end_beg / 0.3048)) : p.sta(p.num);
    if (!is_left) {
        int pos = 1;
        bool exact = false;
        findct(line.sta_a.data(), m, first_sta, pos, exact);
        int32_t nn = pos;
        if (nn < m && S(nn + 1) == S(nn)) ++nn;
        if (nn > 1 && nn <= m && !exact && std::fabs(S(nn) - t) > std::fabs(S(nn - 1) - t)) --nn;
        join = nn;
    } else {
        int pos = 1;
        bool exact = false;
        findct_r(line.sta_a.data(), m, last_sta, pos, exact);
        int32_t mm = pos;
        if (mm > 1 && S(mm - 1) == S(mm)) --mm;
        if (mm >= 1 && mm < m && !exact && std::fabs(S(mm) - t) > std::fabs(S(mm + 1) - t)) ++mm;
        join = mm;
    }
    grow_line(line, rec, count());

    // Thinning of the profile.
    if (is_left) {
        float o = static_cast<float>(w.sta_toe_org / 0.3048);
        if (o > t + 0.2f) {
            int ntoe = 1, norg = 1;
            bool exact = false;
            findct(p.sta.data(), p.num, t, ntoe, exact);
            findct_r(p.sta.data(), p.num, o, norg, exact);
            if (!exact) {
                if (norg < 1) {
                    o = p.sta(1);
                } else if (norg >= p.num) {
                    o = p.sta(p.num);
                } else {
                    o = (o - p.sta(norg) < p.sta(norg + 1) - o) ? p.sta(norg) : p.sta(norg + 1);
                }
            }
            if (norg - ntoe >= 4) se_filter_top_toe(p, 0.02f, is_left, o, t);
        }
    } else {
        float o = -static_cast<float>(w.sta_toe_org / 0.3048);
        if (o < t - 0.2f) {
            int ntoe = 1, norg = 1;
            bool exact = false;
            findct_r(p.sta.data(), p.num, t, ntoe, exact);
            findct(p.sta.data(), p.num, o, norg, exact);
            if (!exact) {
                if (norg <= 1) {
                    o = p.sta(1);
                } else if (norg > p.num) {
                    o = p.sta(p.num);
                } else {
                    o = (p.sta(norg) - o < o - p.sta(norg - 1)) ? p.sta(norg) : p.sta(norg - 1);
                }
            }
            if (ntoe - norg >= 4) se_filter_top_toe(p, 0.02f, is_left, o, t);
        }
    }
    if (p.num > 600 || count() > se_line_max) se_filter_top_toe(p, 0.02f, is_left, p.sta(1), p.sta(p.num));
    const int32_t c = count();
    if (c > se_line_max) {
        mod_writ::error_stop({"Bank failure: the ground line of the cross section at node " + std::to_string(rec.node) +
                                  " would hold " + std::to_string(c) + " points after bank change (at most 750)",
                              "(sed_bank_se)"});
    }
    grow_line(line, rec, c);
    if (is_left) {
        std::vector<float> rs, re;
        for (int32_t i = join + 1; i <= m; ++i) {
            rs.push_back(line.sta_a(i));
            re.push_back(line.el_a(i));
        }
        for (int32_t i = 1; i <= p.num; ++i) {
            line.sta_a(i) = p.sta(i);
            line.el_a(i) = p.el(i);
        }
        for (std::size_t i = 0; i < rs.size(); ++i) {
            line.sta_a(p.num + 1 + static_cast<long>(i)) = rs[i];
            line.el_a(p.num + 1 + static_cast<long>(i)) = re[i];
        }
    } else {
        for (int32_t i = 1; i <= p.num; ++i) {
            line.sta_a(join + i - 1) = p.sta(i);
            line.el_a(join + i - 1) = p.el(i);
        }
    }
    line.num = c;
    keep_ground_line_sound(line, x1, xn, is_left);

    // Volumes (ft3) and masses (tons) by class.
    const float len = (xs_sed.length_us_cv + xs_sed.length_ds_cv) * 0.5f;
    double sum_toe = 0.0, sum_fail = 0.0;
    for (int32_t k = 1; k <= nl; ++k) {
        sum_toe += w.ly_area_toe_a(k);
        sum_fail += w.ly_area_fail_a(k);
    }
    w.vol_toe = static_cast<double>(len) * sum_toe;
    w.vol_fail = static_cast<double>(len) * sum_fail;
    float vol_failure[num_class_max] = {}, vol_toe[num_class_max] = {};
    for (int32_t k = 1; k <= nl; ++k) {
        const float vf = static_cast<float>(static_cast<double>(len) * w.ly_area_fail_a(k));
        const float vt = static_cast<float>(static_cast<double>(len) * w.ly_area_toe_a(k));
        for (int32_t j = 1; j <= num_class_max; ++j) {
            const double g = w.frac_a(k, j);
            w.vol_class_a(j) += g * static_cast<double>(vf + vt);
            vol_failure[j - 1] = static_cast<float>(vol_failure[j - 1] + g * vf);
            vol_toe[j - 1] = static_cast<float>(vol_toe[j - 1] + g * vt);
        }
    }
    float mf = 0.0f, mt = 0.0f;
    for (int32_t j = std::max(1, con.class_first); j <= std::min(num_class_max, con.class_last); ++j) {
        const float u = mod_sed::unit_weight_tons_a(j);
        w.mass_class_a(j) = static_cast<double>(u) * w.vol_class_a(j);
        mf += vol_failure[j - 1] * u;
        mt += vol_toe[j - 1] * u;
    }
    for (int32_t j = 1; j <= num_class_max; ++j) rec.mass_class(j) += w.mass_class_a(j);
    side.mass_fail = static_cast<double>(mf);
    side.mass_toe = static_cast<double>(mt);
    side.fos = w.fos;
    side.vol_fail = w.vol_fail;
    side.vol_toe = w.vol_toe;
}

void sed_bank_se(const sed_con_rec& con, sed_xs& xs_sed, sed_sta& sta, xs_i& xs, sed_bank_xs& rec, bool is_left,
                 se_data& se, const bank_change& ch) {
    bank_ground_line_update(con, xs_sed, sta, xs.se, rec, is_left, se, ch);
    md_xs_i(xs_sed.node, xs);
}

}  // namespace wep::bank
