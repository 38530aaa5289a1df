// Soil balance of the erosion steps of the breach model: the growth of the breach's cut through
// the embankment, worked out from the stored geometry alone, against the solids the flow carried
// off and the change of the virtual tanks. soil_account_step covers any sub-process of an open
// overtopping breach (breach top, faces, base); soil_balance and soil_tally the base phase.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "structures/breach_cards.h"
#include "state/breach_dlb_state.h"
#include "structures/breach_step.h"

namespace wep::test {

// A homogeneous 5 m embankment, 4 m crest, faces 1V:2H, 60 m long, with the card defaults
// otherwise: an open pilot channel (pipe 1) or a pipe (pipe 2), erosion law 1 or 2, overtopping
// mode 1 (surface erosion) or 2 (headcut).
inline dlb_state embankment(int pipe, int law, int mode = 1) {
    dlb_state m;
    dlb_default(m);
    m.embankheight = 5.0f;
    m.embankcrest = 4.0f;
    m.slopeup = m.slopedown = 0.5f;
    m.embanklength = 60.0f;
    m.dtdlb = 20.0f;
    m.nsedmod = law;
    m.modovertop = mode;
    m.headcut = mode == 2;
    m.overtop_pipe = pipe;
    m.pilotdepth = 0.2f;
    m.pilotheight = 0.3f;
    m.pilotwidth = pipe == 2 ? 0.3f : 0.5f;
    m.pilotelev = 2.0f;
    m.diaseddlb = 0.0005f;
    m.cohesion = 2000.0f;
    m.coefkd = 2.0e-5f;
    dlb_initialization(m);
    return m;
}

// Soil cut out of the embankment by a breach at the base: bottom width b at elevation zb,
// both walls at tangent t (with one eroding wall the other keeps the breach's side slope),
// through the whole embankment from toe to toe and below its base where zb < 0. Integrated
// numerically over the embankment profile in double precision, independently of the model.
inline double breach_cut_volume(const dlb_state& m, double b, double zb, double t) {
    const double x0 = m.xuptoe, x1 = m.xdowntoe;
    const int n = 20000;
    const double dx = (x1 - x0) / n;
    double v = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = x0 + (i + 0.5) * dx;
        const double s = std::min<double>(m.embankheight, std::min((x - x0) * m.slopeup, (x1 - x) * m.slopedown));
        const double d = std::max(0.0, s - zb);
        v += (b * d + d * d / t) * dx;
    }
    return v;
}

// Cross-section of the breach cut at x in an open overtopping breach: the reach that x lies in
// (0 upstream face, 1 breach top, 2 downstream face; 1 everywhere once the breach is at the
// base), the bottom width there and the depth d of the cut below the embankment surface.
struct cut_section {
    int reach = 1;
    double b = 0.0, d = 0.0;
};
inline cut_section breach_section(const dlb_state& m, double x, bool as_base) {
    const double x0 = m.xuptoe, x1 = m.xdowntoe;
    const double s = std::min<double>(m.embankheight, std::min((x - x0) * m.slopeup, (x1 - x) * m.slopedown));
    cut_section c;
    double zb = m.zbbreach;
    c.b = m.widthbreach;
    if (!as_base && x < m.xupbrink) {
        c.reach = 0;
        zb = (x - x0) * m.slopeup_n;
        c.b = m.widthupslope;
    } else if (!as_base && x > m.xdownbrink) {
        c.reach = 2;
        zb = (x1 - x) * m.slopedown_n;
        c.b = m.widthdownslope;
    }
    c.d = std::max(0.0, s - zb);
    return c;
}

// The soil account of one step of an open overtopping breach in any phase, from the stored
// geometry before and after it (both walls at the tangent t, section b d + d^2 / t, integrated
// from toe to toe in double precision). The model applies each reach's lowering dz and widening
// db linearly at the geometry before the step: the growth of the cut then exceeds the soil it
// accounts by the products of the step's changes, and by the change of the strips that pass
// from one reach to another (a brink that moves hands its strip to the next reach, with that
// reach's width and bottom). Both are worked out here x by x:
//   second   = (1 - p) integral of (b1 - b0)(d1 - d0) + (d1 - d0)^2 / t1 over the x that stay in
//              their reach (the walls lower at the new tangent t1, the flattening from t0 to t1
//              is taken at the depths before the step, as the model does),
//   transfer = (1 - p) integral of the change of section over the x that change reach,
// and the account is cut - second - transfer = carried + tank gain (all three tanks).
// The sub-process that brings the breach to the base is accounted on the reach geometry it
// leaves; the base phase then takes the bottom as level across the whole width widthbreach, and
// that change of the cut (the base switch) is added to the cut and to the transfer.
struct soil_account {
    double cut = 0.0, second = 0.0, transfer = 0.0, carried = 0.0, tank = 0.0, whole = 0.0;
    double imbalance() const { return cut - second - transfer - carried - tank; }
    // float state: 1e-4 of the solids moved, single-precision round-off of the whole cut, 1e-6 m3
    double tolerance(double p) const {
        return 1e-4 * (std::fabs(carried) + std::fabs(tank)) + (1.0 - p) * 4.0 * FLT_EPSILON * whole + 1e-6;
    }
};
inline double breach_tanks(const dlb_state& m) {
    return static_cast<double>(m.virtualtankbreach) + m.virtualtankupslope + m.virtualtankdownslope;
}
inline soil_account soil_account_step(const dlb_state& before, const dlb_state& after, double qt_in, double qt_out) {
    const double p = after.porodlb;
    const double t0 = before.breachsideslope, t1 = after.breachsideslope;
    const double x0 = after.xuptoe, x1 = after.xdowntoe;
    const int n = 40000;
    const double dx = (x1 - x0) / n;
    soil_account a;
    for (int i = 0; i < n; ++i) {
        const double x = x0 + (i + 0.5) * dx;
        const cut_section c0 = breach_section(before, x, before.erodetobase),
                          c1 = breach_section(after, x, before.erodetobase);
        const double s0 = c0.b * c0.d + c0.d * c0.d / t0, s1 = c1.b * c1.d + c1.d * c1.d / t1;
        a.cut += (s1 - s0) * dx;
        a.whole += s1 * dx;
        if (c0.reach != c1.reach) {
            a.transfer += (s1 - s0) * dx;
        } else {
            const double dd = c1.d - c0.d;
            a.second += ((c1.b - c0.b) * dd + dd * dd / t1) * dx;
        }
    }
    if (after.erodetobase && !before.erodetobase) {
        double level = 0.0;
        for (int i = 0; i < n; ++i) {
            const cut_section c = breach_section(after, x0 + (i + 0.5) * dx, true);
            level += (c.b * c.d + c.d * c.d / t1) * dx;
        }
        a.cut += level - a.whole;
        a.transfer += level - a.whole;
        a.whole = level;
    }
    a.cut *= 1.0 - p;
    a.second *= 1.0 - p;
    a.transfer *= 1.0 - p;
    a.carried = (qt_out - qt_in) * before.dtdlb;
    a.tank = breach_tanks(after) - breach_tanks(before);
    return a;
}

// One step from `before` to `after` with the rate qt_in entering the breach (m3/s of solids).
// The step applies its rates once, linearly in the lowering dz, so the cut grows further by
// the products of the step's changes, second = (1 - p) Lb dz (db + dz/t') (Lb the base length,
// db the widening, t' the new side slope). The balance holds when
//   |cut - second - carried - tank| <= tolerance()
//     = 1e-4 |carried| + 0.05 |second| + 2 FLT_EPSILON (1 - p) V + 1e-6 m3,
// V the whole cut after the step (the state is held in single precision).
struct soil_step {
    double cut = 0.0;      // (1 - p) times the growth of the cut (m3 of solids)
    double second = 0.0;   // the products of the step's changes in that growth
    double carried = 0.0;  // solids carried off less those brought in
    double tank = 0.0;     // gain of the virtual tank
    double whole = 0.0;    // the whole cut after the step (m3)
    double imbalance() const { return cut - second - carried - tank; }
    double tolerance(double p) const {
        return 1e-4 * std::fabs(carried) + 0.05 * std::fabs(second) + (1.0 - p) * 2.0 * FLT_EPSILON * whole + 1e-6;
    }
};

inline soil_step soil_balance(const dlb_state& before, const dlb_state& after, double qt_in) {
    const double p = after.porodlb;
    soil_step s;
    s.whole = breach_cut_volume(after, after.widthbreach, after.zbbreach, after.breachsideslope);
    s.cut = (1.0 - p) *
            (s.whole - breach_cut_volume(before, before.widthbreach, before.zbbreach, before.breachsideslope));
    const double dz = static_cast<double>(before.zbbreach) - after.zbbreach;
    const double db = static_cast<double>(after.widthbreach) - before.widthbreach;
    const double lb = static_cast<double>(after.xdowntoe) - after.xuptoe;
    s.second = (1.0 - p) * lb * dz * (db + dz / after.breachsideslope);
    s.carried = (static_cast<double>(after.qtbreach) - qt_in) * before.dtdlb;
    s.tank = static_cast<double>(after.virtualtankbreach) - before.virtualtankbreach;
    return s;
}

// The soil balance over a run, one model state after each step: every erosion step at the
// base before the breach spans the embankment is checked against the state before it.
struct soil_tally {
    int checked = 0, failed = 0;
    double worst = 0.0;  // largest imbalance relative to the solids carried
    dlb_state prev;
    bool have_prev = false;
    void step(const dlb_state& now) {
        if (have_prev && prev.erodetobase && now.widthbreach < now.embanklength && now.flowbreach > 0.0f) {
            const soil_step bal = soil_balance(prev, now, prev.qtfromupstr);
            ++checked;
            if (std::fabs(bal.imbalance()) > bal.tolerance(now.porodlb)) ++failed;
            worst = std::max(worst, std::fabs(bal.imbalance()) / std::max(std::fabs(bal.carried), 1e-9));
        }
        prev = now;
        have_prev = true;
    }
};

}  // namespace wep::test
