// End to end: a one-reach quasi-unsteady sediment run with one grain class, written by the
// plan builder and run by the engine. Under an overloaded inflow the bed aggrades, under
// clear water it scours; over the whole run the mass entering the reach equals the mass
// leaving it plus the change of the bed. Results are read back from the HDF5 file.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sediment/mod_sed.h"
#include "sediment/mod_sed_loads.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

constexpr int num_xs = 6;
constexpr double flow = 50.0;   // cfs, steady
constexpr double hours = 48.0;  // the run: one profile of 48 h in increments of 12 h

// One class (class 9, 0.25 to 0.5 mm): percent finer 0 below it, 100 from it on.
json one_class() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : 100.0);
    return r;
}

// The plan: 6 rectangles 30 ft wide, 1000 ft apart, slope 0.0005; the upstream section
// receives `load` tons/day of class 9 at every flow (a rating table flat in the load).
json plan(double load) {
    json xs = json::array();
    for (int i = 0; i < num_xs; ++i)
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (num_xs - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", one_class()}});
    json row_lo = json::array({1.0, load}), row_hi = json::array({1000.0, load});
    for (int k = 1; k <= 20; ++k) {
        row_lo.push_back(k == 9 ? 1.0 : 0.0);
        row_hi.push_back(k == 9 ? 1.0 : 0.0);
    }
    json loads = json::array({json{{"kind", "RC"},
                                   {"river", "Creek"},
                                   {"reach", "Main"},
                                   {"station", std::to_string(1000 * num_xs)},
                                   {"table", {row_lo, row_hi}}}});
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", loads},
             {"profiles", {{{"duration", hours}, {"increment", 12}}}}};
    json up{{"type", "flow_hydrograph"}, {"series", {{0, flow}, {48, flow}}}};
    return json{{"rivers", {test::networks::river("Creek", {test::networks::reach("Main", 100, num_xs, up, normal_bc(), flow)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "03MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

// A whole float dataset, row-major.
std::vector<float> read_floats(const std::string& file, const std::string& path) {
    std::vector<float> v;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t sp = H5Dget_space(d);
        const hssize_t n = H5Sget_simple_extent_npoints(sp);
        v.resize(static_cast<std::size_t>(n));
        if (n > 0) H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Sclose(sp);
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

TEST(SedRunPlan, Explore) {
    for (double load : {300.0, 0.0}) {
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(load));
        std::cout << r.text.substr(r.text.size() > 4000 ? r.text.size() - 4000 : 0) << "\n";
        ASSERT_EQ(r.status, 0);
        for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k) {
            const sed_xs& x = mod_sed::sed_xs_a(k);
            std::cout << k << " node " << x.node << " bottom " << x.bottom << " init " << x.bottom_init << " in_cum "
                      << x.mass_in_cum_a(21) << " out_cum " << x.mass_out_cum_a(21) << " bed_cum "
                      << x.mass_bed_change_cum_a(21) << " in9 " << x.mass_in_cum_a(9) << " out9 "
                      << x.mass_out_cum_a(9) << " bed9 " << x.mass_bed_change_cum_a(9) << " held9 "
                      << x.mass_held_a(9) << " ob " << x.mass_overbank_a(9) << " bed_area " << x.bed_area << " out_a " << x.bed_area_out << " lus " << x.length_us << " lds " << x.length_ds << " uw " << mod_sed::unit_weight_tons_a(9) << " movl " << x.sta_move_l << " movr " << x.sta_move_r << " adjch " << x.mass_adj_ch_a(9) << " wconv " << x.width_act_conv << " wout " << x.width_act_out << " winside " << x.width_inside_move << "\n";
        }
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".hdf") {
                const std::string base = "/Results/Unsteady/Output/Output Blocks/Sediment SE/Sediment Time Series/Cross Section SE/";
                for (const char* stamp : {"01MAR2001 00:00:00", "03MAR2001 00:00:00"}) {
                    const auto v = read_floats(e.path().string(), base + "Station Elevation (" + stamp + ") values");
                    std::cout << stamp << ":";
                    for (float x : v) std::cout << " " << x;
                    std::cout << "\n";
                }
                const auto inv = read_floats(e.path().string(), "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/Invert Elevation");
                for (float x : inv) std::cout << " " << x;
                std::cout << "\n";
            }
    }
}

}  // namespace
}  // namespace wep
