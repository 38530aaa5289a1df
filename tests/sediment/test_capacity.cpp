// The capacity dispatcher and the per-section routines: the function choice, slot 0,
// the method number, the slot totals, the class and subsection ranges, the gradations
// each function gets, the grain shear, MPM-Toffaleti, the Colby factor, and guards.
// Truth: the single-class kernels (tested against their formulas in
// test_transport_kernels.cpp) called directly with the section's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "sediment/capacity.h"
#include "sediment/fall_velocity.h"
#include "sediment/grain_shear.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_tables.h"
#include "sediment/transport_kernels.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float sentinel = -7.0f;  // marks a value the routine must not touch

class Capacity : public test::SedFormula {
protected:
    void SetUp() override {
        test::SedFormula::SetUp();
        reset();
    }
    // A fresh section: run settings, set, hydraulics, gradations and a marked capacity record.
    void reset() {
        con = sed_con_rec{};
        set = sed_i{};
        sta = sed_sta{};
        hyd = sed_c{};
        grade = sed_grade{};
        cap = sed_o{};
        con.class_first = 1;
        con.class_last = 20;
        con.class_sand_first = 6;
        con.class_sand_last = 10;
        con.transport_ratio = 1.0f;
        con.mobility_ratio = 1.0f;
        con.aw_a = con.aw_c = con.aw_m = undefined;
        con.lc_tc = undefined;
        con.lc_c = 0.01f;
        con.lc_m = 1.0f;
        con.mpm_tc = 0.047f;
        con.mpm_c = 8.0f;
        con.mpm_m = 1.5f;
        con.wc_coef = undefined;
        set.temperature = 60.0f;
        set.viscosity = 1.22e-5f;
        sta.num_sub = 3;
        const float q[3] = {200, 1500, 300}, d[3] = {1.5f, 6, 2}, w[3] = {60, 80, 70}, v[3] = {2.2f, 3.1f, 2.1f};
        for (int s = 1; s <= 3; ++s) {
            hyd.q_sub_a(s) = q[s - 1];
            hyd.eff_depth_a(s) = d[s - 1];
            hyd.eff_width_a(s) = w[s - 1];
            hyd.top_width_a(s) = w[s - 1] + 2;
            hyd.hyd_rad_a(s) = d[s - 1] * 0.95f;
            hyd.hyd_depth_a(s) = d[s - 1];
            hyd.vel_a(s) = v[s - 1];
            hyd.area_a(s) = d[s - 1] * w[s - 1];
            hyd.wet_perim_a(s) = w[s - 1] + 2 * d[s - 1];
        }
        hyd.slope = 0.0006f;
        // Bed: sand and fine gravel, a different mix in each subsection.
        const float f[3][7] = {{0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.1f, 0.0f},
                               {0.05f, 0.1f, 0.3f, 0.3f, 0.15f, 0.05f, 0.05f},
                               {0.2f, 0.3f, 0.2f, 0.2f, 0.1f, 0.0f, 0.0f}};
        for (int s = 1; s <= 3; ++s)
            for (int k = 6; k <= 12; ++k) grade.grad_a(s, k) = f[s - 1][k - 6];
        sed_get_diam(grade, mod_sed::class_size_a);
        pot = grade;
        pot.grad_a.fill(1.0f);
        for (auto& c : cap.capacity_a)
            for (auto& r : c)
                for (auto& x : r) x = sentinel;
    }
    void run() { sed_trans_pot(con, set, sta, grade, pot, hyd, cap, mod_sed::class_size_a); }
    double D(int k) const { return mod_sed::class_size_a(k).mean; }

    sed_con_rec con;
    sed_i set;
    sed_sta sta;
    sed_c hyd;
    sed_grade grade, pot;
    sed_o cap;
};

// d_g and fs of a row of the actual gradation.
double dg_of(const sed_grade& gr, int row) {
    double s = 0;
    for (int k = 1; k <= 20; ++k)
        if (gr.grad_a(row, k) > 0) s += gr.grad_a(row, k) * std::log10(mod_sed::class_size_a(k).mean);
    return std::pow(10.0, s);
}

TEST_F(Capacity, EachFunctionFillsItsSlotAndSlotZero) {
    struct Case {
        const char* name;
        bool sed_i::*sw;
        int slot, first;
        bool zero_outside;  // classes not computed are 0 (Toffaleti), not undefined
    } cases[] = {{"Ackers-White", &sed_i::is_aw, 1, 5, false}, {"Engelund-Hansen", &sed_i::is_eh, 2, 7, false},
                 {"Laursen-Copeland", &sed_i::is_laursen, 3, 6, false}, {"Meyer-Peter Mueller", &sed_i::is_mpm, 4, 8, false},
                 {"Toffaleti", &sed_i::is_toff, 5, 1, true}, {"Yang", &sed_i::is_yang, 6, 6, false},
                 {"Wilcock-Crowe", &sed_i::is_wilcock, 7, 6, false}};
    for (const Case& c : cases) {
        reset();
        set.*c.sw = true;
        run();
        EXPECT_EQ(cap.method, c.slot) << c.name;
        int defined = 0;
        for (int s = 1; s <= 3; ++s) {
            double sum = 0;
            for (int k = 1; k <= 20; ++k) {
                const float v = cap.cap(s, k, c.slot);
                if (k < c.first) {
                    EXPECT_EQ(v, c.zero_outside ? 0.0f : undefined) << c.name << " class " << k;
                }
                if (c.slot == 7 && grade.grad_a(s, k) <= 0) {
                    EXPECT_EQ(v, undefined) << c.name << " class " << k;
                }
                EXPECT_EQ(cap.cap(s, k, 0), v < 1e38f ? v : 0.0f) << c.name << " s " << s << " k " << k;
                if (v < 1e38f) {
                    sum += v;
                    if (v > 0) ++defined;
                }
            }
            EXPECT_TRUE(test::near(cap.total(c.slot, s), sum, 1e-5)) << c.name;
        }
        EXPECT_TRUE(test::near(cap.total(c.slot, 0), cap.total(c.slot, 1) + cap.total(c.slot, 2) + cap.total(c.slot, 3), 1e-5));
        EXPECT_GT(defined, 3) << c.name;
        for (int m = 1; m <= 7; ++m) {
            if (m == c.slot) continue;
            EXPECT_EQ(cap.cap(2, 9, m), sentinel) << c.name << " slot " << m;
        }
    }
}

TEST_F(Capacity, SlotValuesAreTheKernelsWithTheSectionsInputs) {
    // Ackers-White, class 9 of subsection 3: potential fraction 1, no Colby factor.
    set.is_aw = true;
    run();
    float us = 0;
    const float aw = sedlibackerswhite(float(D(9)), pot.d50_a(3), 300, 2.1f, 2, 0.0006f, 1.22e-5f, 2.65f, 62.4f, undefined,
                                       undefined, undefined, us, false, false, false, 1, 1);
    EXPECT_EQ(cap.cap(3, 9, 1), aw);
    // Yang takes R = area / wetted perimeter and the set's fall-velocity code (3 when 0).
    reset();
    set.is_yang = true;
    run();
    const float w = sed_fall_vel(set, 3, float(D(9)), 2.65f);
    const float yg = sedlibyang(float(D(9)), 0, 1500, 3.1f, 0.0006f, 480.0f / 92.0f, w, 1.22e-5f, 62.4f, us, false, false, 1);
    EXPECT_EQ(cap.cap(2, 9, 6), yg);
    EXPECT_EQ(cap.w_fall_a(9), w);
    // Wilcock-Crowe: the actual fraction inside the kernel and once more outside; d_g and
    // fs of the row with the larger flow (subsection 2).
    reset();
    set.is_wilcock = true;
    run();
    const float f = grade.grad_a(1, 9);
    double fs = 0;
    for (int k = 6; k <= 10; ++k) fs += grade.grad_a(2, k);
    const float wc = sedlibwilcock(float(D(9)), float(dg_of(grade, 2)), f, float(fs), 1.5f, 60, 0.0006f, 2.65f, 62.4f,
                                   undefined, us, false, 1, 1);
    EXPECT_TRUE(test::near(cap.cap(1, 9, 7), double(wc) * f, 1e-5));
    // Doubling the fraction of a class scales its kernel value by 2 and the capacity by 4
    // (at a fixed d_g and fs the kernel is linear in f).
    const float wc2 = sedlibwilcock(float(D(9)), float(dg_of(grade, 2)), 2 * f, float(fs), 1.5f, 60, 0.0006f, 2.65f,
                                    62.4f, undefined, us, false, 1, 1);
    EXPECT_TRUE(test::near(double(wc2) * 2 * f, 4.0 * cap.cap(1, 9, 7), 1e-5));
}

TEST_F(Capacity, FirstSwitchWinsAndNoFunctionGivesZero) {
    // Ackers-White and Yang both set: Ackers-White only, slot 6 untouched.
    set.is_aw = set.is_yang = true;
    run();
    EXPECT_EQ(cap.method, 1);
    EXPECT_EQ(cap.cap(2, 9, 6), sentinel);
    EXPECT_GT(cap.cap(2, 9, 0), 0.0f);
    // Then a set with no function: slot 0 is 0 and the method 0; the earlier method is
    // not reused.
    set.is_aw = set.is_yang = false;
    run();
    EXPECT_EQ(cap.method, 0);
    for (int s = 1; s <= 3; ++s)
        for (int k = 1; k <= 20; ++k) EXPECT_EQ(cap.cap(s, k, 0), 0.0f);
}

TEST_F(Capacity, SlotZeroOfANarrowerClassRangeLeavesNothingOfAnEarlierCall) {
    // Engelund-Hansen over every class, then over classes 9..11 only: slot 0 holds the new
    // call's values of 9..11 (slot 2 over the potential fraction 1; 0 where a subsection
    // holds none of the class) and 0 for every other class, where the first call had left
    // capacities.
    set.is_eh = true;
    run();
    ASSERT_GT(cap.cap(2, 8, 0), 0.0f);
    ASSERT_GT(cap.cap(2, 12, 0), 0.0f);
    ASSERT_GT(cap.cap(2, 10, 0), 0.0f);
    con.class_first = 9;
    con.class_last = 11;
    run();
    for (int s = 1; s <= 3; ++s)
        for (int k = 1; k <= 20; ++k) {
            if (k >= 9 && k <= 11) {
                const float v = cap.cap(s, k, 2);
                EXPECT_EQ(cap.cap(s, k, 0), v < 1e38f ? v : 0.0f) << "s " << s << " k " << k;
            } else {
                EXPECT_EQ(cap.cap(s, k, 0), 0.0f) << "s " << s << " k " << k;
            }
        }
}

TEST_F(Capacity, OneSubsectionAndSubsectionsWithoutFlow) {
    // nsub = 1: subsections 2 and 3 keep their contents; totals count subsection 1.
    sta.num_sub = 1;
    set.is_eh = true;
    run();
    EXPECT_EQ(cap.cap(2, 9, 2), sentinel);
    EXPECT_EQ(cap.cap(3, 9, 0), sentinel);
    EXPECT_EQ(cap.total(2, 0), cap.total(2, 1));
    // A subsection without flow: undefined in the slot, 0 in slot 0, its total undefined.
    reset();
    set.is_eh = true;
    hyd.q_sub_a(3) = 0.0f;
    run();
    EXPECT_EQ(cap.cap(3, 9, 2), undefined);
    EXPECT_EQ(cap.cap(3, 9, 0), 0.0f);
    EXPECT_EQ(cap.total(2, 3), undefined);
    EXPECT_TRUE(test::near(cap.total(2, 0), cap.total(2, 1) + cap.total(2, 2), 1e-6));
    // No subsection with flow: the slot total is undefined as well.
    hyd.q_sub_a.fill(0.0f);
    run();
    EXPECT_EQ(cap.total(2, 0), undefined);
}

TEST_F(Capacity, AllClassesSwitch) {
    // Ackers-White classes 1..4 are computed only with the switch (silts pass step 5 then).
    set.is_aw = true;
    run();
    EXPECT_EQ(cap.cap(2, 4, 1), undefined);
    EXPECT_EQ(cap.cap(2, 4, 0), 0.0f);
    set.is_all_classes = true;
    run();
    EXPECT_LT(cap.cap(2, 4, 1), 1e38f);
    EXPECT_GT(cap.cap(2, 4, 1), 0.0f);
}

TEST_F(Capacity, EqualFlowsTakeTheFirstRow) {
    // Truth: d_g and fs of row 1 when q1 = q2 (seen through Wilcock-Crowe).
    hyd.q_sub_a(1) = hyd.q_sub_a(2) = 800.0f;
    set.is_wilcock = true;
    run();
    double fs = 0;
    for (int k = 6; k <= 10; ++k) fs += grade.grad_a(1, k);
    float us = 0;
    const float f = grade.grad_a(2, 10);
    const float wc = sedlibwilcock(float(D(10)), float(dg_of(grade, 1)), f, float(fs), 6, 80, 0.0006f, 2.65f, 62.4f,
                                   undefined, us, false, 1, 1);
    EXPECT_TRUE(test::near(cap.cap(2, 10, 7), double(wc) * f, 1e-5));
}

TEST_F(Capacity, GrainShearVelocityIsHandedToTheKernels) {
    // Method 1: Toffaleti grain shear from the potential gradation's d65 of subsection 2;
    // method 2: Manning-Strickler; the kernel receives the smaller (the other is undefined).
    for (int method : {1, 2}) {
        reset();
        set.is_eh = true;
        set.grain_shear_method = method;
        run();
        const float u1 = sedlibtoffaletishear(pot.d65_a(2), 3.1f, 0.0006f, 1.22e-5f);
        const float u2 = sedlibmanningstricklershear(pot.d90_a(2), 1500, 80, 0.0006f);
        EXPECT_EQ(hyd.shear_vel_grain_a(1), method == 1 ? u1 : undefined);
        EXPECT_EQ(hyd.shear_vel_grain_a(2), method == 2 ? u2 : undefined);
        float us = method == 1 ? u1 : u2;
        const float eh = sedlibengelundhansen(float(D(9)), 0, 3.1f, 6, 80, 0.0006f, 2.65f, 62.4f, us, true, false, 1);
        EXPECT_EQ(cap.cap(2, 9, 2), eh) << method;
    }
}

TEST_F(Capacity, EngelundHansenOfEveryClassAndSubsectionIsTheKernels) {
    // The class terms kept from call to call serve every subsection and follow a change of
    // a class's specific gravity: each slot value is the kernel with that subsection's
    // inputs, bit for bit, sand classes (the effective-diameter polynomial) and gravel
    // classes (its power form) alike.
    const float sg9 = mod_sed::g_spec_g_a(9);
    for (float sg : {sg9, 2.4f, sg9}) {
        reset();
        mod_sed::g_spec_g_a(9) = sg;
        set.is_eh = true;
        run();
        const float d[3] = {1.5f, 6, 2}, w[3] = {60, 80, 70}, v[3] = {2.2f, 3.1f, 2.1f};
        int gravel = 0;
        for (int s = 1; s <= 3; ++s) {
            for (int k = 7; k <= 20; ++k) {
                float us = 0;
                const float eh = sedlibengelundhansen(float(D(k)), 0, v[s - 1], d[s - 1], w[s - 1], 0.0006f,
                                                      mod_sed::g_spec_g_a(k), mod_sed::unit_wt_water, us, false,
                                                      false, 1);
                EXPECT_EQ(cap.cap(s, k, 2), eh) << s << " " << k << " " << sg;
                if (s == 1 && D(k) > 0.00591) ++gravel;
            }
        }
        EXPECT_GT(gravel, 0);
    }
    mod_sed::g_spec_g_a(9) = sg9;
}

TEST_F(Capacity, EngelundHansenKeptForASectionFollowsEveryInput) {
    // The values a section keeps from its last call serve the next only when every input is
    // the same. Truth: the kernel called fresh with the inputs of each call, times the
    // class's potential fraction, in slot 2 (undefined for a subsection without flow, an
    // absent class or a class outside the run's range; a subsection past the section's
    // count untouched), and slot 2 over the first row's potential fraction in slot 0. One
    // section (number 5) goes through a sequence that changes one input at a time and back;
    // a value kept past a change of that input differs from the fresh kernel.
    struct Case {
        const char* what;
        std::function<void(bool on)> change;
    } cases[] = {
        {"none", [](bool) {}},
        {"velocity", [this](bool on) { hyd.vel_a(2) = on ? 3.3f : 3.1f; }},
        {"depth", [this](bool on) { hyd.eff_depth_a(1) = on ? 1.7f : 1.5f; }},
        {"width", [this](bool on) { hyd.eff_width_a(3) = on ? 75.0f : 70.0f; }},
        {"slope", [this](bool on) { hyd.slope = on ? 0.0007f : 0.0006f; }},
        {"ratio", [this](bool on) { con.transport_ratio = on ? 0.8f : 1.0f; }},
        {"unit weight of water", [](bool on) { mod_sed::unit_wt_water = on ? 64.0f : 62.4f; }},
        {"gravity", [](bool on) { mod_data::gravity = on ? 32.0f : 32.174f; }},
        {"specific gravity", [](bool on) { mod_sed::g_spec_g_a(9) = on ? 2.4f : 2.65f; }},
        {"diameter", [](bool on) { mod_sed::class_size_a(8).mean = on ? 0.0012f : 0.00115f; }},
        {"grain shear", [this](bool on) { set.grain_shear_method = on ? 2 : 0; }},
        {"potential fraction", [this](bool on) { pot.grad_a(2, 9) = on ? 0.5f : 1.0f; }},
        {"first-row potential fraction under a dry first subsection",
         [this](bool on) {
             hyd.q_sub_a(1) = 0.0f;
             pot.grad_a(1, 11) = on ? 0.25f : 1.0f;
         }},
        {"absent class", [this](bool on) { pot.grad_a(3, 10) = on ? 0.0f : 1.0f; }},
        {"subsection flow", [this](bool on) { hyd.q_sub_a(3) = on ? 0.0f : 300.0f; }},
        {"subsections", [this](bool on) { sta.num_sub = on ? 2 : 3; }},
        {"class range", [this](bool on) { con.class_last = on ? 12 : 20; }},
        {"depth choice",
         [this](bool on) {
             set.depth_method = on ? 1 : 0;
             for (int s = 1; s <= 3; ++s) {
                 hyd.depth_a(s) = hyd.eff_depth_a(s) * 1.1f;
                 hyd.width_a(s) = hyd.eff_width_a(s) * 0.9f;
             }
         }},
    };
    const float g0 = mod_data::gravity, uw0 = mod_sed::unit_wt_water, sg9 = mod_sed::g_spec_g_a(9),
                d8 = mod_sed::class_size_a(8).mean;
    mod_data::gravity = 32.174f;
    mod_sed::unit_wt_water = 62.4f;
    mod_sed::g_spec_g_a(9) = 2.65f;
    mod_sed::class_size_a(8).mean = 0.00115f;
    int checked = 0;
    for (const Case& c : cases) {
        for (bool on : {false, true, true, false}) {
            reset();
            hyd.nxs = 5;
            set.is_eh = true;
            c.change(on);
            const float shear_before = cap.shear_vel;
            run();
            const bool use = set.grain_shear_method > 0;
            const float us_in = use ? std::min(hyd.shear_vel_grain_a(1), hyd.shear_vel_grain_a(2)) : 0.0f;
            const int k_last = std::min(con.class_last, 20);
            float us = shear_before;
            for (int s = 1; s <= 3; ++s) {
                const bool flow = hyd.q_sub_a(s) > 0.0f && hyd.q_sub_a(s) < 1.0e38f;
                const float d = set.depth_method == 0 ? hyd.eff_depth_a(s) : hyd.depth_a(s);
                const float w = set.depth_method == 0 ? hyd.eff_width_a(s) : hyd.width_a(s);
                for (int k = 7; k <= 20; ++k) {
                    float slot2 = undefined;
                    const float f = pot.grad_a(s, k);
                    if (s > sta.num_sub) {
                        slot2 = sentinel;
                    } else if (flow && k <= k_last && f > 0.0f) {
                        float u = us_in;
                        slot2 = sedlibengelundhansen(float(D(k)), 0, hyd.vel_a(s), d, w, hyd.slope,
                                                     mod_sed::g_spec_g_a(k), mod_sed::unit_wt_water, u, use, false,
                                                     con.transport_ratio) *
                                1.0f * f;
                        us = u;
                    }
                    EXPECT_EQ(cap.cap(s, k, 2), slot2) << c.what << " " << on << " s " << s << " k " << k;
                    if (s <= sta.num_sub) {
                        const float fp = pot.grad_a(1, k);
                        const float slot0 = slot2 < 1.0e38f ? (fp > 0.0f ? slot2 / fp : slot2) : 0.0f;
                        EXPECT_EQ(cap.cap(s, k, 0), slot0) << c.what << " " << on << " s " << s << " k " << k;
                    }
                    ++checked;
                }
            }
            EXPECT_EQ(cap.shear_vel, us) << c.what << " " << on;
        }
    }
    EXPECT_EQ(checked, 18 * 4 * 3 * 14);
    mod_data::gravity = g0;
    mod_sed::unit_wt_water = uw0;
    mod_sed::g_spec_g_a(9) = sg9;
    mod_sed::class_size_a(8).mean = d8;
}

TEST_F(Capacity, EngelundHansenComputesOnlyTheRunsClassesInUse) {
    // Truth: the same section with every class in use (classes 1..20), computed fresh. With
    // the run's classes first..last, each class inside them (and inside the function's own
    // classes) has that capacity in its slot and in slot 0, bit for bit, in every
    // subsection; a class outside them is undefined in the slot and 0 in slot 0; the shear
    // velocity of the last kernel call is the same. A range that holds none of the
    // function's classes computes them all, as before. With the grain shear too (the
    // kernel then starts from the grain shear velocity).
    struct Case {
        int first, last;
        bool all_classes;
        int grain_shear;
        int from, to;  // the classes computed
    } cases[] = {{7, 10, false, 0, 7, 10},  {9, 9, false, 0, 9, 9},   {12, 20, false, 2, 12, 20},
                 {3, 8, false, 1, 7, 8},    {3, 8, true, 0, 3, 8},    {1, 20, false, 0, 7, 20},
                 {1, 5, false, 0, 7, 20}};
    for (const Case& c : cases) {
        auto section = [&](int first, int last) {
            reset();
            con.class_first = first;
            con.class_last = last;
            set.is_eh = true;
            set.is_all_classes = c.all_classes;
            set.grain_shear_method = c.grain_shear;
            run();
            return cap;
        };
        const sed_o all = section(1, 20);
        const float ustar_all = all.shear_vel;
        const sed_o used = section(c.first, c.last);
        EXPECT_EQ(used.method, 2);
        EXPECT_EQ(used.shear_vel, ustar_all) << c.first << ".." << c.last;
        for (int s = 1; s <= 3; ++s) {
            for (int k = 1; k <= 20; ++k) {
                const bool computed = k >= c.from && k <= c.to;
                const std::string at = std::to_string(c.first) + ".." + std::to_string(c.last) + " s " +
                                       std::to_string(s) + " k " + std::to_string(k);
                EXPECT_EQ(used.cap(s, k, 2), computed ? all.cap(s, k, 2) : undefined) << at;
                EXPECT_EQ(used.cap(s, k, 0), computed ? all.cap(s, k, 0) : 0.0f) << at;
                if (computed) {
                    EXPECT_LT(used.cap(s, k, 2), 1e38f) << at;
                }
            }
        }
    }
}

TEST_F(Capacity, ToffaletiAndMpmToffaleti) {
    // Toffaleti alone: slot 4 untouched; zone loads of the last subsection computed add
    // up to its class capacity (Colby off, transport ratio 1).
    set.is_toff = true;
    run();
    EXPECT_EQ(cap.cap(2, 9, 4), sentinel);
    for (int k = 6; k <= 11; ++k) {
        const double zones = cap.g_toff_zone_a(k, 1) + cap.g_toff_zone_a(k, 2) + cap.g_toff_zone_a(k, 3) + cap.g_toff_zone_a(k, 4);
        EXPECT_TRUE(test::near(zones, cap.cap(3, k, 5), 1e-5)) << k;
    }
    EXPECT_GT(cap.total(5, 0), 0.0f);
    // Classes outside class_first..class_last and subsections without flow are 0, not undefined.
    reset();
    set.is_toff = true;
    con.class_first = 7;
    con.class_last = 10;
    hyd.q_sub_a(1) = 0.0f;
    run();
    EXPECT_EQ(cap.cap(2, 6, 5), 0.0f);
    EXPECT_EQ(cap.cap(2, 11, 5), 0.0f);
    EXPECT_GT(cap.cap(2, 8, 5), 0.0f);
    EXPECT_EQ(cap.cap(1, 8, 5), 0.0f);
    // MPM-Toffaleti: slot 4 filled without the transport ratio.
    reset();
    set.is_toff = set.is_mpm_toff = true;
    con.transport_ratio = 2.0f;
    run();
    const sed_o with_ratio = cap;
    con.transport_ratio = 1.0f;
    set.is_toff = set.is_mpm_toff = false;
    set.is_mpm = true;
    run();
    for (int k = 8; k <= 12; ++k) EXPECT_EQ(with_ratio.cap(2, k, 4), cap.cap(2, k, 4)) << k;
    EXPECT_EQ(with_ratio.method, 5);
}

TEST_F(Capacity, ColbyFactorMultipliesTheCapacity) {
    // Truth: the Colby factor of the subsection's depth (Yang: the hydraulic radius).
    set.is_laursen = true;
    run();
    const float plain = cap.cap(2, 8, 3);
    set.is_colby = set.is_colby_temp = true;
    set.temperature = 80.0f;
    run();
    EXPECT_TRUE(test::near(cap.cap(2, 8, 3), plain * sedlibcolbycorrection(pot.d50_a(2) * 304.8f, 0, 6, 80, false, true, false), 1e-5));
}

TEST_F(Capacity, DegenerateHydraulicsGiveFiniteCapacities) {
    // Truth: the common ending; no NaN or infinity in slot 0 or the totals for zero depth,
    // velocity, width or slope with positive flow, nor for an empty gradation.
    struct Case {
        const char* what;
        float sed_c::*scalar;
        Fixed1<float, 3> sed_c::*arr;
    } cases[] = {{"zero depth", nullptr, &sed_c::eff_depth_a}, {"zero velocity", nullptr, &sed_c::vel_a},
                 {"zero width", nullptr, &sed_c::eff_width_a}, {"zero radius", nullptr, &sed_c::hyd_rad_a},
                 {"zero slope", &sed_c::slope, nullptr},       {"empty gradation", nullptr, nullptr}};
    bool sed_i::*functions[] = {&sed_i::is_aw, &sed_i::is_eh, &sed_i::is_laursen, &sed_i::is_mpm, &sed_i::is_toff,
                                &sed_i::is_yang, &sed_i::is_wilcock};
    for (const Case& c : cases) {
        for (auto fn : functions) {
            for (int shear : {0, 1, 2}) {
                reset();
                if (c.arr) {
                    (hyd.*c.arr).fill(0.0f);
                    hyd.area_a.fill(0.0f);
                    hyd.wet_perim_a.fill(0.0f);
                }
                if (c.scalar) hyd.*c.scalar = 0.0f;
                if (!c.arr && !c.scalar) grade.grad_a.fill(0.0f);
                set.*fn = true;
                set.is_mpm_toff = fn == &sed_i::is_toff;
                set.is_toff_fv_limit = true;
                set.grain_shear_method = shear;
                run();
                for (int s = 1; s <= 3; ++s) {
                    for (int k = 1; k <= 20; ++k) {
                        const float v = cap.cap(s, k, 0);
                        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f) << c.what << " method " << cap.method << " " << v;
                    }
                }
                for (int e = 0; e <= 3; ++e) EXPECT_FALSE(std::isnan(cap.total(cap.method, e))) << c.what;
                for (int k = 1; k <= 20; ++k)
                    for (int z = 1; z <= 4; ++z) EXPECT_TRUE(std::isfinite(cap.g_toff_zone_a(k, z))) << c.what;
            }
        }
    }
}

// Which sets make the dispatcher read the gradations' diameters: every function but
// Engelund-Hansen reads one of them (or the Colby factor's D50), and so do the grain shear
// methods (D65 and D90).
TEST(CapacityReads, DiametersAreReadByAllButPlainEngelundHansen) {
    struct Case {
        const char* name;
        void (*on)(sed_i&);
        bool reads;
    };
    const Case cases[] = {
        {"Engelund-Hansen", [](sed_i& s) { s.is_eh = true; }, false},
        {"Engelund-Hansen with Colby", [](sed_i& s) { s.is_eh = s.is_colby = true; }, true},
        {"Engelund-Hansen, Toffaleti grain shear", [](sed_i& s) { s.is_eh = true; s.grain_shear_method = 1; }, true},
        {"Engelund-Hansen, Manning-Strickler shear", [](sed_i& s) { s.is_eh = true; s.grain_shear_method = 2; }, true},
        {"Ackers-White", [](sed_i& s) { s.is_aw = true; }, true},
        {"Ackers-White before Engelund-Hansen", [](sed_i& s) { s.is_aw = s.is_eh = true; }, true},
        {"Laursen", [](sed_i& s) { s.is_laursen = true; }, true},
        {"Meyer-Peter Mueller", [](sed_i& s) { s.is_mpm = true; }, true},
        {"Toffaleti", [](sed_i& s) { s.is_toff = true; }, true},
        {"Yang", [](sed_i& s) { s.is_yang = true; }, true},
    };
    for (const Case& c : cases) {
        sed_i set;
        c.on(set);
        EXPECT_EQ(sed_trans_pot_reads_diameters(set), c.reads) << c.name;
    }
}

}  // namespace
}  // namespace wep
