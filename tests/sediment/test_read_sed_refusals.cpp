// Sediment input that no bed computation can use, in plans written by the plan builder and
// changed as a host file could be (one value of a plan HDF5 dataset rewritten, or a value
// of the description the builder writes as given): the run stops while reading, with a
// line naming the dataset or record, the row and the value, and the failure ending; the
// unchanged plan reads through (truth: the values written, against their physical bounds).
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "run/run_ops.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;
namespace pb = planbuilder;

json fractions_row(double q, double load) {
    json r = json::array({q, load});
    for (int k = 0; k < 20; ++k) r.push_back(k == 9 ? 1.0 : 0.0);
    return r;
}

// One reach (Creek/Main, five sections 1000 ft apart), a rating-curve load at its head.
json plan() {
    json sed{{"transport_function", "Yang"},
             {"loads",
              {{{"kind", "RC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "5000"}, {"method", 1},
                {"table", {fractions_row(10, 1), fractions_row(100, 50)}},
                {"second_table", {fractions_row(10, 1), fractions_row(100, 50)}}}}},
             {"profiles", {{{"duration", 48}, {"increment", 6}, {"temperature", 60}}}}};
    return json{{"rivers", {river("Creek", {test::networks::reach("Main", 100, 5, flow_bc(), normal_bc())})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0100"}, {"interval", "5MIN"}}},
                {"sediment", sed}};
}

// Sets element (row, col) of a two-dimensional (or, with col < 0, one-dimensional) real
// dataset of the plan file.
void set_value(const std::string& hdf, const std::string& path, hsize_t row, long col, float v) {
    const hid_t file = H5Fopen(hdf.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    ASSERT_GE(ds, 0) << path;
    const hid_t space = H5Dget_space(ds);
    hsize_t dims[2] = {1, 1};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    const hsize_t width = col < 0 ? 1 : dims[1];
    std::vector<float> a(dims[0] * width);
    H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, a.data());
    ASSERT_LT(row * width + static_cast<hsize_t>(std::max(col, 0L)), a.size()) << path;
    a[row * width + static_cast<hsize_t>(std::max(col, 0L))] = v;
    H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, a.data());
    H5Sclose(space);
    H5Dclose(ds);
    H5Fclose(file);
}

// The run stops (status 1) once its input is read, before the sediment start-up.
run_ops stop_after_the_input() {
    run_ops ops;
    ops.jobinit_later = [](int32_t step) {
        if (step == 17) throw RunStop(1, "stopped by the test after the input");
    };
    return ops;
}

struct Case {
    const char* what;
    std::function<void(json&)> desc;             // change of the description
    std::function<void(const std::string&)> hdf;  // change of the plan file
    std::vector<std::string> expect;              // texts of the host lines
    std::function<void(std::string&)> geometry = {};  // change of the geometry file's text
};

TEST(SedInputRefusals, ValuesNoBedComputationCanUseStop) {
    const std::string cv = "/Sediment/Sediment Control Volume/";
    const std::string gc = "/Sediment/Grain Class Data/";
    const float inf = INFINITY;
    const std::vector<Case> cases{
        {"unchanged", {}, {}, {}},
        {"movable-bed limit NaN", {}, [&](const std::string& h) { set_value(h, cv + "Movable Bed Limits", 1, 0, NAN); },
         {"Movable Bed Limits\" of ", " row 2 (node 2, river station 4000) column 1: value nan; a blank or a number within"}},
        {"movable-bed limit -inf", {}, [&](const std::string& h) { set_value(h, cv + "Movable Bed Limits", 0, 1, -inf); },
         {" row 1 (node 1, river station 5000) column 2: value -inf"}},
        {"bottom elevation 1e30", {}, [&](const std::string& h) { set_value(h, cv + "Bottom", 2, 1, 1e30f); },
         {"Bottom\" of ", " row 3 (node 3, river station 3000) column 2: value 1e+30; a blank or a number within -1000000 to 1000000 expected"}},
        {"percent finer -1e30", {},
         [](const std::string& h) { set_value(h, "/Sediment/Bed Gradation Data/Base Gradation", 0, 9, -1e30f); },
         {"Base Gradation\" of ", " row 1 (node 1, river station 5000) column 10: value -1e+30; a blank or a percentage from 0 to 100 expected"}},
        {"subsidence 1e10", {}, [](const std::string& h) { set_value(h, "/Sediment/XS Parameters/Subsidence", 4, -1, 1e10f); },
         {"Subsidence\" of ", " row 5 (node 5, river station 1000) column 1: value 1e+10; a blank or a rate within -100 to 100 per year expected"}},
        {"negative grain-class bound", {}, [&](const std::string& h) { set_value(h, gc + "Grain Class Bounds", 6, 0, -0.25f); },
         {"Grain Class Bounds\" of ", " row 7 (grain class 7) column 1: value -0.25; a diameter from 0 to 10000 mm expected"}},
        {"unit weight Inf", {}, [&](const std::string& h) { set_value(h, gc + "Density Data", 9, 2, inf); },
         {"Density Data\" of ", " row 10 (grain class 10) column 3: value inf; a blank or a unit weight from 0 to 10000 expected"}},
        {"unit weight 1e30", {}, [&](const std::string& h) { set_value(h, gc + "Density Data", 9, 2, 1e30f); },
         {" row 10 (grain class 10) column 3: value 1e+30"}},
        {"negative load of a rating curve", [](json& d) { d["sediment"]["loads"][0]["table"][1][1] = -50; }, {},
         {"load 1 (RC) table row 2: load -50; a blank or a number at or above 0 expected"}},
        {"bank toe outside the ground line",
         [](json& d) {
             json layer{{"unit_weight", 120}, {"friction_angle", 30}, {"cohesion", 100}, {"suction_angle", 15},
                        {"critical_shear", 0.2}, {"erodibility", 0.5}, {"water_table_coefficient", 0.5},
                        {"gradation", json::array()}};
             for (int k = 0; k < 20; ++k) layer["gradation"].push_back(k < 6 ? nullptr : json(100));
             d["sediment"]["banks"] = {
                 {"sections",
                  {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"water_table", 98},
                    {"left", {{"toe", 0}, {"top", 0}, {"layers", {layer}}}},
                    {"right", {{"toe", 1030}, {"top", 30}, {"layers", {layer}}}}}}}};
         },
         {}, {"bank section 1 (node 2): right toe station 1030 lies outside the ground line's stations 0 to 30"}},
        // the steady profiles of the transport need a flow and their sections a length
        {"zero initial flow", [](json& d) { d["rivers"][0]["reaches"][0]["initial_flow"] = 0; }, {},
         {"discharges of profile 1:", "discharge 0 at node 1 (Creek Main 5000) is not positive; the sediment transport needs a flow"}},
        {"zero reach length", {}, {},
         {"node records:", "the channel reach length of node 3 (Creek Main 3000) is 0; the sediment control volume"},
         [](std::string& t) {
             // the node line of section 3000: its three lengths to the next section set to 0
             const std::size_t p = t.find("Main            3000");
             ASSERT_NE(p, std::string::npos);
             const std::size_t lengths = t.find("   1000.   1000.   1000.", p);
             ASSERT_EQ(t.find('\n', p), lengths + 24);
             t.replace(lengths, 24, "      0.      0.      0.");
         }},
        {"negative load of the second table", [](json& d) { d["sediment"]["loads"][0]["second_table"][0][1] = -1; }, {},
         {"load 1 (RC) second table row 1: load -1; a blank or a number at or above 0 expected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = plan();
        if (c.desc) c.desc(d);
        test::TempDir dir;
        const pb::PlanFileNames files = pb::build_plan(pb::parse_description(d), dir.path().string());
        if (c.hdf) c.hdf(dir.file(files.hdf));
        if (c.geometry) {
            std::string text;
            {
                std::ifstream in(dir.file(files.geometry));
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
            c.geometry(text);
            std::ofstream(dir.file(files.geometry)) << text;
        }
        const test::validation::RunResult r = test::validation::run_built_plan(dir, files, true, stop_after_the_input());
        EXPECT_EQ(r.status, 1);
        if (c.expect.empty()) {
            EXPECT_EQ(r.text.find("Unsteady flow encountered an error."), std::string::npos) << r.text;
            continue;
        }
        for (const std::string& e : c.expect) EXPECT_NE(r.text.find(e), std::string::npos) << e << "\n" << r.text;
        EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos) << r.text;
    }
}

}  // namespace
}  // namespace wep
