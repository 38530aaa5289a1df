// One river network described with its reaches in two orders, breadth-first from the
// outlet and tributaries first, built by the plan builder and run by the program on the
// skyline elimination and on the sparse direct solver. The network and its equations
// do not depend on how the description lists the reaches, so the stage and flow
// hydrographs at every named cross section must agree: stages within the plan's
// water-surface tolerance of the Newton iteration (0.02 ft) and flows within 1% of the
// peak flow of the run (the flow change that stage tolerance allows in these channels:
// width 40-80 ft times a wave celerity near 10 ft/s times 0.02 ft is at most 16 cfs,
// under 1% of the 2,700 cfs peak). Results are read back from the HDF5 file by name.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "planbuilder/plan_model.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

const std::string xs_group = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections";

// One reach of the tree: rectangular sections 500 ft apart.
struct ReachSpec {
    std::string river, reach;
    double width;           // ft
    double invert_down;     // invert of the last section (ft)
    double initial_flow;    // cfs
    std::string up_junction;    // empty: a flood hydrograph at the upstream end
    std::string down_junction;  // empty: normal depth (the outlet)
    double peak = 0;            // flood peak of an upstream end (cfs)
};

constexpr int sections = 6;
constexpr double spacing = 500.0, slope = 0.001;

json reach_json(const ReachSpec& s) {
    Channel c;
    c.b = s.width;
    c.n = 0.03;
    const double invert_up = s.invert_down + slope * spacing * (sections - 1);
    json up = s.up_junction.empty()
                  ? json{{"type", "flow_hydrograph"},
                         {"series", {{0, s.initial_flow}, {1, s.initial_flow}, {2.5, s.peak}, {4, 0.5 * s.peak}, {6, s.initial_flow}}}}
                  : json{{"type", "junction"}, {"name", s.up_junction}};
    json down = s.down_junction.empty() ? json{{"type", "normal_depth"}, {"slope", slope}}
                                        : json{{"type", "junction"}, {"name", s.down_junction}};
    json reach{{"name", s.reach},
               {"initial_flow", s.initial_flow},
               {"cross_sections", prismatic_sections(c, sections, spacing, invert_up, slope, 20.0)},
               {"upstream", up},
               {"downstream", down}};
    return json{{"name", s.river}, {"reaches", json::array({reach})}};
}

// The tree: the outlet reach Main/Lower is joined at J1 by Main/Upper and Side/Creek;
// Main/Upper is joined at J2 by North/Fork and South/Fork. Breadth-first lists the
// outlet first; tributaries first lists every reach after those flowing into it.
json network(bool breadth_first, bool sparse) {
    const double j = 0.1;  // bed drop across a junction (ft): 100 ft at the bed slope
    const double fall = slope * spacing * (sections - 1);
    const ReachSpec lower{"Main", "Lower", 80, 100.0, 1300, "J1", ""};
    const ReachSpec upper{"Main", "Upper", 60, 100.0 + fall + j, 800, "J2", "J1"};
    const ReachSpec creek{"Side", "Creek", 40, 100.0 + fall + j, 500, "", "J1", 900};
    const ReachSpec north{"North", "Fork", 40, 100.0 + 2 * (fall + j), 450, "", "J2", 1000};
    const ReachSpec south{"South", "Fork", 40, 100.0 + 2 * (fall + j), 350, "", "J2", 800};
    const std::vector<ReachSpec> order = breadth_first ? std::vector<ReachSpec>{lower, upper, creek, north, south}
                                                       : std::vector<ReachSpec>{north, south, upper, creek, lower};
    json rivers = json::array();
    for (const ReachSpec& s : order) rivers.push_back(reach_json(s));
    return json{{"stem", "tree"},
                {"rivers", rivers},
                {"junctions", {{{"name", "J1"}, {"length", 100}}, {{"name", "J2"}, {"length", 100}}}},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", "01JAN2001,0600"},
                  {"interval", "2MIN"},
                  {"hydrograph_output", "10MIN"},
                  {"mapping_output", "10MIN"},
                  {"tolerance_wsel", 0.02},
                  {"plan_hdf", {{"sparse_solver", sparse}}}}}};
}

// Stage and flow of every output row at every cross section, by "river reach station".
struct Hydrographs {
    std::map<std::string, std::vector<double>> stage, flow;
    std::size_t rows = 0;
};

std::vector<std::string> section_names(const std::string& file) {
    std::vector<std::string> names;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return names;
    const hid_t d = H5Dopen2(f, (xs_group + "/Cross Section Only").c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t t = H5Dget_type(d);
        const std::size_t width = H5Tget_size(t);
        const hid_t sp = H5Dget_space(d);
        hsize_t n = 0;
        H5Sget_simple_extent_dims(sp, &n, nullptr);
        std::vector<char> buf(width * n);
        if (n > 0) H5Dread(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
        for (hsize_t k = 0; k < n; ++k) {
            std::string s(buf.data() + k * width, width);
            s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
            // river (16), blank, reach (16), blank, station (8), each padded with blanks
            auto part = [&](std::size_t at, std::size_t len) {
                std::string p = s.size() > at ? s.substr(at, len) : std::string();
                p.erase(p.find_last_not_of(' ') + 1);
                return p;
            };
            names.push_back(part(0, 16) + " " + part(17, 16) + " " + part(34, 8));
        }
        H5Sclose(sp);
        H5Tclose(t);
        H5Dclose(d);
    }
    H5Fclose(f);
    return names;
}

Hydrographs hydrographs(const std::string& file) {
    Hydrographs h;
    const std::vector<std::string> names = section_names(file);
    std::vector<hsize_t> ds, dq;
    const std::vector<double> z = h5_dataset(file, xs_group + "/Water Surface", ds);
    const std::vector<double> q = h5_dataset(file, xs_group + "/Flow", dq);
    EXPECT_EQ(ds.size(), 2u);
    EXPECT_EQ(ds, dq);
    if (ds.size() != 2 || ds != dq || ds[1] != names.size()) {
        ADD_FAILURE() << "result shapes do not match the " << names.size() << " names";
        return h;
    }
    h.rows = ds[0];
    for (std::size_t j = 0; j < names.size(); ++j)
        for (std::size_t r = 0; r < h.rows; ++r) {
            h.stage[names[j]].push_back(z[r * names.size() + j]);
            h.flow[names[j]].push_back(q[r * names.size() + j]);
        }
    return h;
}

}  // namespace

TEST(ValidationReachOrder, HydrographsAgreeForEitherOrderOnBothSolvers) {
    test::TempDir ref_dir;
    const RunResult ref_run = run_plan_in(ref_dir, network(false, false));
    ASSERT_EQ(ref_run.status, 0) << tail_of(ref_run.text);
    const Hydrographs ref = hydrographs(ref_run.hdf_path);
    ASSERT_EQ(ref.stage.size(), 5u * sections);
    ASSERT_GE(ref.rows, 30u);  // 6 hours at 10 minutes
    // The flood passes the outlet: its peak well above the starting flow.
    const std::vector<double>& q_out = ref.flow.at("Main Lower 0");
    const double peak = *std::max_element(q_out.begin(), q_out.end());
    ASSERT_GT(peak, 1.8 * 1300.0);

    for (const bool breadth_first : {false, true}) {
        for (const bool sparse : {false, true}) {
            if (!breadth_first && !sparse) continue;  // the reference itself
            SCOPED_TRACE(testing::Message() << (breadth_first ? "breadth-first" : "tributaries first")
                                            << (sparse ? ", sparse solver" : ", skyline"));
            test::TempDir dir;
            const RunResult run = run_plan_in(dir, network(breadth_first, sparse));
            ASSERT_EQ(run.status, 0) << tail_of(run.text);
            EXPECT_EQ(mod_un_custom::custom(15), sparse);
            const Hydrographs h = hydrographs(run.hdf_path);
            ASSERT_EQ(h.rows, ref.rows);
            ASSERT_EQ(h.stage.size(), ref.stage.size());
            double dz = 0.0, dq = 0.0;
            for (const auto& [name, z_ref] : ref.stage) {
                ASSERT_EQ(h.stage.count(name), 1u) << name;
                const std::vector<double>& z = h.stage.at(name);
                const std::vector<double>& q = h.flow.at(name);
                const std::vector<double>& q_ref = ref.flow.at(name);
                for (std::size_t r = 0; r < ref.rows; ++r) {
                    dz = std::max(dz, std::fabs(z[r] - z_ref[r]));
                    dq = std::max(dq, std::fabs(q[r] - q_ref[r]));
                }
            }
            EXPECT_LE(dz, 0.02);
            EXPECT_LE(dq, 0.01 * peak);
        }
    }
}
