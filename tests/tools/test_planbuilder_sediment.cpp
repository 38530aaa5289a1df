// The plan builder's sediment data: the plan HDF5 group "/Sediment" (string types of the
// stated sizes, blank padding, 32-bit reals, dataset shapes in node order) and the
// sediment records after the geometry file's node records (field columns, continuation
// lines, rows of 21 and 22 values), for a one-reach plan with a lateral structure and a
// two-reach plan with a junction and a bridge; the refusals of bad sediment data, each
// naming its JSON path; a 2D-only plan's option groups. The truth is the record layout
// the sediment reader takes (columns counted by hand here) and values converted by hand.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "planbuilder/plan_writer.h"
#include "planbuilder/sediment.h"
#include "test_util.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using nlohmann::json;
using namespace wep::test::networks;

namespace {

constexpr float blank = 3.4e38f;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Columns a..b (1-based, inclusive) of a line, short lines padded with blanks.
std::string cols(const std::string& l, int a, int b) {
    std::string s = l.size() >= static_cast<std::size_t>(a) ? l.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1)) : "";
    s.resize(static_cast<std::size_t>(b - a + 1), ' ');
    return s;
}
double num(const std::string& l, int a, int b) {
    const std::string f = cols(l, a, b);
    if (f.find_first_not_of(' ') == std::string::npos) return 0.0;  // a blank field reads 0
    return std::stod(f);
}
// Field k (1-based) of 8 columns.
double f8(const std::string& l, int k) { return num(l, 8 * k - 7, 8 * k); }
std::string a8(const std::string& l, int k) { return cols(l, 8 * k - 7, 8 * k); }

json row(std::initializer_list<double> lead, double f = 0.05) {
    json r = json::array();
    for (double x : lead) r.push_back(x);
    for (int k = 0; k < 20; ++k) r.push_back(f);
    return r;
}
json pct(std::initializer_list<std::pair<int, double>> v) {  // 20 entries, null where not given
    json r = json::array();
    for (int k = 0; k < 20; ++k) r.push_back(nullptr);
    for (auto [k, x] : v) r[static_cast<std::size_t>(k - 1)] = x;
    return r;
}

json short_sim() { return json{{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0100"}, {"interval", "5MIN"}}; }

// A bank layer; `bottom` below -1e30: none (a bank of one layer).
json bank_layer(double bottom, double coef) {
    json l{{"unit_weight", 120}, {"friction_angle", 30}, {"cohesion", 100}, {"suction_angle", 15}, {"critical_shear", 0.2},
           {"erodibility", 0.5}, {"water_table_coefficient", coef}, {"gradation", pct({{5, 10}, {6, 60}, {7, 100}})}};
    if (bottom > -1e30) l["bottom"] = bottom;
    return l;
}
json rooted_layer() {
    json l = bank_layer(97, 0.5);
    l["roots"] = {{1, 0.1, 0.2, 0.3}, {2, 1, 2, 3}, {3, 4, 5, 6}};
    return l;
}

// One reach (Creek/Main, stations 5000 .. 1000, rectangles 30 ft wide) with a lateral
// structure spilling out of the model, and sediment data touching every record.
json one_reach() {
    json lat{{"type", "lateral"}, {"name", "Spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3500"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, 110}, {100, 110}}}}}};
    json sed{
        {"transport_function", "MPM-Toffaleti"},
        {"toffaleti_fv_limit", true},
        {"calibration", {{"use", true}, {"mpm", {{"C", 10}}}}},
        {"sorting_method", "Active Layer"},
        {"fall_velocity_method", "Van Rijn"},
        {"cohesive_method", "JOV6"},
        {"cohesive_parameters", {0.1, 0.2, 0.003, 0.004}},
        {"capacity_partitioning", true},
        {"capacity_percentage", 30},
        {"cover_thickness", 0.25},
        {"bed_roughness", {{"method", "Brownlie"}, {"ranges", {{{"river", "Creek"}, {"reach", "Main"}, {"from_station", "5000"}, {"to_station", "3000"}}}}}},
        {"output", {{"log_level", 4}, {"timing_code", 4}, {"interval", 2}, {"read_bed_layers", "beds.hdf"},
                    {"store_locations", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}}}}},
        {"cross_sections",
         {{{"river", "Creek"}, {"reach", "Main"}, {"station", "5000"}, {"movable_limits", {{0, 10}, {12, 20}, {22, 30}}},
           {"base_gradation", pct({{2, 10}, {3, 50}})}, {"cover_gradation", pct({{6, 20}, {7, 100}})},
           {"bottom", {{"max_depth", 3}}}, {"subsidence", 0.01}, {"pass_through", true},
           {"template", {{"bottom_width", 12}, {"side_slope", 2}, {"centre", 15}}}},
          {{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"base_gradation", pct({{6, 0}, {7, 20}, {8, 40}, {9, 70}, {10, 100}})},
           {"cohesive", {1, 2, 3, 4, 5}}, {"observed", 7.5}}}},
        {"lateral_structures", {{{"structure", "Spill"}, {"class_limit", 6}}}},
        {"loads",
         {{{"kind", "TS"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "5000"}, {"profile_loads", 3.5}, {"table", {row({40})}},
           {"series", {{"intervals", {{12, 100}, {10, 200}}}, {"fixed_start", "28FEB2001,2400"},
                       {"gradation", {row({10}, 1), row({100}, 2)}}}}},
          {{"kind", "RC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"method", 1},
           {"table", {row({100, 50}), row({10, 1})}}, {"second_table", {row({10, 1}), row({100, 50})}}},
          {{"kind", "EQ"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}},
          {{"kind", "QVX_GC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2000"},
           {"classes", {{{"class", 6}, {"interval", "1HOUR"}, {"values", {3}}}}}},
          {{"kind", "LW_Div"}, {"structure", "Spill"}, {"table", {row({20, 5})}}}}},
        {"profiles", {{{"duration", 48}, {"increment", 6}, {"temperature", 60}}}},
        {"dredging",
         {{{"method", 1}, {"sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}, {"x", 15}, {"y", 10}, {"target", 95}}}}},
          {{"start", "02MAR2001,0630"}, {"end", "03MAR2001,1215"}, {"method", 3},
           {"reintroduce", {{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"percent", 50}}},
           {"sections", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"x", 5}, {"y", 25}, {"target", 100}, {"value5", 96}}}}}}},
        {"banks",
         {{"threshold", 25},
          {"sections",
           {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"water_table", 98},
             {"left", {{"toe", 0}, {"top", 0}, {"stop_date", "03JUL1975"}, {"layers", {bank_layer(-1e38, 0.8)}}}},
             {"right",
              {{"toe", 30}, {"top", 30},
               {"layers", {rooted_layer(), bank_layer(95, 0.6)}}}}}}}}}};
    return json{{"rivers", {river("Creek", {reach("Main", 100, 5, flow_bc(), normal_bc())})}},
                {"structures", {lat}},
                {"simulation", short_sim()},
                {"sediment", sed}};
}

// Two reaches of one river and a tributary at junction J, a bridge in the lower reach.
json two_reach() {
    json br{{"type", "bridge"}, {"name", "Road"}, {"river", "Main"}, {"reach", "Down"}, {"station", "2500"},
            {"weir", {{"coefficient", 2.6}, {"crest", {{0, 118}, {30, 118}}}}}, {"low_chord", {{0, 116}, {30, 116}}}, {"bridge_width", 20}};
    json sed{{"transport_function", "Yang"},
             {"cross_sections",
              {{{"river", "Main"}, {"reach", "Down"}, {"station", "2000"}, {"base_gradation", pct({{7, 30}, {9, 100}})}},
               {{"river", "Trib"}, {"reach", "T"}, {"station", "2000"}, {"base_gradation", pct({{1, 5}, {20, 100}})}}}},
             {"loads",
              {{{"kind", "J_Thresh"}, {"junction", "J"}, {"threshold", 25}},
               {{"kind", "Q_Wtd"}, {"junction", "J"}},
               {{"kind", "J_GC_Div"}, {"junction", "J"}, {"method", 1}, {"table", {row({5, 1})}}},
               {{"kind", "TSGC"}, {"river", "Trib"}, {"reach", "T"}, {"station", "2000"}, {"method", 1},
                {"profile_loads", json(std::vector<double>(1, 2.0))}, {"table", {row({40})}}, {"second_table", {row({3, 4})}}}}}};
    return json{{"rivers",
                 {{{"name", "Main"}, {"reaches", {reach("Up", 112, 3, flow_bc(), junc("J")), reach("Down", 110, 3, junc("J"), normal_bc(), 100)}}},
                  {{"name", "Trib"}, {"reaches", {reach("T", 112, 2, flow_bc(), junc("J"))}}}}},
                {"junctions", {{{"name", "J"}}}},
                {"structures", {br}},
                {"simulation", short_sim()},
                {"sediment", sed}};
}

// The geometry file's sediment block: the lines after those of the same plan without
// sediment data. The plan's other lines are checked to be unchanged but the size
// record G7, which is returned too.
struct GeometryParts {
    std::vector<std::string> sediment;
    std::string g7_with, g7_without;
};
GeometryParts geometry_parts(const json& desc) {
    json bare = desc;
    bare.erase("sediment");
    const auto with = lines_of(pb::geometry_file_text(pb::build_model(pb::parse_description(desc))));
    const auto without = lines_of(pb::geometry_file_text(pb::build_model(pb::parse_description(bare))));
    GeometryParts p;
    EXPECT_GE(with.size(), without.size());
    for (std::size_t k = 0; k < without.size(); ++k) {
        if (k == 6) continue;  // G7
        EXPECT_EQ(with[k], without[k]) << "line " << k + 1;
    }
    p.g7_with = with.at(6);
    p.g7_without = without.at(6);
    p.sediment.assign(with.begin() + static_cast<long>(without.size()), with.end());
    return p;
}

// ---- HDF5 read-back through the C interface

struct H5 {
    hid_t f = -1;
    explicit H5(const std::string& path) { f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT); }
    ~H5() {
        if (f >= 0) H5Fclose(f);
    }
    bool exists(const std::string& p) const { return H5Lexists(f, p.c_str(), H5P_DEFAULT) > 0; }
    // A string attribute: its type's size, padding, and the whole stored text.
    struct Text {
        std::size_t size = 0;
        H5T_str_t pad = H5T_STR_ERROR;
        std::string value;
    };
    Text text(const std::string& obj, const std::string& name) const {
        Text t;
        hid_t a = H5Aopen_by_name(f, obj.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
        if (a < 0) return t;
        hid_t ty = H5Aget_type(a);
        t.size = H5Tget_size(ty);
        t.pad = H5Tget_strpad(ty);
        t.value.assign(t.size, '\0');
        H5Aread(a, ty, t.value.data());
        H5Tclose(ty);
        H5Aclose(a);
        return t;
    }
    // A real attribute (its stored type must be a 32-bit float); nullopt when missing.
    std::optional<float> real(const std::string& obj, const std::string& name) const {
        if (H5Aexists_by_name(f, obj.c_str(), name.c_str(), H5P_DEFAULT) <= 0) return std::nullopt;
        hid_t a = H5Aopen_by_name(f, obj.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
        hid_t ty = H5Aget_type(a);
        EXPECT_EQ(H5Tget_class(ty), H5T_FLOAT) << obj << " " << name;
        EXPECT_EQ(H5Tget_size(ty), 4u) << obj << " " << name;
        float v = 0;
        H5Aread(a, H5T_NATIVE_FLOAT, &v);
        H5Tclose(ty);
        H5Aclose(a);
        return v;
    }
    // A 32-bit real dataset: its dimensions and values in storage order.
    std::pair<std::vector<hsize_t>, std::vector<float>> reals(const std::string& p) const {
        hid_t d = H5Dopen2(f, p.c_str(), H5P_DEFAULT);
        EXPECT_GE(d, 0) << p;
        if (d < 0) return {};
        hid_t ty = H5Dget_type(d);
        EXPECT_EQ(H5Tget_class(ty), H5T_FLOAT) << p;
        EXPECT_EQ(H5Tget_size(ty), 4u) << p;
        H5Tclose(ty);
        hid_t sp = H5Dget_space(d);
        std::vector<hsize_t> dims(static_cast<std::size_t>(H5Sget_simple_extent_ndims(sp)));
        H5Sget_simple_extent_dims(sp, dims.data(), nullptr);
        std::vector<float> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp)));
        H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Sclose(sp);
        H5Dclose(d);
        return {dims, v};
    }
};

std::string write_hdf(const json& desc, const wep::test::TempDir& dir) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(desc));
    const std::string path = dir.file("plan.hdf");
    pb::write_plan_hdf(m, path);
    return path;
}

void expect_keyword(const H5& h, const std::string& obj, const std::string& name, const std::string& value) {
    const auto t = h.text(obj, name);
    EXPECT_EQ(t.size, 32u) << name;
    EXPECT_EQ(t.pad, H5T_STR_SPACEPAD) << name;
    std::string want = value;
    want.resize(32, ' ');
    EXPECT_EQ(t.value, want) << name;
}

}  // namespace

// The option groups, grain classes and per-section datasets of the one-reach plan: the
// string types of 32 characters, blank-padded; the reals 32-bit; missing values left out.
TEST(PlanBuilderSediment, OneReachOptionsAndSectionsInThePlanFile) {
    wep::test::TempDir dir;
    H5 h(write_hdf(one_reach(), dir));
    ASSERT_GE(h.f, 0);
    expect_keyword(h, "/Sediment", "Transport Function", "MPM-Toffaleti");
    expect_keyword(h, "/Sediment", "Sorting Method", "Active Layer");
    expect_keyword(h, "/Sediment", "Fall Velocity Method", "Van Rijn");
    expect_keyword(h, "/Sediment/Options/Mixing Parameters", "Active Layer Method", "d90");
    expect_keyword(h, "/Sediment/Options/Mixing Parameters", "Exchange Increment Method", "");
    expect_keyword(h, "/Sediment/Options/Cohesive Parameters", "Cohesive Method", "JOV6");
    const std::string cal = "/Sediment/Options/Transport Calibration";
    EXPECT_EQ(h.real(cal, "Use Calibration Factors"), -1.0f);
    EXPECT_EQ(h.real(cal, "Calibration Method"), 1.0f);
    EXPECT_EQ(h.real(cal, "Toff FV Limit"), -1.0f);
    EXPECT_EQ(h.real(cal + "/Coefficents/MPM", "C"), 10.0f);
    EXPECT_FALSE(h.real(cal + "/Coefficents/MPM", "tc"));  // not given: no attribute
    EXPECT_TRUE(h.exists(cal + "/Coefficents/WC"));
    EXPECT_TRUE(h.exists(cal + "/Ratios"));
    const std::string mix = "/Sediment/Options/Mixing Parameters";
    EXPECT_EQ(h.real(mix, "Shape Factor"), 0.6f);
    EXPECT_EQ(h.real(mix, "Capacity Partitioning Method"), 1.0f);
    EXPECT_EQ(h.real(mix, "Capacity Percentage"), 30.0f);
    EXPECT_FALSE(h.real(mix, "Active Multiplier"));
    const auto ob = h.text("/Sediment/Options/Bed Change", "OB_SPI_Erode");
    EXPECT_EQ(ob.value, "0");
    EXPECT_EQ(h.real("/Sediment/Options/Bed Change", "Fill Channel MBL"), 1.0f);
    EXPECT_EQ(h.real("/Sediment/Options/Bed Change", "Widen CEM"), 0.0f);

    const auto [gdims, gp] = h.reals("/Sediment/Options/Cohesive Parameters/Global Parameters");
    EXPECT_EQ(gdims, (std::vector<hsize_t>{3, 4}));
    EXPECT_EQ(gp, (std::vector<float>{0.1f, 0.2f, 0.003f, 0.004f, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Built-in classes: bounds 0.002 .. 2048 mm doubling from 0.0625 (and below it),
    // the representative size the geometric mean, unit weights 30, 65, 93 lb/ft3.
    const auto [bdims, b] = h.reals("/Sediment/Grain Class Data/Grain Class Bounds");
    EXPECT_EQ(bdims, (std::vector<hsize_t>{20, 3}));
    EXPECT_EQ(b[6 * 3 + 0], 0.125f);
    EXPECT_EQ(b[6 * 3 + 2], 0.25f);
    EXPECT_EQ(b[6 * 3 + 1], static_cast<float>(std::sqrt(0.125 * 0.25)));
    EXPECT_EQ(b[19 * 3 + 2], 2048.0f);
    const auto [ddims, dens] = h.reals("/Sediment/Grain Class Data/Density Data");
    EXPECT_EQ(ddims, (std::vector<hsize_t>{20, 3}));
    EXPECT_EQ(dens[0 * 3 + 2], 30.0f);
    EXPECT_EQ(dens[4 * 3 + 2], 65.0f);
    EXPECT_EQ(dens[5 * 3 + 2], 93.0f);
    EXPECT_EQ(h.reals("/Sediment/Grain Class Data/Settling Depth").first, (std::vector<hsize_t>{20}));

    // Five cross sections, rows in node order; three movable ranges at 5000, the banks
    // (0, 30) elsewhere with blank pairs.
    const auto [mdims, mbl] = h.reals("/Sediment/Sediment Control Volume/Movable Bed Limits");
    EXPECT_EQ(mdims, (std::vector<hsize_t>{5, 6}));
    EXPECT_EQ(std::vector<float>(mbl.begin(), mbl.begin() + 12), (std::vector<float>{0, 10, 12, 20, 22, 30, 0, 30, blank, blank, blank, blank}));
    const auto [bodims, bottom] = h.reals("/Sediment/Sediment Control Volume/Bottom");
    EXPECT_EQ(bodims, (std::vector<hsize_t>{5, 2}));
    EXPECT_EQ(bottom[0], 3.0f);
    EXPECT_EQ(bottom[1], blank);
    const auto [gdims2, base] = h.reals("/Sediment/Bed Gradation Data/Base Gradation");
    EXPECT_EQ(gdims2, (std::vector<hsize_t>{5, 20}));
    EXPECT_EQ(base[0], blank);      // blank before the first value
    EXPECT_EQ(base[1], 10.0f);
    EXPECT_EQ(base[2], 50.0f);
    EXPECT_EQ(base[3], blank);      // blank after it (read as 100)
    EXPECT_EQ(base[20], blank);     // a section without data: all blank
    EXPECT_EQ(base[40 + 5], 0.0f);  // 3000: blanks, 0, 20, 40, 70, 100, blanks
    EXPECT_EQ(base[40 + 6], 20.0f);
    EXPECT_EQ(base[40 + 9], 100.0f);
    EXPECT_EQ(base[40 + 10], blank);
    const auto [cdims, coh] = h.reals("/Sediment/Bed Gradation Data/Base Cohesive");
    EXPECT_EQ(cdims, (std::vector<hsize_t>{5, 5}));
    EXPECT_EQ(coh[0], blank);
    EXPECT_EQ(std::vector<float>(coh.begin() + 10, coh.begin() + 15), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(h.reals("/Sediment/Bed Gradation Data/Cover Gradation").second[6], 100.0f);
    EXPECT_EQ(h.real("/Sediment/Bed Gradation Data/Cover Gradation", "Layer Thickness"), 0.25f);
    const auto subs = h.reals("/Sediment/XS Parameters/Subsidence").second;
    EXPECT_EQ(subs, (std::vector<float>{0.01f, 0, 0, 0, 0}));
    const auto obs = h.reals("/Sediment/XS Parameters/Observed Data").second;
    EXPECT_EQ(obs, (std::vector<float>{blank, blank, 7.5f, blank, blank}));
    {
        hid_t d = H5Dopen2(h.f, "/Sediment/XS Parameters/Pass Through", H5P_DEFAULT);
        hid_t ty = H5Dget_type(d);
        EXPECT_EQ(H5Tget_class(ty), H5T_INTEGER);
        EXPECT_EQ(H5Tget_size(ty), 4u);
        std::vector<int32_t> v(5);
        H5Dread(d, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        EXPECT_EQ(v, (std::vector<int32_t>{1, 0, 0, 0, 0}));
        H5Tclose(ty);
        H5Dclose(d);
    }
    const auto [pdims, props] = h.reals("/Sediment/Options/Bed Change/XS Specific/Properties");
    EXPECT_EQ(pdims, (std::vector<hsize_t>{5, 4}));
    EXPECT_EQ(std::vector<float>(props.begin(), props.begin() + 8), (std::vector<float>{0, 12, 2, 15, 0, blank, blank, blank}));
}

// The load series of a TS load with a fixed start: "Start Time Type" is a string of
// exactly 5 characters, the date and time of 9 and 4; "Loads" [n][2] as given and
// "Gradation Data" [21][m] with the loads in row 1. Without a fixed start the type is
// 10 characters long and the start attributes are left out.
TEST(PlanBuilderSediment, LoadSeriesGroupAndStartTimeType) {
    wep::test::TempDir dir;
    {
        H5 h(write_hdf(one_reach(), dir));
        const std::string g = "/Sediment/Boundary Conditions/Sediment Time Series/River: Creek Reach: Main RS: 5000";
        ASSERT_TRUE(h.exists(g));
        const auto type = h.text(g, "Start Time Type");
        EXPECT_EQ(type.size, 5u);
        EXPECT_EQ(type.value, "Fixed");
        const auto date = h.text(g, "Fixed Start Date");
        EXPECT_EQ(date.size, 9u);
        EXPECT_EQ(date.value, "28FEB2001");
        const auto time = h.text(g, "Fixed Start Time");
        EXPECT_EQ(time.size, 4u);
        EXPECT_EQ(time.value, "2400");
        const auto [ldims, loads] = h.reals(g + "/Loads");
        EXPECT_EQ(ldims, (std::vector<hsize_t>{2, 2}));
        EXPECT_EQ(loads, (std::vector<float>{12, 100, 10, 200}));
        const auto [gdims, grad] = h.reals(g + "/Gradation Data");
        EXPECT_EQ(gdims, (std::vector<hsize_t>{21, 2}));
        EXPECT_EQ(grad[0], 10.0f);    // row 1: the loads
        EXPECT_EQ(grad[1], 100.0f);
        EXPECT_EQ(grad[2], 1.0f);     // row 2 (class 1) of entries 1 and 2
        EXPECT_EQ(grad[3], 2.0f);
        EXPECT_EQ(grad[41], 2.0f);    // row 21 (class 20) of entry 2
    }
    json d = one_reach();
    d["sediment"]["loads"][0]["series"].erase("fixed_start");
    wep::test::TempDir dir2;
    H5 h(write_hdf(d, dir2));
    const std::string g = "/Sediment/Boundary Conditions/Sediment Time Series/River: Creek Reach: Main RS: 5000";
    const auto type = h.text(g, "Start Time Type");
    EXPECT_EQ(type.size, 10u);
    EXPECT_EQ(type.value, "Simulation");
    EXPECT_EQ(h.text(g, "Fixed Start Date").size, 0u);  // not written
}

// The run-file records of the one-reach plan, field by field in their columns.
TEST(PlanBuilderSediment, OneReachRunFileRecords) {
    const auto p = geometry_parts(one_reach());
    // G7: one sediment set per reach (49-56) and both switches (57-64, 81-88); none without.
    EXPECT_EQ(cols(p.g7_with, 49, 56), "       1");
    EXPECT_EQ(cols(p.g7_with, 57, 64), "       T");
    EXPECT_EQ(cols(p.g7_with, 81, 88), "       T");
    EXPECT_EQ(cols(p.g7_without, 57, 64), "       F");
    EXPECT_EQ(cols(p.g7_without, 81, 88), "       F");
    const auto& s = p.sediment;
    std::size_t k = 0;
    auto next = [&]() -> const std::string& { return s.at(k++); };
    // Options: sub-steps, slope, volume (I8); tolerance, update change, method 2 (Brownlie), one range.
    std::string l = next();
    EXPECT_EQ(a8(l, 1), "       1");
    EXPECT_EQ(a8(l, 3), "       0");
    EXPECT_DOUBLE_EQ(f8(l, 4), 0.02);
    EXPECT_DOUBLE_EQ(f8(l, 5), 0.1);
    EXPECT_DOUBLE_EQ(f8(l, 6), 2.0);
    EXPECT_DOUBLE_EQ(f8(l, 7), 1.0);
    l = next();  // the range: nodes 1 (5000) to 3 (3000: node 4, the lateral structure is node 3)
    EXPECT_EQ(l.size(), 16u);
    EXPECT_EQ(a8(l, 1), "       1");
    EXPECT_EQ(a8(l, 2), "       4");
    l = next();
    EXPECT_DOUBLE_EQ(f8(l, 1), 2.65);
    EXPECT_DOUBLE_EQ(f8(l, 2), 0.6);
    EXPECT_EQ(a8(l, 4), "       0");
    next();  // movement
    next();  // interpolation
    l = next();
    EXPECT_EQ(a8(l, 1), "       1");
    EXPECT_DOUBLE_EQ(f8(l, 4), 1.0);  // main weight
    next();
    next();
    // Output requests: 13 I8 fields.
    l = next();
    EXPECT_EQ(l.size(), 104u);
    EXPECT_EQ(a8(l, 1), "       4");
    EXPECT_EQ(a8(l, 3), "       4");
    EXPECT_EQ(a8(l, 4), "       2");
    EXPECT_EQ(a8(l, 8), "       1");   // bed-layer read switch
    EXPECT_EQ(a8(l, 9), "       1");   // HDF output
    EXPECT_EQ(a8(l, 13), "       1");  // one store location
    EXPECT_EQ(next(), "beds.hdf");
    EXPECT_EQ(a8(next(), 1), "       5");  // 2000 is node 5
    next();                                // label line
    EXPECT_EQ(next(), "Section - Lateral Structures");
    EXPECT_EQ(a8(next(), 1), "       1");
    l = next();
    EXPECT_EQ(a8(l, 1), "       3");  // the structure's node
    EXPECT_EQ(a8(l, 2), "       6");
    next();  // label
    EXPECT_EQ(a8(next(), 1), "       5");
    // TS at node 1: keyword right-justified in columns 9-16; one load per flow profile of
    // the quasi-unsteady run (the plan has one); table count and method; a row of 21.
    l = next();
    EXPECT_EQ(cols(l, 1, 16), "       1      TS");
    l = next();
    EXPECT_EQ(l.size(), 8u);
    EXPECT_DOUBLE_EQ(f8(l, 1), 3.5);
    EXPECT_EQ(next(), "       1       0");
    l = next();
    EXPECT_EQ(l.size(), 21u * 8u);
    EXPECT_DOUBLE_EQ(f8(l, 1), 40.0);
    EXPECT_DOUBLE_EQ(f8(l, 21), 0.05);
    // RC at node 2 with method 1: rows of 22 values, then the second table.
    EXPECT_EQ(cols(next(), 1, 16), "       2      RC");
    EXPECT_EQ(next(), "       2       1");
    for (int r = 0; r < 4; ++r) {
        l = next();
        EXPECT_EQ(l.size(), 22u * 8u);
        EXPECT_DOUBLE_EQ(f8(l, 1), r == 0 || r == 3 ? 100.0 : 10.0);
        EXPECT_DOUBLE_EQ(f8(l, 22), 0.05);
    }
    EXPECT_EQ(cols(next(), 1, 16), "       6      EQ");
    // QVX_GC: class rows of the quasi-unsteady run: the class (I8), then its load of each
    // flow profile.
    EXPECT_EQ(cols(next(), 1, 16), "       5  QVX_GC");
    EXPECT_EQ(next(), "       1");
    EXPECT_EQ(next(), "       6");
    l = next();
    EXPECT_EQ(l.size(), 8u);
    EXPECT_DOUBLE_EQ(f8(l, 1), 3.0);
    // LW_Div at the structure's node: table count, one row of 22.
    EXPECT_EQ(next(), "       3  LW_Div");
    EXPECT_EQ(next(), "       1       0");
    EXPECT_EQ(next().size(), 22u * 8u);
    // Profiles: duration, increment, temperature.
    EXPECT_DOUBLE_EQ(f8(next(), 1), 48.0);
    EXPECT_DOUBLE_EQ(f8(next(), 1), 6.0);
    EXPECT_DOUBLE_EQ(f8(next(), 1), 60.0);
    // Dredging: two events, the first without dates.
    EXPECT_EQ(next(), "       2");
    EXPECT_EQ(next(), "       T");
    next();  // label
    EXPECT_EQ(next(), "       1       0");
    EXPECT_EQ(next(), "       1");
    l = next();
    EXPECT_EQ(a8(l, 1), "       5");
    EXPECT_DOUBLE_EQ(f8(l, 2), 15.0);
    EXPECT_DOUBLE_EQ(f8(l, 3), 10.0);
    EXPECT_DOUBLE_EQ(f8(l, 4), 95.0);
    EXPECT_EQ(next(), "       F");
    l = next();  // start date 1-9, hour 11-12, minute 13-14; end date 15-23, 25-26, 27-28
    EXPECT_EQ(cols(l, 1, 9), "02MAR2001");
    EXPECT_EQ(cols(l, 11, 12), "06");
    EXPECT_EQ(cols(l, 13, 14), "30");
    EXPECT_EQ(cols(l, 15, 23), "03MAR2001");
    EXPECT_EQ(cols(l, 25, 26), "12");
    EXPECT_EQ(cols(l, 27, 28), "15");
    next();
    EXPECT_EQ(next(), "       3       1");
    l = next();  // reintroduction: node, percent, third value
    EXPECT_EQ(a8(l, 1), "       6");
    EXPECT_DOUBLE_EQ(f8(l, 2), 50.0);
    EXPECT_EQ(a8(l, 3), "       0");
    EXPECT_EQ(next(), "       1");
    l = next();
    EXPECT_EQ(a8(l, 1), "       4");
    EXPECT_DOUBLE_EQ(f8(l, 5), 96.0);
    // Banks: label, options (5I8, F8, 5I8), section line, left layer, right layers with roots.
    next();
    l = next();
    EXPECT_EQ(l.size(), 88u);
    EXPECT_EQ(a8(l, 1), "       1");
    EXPECT_DOUBLE_EQ(f8(l, 6), 25.0);
    EXPECT_EQ(a8(l, 11), "       1");
    l = next();
    EXPECT_EQ(a8(l, 1), "       2");  // 4000 is node 2
    EXPECT_EQ(a8(l, 4), "       1");
    EXPECT_DOUBLE_EQ(f8(l, 5), 30.0);
    EXPECT_EQ(a8(l, 7), "       2");
    EXPECT_DOUBLE_EQ(f8(l, 8), 98.0);
    EXPECT_EQ(cols(l, 66, 74), "03JUL1975");
    EXPECT_EQ(cols(l, 65, 65), " ");
    EXPECT_EQ(cols(l, 76, 84), "         ");
    l = next();  // left bank, one layer: the water-table coefficient in 65-72, nothing in 73-80
    EXPECT_DOUBLE_EQ(num(l, 9, 16), 120.0);
    EXPECT_DOUBLE_EQ(num(l, 41, 48), 0.2);
    EXPECT_EQ(cols(l, 57, 64), "        ");
    EXPECT_DOUBLE_EQ(num(l, 65, 72), 0.8);
    EXPECT_EQ(cols(l, 73, 88), std::string(16, ' '));
    EXPECT_EQ(cols(l, 89, 120), std::string(32, ' '));  // classes 1-4 blank
    EXPECT_DOUBLE_EQ(num(l, 121, 128), 10.0);            // class 5
    EXPECT_DOUBLE_EQ(num(l, 137, 144), 100.0);           // class 7
    EXPECT_EQ(cols(l, 241, 248), std::string(8, ' '));   // class 20
    EXPECT_EQ(cols(l, 249, 256), "       0");
    l = next();  // right bank layer 1: bottom in 65-72, coefficient in 73-80, three roots
    EXPECT_DOUBLE_EQ(num(l, 65, 72), 97.0);
    EXPECT_DOUBLE_EQ(num(l, 73, 80), 0.5);
    EXPECT_EQ(cols(l, 249, 256), "       3");
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(a8(next(), 1), "       " + std::to_string(r));
    l = next();
    EXPECT_DOUBLE_EQ(num(l, 65, 72), 95.0);
    EXPECT_EQ(cols(l, 249, 256), "       0");
    EXPECT_EQ(k, s.size());
}

// The two-reach plan: per-section rows only for cross-section nodes (not the bridge),
// in node order; junction loads by junction number with the threshold in 17-24; a
// J_GC_Div table without a second table although its method is 1; a TSGC load in a plan
// without load series keeps its second table.
TEST(PlanBuilderSediment, TwoReachJunctionAndBridge) {
    const json desc = two_reach();
    const pb::PlanModel m = pb::build_model(pb::parse_description(desc));
    int nxs = 0;
    for (const auto& nd : m.nodes) nxs += nd.type == pb::node_type_xs ? 1 : 0;
    ASSERT_EQ(nxs, 8);
    wep::test::TempDir dir;
    H5 h(write_hdf(desc, dir));
    const auto [dims, base] = h.reals("/Sediment/Bed Gradation Data/Base Gradation");
    EXPECT_EQ(dims, (std::vector<hsize_t>{8, 20}));
    // Row of Main/Down 2000 and of Trib/T 2000, found by walking the cross-section nodes.
    int row_down = 0, row_trib = 0, r = 0;
    for (const auto& nd : m.nodes) {
        if (nd.type != pb::node_type_xs) continue;
        const auto& [ri, ki] = m.xs[static_cast<std::size_t>(nd.xs - 1)];
        const auto& rc = m.d.reaches[static_cast<std::size_t>(ri)];
        if (rc.name == "Down" && rc.sections[static_cast<std::size_t>(ki)].station == "2000") row_down = r;
        if (rc.name == "T" && rc.sections[static_cast<std::size_t>(ki)].station == "2000") row_trib = r;
        ++r;
    }
    EXPECT_EQ(base[static_cast<std::size_t>(row_down) * 20 + 6], 30.0f);
    EXPECT_EQ(base[static_cast<std::size_t>(row_trib) * 20 + 0], 5.0f);
    EXPECT_FALSE(h.exists("/Sediment/Boundary Conditions/Sediment Time Series"));

    const auto p = geometry_parts(desc);
    EXPECT_EQ(cols(p.g7_with, 49, 56), "       3");
    const auto& s = p.sediment;
    std::size_t k = 0;
    while (k < s.size() && s[k] != "Sediment Loads") ++k;
    ASSERT_LT(k + 1, s.size());
    EXPECT_EQ(s[++k], "       4");
    EXPECT_EQ(s[++k], "       1J_Thresh      25");
    EXPECT_EQ(s[++k], "       1   Q_Wtd");
    EXPECT_EQ(s[++k], "       1J_GC_Div");
    EXPECT_EQ(s[++k], "       1       1");
    EXPECT_EQ(s[++k].size(), 22u * 8u);
    const int trib_node = pb::find_xs_node(m, "Trib", "T", "2000");
    EXPECT_EQ(s[++k], std::string(7, ' ') + std::to_string(trib_node) + "    TSGC");
    EXPECT_EQ(s[++k].size(), 8u);  // one value: the plan's one flow profile
    EXPECT_EQ(s[++k], "       1       1");
    EXPECT_EQ(s[++k].size(), 21u * 8u);
    EXPECT_EQ(s[++k].size(), 22u * 8u);  // the second table
    EXPECT_DOUBLE_EQ(f8(s[k], 1), 3.0);
    EXPECT_DOUBLE_EQ(f8(s[++k], 1), 24.0);  // default profile: 24 h

    // The whole build (the bridge's family computed on a scratch copy of the plan) ends
    // its geometry file with the same sediment block.
    wep::test::TempDir out;
    const pb::PlanFileNames names = pb::build_plan(pb::parse_description(desc), out.path().string());
    std::ifstream in(out.file(names.geometry));
    const auto written = lines_of(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_GE(written.size(), s.size());
    EXPECT_EQ(std::vector<std::string>(written.end() - static_cast<long>(s.size()), written.end()), s);
}

// A metric plan: the run file gets feet, cfs, tons and degrees F, the plan file keeps
// metres (and gets tons and lb/ft3 where the engine takes them as such).
TEST(PlanBuilderSediment, MetricValuesConverted) {
    json d = one_reach();
    d["units"] = "metric";
    d["sediment"]["profiles"][0]["temperature"] = 20;
    d["sediment"]["loads"][1]["table"] = {row({1, 2}), row({10, 20})};
    d["sediment"]["loads"][1]["second_table"] = {row({1, 2}), row({10, 20})};
    d["sediment"]["grain_classes"] = {{"unit_weights", json(std::vector<double>(20, 1600))}};
    const auto p = geometry_parts(d);
    std::size_t k = 0;
    while (p.sediment[k] != "       2      RC") ++k;
    const std::string& rc = p.sediment[k + 2];
    EXPECT_REL(f8(rc, 1), 1.0 / 0.02831684, 1e-5);         // m3/s -> cfs
    EXPECT_REL(f8(rc, 2), 2.0 * 1000.0 / 907.18474, 1e-5);  // tonnes -> tons
    while (p.sediment[k] != "       2") ++k;                 // dredging count
    EXPECT_REL(f8(p.sediment[k - 1], 1), 20.0 * 9 / 5 + 32, 1e-6);  // temperature
    const std::string& dr = p.sediment[k + 5];
    EXPECT_REL(f8(dr, 2), 15 / 0.3048, 1e-5);
    EXPECT_REL(f8(dr, 4), 95 / 0.3048, 1e-5);  // elevation target of method 1
    while (p.sediment[k].rfind("Layer 1", 0) != 0) ++k;
    EXPECT_REL(num(p.sediment[k], 9, 16), 120 / (16.018463134765625 * 9.806650161743164), 1e-5);
    EXPECT_REL(num(p.sediment[k], 25, 32), 100 / 47.88029861450195, 1e-5);
    wep::test::TempDir dir;
    H5 h(write_hdf(d, dir));
    const auto mbl = h.reals("/Sediment/Sediment Control Volume/Movable Bed Limits").second;
    EXPECT_EQ(mbl[1], 10.0f);  // as given (metres)
    EXPECT_REL(h.reals("/Sediment/Grain Class Data/Density Data").second[2], 1600 / 16.018463134765625, 1e-6);
}

// A 2D-only plan gets the option groups and the grain classes, no per-section data and
// no run-file record; the keys of cross sections and records are refused.
TEST(PlanBuilderSediment, TwoDimensionalOnlyPlan) {
    json d = {{"rivers", {river("Creek", {reach("Main", 100, 3, flow_bc(), normal_bc())})}},
              {"simulation", short_sim()},
              {"settings_2d", {{"only_2d", true}}},
              {"sediment", {{"transport_function", "Wilcock-Crowe"}, {"cohesive_method", "Krone-Parth"}, {"fall_velocity_method", "Dietrich"}}}};
    wep::test::TempDir dir;
    H5 h(write_hdf(d, dir));
    expect_keyword(h, "/Sediment", "Transport Function", "Wilcock-Crowe");
    EXPECT_TRUE(h.exists("/Sediment/Options/Transport Calibration/Coefficents"));
    EXPECT_TRUE(h.exists("/Sediment/Options/Cohesive Parameters/Global Parameters"));
    EXPECT_TRUE(h.exists("/Sediment/Grain Class Data/Settling Depth"));
    EXPECT_FALSE(h.exists("/Sediment/Sediment Control Volume"));
    EXPECT_FALSE(h.exists("/Sediment/Options/Bed Change"));
    const auto p = geometry_parts(d);
    EXPECT_TRUE(p.sediment.empty());
    EXPECT_EQ(cols(p.g7_with, 57, 64), "       T");
    d["sediment"]["cross_sections"] = json::array();
    try {
        pb::parse_description(d);
        ADD_FAILURE() << "accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "sediment.cross_sections");
    }
}

// Sediment data without the sediment run: the switches stay off and the profile keeps
// its name; with the run the profile is named by the start of the window.
TEST(PlanBuilderSediment, NotSelectedLeavesTheSwitchesOff) {
    json d = one_reach();
    const std::string with = pb::unsteady_file_text(pb::build_model(pb::parse_description(d)));
    EXPECT_NE(with.find("01MAR2001 00:00"), std::string::npos);
    d["sediment"]["selected"] = false;
    const auto p = geometry_parts(d);
    EXPECT_EQ(p.g7_with, p.g7_without);
    EXPECT_FALSE(p.sediment.empty());
    const std::string without = pb::unsteady_file_text(pb::build_model(pb::parse_description(d)));
    EXPECT_EQ(without.find("01MAR2001 00:00"), std::string::npos);
    EXPECT_NE(without.find("PF 1"), std::string::npos);
}

// Two flow profiles of a quasi-unsteady sediment run: the unsteady-flow file counts them, gives
// each its name and the flow of every reach at the reach's first node (the second its own
// flows), and repeats each external end's boundary line once per profile (columns counted by
// hand).
TEST(PlanBuilderSediment, TwoFlowProfilesWithTheirFlows) {
    json d{{"rivers", {river("Creek", {reach("Main", 100, 3, flow_bc(), normal_bc())})}},
           {"simulation", sim()},
           {"sediment", {{"profiles", {{{"duration", 6}, {"increment", 6}}, {{"duration", 6}, {"increment", 3}, {"flows", {80}}}}}}}};
    const auto u = lines_of(pb::unsteady_file_text(pb::build_model(pb::parse_description(d))));
    ASSERT_GE(u.size(), 2u);
    EXPECT_EQ(a8(u[1], 1), "       2");  // the size record's profile count
    std::size_t k = 0;
    while (k < u.size() && u[k] != "PROFILES AND DISCHARGES") ++k;
    ASSERT_GE(k, 1u);
    ASSERT_LT(k + 8, u.size());
    EXPECT_EQ(a8(u[k - 1], 1), "       2");  // the profile count
    EXPECT_EQ(cols(u[k + 1], 1, 32), "       1       001MAR2001 00:00 ");
    EXPECT_DOUBLE_EQ(f8(u[k + 2], 1), 50.0);  // the initial flow at node 1
    EXPECT_EQ(a8(u[k + 2], 2), "       1");
    EXPECT_EQ(cols(u[k + 3], 1, 20), "       1       0PF 2");
    EXPECT_DOUBLE_EQ(f8(u[k + 4], 1), 80.0);
    EXPECT_EQ(u[k + 5], "PLAN ROUGHNESS TABLES");
    // Upstream end (a flow hydrograph) and downstream end (normal depth, type 3, its slope),
    // each the same once per profile.
    EXPECT_EQ(u[k + 7], u[k + 8]);
    ASSERT_LT(k + 10, u.size());
    for (std::size_t j : {k + 9, k + 10}) {
        EXPECT_EQ(a8(u[j], 1), "       3") << j;
        EXPECT_DOUBLE_EQ(f8(u[j], 3), 0.0005) << j;
    }
}

// Each refusal names the JSON path of the bad value and the reason (truth: what the
// sediment reader would refuse or could not represent).
TEST(PlanBuilderSediment, BadSedimentDataNamesItsPath) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        std::string field, reason;
    };
    auto sed = [](json& d) -> json& { return d["sediment"]; };
    const std::vector<Case> cases = {
        {"class index 21", [&](json& d) { sed(d)["loads"][3]["classes"][0]["class"] = 21; }, "sediment.loads[3].classes[0].class", "out of range"},
        {"class limit 21", [&](json& d) { sed(d)["lateral_structures"][0]["class_limit"] = 21; }, "sediment.lateral_structures[0].class_limit", "out of range"},
        {"21 class rows", [&](json& d) {
             json c = json::array();
             for (int i = 1; i <= 21; ++i) c.push_back({{"class", i}, {"values", {1}}});
             sed(d)["loads"][3]["classes"] = c;
         }, "sediment.loads[3].classes", "more than 20"},
        {"gradation below 100", [&](json& d) { json g(std::vector<double>(19, 0.0));
             g.push_back(90);
             sed(d)["cross_sections"][1]["base_gradation"] = g; },
         "sediment.cross_sections[1].base_gradation", "does not reach 100"},
        {"gradation falls", [&](json& d) { sed(d)["cross_sections"][1]["base_gradation"] = pct({{6, 50}, {8, 40}, {20, 100}}); },
         "sediment.cross_sections[1].base_gradation[7]", "falls"},
        {"bank gradation restarted", [&](json& d) { sed(d)["banks"]["sections"][0]["left"]["layers"][0]["gradation"] = pct({{1, 10}, {2, 50}, {4, 100}}); },
         "sediment.banks.sections[0].left.layers[0].gradation", "does not reach 100"},
        {"seven movable ranges", [&](json& d) {
             sed(d)["cross_sections"][0]["movable_limits"] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}};
         }, "sediment.cross_sections[0].movable_limits", "1 to 6 ranges"},
        {"ranges overlap", [&](json& d) { sed(d)["cross_sections"][0]["movable_limits"] = {{0, 15}, {12, 20}}; },
         "sediment.cross_sections[0].movable_limits[1]", "overlaps"},
        {"limit outside", [&](json& d) { sed(d)["cross_sections"][0]["movable_limits"] = {{0, 31}}; },
         "sediment.cross_sections[0].movable_limits[0]", "outside the ground line"},
        {"fifth lateral load", [&](json& d) {
             for (int i = 0; i < 5; ++i) sed(d)["loads"].push_back({{"kind", "RC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"table", {row({1, 1})}}});
         }, "sediment.loads[9]", "fifth lateral load"},
        {"zero duration", [&](json& d) { sed(d)["profiles"][0]["duration"] = 0; }, "sediment.profiles[0].duration", "must be positive"},
        {"negative increment", [&](json& d) { sed(d)["profiles"][0]["increment"] = -1; }, "sediment.profiles[0].increment", "must be positive"},
        {"two profiles beside a structure", [&](json& d) {
             sed(d).erase("loads");
             sed(d)["profiles"].push_back(sed(d)["profiles"][0]);
         }, "sediment.profiles", "not with structures"},
        {"class loads of two profiles", [&](json& d) { sed(d)["profiles"].push_back(sed(d)["profiles"][0]); }, "sediment.loads[3].classes[0].values", "must hold 2 values"},
        {"no profile", [&](json& d) { sed(d)["profiles"] = json::array(); }, "sediment.profiles", "at least one"},
        {"flows of the first profile", [&](json& d) { sed(d)["profiles"][0]["flows"] = {50}; }, "sediment.profiles[0].flows", "initial flows"},
        {"dredged station", [&](json& d) { sed(d)["dredging"][0]["sections"][0]["station"] = "2500"; }, "sediment.dredging[0].sections[0].station", "no cross section"},
        {"bank reach", [&](json& d) { sed(d)["banks"]["sections"][0]["reach"] = "Upper"; }, "sediment.banks.sections[0].reach", "no reach \"Creek/Upper\" (the reaches are \"Creek/Main\")"},
        {"store station", [&](json& d) { sed(d)["output"]["store_locations"][0]["station"] = "9"; }, "sediment.output.store_locations[0].station", "no cross section"},
        {"reintroduction station", [&](json& d) { sed(d)["dredging"][1]["reintroduce"]["station"] = "3500"; }, "sediment.dredging[1].reintroduce.station", "no cross section"},
        {"unknown junction", [&](json& d) { sed(d)["loads"].push_back({{"kind", "Q_Wtd"}, {"junction", "J9"}}); }, "sediment.loads[5].junction", "unknown junction"},
        {"unknown load kind", [&](json& d) { sed(d)["loads"][2]["kind"] = "Eq"; }, "sediment.loads[2].kind", "unknown load kind"},
        {"unknown keyword", [&](json& d) { sed(d)["transport_function"] = "yang"; }, "sediment.transport_function", "unknown keyword"},
        {"TS without series", [&](json& d) {
             sed(d)["loads"].push_back({{"kind", "TSGC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}, {"profile_loads", 1}, {"table", {row({1})}}});
         }, "sediment.loads[5].series", "every TS and TSGC load"},
        {"profile loads count", [&](json& d) { sed(d)["loads"][0]["profile_loads"] = {1, 2}; }, "sediment.loads[0].profile_loads", "must hold 1 values"},
        {"second table missing", [&](json& d) { sed(d)["loads"][1].erase("second_table"); }, "sediment.loads[1].second_table", "missing value"},
        {"row of 21 for RC", [&](json& d) { sed(d)["loads"][1]["table"][0].erase(0); }, "sediment.loads[1].table[0]", "must hold 22 values"},
        {"capacity percentage", [&](json& d) { sed(d)["capacity_percentage"] = 130; }, "sediment.capacity_percentage", "0 to 100"},
        {"reintroduced percent", [&](json& d) { sed(d)["dredging"][1]["reintroduce"]["percent"] = 101; }, "sediment.dredging[1].reintroduce.percent", "0 to 100"},
        {"end without start", [&](json& d) { sed(d)["dredging"][0]["end"] = "01MAR2001,0000"; }, "sediment.dredging[0].end", "without a start"},
        {"bad stop date", [&](json& d) { sed(d)["banks"]["sections"][0]["left"]["stop_date"] = "31JUN1975"; }, "sediment.banks.sections[0].left.stop_date", "not a date"},
        {"bottom of one layer", [&](json& d) { sed(d)["banks"]["sections"][0]["left"]["layers"][0]["bottom"] = 90; }, "sediment.banks.sections[0].left.layers[0].bottom", "two layers"},
        {"unknown key", [&](json& d) { sed(d)["cross_sections"][0]["gradation"] = 1; }, "/sediment/cross_sections/0/gradation", "unknown key"},
        {"grain bounds overlap", [&](json& d) {
             json b = json::array();
             for (int i = 0; i < 20; ++i) b.push_back({i + 1.0, i + 1.5, i + 2.5});
             sed(d)["grain_classes"] = {{"bounds", b}};
         }, "sediment.grain_classes.bounds[1]", "overlaps"},
    };
    for (const Case& c : cases) {
        json d = one_reach();
        c.edit(d);
        try {
            pb::parse_description(d);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field) << c.what << ": " << e.what();
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // The description the cases start from is good.
    EXPECT_NO_THROW(pb::parse_description(one_reach()));
}
