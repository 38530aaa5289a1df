// Finite-volume run settings.
#include <gtest/gtest.h>

#include "state/fv_settings.h"

using namespace wep;

// The methodology text selects finite volumes only at 13 characters with 1D sections;
// the defaults hold before any reader runs; truth: the settings table.
TEST(FvSettings, MethodologyAndDefaults) {
    EXPECT_TRUE(mod_q1d::methodology_is_q1d("Finite Volume", true));
    EXPECT_FALSE(mod_q1d::methodology_is_q1d("Finite Volume", false));
    EXPECT_FALSE(mod_q1d::methodology_is_q1d("Finite Difference", true));
    EXPECT_FALSE(mod_q1d::is_q1d);
    EXPECT_EQ(mod_q2d::num_q2d, 0);
    EXPECT_TRUE(mod_q2d::is_q2d_shear);
    EXPECT_EQ(mod_q2d::q2d_courant_val, 0.0f);
}

// The turbulence keyword sets two named face variables.
TEST(FvSettings, FaceOutputTurbulence) {
    mod_q2d::set_face_op_turbulence();
    EXPECT_TRUE(mod_q2d::is_q2d_face_op_turbulence);
    EXPECT_EQ(mod_q2d::num_face_op_var, 2);
    EXPECT_EQ(mod_q2d::face_op_name_a(1), "Laplacian Scalar U");
    EXPECT_EQ(mod_q2d::face_op_name_a(2), "Laplacian Scalar V");
}

// The equation-set and step-start names carry the codes of a region's solver control
// (truth: its field table: 0 nothing to solve, 1 diffusion wave, 2 shallow water; 1 from
// the set-up's arrays, 2 from the engine's own state, 3 a repeated step).
TEST(FvSettings, EquationSetAndStepStartCodes) {
    EXPECT_EQ(equations::none, 0);
    EXPECT_EQ(equations::diffusion_wave, 1);
    EXPECT_EQ(equations::shallow_water, 2);
    EXPECT_EQ(init_kind::setup_again, 0);
    EXPECT_EQ(init_kind::from_setup, 1);
    EXPECT_EQ(init_kind::from_engine, 2);
    EXPECT_EQ(init_kind::repeat_step, 3);
}
