// Ratios of a contracted bridge opening: the bridge record's block read by name, the opening
// geometry at section 3, the mean bed, and the contraction ratio m of the approach section.
// Truth: rectangles and trapezoids worked by hand, Manning conveyances of flat strips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "structures/bridge_contracted_geom.h"
#include "structures/bridge_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::bridge_fix;
using test::make_section;

// Each of the twelve logicals of the block, set alone in its word, lands in its own field.
TEST(ContractedInput, BlockWordsByName) {
    co_i rec;
    for (int k = 1; k <= 10; ++k) rec.co_r1(k) = static_cast<float>(k);
    for (int k = 1; k <= 8; ++k) rec.co_r2(k) = static_cast<float>(10 + k);
    rec.co_r3 = 19.0f;
    rec.co_i3(1) = 3;
    rec.co_i3(2) = 4;
    const co_in c = co_in_from(rec);
    const float got[] = {c.b_open,     c.phi,        c.el_crest_l, c.el_crest_r, c.el_toe_l,   c.el_toe_r,  c.slope_emb_l,
                         c.slope_emb_r, c.slope_abut_l, c.slope_abut_r, c.len_abut_l, c.len_abut_r, c.r_entrance, c.theta_wing,
                         c.len_wing,   c.len_guide,  c.guide_b,    c.guide_a,    c.sta_cl};
    for (int k = 0; k < 19; ++k) EXPECT_EQ(got[k], static_cast<float>(k + 1)) << "word " << k + 1;
    EXPECT_EQ(c.type_abut_l, 3);
    EXPECT_EQ(c.type_abut_r, 4);
    EXPECT_FALSE(c.is_piers || c.is_piles || c.is_guide || c.is_guide_2 || c.is_sta_cl || c.is_table || c.is_fslope_gm);

    // Word 22 + k of the block (k = 0..11) in record order: is_piers, is_piles, is_guide,
    // is_guide_2, is_sta_cl, is_table, is_loss_step 1-5, is_fslope_gm.
    auto word = [](co_i& r, int k) -> bool& {
        if (k < 4) return r.co_l3(k + 1);
        if (k < 7) return r.co_l4a(k - 3);
        if (k < 9) return r.co_l4b(k - 6);
        if (k == 9) return r.co_l3e;
        if (k == 10) return r.co_l4c;
        return r.co_l2;
    };
    for (int k = 0; k < 12; ++k) {
        co_i one;
        word(one, k) = true;
        const co_in x = co_in_from(one);
        const bool fields[] = {x.is_piers, x.is_piles, x.is_guide, x.is_guide_2, x.is_sta_cl, x.is_table,
                               x.is_loss_step[0], x.is_loss_step[1], x.is_loss_step[2], x.is_loss_step[3],
                               x.is_loss_step[4], x.is_fslope_gm};
        for (int f = 0; f < 12; ++f) EXPECT_EQ(fields[f], f == k) << "word " << 22 + k << ", field " << f;
    }
}

// Section 3 a 100 ft rectangle on a bed at 100, water at 105 there and 106 upstream; both
// abutments 40 ft apart with their toes on the bed and crests at 110 unless a case says.
struct opening_case {
    std::string name;
    bool is_table = false;
    float b_open = 40.0f;
    int type_l = 1, type_r = 1;
    float crest_l = 110.0f, toe = 100.0f, slope_abut_l = 0.0f;
    float b;  // expected effective width
};

co_in abutments(const opening_case& k) {
    co_in ci;
    ci.is_table = k.is_table;
    ci.b_open = k.b_open;
    ci.type_abut_l = k.type_l;
    ci.type_abut_r = k.type_r;
    ci.el_crest_l = k.crest_l;
    ci.el_crest_r = 110.0f;
    ci.el_toe_l = ci.el_toe_r = k.toe;
    ci.slope_abut_l = k.slope_abut_l;
    ci.slope_emb_l = ci.slope_emb_r = 2.0f;
    ci.len_abut_l = ci.len_abut_r = 20.0f;
    return ci;
}

co_calc at_trial(float el_ref = 130.0f) {
    co_calc c;
    c.ws_3 = 105.0f;
    c.ws_1 = 106.0f;
    c.el_ref = el_ref;
    return c;
}

TEST(ContractedOpening, EffectiveWidth) {
    const opening_case cases[] = {
        {"table: full top width", true, 40, 1, 1, 110, 100, 0, 100},
        {"vertical, held at half the top width", false, 80, 1, 1, 110, 100, 0, 50},
        {"vertical", false, 40, 1, 1, 110, 100, 0, 40},
        {"spill-through below its crest: 20 - 5*2/2", false, 40, 3, 1, 110, 100, 2, 35},
        {"spill-through at its crest", false, 40, 3, 1, 105, 100, 2, 40},
        {"spill-through narrowed to nothing", false, 40, 3, 1, 110, 100, 10, 20},
        {"water below both toes: a quarter of the top width each", false, 40, 1, 1, 110, 106, 0, 50},
    };
    for (const opening_case& k : cases) {
        bridge_fix f(100, 100, 100);
        br_run r = f.run();
        co_calc c = at_trial();
        b_co_c_b(2000.0f, abutments(k), c, r);
        EXPECT_ABS(c.b, k.b, 1e-4) << k.name;
    }
}

// Abutment lengths, embankment projections and their ratios over b = 40.
TEST(ContractedOpening, AbutmentLengthsByOwnType) {
    struct len_case {
        std::string name;
        int type_l, type_r;
        float crest_l;
        float len_l, len_r, x_l, x_r;
    };
    // Projection (110 - 106) * 2 = 8; type 2 adds 20 + (110 - 105) * 2 = 30 more.
    const len_case cases[] = {
        {"left vertical does not suppress the right projection", 1, 4, 110, 20, 28, 0, 8},
        {"type 2 lengthens by the abutment and its slope", 2, 1, 110, 58, 20, 8, 0},
        {"water at the crest: no projection", 4, 1, 105, 20, 20, 0, 0},
    };
    for (const len_case& k : cases) {
        bridge_fix f(100, 100, 100);
        br_run r = f.run();
        co_calc c = at_trial();
        opening_case o{k.name, false, 40, 1, 1, 110, 100, 0, 40};
        o.type_l = k.type_l;
        o.type_r = k.type_r;
        o.crest_l = k.crest_l;
        b_co_c_b(2000.0f, abutments(o), c, r);
        EXPECT_ABS(c.b, 40.0, 1e-4);
        EXPECT_ABS(c.len_l, k.len_l, 1e-4) << k.name;
        EXPECT_ABS(c.len_r, k.len_r, 1e-4) << k.name;
        EXPECT_ABS(c.l_b_l, k.len_l / 40.0, 1e-5) << k.name;
        EXPECT_ABS(c.l_b_r, k.len_r / 40.0, 1e-5) << k.name;
        EXPECT_ABS(c.x_b_l, k.x_l / 40.0, 1e-5) << k.name;
        EXPECT_ABS(c.x_b_r, k.x_r / 40.0, 1e-5) << k.name;
    }
}

TEST(ContractedOpening, GuideBanksDepthsPiersAndHeads) {
    {
        bridge_fix f(100, 100, 100);
        br_run r = f.run();
        opening_case o{"guide", false, 40, 4, 4, 110, 100, 0, 40};
        co_in ci = abutments(o);
        ci.len_guide = 30.0f;
        ci.r_entrance = 2.0f;
        ci.len_wing = 4.0f;
        co_calc c = at_trial(105.5f);
        b_co_c_b(2000.0f, ci, c, r);
        EXPECT_ABS(c.dl_b, (30.0 - 8.0) / 40.0, 1e-5);  // mean projection 8
        EXPECT_EQ(c.dl_bd, 0.0f);                       // no second guide-bank value
        EXPECT_ABS(c.r_b, 0.05, 1e-6);
        EXPECT_ABS(c.w_b, 0.1, 1e-6);
        EXPECT_ABS(c.ya_b, 5.0 / 40.0, 1e-6);           // both abutments 5 ft deep
        EXPECT_ABS(c.t, 0.5, 1e-5);
        EXPECT_ABS(c.dh, 1.0, 1e-5);
        EXPECT_ABS(c.el_bed_3, 100.0, 1e-4);
        EXPECT_ABS(c.y_3, 5.0, 1e-4);
        EXPECT_ABS(c.froude, 4.0 / std::sqrt(test::g_ft * 5.0), 1e-4);  // V = 2000 / 500
        EXPECT_EQ(c.j, 0.0f);
        // Guide banks shorter than the projection leave no length beyond it.
        ci.len_guide = 5.0f;
        b_co_c_b(2000.0f, ci, c, r);
        EXPECT_EQ(c.dl_b, 0.0f);
        // Approach water below the reference elevation: no head terms.
        c = at_trial(130.0f);
        b_co_c_b(2000.0f, ci, c, r);
        EXPECT_EQ(c.t, 0.0f);
        EXPECT_EQ(c.dh, 0.0f);
    }
    {
        // A 4 ft pier in section 3: 20 ft2 of 500 blocked.
        bridge_fix f(100, 100, 100, 4.0f);
        br_run r = f.run();
        opening_case o{"piers", false, 40, 1, 1, 110, 100, 0, 40};
        co_in ci = abutments(o);
        ci.is_piers = true;
        co_calc c = at_trial();
        b_co_c_b(2000.0f, ci, c, r);
        EXPECT_ABS(c.j, 20.0 / 500.0, 1e-5);
    }
}

// Mean bed of a trapezoid (bed 20 ft wide at 100, side slopes 1:1) with water at 105: area
// 125 over top width 30 for the whole section; the channel between stations 10 and 30 alone
// holds 100 over 20.
TEST(ContractedOpening, MeanBedOfTrapezoid) {
    struct C {
        float chst_l, chst_r, want;
    };
    for (const C& k : {C{0, 40, 105.0f - 125.0f / 30.0f}, C{10, 30, 100.0f}}) {
        auto xs = make_section({{0, 110}, {10, 100}, {30, 100}, {40, 110}}, {{0, 0.03f}}, k.chst_l, k.chst_r);
        xs_o o, scratch;
        br_hydpar(105.0f, 500.0f, *xs, o);
        EXPECT_ABS(b_mrb_old(105.0f, 500.0f, *xs, o, scratch), k.want, 1e-4) << k.chst_l;
    }
}

// Contraction ratio on a flat section (bed 100, water 105, walls at the ends): overbanks of
// n 0.08 and a 100 ft channel of n 0.03 between stations 200 and 300.
double k_strip(double width, double wp, double n) {
    const double a = width * 5.0;
    return mod_data::mann_coef / n * a * std::pow(a / wp, 2.0 / 3.0);
}

TEST(ContractedOpening, ContractionRatioAgainstHandConveyance) {
    const double k_ch = k_strip(100, 100, 0.03);
    struct C {
        std::string name;
        float right_end;
        float b;
        bool is_cl;
        double k_l, k_r, k_q;
    };
    const double k200 = k_strip(200, 205, 0.08), k100 = k_strip(100, 105, 0.08);
    const C cases[] = {
        {"symmetric, opening over the channel", 500, 100, false, k200, k200, k_ch},
        {"right overbank half as wide, centre line given", 400, 100, true, k200, k100, k_ch},
        {"opening wider than the section carries everything", 500, 600, false, 0, 0, k_ch + 2 * k200},
    };
    for (const C& k : cases) {
        auto xs = make_section({{0, 120}, {0, 100}, {k.right_end, 100}, {k.right_end, 120}},
                               {{0, 0.08f}, {200, 0.03f}, {300, 0.08f}}, 200, 300);
        const clip before = xs->clip;
        co_in ci;
        ci.is_sta_cl = k.is_cl;
        ci.sta_cl = 250.0f;
        co_calc c;
        c.ws_1 = 105.0f;
        c.b = k.b;
        xs_o scratch;
        b_co_c_m(5000.0f, ci, c, *xs, scratch);
        const double kt = k.k_l + k.k_r + k.k_q;
        EXPECT_REL(c.k_t, kt, 2e-3) << k.name;
        EXPECT_ABS(c.k_l, k.k_l, 2e-3 * kt) << k.name;
        EXPECT_ABS(c.k_r, k.k_r, 2e-3 * kt) << k.name;
        EXPECT_ABS(c.m, 1.0 - k.k_q / kt, 2e-3) << k.name;
        const double ecc = (k.k_l <= 1 && k.k_r <= 1) ? 1.0 : std::min(k.k_l, k.k_r) / std::max(k.k_l, k.k_r);
        EXPECT_ABS(c.ecc, ecc, 2e-3) << k.name;
        if (!k.is_cl) {
            EXPECT_ABS(c.sta_as, 0.5 * k.right_end, 0.05) << k.name;
        }
        EXPECT_TRUE(xs->clip == before) << k.name;
    }
}

}  // namespace
}  // namespace wep
