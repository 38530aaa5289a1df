// Soil balance of one erosion step of the breach model once the breach has reached the base:
// the growth of the breach's cut through the embankment, worked out from the geometry alone,
// against the solids the flow carried off and the change of the virtual tank.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "structures/breach_dlb_state.h"

namespace wep::test {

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
