// The erosion model inside the structure breach: set-up from the card file in the project
// directory, one slot per breach, the output file header, the opening in feet, and the
// record limited to its final geometry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/run_stop.h"
#include "coupling/q1d_solve.h"
#include "run/saved_states.h"
#include "state/gates_breaches.h"
#include "state/saved_step.h"
#include "input/read_un_values.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/step_clock.h"
#include "structures/breach_coupling.h"
#include "structures/breach_driver.h"
#include "state/breach_dlb_state.h"
#include "test_util.h"

namespace wep {
namespace {

// A levee 10 ft high (crest 110, base 100), 100 ft long, started by a stage trigger.
levee_breach_con levee(int32_t node) {
    levee_breach_con b;
    b.node = node;
    b.is_armed = true;
    b.time_update = -1.0e38f;
    b.top = 110.0f;
    b.bottom_final = 100.0f;
    b.bottom_repair = 100.0f;
    b.width_max = 100.0f;
    b.slope_l_final = b.slope_r_final = 1.0f;
    b.formation_time = 100.0f;
    b.rate_down = b.rate_wide = 1.0f;
    b.is_trigger_wsel = true;
    b.trigger_wsel = 110.5f;
    b.pilot_bottom = 109.0f;  // initial open breach 1 ft deep
    b.pilot_width = 2.0f;
    b.is_dlbreach = true;
    return b;
}

void write_cards(const test::TempDir& dir, const std::string& name, const std::string& extra = "") {
    std::ofstream(dir.file(name)) << "Embankment_Crest_Width 3\nEmbankment_Upstream_Slope 0.4\n"
                                     "Embankment_Downstream_Slope 0.4\nOvertopping_Mode 1\n"
                                     "Noncohesive_or_Cohesive_Sediment 2\nCohesive_Soil_Erosion_kd 20\n"
                                  << extra << "END_PARAMETERS\n";
}

float weir_cfs(const levee_breach_con& b, float ws) {
    const float h = ws - b.bottom;
    return h > 0.0f ? 3.0f * std::max(b.width, 1.0f) * std::pow(h, 1.5f) : 0.0f;
}

TEST(BreachCoupling, ModelGrowsTheOpeningInFeet) {
    test::TempDir dir;
    mod_data::pathname_dir = dir.path().string();
    write_cards(dir, "DL_BREACH.TXT");
    write_cards(dir, "DL_QUAMOR.TXT", "Water_Density 1010\n");
    read_un_values::is_dl_breach = true;
    mod_time::time_delta = 0.05f;  // 3-minute steps
    const float dt = 180.0f;
    levee_breach_con a = levee(5), c = levee(12);
    float t = 0.0f;
    for (int step = 0; step < 400; ++step) {
        t += 0.05f;
        for (auto* b : {&a, &c}) {
            const int32_t k = b == &a ? 1 : 2;
            const breach_water w{111.0f, 100.5f, weir_cfs(*b, 111.0f)};
            levee_con(step_clock_of_step(), t, dt, 111.0f, *b, b->node, k, &w);
            ASSERT_GE(b->bottom, b->bottom_final) << step;
            ASSERT_LE(b->width, b->width_max) << step;
        }
        if (step == 0) {
            // Set up, started; the opening still as the start left it.
            EXPECT_EQ(dlb_slot_of(1), 1);
            EXPECT_EQ(dlb_slot_of(2), 2);
            EXPECT_EQ(a.slope_l_final, 0.0f);
        }
    }
    EXPECT_LT(a.bottom, 109.0f);
    EXPECT_GT(a.width, 2.0f);
    // The slots hold the states of their own breaches.
    dlbreach_mod_unpack(1);
    EXPECT_EQ(mod_dlbreach::dlb.rhowdlb, 1000.0f);
    EXPECT_REL(mod_dlbreach::dlb.embankheight, 10.0 * 0.3048, 1e-6);
    EXPECT_REL(mod_dlbreach::dlb.zbbreach / 0.3048 + 100.0, a.bottom, 1e-4);
    dlbreach_mod_unpack(2);
    EXPECT_EQ(mod_dlbreach::dlb.rhowdlb, 1010.0f);
    // The output files hold an empty line and the header.
    for (const char* f : {"DL_BREACH.OUT", "DL_QUAMOR.OUT"}) {
        std::ifstream in(dir.file(f));
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(),
                  "\n   Time(hr),     Qbreach,    Qspill,    zs_upstr, zs_downstr, zb_breach, B_bottom,    B_top,  "
                  "Areabreach, Brchsideslope, Vol_watout, USSedRate, DSSedRate \n");
    }
}

TEST(BreachCoupling, WithoutTheKeywordTheRecordGrows) {
    read_un_values::is_dl_breach = false;
    levee_breach_con b = levee(5);
    levee_con(step_clock_of_step(), 1.0f, 3600.0f, 111.0f, b, 5, 1, nullptr);
    EXPECT_FALSE(b.is_dlbreach);
    EXPECT_EQ(dlb_slot_of(1), 0);
    EXPECT_FLOAT_EQ(b.width, 1.0f);  // 1 ft/h for one hour
    EXPECT_FLOAT_EQ(b.bottom, 109.0f);
}

TEST(BreachCoupling, MissingCardFileStopsTheRun) {
    test::TempDir dir;
    mod_data::pathname_dir = dir.path().string();
    read_un_values::is_dl_breach = true;
    levee_breach_con b = levee(5);
    test::CaptureOutput out;
    EXPECT_THROW(levee_con(step_clock_of_step(), 1.0f, 3600.0f, 100.0f, b, 5, 1, nullptr), RunStop);
    EXPECT_NE(out.text().find("DL_BREACH.TXT"), std::string::npos);
}


// The whole-step save holds the model with the breach records: a step computed again from the
// save leaves the breach record and every model slot bit for bit as the first computation of
// that step did, also for the step in which the model is set up. Without the model in the
// save the repeated step continues from the model as the first computation left it and ends
// elsewhere (the check that the comparison sees the difference).
TEST(BreachCoupling, StepRepeatedFromTheSaveIsBitIdentical) {
    test::TempDir dir;
    mod_data::pathname_dir = dir.path().string();
    write_cards(dir, "DL_BREACH.TXT");
    read_un_values::is_dl_breach = true;
    mod_time::time_delta = 0.05f;
    const float dt = 180.0f;
    mod_un_data::mod_levee_breach_alloc(1);
    mod_tss::mod_tss_alloc(1, 1, 1, false, false);
    mod_tss::mod_tss_levee_breach_alloc(1);
    levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
    b = levee(5);

    struct Image {
        std::vector<uint8_t> record;
        std::vector<dlb_slot> slots;
        int32_t slot_of = 0;
        bool operator==(const Image&) const = default;
    };
    auto image = [&] {
        Image im;
        im.record.resize(levee_breach_con_bytes);
        encode_levee_breach_con(im.record.data(), b);
        im.slots = mod_dlbreach::dlb_a;
        im.slot_of = dlb_slot_of(1);
        return im;
    };
    q1d_step_state fv;  // the finite-volume network's part of the saved step (unused here)
    auto step = [&](float t) {
        const breach_water w{111.0f, 100.5f, weir_cfs(b, 111.0f)};
        levee_con(step_clock_of_step(), t, dt, 111.0f, b, b.node, 1, &w);
    };
    // Step 1 sets the model up and starts the breach; steps 2.. erode.
    const std::vector<int> repeated = {1, 2, 30};
    for (int n = 1; n <= 30; ++n) {
        const float t = 0.05f * static_cast<float>(n);
        if (std::find(repeated.begin(), repeated.end(), n) == repeated.end()) {
            step(t);
            continue;
        }
        SCOPED_TRACE(n);
        us_save_prev(1, fv);
        step(t);
        const Image first = image();
        us_restore_prev(1, fv);
        step(t);
        EXPECT_TRUE(image() == first);
        if (n == 30) {
            // Only the breach records rolled back: the model goes on from its later state.
            mod_tss::restore_operation_state(1);
            step(t);
            const Image again = image();
            EXPECT_EQ(again.record == first.record && again.slots == first.slots, false);
        }
    }
    EXPECT_TRUE(b.is_breaching);
    EXPECT_LT(b.bottom, 109.0f);
}

// The initial cut of an overtopping breach: with an initial phase the run file's bottom and
// width; without one the run file gives no bottom, so the card file's initial breach (here
// 0.5 m deep, 0.8 m wide; by default 0.1 m by 0.1 m) gives the depth, and the width too
// unless the run file gives one.
TEST(BreachCoupling, InitialCutFromThePhaseOrTheCardFile) {
    struct Case {
        bool phase;
        float pilot_bottom, pilot_width;
        const char* cards;
        float depth_m, width_m;
    };
    const Case cases[] = {
        {true, 109.0f, 2.0f, "", 0.3048f, 0.6096f},
        {false, 0.0f, 0.0f, "Initial_Overtopping_Breach 0.5 0.8\n", 0.5f, 0.8f},
        {false, 0.0f, 2.0f, "Initial_Overtopping_Breach 0.5 0.8\n", 0.5f, 0.6096f},
        {false, 0.0f, 0.0f, "", 0.1f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        SCOPED_TRACE(c.phase);
        test::TempDir dir;
        mod_data::pathname_dir = dir.path().string();
        write_cards(dir, "DL_BREACH.TXT", c.cards);
        mod_time::time_delta = 0.05f;
        levee_breach_con b = levee(5);
        b.is_method2 = c.phase;
        b.pilot_bottom = c.pilot_bottom;
        b.pilot_width = c.pilot_width;
        levee_con_dlb_init(b, 1, step_clock_of_step());
        dlbreach_mod_unpack(dlb_slot_of(1));
        const dlb_state& m = mod_dlbreach::dlb;
        EXPECT_REL(m.embankheight - m.zbbreach, c.depth_m, 1e-5);
        EXPECT_REL(m.widthbreach, c.width_m, 1e-5);
    }
}

}  // namespace
}  // namespace wep
