// Bank-failure input read back from a plan-builder plan: stations, stop date, layers in SI
// units (truth: the stated conversion constants), layer bottoms, gradations and median
// diameters, root rows; each bank's own layers (unit weight as read, gradation) where both
// banks have a layer of that number, as read and as handed to the bank model.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "sediment/bank_setup.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "services/calendar.h"
#include "state/mod_data.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using nlohmann::json;

json pct(std::initializer_list<std::pair<int, double>> v) {
    json r = json::array();
    for (int k = 0; k < 20; ++k) r.push_back(nullptr);
    for (auto [k, x] : v) r[static_cast<std::size_t>(k - 1)] = x;
    return r;
}

json layer(double bottom, double coef) {
    json l{{"unit_weight", 120}, {"friction_angle", 30}, {"cohesion", 100}, {"suction_angle", 15},
           {"critical_shear", 0.2}, {"erodibility", 0.5}, {"water_table_coefficient", coef},
           {"gradation", pct({{5, 10}, {6, 60}, {7, 100}})}};
    if (bottom > -1e30) l["bottom"] = bottom;
    return l;
}

json bank_plan(const std::string& station, const json& left_layer = layer(-1e38, 0.8)) {
    using namespace test::networks;
    json rooted = layer(97, 0.5);
    rooted["roots"] = {{1, 0.1, 0.2, 0.3}, {2, 1, 2, 3}, {3, 4, 5, 6}};
    json sed{{"transport_function", "Toffaleti"},
             {"banks",
              {{"threshold", 25},
               {"sections",
                {{{"river", "Creek"}, {"reach", "Main"}, {"station", station}, {"water_table", 98},
                  {"left", {{"toe", 0}, {"top", 0}, {"stop_date", "03JUL1975"}, {"layers", {left_layer}}}},
                  {"right", {{"toe", 30}, {"top", 30}, {"layers", {rooted, layer(95, 0.6)}}}}}}}}}};
    return json{{"rivers", {river("Creek", {test::networks::reach("Main", 100, 5, flow_bc(), normal_bc())})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0100"}, {"interval", "5MIN"}}},
                {"sediment", sed}};
}

TEST(SedBank, BankSectionReadBackInSiUnits) {
    namespace pb = planbuilder;
    using namespace mod_sed_bank;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_built_plan(
        dir, pb::build_plan(pb::parse_description(bank_plan("4000")), dir.path().string()), true);
    // The run computes the banks now: it completes, and the records keep what was read
    // except the working toe and top, which the bank model moves (the given ones stay).
    EXPECT_EQ(r.status, 0) << r.text;
    ASSERT_EQ(num_sbx, 1);
    EXPECT_TRUE(mod_sed::sed_con.is_bank);
    EXPECT_EQ(sed_bank_threshold, 0.25f);
    const sed_bank_xs& b = sed_bank_xs_a(1);
    EXPECT_EQ(trim(mod_data::node_a(b.node).rs_text), "4000");
    EXPECT_TRUE(mod_sed::sed_xs_a(b.nxs).is_bank);
    EXPECT_EQ(mod_sed::sed_xs_a(b.nxs).i_bank, 1);
    EXPECT_EQ(b.num_layer_l, 1);
    EXPECT_EQ(b.num_layer_r, 2);
    EXPECT_EQ(b.el_gw, static_cast<double>(98.0f) * 0.3048);
    // Stop date of the left bank only.
    EXPECT_TRUE(b.left.is_stop);
    EXPECT_EQ(b.left.date_stop, "03JUL1975");
    int32_t jul = 0, status = 0;
    datjul("03JUL1975", jul, status);
    EXPECT_EQ(b.left.jday_stop, jul);
    EXPECT_FALSE(b.right.is_stop);
    // Stations: the right bank's negated.
    EXPECT_EQ(b.right.sta_toe_org, -(30.0 * 0.3048));
    EXPECT_EQ(b.right.sta_top_org, -(30.0 * 0.3048));
    EXPECT_GE(b.left.el_top, 1e38);
    // Layer values converted once.
    const double uw = 120.0 * 16.018463134765625 * 9.806650161743164;
    EXPECT_EQ(b.left.unit_wt_a(1), uw);
    EXPECT_EQ(b.right.unit_wt_a(2), uw);
    EXPECT_REL(b.left.phi_a(1), 0.5235988, 1e-7);
    EXPECT_EQ(b.left.cohesion_a(1), 100.0 * 47.88029861450195);
    EXPECT_EQ(b.right.tau_c_a(1), static_cast<double>(0.2f) * 47.88029861450195);
    EXPECT_EQ(b.right.erod_a(2), static_cast<double>(0.5f) * 0.006369399838149548);
    // One layer: no bottom; two layers: their bottoms in m.
    EXPECT_LE(b.left.el_layer_a(2), -1e38);
    EXPECT_EQ(b.right.el_layer_a(2), static_cast<double>(97.0f) * 0.3048);
    EXPECT_EQ(b.right.el_layer_a(3), static_cast<double>(95.0f) * 0.3048);
    EXPECT_LE(b.right.el_layer_a(1), -1e38);
    EXPECT_EQ(b.input.gw_coef_a(2), static_cast<double>(0.6f));
    EXPECT_EQ(b.input.coef_a(1), 0.3);
    // Gradation 10, 60, 100 at classes 5-7; D50 log-linear between class upper bounds 5 and 6.
    EXPECT_EQ(b.input.frac_a(1, 5), static_cast<double>(0.1f));
    EXPECT_EQ(b.input.frac_a(1, 6), static_cast<double>(0.5f));
    const double s5 = mod_sed::class_size_a(5).upper, s6 = mod_sed::class_size_a(6).upper;
    const double d50 = std::pow(10.0, std::log10(s6) - (std::log10(s6) - std::log10(s5)) * (60.0 - 50.0) / 50.0);
    EXPECT_REL(b.left.d50_mm_a(1), d50 * 0.3048 * 1000.0, 1e-5);
    EXPECT_LE(mod_sed::sed_con.class_first, 5);
    EXPECT_GE(mod_sed::sed_con.class_last, 7);
    // Root rows of the right bank's first layer.
    EXPECT_TRUE(b.is_root && b.is_root_r && !b.is_root_l);
    ASSERT_EQ(b.root_r_a.size(), 2);
    const sed_bank_root& rt = b.root_r_a(1);
    ASSERT_EQ(rt.num_row, 3);
    EXPECT_EQ(rt.i_code_a(3), 3);
    EXPECT_EQ(rt.val1_a(2), 1.0f);
    EXPECT_EQ(rt.val3_a(3), 6.0f);
    EXPECT_FALSE(b.root_r_a(2).is_root);
}

// The left bank's one layer is silt (classes 3 and 4, 110 lb/ft3), the right bank's first
// layer sand (classes 5 to 7, 120 lb/ft3). Truth: the description's values converted.
TEST(SedBank, EachBankKeepsItsOwnGradationAndUnitWeight) {
    namespace pb = planbuilder;
    using namespace mod_sed_bank;
    json silt = layer(-1e38, 0.8);
    silt["unit_weight"] = 110;
    silt["gradation"] = pct({{3, 40}, {4, 100}});
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_built_plan(
        dir, pb::build_plan(pb::parse_description(bank_plan("4000", silt)), dir.path().string()), true);
    EXPECT_EQ(r.status, 0) << r.text;
    ASSERT_EQ(num_sbx, 1);
    sed_bank_xs& b = sed_bank_xs_a(1);
    const double pcf = 16.018463134765625 * 9.806650161743164;
    struct Bank {
        bool is_left;
        double unit_wt;
        std::vector<std::pair<int, float>> frac;  // class, fraction; every other class 0
    };
    const std::vector<Bank> banks = {{true, 110.0 * pcf, {{3, 0.4f}, {4, 0.6f}}},
                                     {false, 120.0 * pcf, {{5, 0.1f}, {6, 0.5f}, {7, 0.4f}}}};
    for (const Bank& k : banks) {
        SCOPED_TRACE(k.is_left ? "left bank" : "right bank");
        const auto expect_own = [&](const sed_bank_side& s) {
            EXPECT_EQ(s.unit_wt_0_a(1), k.unit_wt);
            for (int j = 1; j <= 20; ++j) {
                double f = 0.0;
                for (auto [c, v] : k.frac)
                    if (c == j) f = static_cast<double>(v);
                EXPECT_NEAR(s.frac_a(1, j), f, 1e-6) << "class " << j;
            }
        };
        expect_own(k.is_left ? b.left : b.right);
        bank::sed_bank_pack(b, k.is_left);  // the working bank the erosion and failure step reads
        expect_own(b.input);
    }
}

}  // namespace
}  // namespace wep
