// Energy balance and losses between two sections; truth computed by hand from the
// velocity heads, conveyances and lengths given.
#include <cmath>

#include "hydraulics/energy_losses.h"
#include "hydraulics/hydpar.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

constexpr double g2 = 64.348;

// A property block with total flow q, conveyance k, velocity v and alpha 1; the
// flow in the channel only (overbank flows undefined).
hyd_pr block(float ws, float q, float k, float v) {
    hyd_pr h;
    h.fill(undefined);
    h.wsel = ws;
    h.q(1) = q;
    h.q(3) = q;
    h.k(1) = k;
    h.vel(1) = v;
    h.alpha = 1.0f;
    h.vhead = v * v / 64.348f;
    return h;
}

ss_i coefficients(float c, float e) {
    ss_i s;
    s.coef_c = c;
    s.coef_e = e;
    s.sftype = 2;  // average friction slope
    return s;
}

ss_o lengths(float lob, float ch, float rob) {
    ss_o so;
    u_ss_o(so);
    so.reach_len(2) = lob;
    so.reach_len(3) = ch;
    so.reach_len(4) = rob;
    return so;
}

// Subcritical step from a known section (v 4) to a computed one (v 5) over 100 ft:
// the downstream velocity head is the smaller, so the expansion coefficient applies;
// hf = L (S1 + S2)/2, CE = e |h1 - h2|, WS = WS1 + h1 - h2 + hf + CE.
TEST(EnergyLosses, SubcriticalStepAddsTheLoss) {
    const hyd_pr known = block(10.0f, 1000.0f, 50000.0f, 4.0f);
    hyd_pr calc = block(10.5f, 1000.0f, 40000.0f, 5.0f);
    const ss_i ss = coefficients(0.1f, 0.3f);
    ss_o so = lengths(100, 100, 100);
    energy(true, ss, known, so, calc);
    const double h1 = 16 / g2, h2 = 25 / g2;
    const double sf = (std::pow(1000.0 / 50000, 2) + std::pow(1000.0 / 40000, 2)) / 2;
    EXPECT_FALSE(so.is_contr);
    EXPECT_REL(so.reach_len(1), 100.0, 1e-6);
    EXPECT_REL(so.hf, 100 * sf, 1e-5);
    EXPECT_REL(so.ce_loss, 0.3 * (h2 - h1), 1e-5);
    EXPECT_REL(so.loss_exp, 0.3 * (h2 - h1), 1e-5);
    EXPECT_REL(calc.wsel, 10.0 + h1 - h2 + 100 * sf + 0.3 * (h2 - h1), 1e-6);
}

// Supercritical step: the loss is subtracted and the roles of the velocity heads in
// the coefficient choice swap (here the contraction coefficient).
TEST(EnergyLosses, SupercriticalStepSubtractsTheLoss) {
    const hyd_pr known = block(10.0f, 1000.0f, 50000.0f, 4.0f);
    hyd_pr calc = block(10.5f, 1000.0f, 40000.0f, 5.0f);
    const ss_i ss = coefficients(0.1f, 0.3f);
    ss_o so = lengths(100, 100, 100);
    energy(false, ss, known, so, calc);
    const double h1 = 16 / g2, h2 = 25 / g2;
    EXPECT_TRUE(so.is_contr);
    EXPECT_REL(calc.wsel, 10.0 + h1 - h2 - so.hf - 0.1 * (h2 - h1), 1e-6);
}

// Equal velocity heads choose the contraction coefficient.
TEST(EnergyLosses, EqualVelocityHeadsContract) {
    const hyd_pr known = block(10.0f, 1000.0f, 50000.0f, 4.0f);
    hyd_pr calc = block(10.5f, 1000.0f, 50000.0f, 4.0f);
    ss_o so = lengths(0, 0, 0);
    energy(true, coefficients(0.1f, 0.3f), known, so, calc);
    EXPECT_TRUE(so.is_contr);
    EXPECT_EQ(so.ce_loss, 0.0f);
}

// Extra-loss rules: 6 with value 0 removes the contraction/expansion loss from the
// total but still reports it; 5 adds the value times the computed velocity head;
// 1 adds the value.
TEST(EnergyLosses, ExtraLossRules) {
    const hyd_pr known = block(10.0f, 1000.0f, 50000.0f, 4.0f);
    const hyd_pr calc = block(10.5f, 1000.0f, 40000.0f, 5.0f);
    const double h1 = 16 / g2, h2 = 25 / g2;
    ss_i ss = coefficients(0.1f, 0.3f);
    ss_o so = lengths(100, 100, 100);
    so.is_contr = false;
    ss.chg_kind = 6;
    ss.wsel_chg = 0.0f;
    headls(true, 0.3f, ss, known, calc, so);
    EXPECT_REL(so.hl, so.hf, 1e-7);
    EXPECT_REL(so.ce_loss, 0.3 * (h2 - h1), 1e-5);
    ss.chg_kind = 5;
    ss.wsel_chg = 0.5f;
    headls(true, 0.3f, ss, known, calc, so);
    EXPECT_REL(so.hl, so.hf + 0.3 * (h2 - h1) + 0.5 * h2, 1e-5);
    ss.chg_kind = 1;
    ss.wsel_chg = 0.25f;
    headls(true, 0.3f, ss, known, calc, so);
    EXPECT_REL(so.hl, so.hf + 0.3 * (h2 - h1) + 0.25, 1e-5);
}

// Weighted length: (sum of L(s) (A(s) + B(s))) / (A + B) over defined subsection
// flows; zero total and left-overbank flow at the known section, or flows summing to
// zero, give the channel length.
TEST(EnergyLosses, DischargeWeightedLength) {
    region4 qa, qb, len;
    qa(1) = 1000;
    qa(2) = 200;
    qa(3) = 800;
    qa(4) = undefined;
    qb(1) = 1000;
    qb(2) = 100;
    qb(3) = 700;
    qb(4) = 200;
    len(2) = 120;
    len(3) = 100;
    len(4) = 80;
    lengwq(qa, qb, len);
    EXPECT_REL(len(1), (120.0 * 300 + 100.0 * 1500 + 80.0 * 200) / 2000, 1e-6);
    qa.fill(0.0f);
    lengwq(qa, qb, len);
    EXPECT_EQ(len(1), 100.0f);
    qa(1) = 5;
    qa(2) = 5;
    qb.fill(0.0f);
    qb(1) = -5;
    lengwq(qa, qb, len);
    EXPECT_EQ(len(1), 100.0f);
}

// One trial of the standard step on two identical rectangles without length or
// coefficients: the balance returns the trial itself (equal); a higher known energy
// gives a computed water surface above the trial.
TEST(EnergyLosses, TrialComparison) {
    auto xs = test::make_section({{-5, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {15, 10}}, {{-5, 0.03f}}, 0, 10);
    auto work = std::make_unique<xs_i>(*xs);
    auto o = test::make_result();
    node nd;
    nd.q = 100.0f;
    xs_ctl xc;
    hydpar(2.0f, 100.0f, *xs, xc, *o);
    hyd_pr known = o->hp;
    ss_i ss = coefficients(0.0f, 0.0f);
    ss_o so = lengths(0, 0, 0);
    hyd_pr calc;
    trial_cmp r = ca_lt_kn(2.0f, false, true, nd, ss, *xs, *work, known, so, *o, calc);
    EXPECT_TRUE(r.is_equal);
    EXPECT_FALSE(r.is_above || r.is_below);
    known.wsel = 2.5f;
    r = ca_lt_kn(2.0f, false, true, nd, ss, *xs, *work, known, so, *o, calc);
    EXPECT_TRUE(r.is_above);
}

}  // namespace
}  // namespace wep
