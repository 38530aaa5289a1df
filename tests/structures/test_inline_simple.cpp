// Simple inline structure: flow = rate x volume between the stages in the receiving storage
// area, checked against hand-computed values.
#include <gtest/gtest.h>

#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "structures/inline_simple.h"
#include "test_util.h"

namespace wep {
namespace {

class SimpleInline : public ::testing::Test {
protected:
    void SetUp() override {
        mod_data::store_a.allocate(2);
        mod_data::store_a(1).area = 5.0f;   // upstream area, 5 acres
        mod_data::store_a(2).area = 10.0f;  // downstream area, 10 acres
        iw.nsa_us = 1;
        iw.nsa_ds = 2;
        w.simple_c_pos = 1.0f;
        w.simple_c_neg = 0.5f;
        w.simple_el_min = 90.0f;
    }
    i_weir_i iw;
    weir_i w;
};

TEST_F(SimpleInline, ConstantAreaStorage) {
    struct Case {
        const char* what;
        bool unsteady, pos;
        float hw, tw, c, dt;
        float q, dq_up, dq_dn;
    };
    // 10 acres, 2 ft: V = 871200 ft3; steady rate C/3600.
    const Case cases[] = {
        {"steady", false, true, 102.0f, 100.0f, 1.0f, 0.0f, 242.0f, 121.0f, -121.0f},
        // unsteady, C = 2 per hour over 3600 s: 0.999 of the volume in the step
        {"unsteady fraction capped", true, true, 102.0f, 100.0f, 2.0f, 3600.0f, 0.999f * 871200.0f / 3600.0f,
         0.999f * 435600.0f / 3600.0f, -0.999f * 435600.0f / 3600.0f},
        {"unsteady 600 s", true, true, 102.0f, 100.0f, 1.0f, 600.0f, 242.0f, 121.0f, -121.0f},
        // tailwater below the threshold: raised to it, no tailwater derivative
        {"tailwater below threshold", false, true, 92.0f, 80.0f, 1.0f, 0.0f, 242.0f, 121.0f, 0.0f},
        {"headwater below threshold", false, true, 89.0f, 80.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        // negative flow: upstream area (5 acres), C 0.5; outputs by upstream/downstream stage
        {"negative flow", false, false, 102.0f, 100.0f, 0.5f, 0.0f, 60.5f, -30.25f, 30.25f},
    };
    for (const Case& c : cases) {
        job_c jc;
        jc.is_unsteady = c.unsteady;
        if (c.pos) w.simple_c_pos = c.c;
        const simple_flow f = wi_simple_q(jc, c.pos, c.hw, c.tw, iw, w, c.dt);
        EXPECT_REL(f.q, c.q, 1e-5) << c.what;
        EXPECT_REL(f.dq_up, c.dq_up, 1e-5) << c.what;
        EXPECT_REL(f.dq_dn, c.dq_dn, 1e-5) << c.what;
    }
}

// Elevation-volume curve (acre-ft): 0 at 95, 20 at 100, 60 at 105; headwater 103, tailwater 99.
TEST_F(SimpleInline, ElevationVolumeCurve) {
    store& s = mod_data::store_a(2);
    s.is_curve = true;
    s.num_pt = 3;
    const float el[] = {95, 100, 105}, vol[] = {0, 20, 60};
    for (int i = 1; i <= 3; ++i) {
        s.el_a(i) = el[i - 1];
        s.vol_a(i) = vol[i - 1];
    }
    const simple_flow f = wi_simple_q(job_c{}, true, 103.0f, 99.0f, iw, w, 0.0f);
    const float v = 43560.0f * ((20.0f + 3 * 8.0f) - 16.0f);
    EXPECT_REL(f.q, v / 3600.0f, 1e-5);
    EXPECT_REL(f.dq_up, 43560.0f * 8.0f / 3600.0f, 1e-5);
    EXPECT_REL(f.dq_dn, -43560.0f * 4.0f / 3600.0f, 1e-5);
    // Headwater at or below the first curve elevation: nothing moves.
    const simple_flow z = wi_simple_q(job_c{}, true, 95.0f, 91.0f, iw, w, 0.0f);
    EXPECT_EQ(z.q, 0.0f);
    EXPECT_EQ(z.dq_up, 0.0f);
    EXPECT_EQ(z.dq_dn, 0.0f);
}

}  // namespace
}  // namespace wep
