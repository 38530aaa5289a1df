// Whole unsteady sediment runs of a small sand reach.
// Refusals: a plan that selects the unsteady sediment run without what that run needs, or
// with what it does not compute, stops before computing through the failure path: its
// message lines, the red failure ending, exit status 1; the bed-layer file of an earlier run
// stays byte for byte as it was and the plan file records the failed run without results.
// A plan without any sediment load runs (its reaches take clear water). Truth: the lines of
// each refusal; the files kept before each start.
// Bed-layer restart: a run writes the bed layers of its end; a second run that reads them
// starts from them. Truth: the file the first run wrote, read back here.
// Sparse result rows: a sediment block written every few steps holds at each row the values
// the same run writing every step gives at that step. Truth: the run writing every step.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sediment/exner_layers.h"
#include "state/mod_sed.h"
#include "sediment/sed_bed_restart.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "validation/validation_fixture.h"

namespace wep::test {
namespace {

namespace fs = std::filesystem;
namespace pb = ::wep::planbuilder;
using nlohmann::json;

// Three rectangular sections of a sand reach, a two-hour flood at 10-minute steps, the
// unsteady sediment run writing its bed layers at the end; no sediment load.
json usd_plan() {
    json xs = json::array();
    json sed_xs = json::array();
    std::vector<double> grad(20, 100.0);
    for (int k = 0; k < 6; ++k) grad[static_cast<std::size_t>(k)] = 0.0;
    grad[6] = 40.0;  // classes 7 to 9: fine, medium and coarse sand
    grad[7] = 80.0;
    for (int i = 0; i < 3; ++i) {
        const std::string st = std::to_string(3000 - 1000 * i);
        const double len = i < 2 ? 1000.0 : 0.0;
        xs.push_back(json{{"station", st},
                          {"shape", {{"type", "rectangle"}, {"width", 30}, {"height", 8}, {"invert", 100.0 - 0.5 * i}}},
                          {"n", {0.04, 0.03, 0.04}},
                          {"lengths", {len, len, len}}});
        sed_xs.push_back(json{{"river", "Sand Creek"}, {"reach", "Main"}, {"station", st},
                              {"bottom", {{"max_depth", 3}}}, {"base_gradation", grad}});
    }
    json reach{{"name", "Main"},
               {"initial_flow", 50},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 50}, {1, 150}, {2, 50}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.0005}}}};
    return json{{"stem", "usd"},
                {"rivers", {{{"name", "Sand Creek"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0200"}, {"interval", "10MIN"}}},
                {"sediment",
                 {{"run", "unsteady"},
                  {"transport_function", "Engelund-Hansen"},
                  {"output", {{"write_bed_layers", true}}},
                  {"cross_sections", sed_xs}}}};
}

std::string bytes_of(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each line appears whole, in this order.
void expect_lines(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    const std::string t = "\n" + text;
    for (const std::string& l : lines) {
        const std::size_t k = t.find("\n" + l + "\n", at);
        ASSERT_NE(k, std::string::npos) << "missing line: " << l << "\n" << text;
        at = k + l.size() + 1;
    }
}

// Gives the plan file the attribute that selects the unsteady sediment run.
void select_unsteady_sed(const std::string& plan) {
    const hid_t f = H5Fopen(plan.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t g = H5Gopen2(f, "Plan Data/Plan Information", H5P_DEFAULT);
    ASSERT_GE(g, 0);
    const std::string kind = "Unsteady Sediment Transport Analysis";
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, kind.size());
    const hid_t s = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate2(g, "Type of Run", t, s, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, t, kind.data());
    H5Aclose(a);
    H5Sclose(s);
    H5Tclose(t);
    H5Gclose(g);
    H5Fclose(f);
}

// The plan file still opens and holds its plan data, the failed run recorded as such and
// no output block.
bool plan_file_sound(const std::string& plan) {
    const hid_t f = H5Fopen(plan.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return false;
    bool ok = H5Lexists(f, "Plan Data", H5P_DEFAULT) > 0 &&
              H5Lexists(f, "Results/Unsteady/Output", H5P_DEFAULT) > 0 &&
              H5Lexists(f, "Results/Unsteady/Output/Output Blocks", H5P_DEFAULT) == 0;
    const hid_t a = H5Aopen_by_name(f, "Results/Unsteady/Summary", "Solution", H5P_DEFAULT, H5P_DEFAULT);
    if (a >= 0) {
        const hid_t t = H5Aget_type(a);
        std::string v(H5Tget_size(t), '\0');
        ok = ok && H5Aread(a, t, v.data()) >= 0 && v.substr(0, 22) == "Unsteady failed to run";
        H5Tclose(t);
        H5Aclose(a);
    } else {
        ok = false;
    }
    H5Fclose(f);
    return ok;
}

struct Case {
    const char* name;
    std::function<void(json&)> edit;                          // the description
    std::function<void(const TempDir&, const pb::PlanFileNames&)> spoil;  // the written files
    std::function<std::vector<std::string>(const TempDir&)> lines;
};

TEST(UnsteadySedRefusals, StopBeforeComputing) {
    TempDir dir;
    // A plan without any sediment load runs and writes its bed layers.
    const validation::RunResult good = validation::run_plan_in(dir, usd_plan());
    ASSERT_EQ(good.status, 0) << good.text;
    ASSERT_NE(good.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << good.text;
    const std::string layers = dir.file("usd.p01.tmp.rst.HDF");
    const std::string kept = bytes_of(layers);
    ASSERT_GT(kept.size(), 100u);

    const auto none = [](const TempDir&, const pb::PlanFileNames&) {};
    const std::vector<Case> cases = {
        {"no sediment data in the plan file",
         [](json& d) { d.erase("sediment"); },
         [](const TempDir& d, const pb::PlanFileNames& f) { select_unsteady_sed(d.file(f.hdf)); },
         [](const TempDir& d) {
             return std::vector<std::string>{"The unsteady sediment run cannot start:",
                                             "The plan file " + d.file("usd.p01.tmp.hdf"),
                                             "selects the unsteady sediment run (\"Type of Run\" of Plan Data/Plan Information)",
                                             "but holds no sediment data: its group \"Sediment\" is missing.",
                                             "The computation cannot continue."};
         }},
        {"sediment records end before their output requests", [](json&) {},
         [](const TempDir& d, const pb::PlanFileNames& f) {
             // The custom-flag count, then the seven option records: the output requests follow.
             const std::string u = bytes_of(d.file(f.unsteady));
             std::size_t at = u.find("CUSTOM FLAGS\n");
             ASSERT_NE(at, std::string::npos);
             for (int k = 0; k < 9; ++k) at = u.find('\n', at) + 1;
             std::ofstream(d.file(f.unsteady), std::ios::binary) << u.substr(0, at);
         },
         [](const TempDir& d) {
             return std::vector<std::string>{"The unsteady sediment run cannot start:",
                                             "The sediment records of the unsteady-flow file " + d.file("usd.b01"),
                                             "end before their output requests, which the unsteady sediment run needs.",
                                             "The computation cannot continue."};
         }},
        {"a 2D flow area",
         [](json& d) {
             d["storage_areas"] = {{{"name", "Floodplain"},
                                    {"area_2d",
                                     {{"rectangle", {0, 0, 200, 100}},
                                      {"cell_size", 50},
                                      {"terrain", {{"plane", {{"elevation", 105}, {"slope_x", 0}, {"slope_y", 0}}}}}}}}};
         },
         none,
         [](const TempDir&) {
             return std::vector<std::string>{
                 "The sediment transport computation of 2D flow areas is not available in the unsteady",
                 "sediment run (2D flow area Floodplain).", "The computation cannot continue."};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json d = usd_plan();
        c.edit(d);
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(d), dir.path().string());
        c.spoil(dir, f);
        const validation::RunResult r = validation::run_built_plan(dir, f, true);
        EXPECT_EQ(r.status, 1) << r.text;
        expect_lines(r.text, c.lines(dir));
        EXPECT_NE(r.text.find("FONT= RED LARGE\n\nUnsteady flow encountered an error.\n"), std::string::npos) << r.text;
        EXPECT_EQ(r.text.find("Unsteady Flow Computations"), std::string::npos) << r.text;
        EXPECT_TRUE(bytes_of(layers) == kept) << "the bed-layer file of the earlier run changed";
        EXPECT_TRUE(plan_file_sound(dir.file(f.hdf)));
    }
}

// Every plain file of a directory with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) m[e.path().filename().string()] = bytes_of(e.path().string());
    return m;
}

// A start refused after the files are opened (the sediment input read, its bed-layer file
// missing or without its group, a record refused) writes nothing over the files of the
// earlier run in the directory: the initial conditions, the sediment header and exchange
// files and the bed-layer file stay byte for byte, and the start adds no file. The text
// output file takes the refused start's lines and the plan file records the failed run, as
// for every refused start. Truth: the bytes of the good run's files, kept before the starts.
TEST(UnsteadySedRefusals, ARefusedStartKeepsTheFilesOfTheEarlierRun) {
    TempDir dir;
    json good_desc = usd_plan();
    good_desc["sediment"]["output"]["binary"] = true;
    const validation::RunResult good = validation::run_plan_in(dir, good_desc);
    ASSERT_EQ(good.status, 0) << good.text;
    // Left out: the run's text output (each start writes its own), the plan file (it records
    // every run, a refused one too) and the inputs, which the builder writes for each start.
    const auto outputs = [&dir] {
        std::map<std::string, std::string> m = files_of(dir.path());
        for (const char* f : {"usd.bco01", "usd.p01.tmp.hdf", "usd.b01", "usd.c01", "usd.x01"}) m.erase(f);
        return m;
    };
    std::map<std::string, std::string> before = outputs();
    for (const char* f : {"usd.IC.O01", "usd.SedHeadXS01", "usd.sed01", "usd.p01.tmp.rst.HDF"}) {
        ASSERT_TRUE(before.count(f)) << f;
        EXPECT_GT(before.at(f).size(), 8u) << f;
    }
    {
        const hid_t f = H5Fcreate(dir.file("empty.rst.hdf").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        H5Fclose(f);
    }
    before["empty.rst.hdf"] = bytes_of(dir.file("empty.rst.hdf"));
    struct Refusal {
        const char* name;
        std::function<void(json&)> edit;
        std::string line;
    };
    const std::vector<Refusal> cases = {
        {"bed-layer file missing",
         [&](json& d) { d["sediment"]["output"]["read_bed_layers"] = dir.file("missing.rst.hdf"); },
         "Was not found or could not be opened"},
        {"bed-layer file without its group",
         [&](json& d) { d["sediment"]["output"]["read_bed_layers"] = dir.file("empty.rst.hdf"); },
         "Did not have Sediment Bed Gradations"},
        {"averaging weights summing to 2",
         [](json& d) { d["sediment"]["averaging"] = {{"weights", {0.5, 1, 0.5}}}; },
         "the weights of the hydraulics averaging of an inner section (upstream, main, downstream) sum to 2"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        json d = good_desc;
        c.edit(d);
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(d), dir.path().string());
        const validation::RunResult r = validation::run_built_plan(dir, f, true);
        EXPECT_EQ(r.status, 1) << r.text;
        EXPECT_NE(r.text.find(c.line), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("FONT= RED LARGE\n\nUnsteady flow encountered an error.\n"), std::string::npos) << r.text;
        const std::map<std::string, std::string> after = outputs();
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(after.count(name)) << name << " is gone";
            EXPECT_TRUE(after.at(name) == bytes) << name << " changed: " << before.at(name).size() << " -> "
                                                 << after.at(name).size() << " bytes";
        }
        for (const auto& [name, bytes] : after)
            if (!before.count(name)) ADD_FAILURE() << "the refused start added " << name;
    }
}

// The 21 values of a layer dataset of the bed-layer file: 20 class fractions, thickness (ft).
std::vector<float> layer_of(const std::string& file, const std::string& group, const char* layer) {
    std::vector<float> v(21, -1.0f);
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const std::string path = "Sediment Bed Gradations/" + group + "/" + layer;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

// A layer of the model as the file holds it: class fractions of its mass, its thickness.
std::vector<float> layer_values(const sed_xs& xs, const sed_ly& ly) {
    sed_ly copy = ly;
    sed_depth_uw_layer(mod_sed::sed_con, xs, copy);
    std::vector<float> v(21, 0.0f);
    float sum = 0.0f;
    for (int k = 1; k <= 20; ++k) sum += copy.mass_a(k);
    for (int k = 1; k <= 20; ++k) v[static_cast<std::size_t>(k - 1)] = sum > 0.0f ? copy.mass_a(k) / sum : 0.0f;
    v[20] = copy.thickness;
    return v;
}

TEST(UnsteadySedBedRestart, SecondRunStartsFromTheBedLayersOfTheFirst) {
    // A sand load of 400 tons/day (silt and fine sand) at the head of the reach.
    std::vector<double> row(22, 0.0);
    row[0] = 1.0;
    row[1] = 400.0;
    row[2 + 4] = 0.5;  // class 5
    row[2 + 6] = 0.5;  // class 7
    std::vector<double> row2 = row;
    row2[0] = 1000.0;
    json d1 = usd_plan();
    d1["sediment"]["loads"] = {{{"kind", "RC"}, {"river", "Sand Creek"}, {"reach", "Main"}, {"station", "3000"},
                                {"table", {row, row2}}}};
    TempDir first;
    const validation::RunResult r1 = validation::run_plan_in(first, d1);
    ASSERT_EQ(r1.status, 0) << r1.text;
    const std::string layers = first.file("usd.p01.tmp.rst.HDF");
    ASSERT_TRUE(fs::exists(layers));
    // The head aggraded: a cover of the load's sand over the input bed, which had none.
    const std::vector<float> head_cover = layer_of(layers, "Sand Creek Main 3000", "Cover Layer");
    ASSERT_GT(head_cover[20], 0.01f);
    EXPECT_GT(head_cover[4], 0.1f);  // class 5, which the input bed holds only in its inactive layer

    json d2 = d1;
    d2["sediment"]["output"]["read_bed_layers"] = layers;
    std::map<std::string, std::pair<std::vector<float>, std::vector<float>>> start;  // inactive, cover by station
    run_ops ops;
    ops.op_head = [&start, original = ops.op_head] {
        for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type != 1 || nd.nxs < 1 || nd.nxs > mod_sed::sed_xs_a.ubound()) continue;
            const sed_xs& xs = mod_sed::sed_xs_a(nd.nxs);
            start[sed_ly_group_name(nd)] = {layer_values(xs, xs.inactive), layer_values(xs, xs.cover)};
        }
        original();
    };
    TempDir second;
    const validation::RunResult r2 = validation::run_built_plan(
        second, pb::build_plan(pb::parse_description(d2), second.path().string()), false, ops);
    ASSERT_EQ(r2.status, 0) << r2.text;
    ASSERT_EQ(start.size(), 3u);
    for (const auto& [group, got] : start) {
        SCOPED_TRACE(group);
        const std::vector<float> inactive = layer_of(layers, group, "Inactive Layer");
        const std::vector<float> cover = layer_of(layers, group, "Cover Layer");
        for (std::size_t k = 0; k < 20; ++k) {
            EXPECT_NEAR(got.first[k], inactive[k], 1e-5) << "inactive class " << k + 1;
            EXPECT_NEAR(got.second[k], cover[k], 1e-5) << "cover class " << k + 1;
        }
        EXPECT_NEAR(got.first[20], inactive[20], 1e-4 * inactive[20]);
        EXPECT_NEAR(got.second[20], cover[20], 1e-4 * cover[20] + 1e-7);
    }
}

// The rows of a sediment block written every few steps: each holds the values of its own
// step, as the same run writing a row at every step gives them at that step (the movable-bed
// limits' ground, the concentrations of the bed update and of the concentration solver, the
// Toffaleti zone capacities, the bed change), though the steps between its rows pack no
// results. Truth: the run writing every step.
std::vector<float> sed_rows_of(const std::string& file, const std::string& name, std::size_t& cols) {
    const std::string path = "Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/" + name;
    std::vector<float> v;
    cols = 0;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t sp = H5Dget_space(d);
        hsize_t dims[2] = {0, 0};
        if (H5Sget_simple_extent_ndims(sp) == 2) {
            H5Sget_simple_extent_dims(sp, dims, nullptr);
            v.resize(static_cast<std::size_t>(dims[0] * dims[1]));
            if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
            cols = static_cast<std::size_t>(dims[1]);
        }
        H5Sclose(sp);
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

TEST(UnsteadySedResults, SparseRowsHoldTheValuesOfTheirSteps) {
    struct sparse_case {
        const char* what;
        const char* function;
        int movement_code;
        std::vector<std::string> datasets;
    };
    const std::vector<sparse_case> cases = {
        {"Toffaleti, the sediment pass", "Toffaleti", 0,
         {"Moveable Elv L", "Moveable Elv R", "Moveable Sta L", "Sediment Concentration", "Toff Zone Capacity B",
          "Toff Zone Capacity U", "Mass Bed Change"}},
        {"Engelund-Hansen, the concentration solver", "Engelund-Hansen", 2,
         {"Moveable Elv L", "Sediment Concentration", "Mass Bed Change"}},
    };
    std::vector<double> row(22, 0.0);
    row[0] = 1.0;
    row[1] = 400.0;
    row[2 + 6] = 0.5;  // classes 7 and 8
    row[2 + 7] = 0.5;
    std::vector<double> row2 = row;
    row2[0] = 1000.0;
    for (const sparse_case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = usd_plan();
        d["sediment"]["transport_function"] = c.function;
        d["sediment"]["movement_code"] = c.movement_code;
        d["sediment"]["loads"] = {{{"kind", "RC"}, {"river", "Sand Creek"}, {"reach", "Main"}, {"station", "3000"},
                                   {"table", {row, row2}}}};
        d["sediment"]["output"] = {{"log_level", 6}, {"interval", 1}};
        TempDir every;
        const validation::RunResult r1 = validation::run_plan_in(every, d);
        ASSERT_EQ(r1.status, 0) << r1.text;
        d["sediment"]["output"]["interval"] = 4;
        TempDir sparse;
        const validation::RunResult r2 = validation::run_plan_in(sparse, d);
        ASSERT_EQ(r2.status, 0) << r2.text;
        for (const std::string& name : c.datasets) {
            SCOPED_TRACE(name);
            std::size_t n1 = 0, n2 = 0;
            const std::vector<float> a = sed_rows_of(every.file("usd.p01.tmp.hdf"), name, n1);
            const std::vector<float> b = sed_rows_of(sparse.file("usd.p01.tmp.hdf"), name, n2);
            ASSERT_EQ(n1, 3u);
            ASSERT_EQ(n2, 3u);
            ASSERT_EQ(a.size() / n1, 13u);  // time 0 and the twelve steps
            ASSERT_EQ(b.size() / n2, 4u);   // time 0 and steps 4, 8 and 12
            for (std::size_t i = 0; i < 4; ++i)
                for (std::size_t j = 0; j < 3; ++j)
                    EXPECT_EQ(b[i * 3 + j], a[4 * i * 3 + j]) << "row " << i << " section " << j;
        }
    }
}

}  // namespace
}  // namespace wep::test
