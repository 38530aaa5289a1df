// Whole runs of a plan whose plan HDF5 file was changed after the plan builder wrote
// it: every kind of object the plan readers read (single integer, real, text and
// logical attributes, numeric and text datasets of each reader) rewritten with another
// shape or type stops the run through the failure path with a line naming the object's
// full path and what was expected; counts that would size an allocation beyond what
// the file stores are refused; and plan content whose subsystems this engine does not
// build (2D flow areas, their links and boundary lines, the finite-volume 1D network)
// stops the run naming what is missing, as do structure links to 2D cells that name
// no lateral structure.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "run/run_fixture.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;
using Edit = std::function<void(hid_t)>;

// ---- writers of plan objects, through the HDF5 C API

void drop_attr(hid_t loc, const char* obj, const char* name) {
    if (H5Aexists_by_name(loc, obj, name, H5P_DEFAULT) > 0) H5Adelete_by_name(loc, obj, name, H5P_DEFAULT);
}

// Attribute `name` of object `obj` (a path from loc) with type t, shape dims (scalar when
// empty) and the raw values in buf.
void put_attr(hid_t loc, const char* obj, const char* name, hid_t t, const std::vector<hsize_t>& dims,
              const void* buf) {
    drop_attr(loc, obj, name);
    const hid_t s = dims.empty() ? H5Screate(H5S_SCALAR)
                                 : H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
    const hid_t a = H5Acreate_by_name(loc, obj, name, t, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(a, 0) << obj << " " << name;
    H5Awrite(a, t, buf);
    H5Aclose(a);
    H5Sclose(s);
}
void put_ints(hid_t loc, const char* obj, const char* name, const std::vector<int>& v, std::vector<hsize_t> dims) {
    put_attr(loc, obj, name, H5T_NATIVE_INT, dims, v.data());
}
void put_floats(hid_t loc, const char* obj, const char* name, const std::vector<float>& v, std::vector<hsize_t> dims) {
    put_attr(loc, obj, name, H5T_NATIVE_FLOAT, dims, v.data());
}
// Fixed-length texts of `size` characters (one scalar when dims is empty).
void put_texts(hid_t loc, const char* obj, const char* name, const std::vector<std::string>& v, std::size_t size,
               std::vector<hsize_t> dims) {
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, size);
    std::string buf;
    for (const auto& s : v) buf += (s + std::string(size, '\0')).substr(0, size);
    put_attr(loc, obj, name, t, dims, buf.data());
    H5Tclose(t);
}
void put_text(hid_t loc, const char* obj, const char* name, const std::string& v) {
    put_texts(loc, obj, name, {v}, v.size(), {});
}
void put_vlen_text(hid_t loc, const char* obj, const char* name, const std::string& v) {
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, H5T_VARIABLE);
    const char* p = v.c_str();
    put_attr(loc, obj, name, t, {}, &p);
    H5Tclose(t);
}

// Dataset `path` (replaced when present) of type t and shape dims with the raw values in
// buf; buf null leaves it unwritten (chunked, so nothing is stored).
void put_dataset(hid_t f, const std::string& path, hid_t t, const std::vector<hsize_t>& dims, const void* buf) {
    if (H5Lexists(f, path.c_str(), H5P_DEFAULT) > 0) H5Ldelete(f, path.c_str(), H5P_DEFAULT);
    const hid_t s = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
    const hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    if (!buf) {
        std::vector<hsize_t> chunk(dims.size(), 1);
        chunk.back() = 1024;
        H5Pset_chunk(dcpl, static_cast<int>(chunk.size()), chunk.data());
    }
    const hid_t d = H5Dcreate2(f, path.c_str(), t, s, lcpl, dcpl, H5P_DEFAULT);
    ASSERT_GE(d, 0) << path;
    if (buf) H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf);
    H5Dclose(d);
    H5Pclose(dcpl);
    H5Pclose(lcpl);
    H5Sclose(s);
}
void put_floats_dataset(hid_t f, const std::string& path, const std::vector<float>& v, std::vector<hsize_t> dims) {
    put_dataset(f, path, H5T_NATIVE_FLOAT, dims, v.data());
}
void put_ints_dataset(hid_t f, const std::string& path, const std::vector<int>& v, std::vector<hsize_t> dims) {
    put_dataset(f, path, H5T_NATIVE_INT, dims, v.data());
}

hid_t make_group(hid_t f, const std::string& path) {
    const hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    const hid_t g = H5Gcreate2(f, path.c_str(), lcpl, H5P_DEFAULT, H5P_DEFAULT);
    H5Pclose(lcpl);
    return g;
}

// A one-dimensional compound table: text fields of 16 characters, then integer fields,
// then real fields; rows given field by field.
struct Compound {
    std::vector<std::pair<std::string, std::vector<std::string>>> texts;
    std::vector<std::pair<std::string, std::vector<int>>> ints;
    std::vector<std::pair<std::string, std::vector<float>>> reals;
};
void put_compound(hid_t f, const std::string& path, const Compound& c, std::size_t rows) {
    const std::size_t row = c.texts.size() * 16 + c.ints.size() * 4 + c.reals.size() * 4;
    const hid_t t = H5Tcreate(H5T_COMPOUND, row);
    const hid_t s16 = H5Tcopy(H5T_C_S1);
    H5Tset_size(s16, 16);
    std::vector<char> buf(row * rows, '\0');
    std::size_t at = 0;
    for (const auto& [name, v] : c.texts) {
        H5Tinsert(t, name.c_str(), at, s16);
        for (std::size_t r = 0; r < rows; ++r) v[r].copy(buf.data() + r * row + at, std::min<std::size_t>(16, v[r].size()));
        at += 16;
    }
    for (const auto& [name, v] : c.ints) {
        H5Tinsert(t, name.c_str(), at, H5T_NATIVE_INT);
        for (std::size_t r = 0; r < rows; ++r) std::memcpy(buf.data() + r * row + at, &v[r], 4);
        at += 4;
    }
    for (const auto& [name, v] : c.reals) {
        H5Tinsert(t, name.c_str(), at, H5T_NATIVE_FLOAT);
        for (std::size_t r = 0; r < rows; ++r) std::memcpy(buf.data() + r * row + at, &v[r], 4);
        at += 4;
    }
    put_dataset(f, path, t, {rows}, buf.data());
    H5Tclose(s16);
    H5Tclose(t);
}

constexpr const char* par = "Plan Data/Plan Parameters";
constexpr const char* info = "Plan Data/Plan Information";
constexpr const char* fd = "Geometry/Cross Sections/Flow Distribution/";

// The 2D flow area "Area 51" of the plan HDF5 layout: its 2D run parameters in "Plan
// Parameters" and its mesh group with a three-cell mesh.
void add_flow_area(hid_t f) {
    put_ints(f, par, "2D Cores", {0}, {});
    put_texts(f, par, "2D Equation Set", {"Momentum"}, 12, {1});
    put_floats(f, par, "2D Theta", {1.0f}, {1});
    const hid_t g = make_group(f, "Geometry/2D Flow Areas/Area 51");
    H5Gclose(g);
    const std::vector<double> xy{0, 0, 10, 0, 20, 0};
    put_dataset(f, "Geometry/2D Flow Areas/Area 51/Cells Center Coordinate", H5T_NATIVE_DOUBLE, {3, 2}, xy.data());
    const std::vector<double> fp{0, 0, 0, 10, 10, 10, 10, 0};
    put_dataset(f, "Geometry/2D Flow Areas/Area 51/FacePoints Coordinate", H5T_NATIVE_DOUBLE, {4, 2}, fp.data());
    const std::vector<float> faces{1, 0, 10, 0, 1, 10};
    put_floats_dataset(f, "Geometry/2D Flow Areas/Area 51/Faces NormalUnitVector and Length", faces, {2, 3});
}

struct Outcome {
    int status = 0;
    std::string text;
};

// Builds the plan of `desc`, applies `edit` to its plan HDF5 file and runs it as the
// program entry does (a stop through the failure path gives its exit status).
Outcome run_edited(const json& desc, const Edit& edit) {
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file = H5Fopen(dir.file(f.hdf).c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    EXPECT_GE(file, 0);
    edit(file);
    H5Fclose(file);
    Outcome r;
    test::CaptureOutput out;
    units::close_all();
    try {
        r.status = run_program({dir.file(f.table), f.run_arg});
    } catch (const RunStop& e) {  // the failure path: what the program entry exits with
        r.status = e.exit_status();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the run threw: " << e.what();
    }
    units::close_all();
    r.text = out.text();
    return r;
}

struct Case {
    const char* what;
    Edit edit;
    std::vector<std::string> expect;  // texts the host lines must hold
};

void expect_stops(const json& desc, const Case& c) {
    SCOPED_TRACE(c.what);
    const Outcome r = run_edited(desc, c.edit);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << test::tail(r.text);
    for (const std::string& e : c.expect) EXPECT_NE(r.text.find(e), std::string::npos) << e << "\n" << test::tail(r.text);
}

const std::string expected_int = "expected a single integer";

// Every kind of attribute read by the run-parameter reader, stored with another shape or type.
TEST(PlanHdfChecks, AttributesOfAnotherShapeOrTypeStopTheRun) {
    const Case cases[] = {
        {"integer as an array", [](hid_t f) { put_ints(f, par, "HDF Fixed Rows", {10, 20, 30}, {3}); },
         {"\"/Plan Data/Plan Parameters\" attribute \"HDF Fixed Rows\": " + expected_int +
              ", found an integer with shape [3]"}},
        {"integer as a text", [](hid_t f) { put_text(f, par, "HDF Compression", "6"); },
         {"attribute \"HDF Compression\": " + expected_int + ", found a text of 1 characters"}},
        {"text as an integer table", [](hid_t f) { put_ints(f, info, "Time Window", {1, 2}, {1, 2}); },
         {"\"/Plan Data/Plan Information\" attribute \"Time Window\": expected a single text, found an integer with "
          "shape [1][2]"}},
        {"real as an array", [](hid_t f) { put_floats(f, par, "HDF Chunk Size", {1, 2, 3, 4}, {2, 2}); },
         {"attribute \"HDF Chunk Size\": expected a single real, found a real with shape [2][2]"}},
        {"real as an integer", [](hid_t f) { put_ints(f, par, "HDF Chunk Size", {1}, {}); },
         {"attribute \"HDF Chunk Size\": expected a single real, found an integer"}},
        {"text as an array of texts",
         [](hid_t f) { put_texts(f, info, "Time Window", {"01JAN2001", "02JAN2001"}, 40, {2}); },
         {"attribute \"Time Window\": expected a single text, found a text of 40 characters with shape [2]"}},
        {"logical as an array", [](hid_t f) { put_texts(f, par, "HDF Flush Buffer", {"True", "True"}, 4, {2}); },
         {"attribute \"HDF Flush Buffer\": expected a single text"}},
        {"logical of another spelling", [](hid_t f) { put_text(f, par, "HDF Write Warmup", "TRUE"); },
         {"attribute \"HDF Write Warmup\" is \"TRUE\"; expected True or False"}},
        {"logical of another 4-character text", [](hid_t f) { put_text(f, par, "Pardiso Solver", "Nope"); },
         {"attribute \"Pardiso Solver\" is \"Nope\"; expected True or False"}},
        {"missing attribute", [](hid_t f) { drop_attr(f, par, "HDF Spatial Parts"); },
         {"\"/Plan Data/Plan Parameters\" attribute \"HDF Spatial Parts\" is missing"}},
        {"adaptive-step integer as an array",
         [](hid_t f) {
             put_text(f, info, "Computation Time Courant Method", "Residence");
             put_ints(f, info, "Computation Time Step Max Halving", {2, 2}, {2});
         },
         {"attribute \"Computation Time Step Max Halving\": " + expected_int}},
        {"initial-conditions logical as an integer",
         [](hid_t f) { put_ints(f, "Event Conditions/Unsteady/Initial Conditions", "Keep SA Elevation Constant", {1}, {}); },
         {"\"/Event Conditions/Unsteady/Initial Conditions\" attribute \"Keep SA Elevation Constant\": expected a "
          "single text, found an integer"}},
    };
    for (const Case& c : cases) expect_stops(test::uniform::plan(), c);

    // the finite-volume 1D network, chosen in the plan builder's description, reads its
    // thread count through the same checked reader
    json desc = test::uniform::plan();
    desc["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}};
    expect_stops(desc, {"finite-volume 1D network with its cores as a text",
                        [](hid_t f) { put_text(f, par, "1D Cores", "4"); },
                        {"attribute \"1D Cores\": " + expected_int + ", found a text of 1 characters"}});
}

// Every dataset family of the readers, stored with another rank, type or extent.
TEST(PlanHdfChecks, DatasetsOfAnotherShapeOrTypeStopTheRun) {
    const std::string fdp = std::string("dataset \"/") + fd;
    const auto step_series = [](hid_t f, std::size_t times, std::size_t divisors) {
        std::vector<double> t(times);
        for (std::size_t i = 0; i < times; ++i) t[i] = 0.01 * static_cast<double>(i);
        std::vector<int> k(divisors, 1);
        put_dataset(f, std::string(info) + "/Computation Time Step Series/Simulation Time", H5T_NATIVE_DOUBLE,
                    {times}, t.data());
        put_ints_dataset(f, std::string(info) + "/Computation Time Step Series/Divisor", k, {divisors});
    };
    const Case cases[] = {
        {"Info of rank 1", [](hid_t f) { put_ints_dataset(f, std::string(fd) + "Info", {0, 5, 2}, {3}); },
         {fdp + "Info\": expected integers of rank 2, found an integer with shape [3]"}},
        {"Stations as integers",
         [](hid_t f) { put_ints_dataset(f, std::string(fd) + "Stations", std::vector<int>(33, 0), {11, 3}); },
         {fdp + "Stations\": expected reals of rank 2, found an integer with shape [11][3]"}},
        {"Water Surface of rank 3",
         [](hid_t f) { put_floats_dataset(f, std::string(fd) + "Water Surface", std::vector<float>(8, 1), {2, 2, 2}); },
         {fdp + "Water Surface\": expected reals of rank 2"}},
        {"velocity factors missing",
         [](hid_t f) { H5Ldelete(f, (std::string(fd) + "Flow Normalized Velocity Factor").c_str(), H5P_DEFAULT); },
         {"dataset \"/Geometry/Cross Sections/Flow Distribution/Flow Normalized Velocity Factor\" is missing"}},
        {"Info a group", [](hid_t f) {
             H5Ldelete(f, (std::string(fd) + "Info").c_str(), H5P_DEFAULT);
             H5Gclose(make_group(f, std::string(fd) + "Info"));
         },
         {"\"/Geometry/Cross Sections/Flow Distribution/Info\": expected a dataset, found a group"}},
        {"more divisors than times", [&](hid_t f) { step_series(f, 2, 3); },
         {"dataset \"/Plan Data/Plan Information/Computation Time Step Series/Divisor\" has 3 values; dataset "
          "\"/Plan Data/Plan Information/Computation Time Step Series/Simulation Time\" has 2"}},
        {"step times going back",
         [](hid_t f) {
             const std::vector<double> t{0, 0.2, 0.1};
             put_dataset(f, std::string(info) + "/Computation Time Step Series/Simulation Time", H5T_NATIVE_DOUBLE,
                         {3}, t.data());
             put_ints_dataset(f, std::string(info) + "/Computation Time Step Series/Divisor", {1, 2, 1}, {3});
         },
         {"Simulation Time\" value 3 is not a time at or after the one before it"}},
        {"step times as a table",
         [](hid_t f) {
             const std::vector<double> t{0, 0.1};
             put_dataset(f, std::string(info) + "/Computation Time Step Series/Simulation Time", H5T_NATIVE_DOUBLE,
                         {1, 2}, t.data());
             put_ints_dataset(f, std::string(info) + "/Computation Time Step Series/Divisor", {1, 1}, {2});
         },
         {"Simulation Time\": expected reals of rank 1, found a real with shape [1][2]"}},
        {"a billion step times the file does not hold",
         [](hid_t f) {
             put_dataset(f, std::string(info) + "/Computation Time Step Series/Simulation Time", H5T_NATIVE_DOUBLE,
                         {1000000000}, nullptr);
             put_ints_dataset(f, std::string(info) + "/Computation Time Step Series/Divisor", {1}, {1});
         },
         {"Simulation Time\" has shape [1000000000] but the file stores only 0 bytes of it"}},
        {"water temperature of rank 1",
         [](hid_t f) {
             put_floats_dataset(f, "Event Conditions/Unsteady/Boundary Conditions/Water Temperature/Water Temperature",
                                {0, 12, 1, 14}, {4});
         },
         {"dataset \"/Event Conditions/Unsteady/Boundary Conditions/Water Temperature/Water Temperature\": expected "
          "reals of rank 2 with at least 2 columns, found a real with shape [4]"}},
        {"water temperature of one column",
         [](hid_t f) {
             put_floats_dataset(f, "Event Conditions/Unsteady/Boundary Conditions/Water Temperature/Water Temperature",
                                {0, 12}, {2, 1});
         },
         {"Water Temperature\": expected reals of rank 2 with at least 2 columns, found shape [2][1]"}},
        {"storage-area names as integers",
         [](hid_t f) {
             put_floats_dataset(f, "Geometry/Storage Areas/Polygon Area", {100.0f}, {1});
             put_ints_dataset(f, "Geometry/Storage Areas/Names", {1}, {1});
         },
         {"dataset \"/Geometry/Storage Areas/Names\": expected texts of rank 1, found an integer with shape [1]"}},
        {"more names than polygon areas",
         [](hid_t f) {
             put_floats_dataset(f, "Geometry/Storage Areas/Polygon Area", {100.0f}, {1});
             const hid_t t = H5Tcopy(H5T_C_S1);
             H5Tset_size(t, 16);
             const std::string names = std::string("Pond") + std::string(12, ' ') + "Lake" + std::string(12, ' ');
             put_dataset(f, "Geometry/Storage Areas/Names", t, {2}, names.data());
             H5Tclose(t);
         },
         {"dataset \"/Geometry/Storage Areas/Names\" has 2 names; dataset \"/Geometry/Storage Areas/Polygon Area\" "
          "has 1 areas"}},
        {"a row of stations more than cross sections",
         [](hid_t f) {
             const hid_t d = H5Dopen2(f, (std::string(fd) + "Stations").c_str(), H5P_DEFAULT);
             const hid_t sp = H5Dget_space(d);
             hsize_t dims[2];
             H5Sget_simple_extent_dims(sp, dims, nullptr);
             H5Sclose(sp);
             H5Dclose(d);
             put_floats_dataset(f, std::string(fd) + "Stations", std::vector<float>((dims[0] + 1) * dims[1], 0.0f),
                                {dims[0] + 1, dims[1]});
         },
         {fdp + "Stations\" has 12 rows; " + fdp + "Info\" has 11"}},
        {"polygon areas as a table",
         [](hid_t f) { put_floats_dataset(f, "Geometry/Storage Areas/Polygon Area", {1, 2}, {1, 2}); },
         {"dataset \"/Geometry/Storage Areas/Polygon Area\": expected reals of rank 1"}},
        {"precipitation Node Index as an array",
         [](hid_t f) {
             put_floats_dataset(f, "Event Conditions/Unsteady/Boundary Conditions/Precipitation Hydrographs/Rain",
                                {0, 0, 1, 1}, {2, 2});
             put_ints(f, "Event Conditions/Unsteady/Boundary Conditions/Precipitation Hydrographs/Rain", "Node Index",
                      {1, 2}, {2});
         },
         {"\"/Event Conditions/Unsteady/Boundary Conditions/Precipitation Hydrographs/Rain\" attribute \"Node "
          "Index\": " + expected_int + ", found an integer with shape [2]"}},
    };
    for (const Case& c : cases) expect_stops(test::uniform::plan(), c);
}

// Plan content whose subsystems are not built stops the run naming what is missing,
// one case per kind.
TEST(PlanHdfChecks, ContentOfSubsystemsNotBuiltStopsTheRun) {
    const Case cases[] = {
        {"a reach linked to a 2D flow area",
         [](hid_t f) {
             add_flow_area(f);
             const char* link = "Geometry/2D Flow Areas/Area 51/Reach Connections/Channel Reach";
             H5Gclose(make_group(f, link));
             put_ints(f, link, "Node Index", {1}, {});
             put_ints(f, link, "Face Point Indexes", {0, 1}, {2});
             put_floats(f, link, "Face Point Fraction Along XS", {0, 1}, {2});
             put_ints(f, link, "Face Indexes", {0}, {1});
         },
         // the plan has no storage area that is the 2D flow area "Area 51"
         {"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_Q2D",
          "\"Area 51\" is no 2D flow area of the plan; its reach connections cannot be joined"}},
        {"a culvert of a structure that is no lateral structure linked to 2D cells",
         [](hid_t f) {
             put_compound(f, "Geometry/Structures/Attributes", {{}, {{"SNN ID", {3}}, {"LW Velocity Into 2D", {0}}}, {}}, 1);
             put_compound(f, "Geometry/Structures/Culvert Groups/Attributes", {{}, {{"Struct ID", {0}}}, {}}, 1);
             put_compound(f, "Geometry/Structures/Culvert Groups/Barrels/Attributes", {{}, {{"Culv Group ID", {0}}}, {}},
                          1);
             put_compound(f, "Geometry/Structures/Culvert Groups/Barrels/Upstream Cells",
                          {{},
                           {{"Barrel ID", {0, 0}}, {"Culv Group ID", {0, 0}}, {"Cell Index", {4, 5}}, {"Struct ID", {0, 0}}},
                           {{"Station Start", {0, 5}}, {"Station End", {5, 10}}}},
                          2);
         },
         // node 3 is no lateral structure: cells rows of its culverts are refused when read
         {"dataset \"/Geometry/Structures/Culvert Groups/Barrels/Upstream Cells\" row 0 (counting from 0): \"Culv "
          "Group ID\" 0 is no culvert group of the lateral structure of structure row 0"}},
        {"2D Only without 2D flow areas", [](hid_t f) { put_text(f, par, "2D Only", "True"); },
         {"\"/Plan Data/Plan Parameters\" attribute \"2D Only\" is True, but the plan has no 2D flow areas"}},
    };
    for (const Case& c : cases) expect_stops(test::uniform::plan(), c);
}

// 2D content of the plan file that no 2D flow area of the geometry refers to (an area's
// mesh group, a boundary-line table, a boundary series of a node that is no 2D area) is
// not read: the 1D plan runs to its end.
TEST(PlanHdfChecks, TwoDContentWithoutTwoDAreasIsNotRead) {
    const std::pair<const char*, std::function<void(hid_t)>> cases[] = {
        {"a 2D flow area", add_flow_area},
        {"a boundary-condition line of a 2D flow area",
         [](hid_t f) {
             put_compound(f, "Geometry/Boundary Condition Lines/Attributes",
                          {{{"Name", {"Upstream Inflow"}}, {"SA-2D", {"Area 51"}}, {"Type", {"External"}}},
                           {},
                           {{"Length", {120.0f}}}},
                          1);
         }},
        {"a flow hydrograph of a 2D boundary line",
         [](hid_t f) {
             const std::string d = "Event Conditions/Unsteady/Boundary Conditions/Flow Hydrographs/2D: Area 51 BCLine: In";
             put_floats_dataset(f, d, {0, 100, 1, 100}, {2, 2});
             put_ints(f, d.c_str(), "Node Index", {12}, {});
             put_text(f, d.c_str(), "BC Line", "In");
         }},
    };
    for (const auto& [what, edit] : cases) {
        SCOPED_TRACE(what);
        const Outcome r = run_edited(test::uniform::plan(), edit);
        EXPECT_EQ(r.status, 0) << test::tail(r.text);
    }
}

// Texts of variable length and with trailing blanks or NULs read as their text: the
// run goes on exactly as with the builder's fixed-length texts, and a structures table
// without links to 2D cells is no 2D content.
TEST(PlanHdfChecks, TextsOfAnyStorageReadAsTheirText) {
    const Outcome r = run_edited(test::uniform::plan(), [](hid_t f) {
        put_vlen_text(f, par, "HDF Write Warmup", "False");
        put_vlen_text(f, par, "2D Only", "False");
        put_texts(f, par, "HDF Flush Buffer", {"True  "}, 6, {});
        put_texts(f, par, "Pardiso Solver", {std::string("False\0\0", 7)}, 7, {});
        put_vlen_text(f, info, "Time Window", "01JAN2001 0000 to 01JAN2001 0600");
        put_compound(f, "Geometry/Structures/Attributes", {{}, {{"SNN ID", {3}}, {"LW Velocity Into 2D", {0}}}, {}}, 1);
        H5Gclose(make_group(f, "Geometry/2D Flow Areas"));  // empty: no area
    });
    EXPECT_EQ(r.status, 0) << test::tail(r.text);
    EXPECT_NE(r.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << test::tail(r.text);
}

}  // namespace
}  // namespace wep
