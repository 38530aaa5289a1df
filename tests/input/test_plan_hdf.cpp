// Plan HDF5 reader on files written by the plan builder: every field read compared
// with what the description asked for (and, for the flow-distribution tables, with the
// file's own datasets read through the HDF5 C API); the logicals; unit
// conversions of the boundary conditions against hand-computed values; and broken
// files (missing group or attribute, inconsistent tables, a full hydrograph table, a
// zero divisor) ending through the failure path with the readers' messages.
// Logicals are "True" or "False" (trailing blanks aside); the finite-volume 1D network
// is refused.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/plan_hdf_reader.h"
#include "state/plan_hdf_values.h"
#include "planbuilder/plan_writer.h"
#include "services/clock.h"
#include "services/host_protocol.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;

// Each call parses the file anew, so a test can change its copy without touching another test's. A
// missing or malformed file makes json::parse throw, which fails the calling test.
json small() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/small.json");
    return json::parse(in);
}

// Replaces a scalar string attribute with another text (another size).
void set_string_attr(hid_t loc, const char* name, const std::string& v) {
    // The type and size of an HDF5 attribute are fixed when it is created and creating an existing
    // name fails, so the old attribute has to go before a text of another length can take its
    // place.
    if (H5Aexists(loc, name) > 0) H5Adelete(loc, name);
    const hid_t t = H5Tcopy(H5T_C_S1);
    // The stored size is the exact length of the text, with no room for a terminator. HDF5 refuses
    // a string size of zero, so v must hold at least one character.
    H5Tset_size(t, v.size());
    const hid_t s = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate2(loc, name, t, s, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, t, v.data());
    H5Aclose(a);
    H5Sclose(s);
    H5Tclose(t);
}
// loc may be any open object that carries attributes: the tests pass groups, and write_table
// passes a dataset.
void set_int_attr(hid_t loc, const char* name, int v) {
    if (H5Aexists(loc, name) > 0) H5Adelete(loc, name);
    const hid_t s = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate2(loc, name, H5T_NATIVE_INT, s, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, H5T_NATIVE_INT, &v);
    H5Aclose(a);
    H5Sclose(s);
}
// Creates a rows x cols dataset from v, which is laid out row by row. H5Dwrite takes rows * cols
// floats from v whatever its size, so v must hold that many. A node_index of 0 is still written as
// an attribute, because 0 is a value the reader has to handle; the negative default writes none.
void write_table(hid_t loc, const char* name, const std::vector<float>& v, hsize_t rows, hsize_t cols,
                 int node_index = -1) {
    hsize_t dims[2] = {rows, cols};
    const hid_t s = H5Screate_simple(2, dims, nullptr);
    const hid_t d = H5Dcreate2(loc, name, H5T_NATIVE_FLOAT, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    if (node_index >= 0) set_int_attr(d, "Node Index", node_index);
    H5Dclose(d);
    H5Sclose(s);
}

// The reader leaves its results in namespace-level variables, so nothing is fresh between plans
// unless SetUp makes it so. Tests that read several plans call TearDown and then SetUp by hand
// between them: the first closes the file so that build can write the same path again, the second
// clears what the last read left behind.
class PlanHdf : public ::testing::Test {
protected:
    void SetUp() override {
        // Turns off HDF5's own printing of its error stack, since many tests provoke failing HDF5
        // calls on purpose.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        mod_hdf::mod_hdf_reset();
        mod_hdf_output::mod_hdf_output_reset();
        plan_hdf_values::reset();
        reset_host_protocol();
        mod_un_custom::is_custom_a.fill(false);
        mod_un_custom::i_custom_a.fill(0);
        mod_data::is_vs = mod_data::is_q2d = mod_data::is_no_1d_xsec = mod_data::is_q2d_only = false;
        mod_data::is_metric = false;
        mod_data::si_feet = 1.0f;
        mod_q1d::is_q1d = false;
        mod_q1d::q1d_nthreads = 0;
        mod_data::is_q1d = false;
        mod_un_con::is_adapt_time_step = mod_un_con::is_time_ts_slice = false;
        mod_un_con::is_courant_travel_time = mod_un_con::is_courant_residence_time = false;
        mod_un_con::time_ts_slice_num = 0;
        mod_un_con::is_keep_store_wsel_warmup = false;
        // The sizes go back to their defaults before the allocation below, the same order the
        // tests follow when they need larger tables: set size_un first, then allocate.
        mod_un_data::total_un = total_un_rec{};
        mod_un_data::size_un = size_un_rec{};
        mod_un_data::ground_total = 0;
        mod_un_data::mod_size_un_alloc_hydro();
        mod_data::node_a.deallocate();
        mod_data::store_a.deallocate();
    }
    void TearDown() override {
        // A successful read leaves these two groups open. They are closed before the file because
        // HDF5 by default keeps a file open while objects in it are, and the next build could then
        // not overwrite it. Zeroing the ids lets a second TearDown pass over them.
        if (mod_hdf::bc_id > 0) H5Gclose(mod_hdf::bc_id);
        if (mod_hdf::hdf_htab_id > 0) H5Gclose(mod_hdf::hdf_htab_id);
        mod_hdf::bc_id = mod_hdf::hdf_htab_id = 0;
        if (file > 0) H5Fclose(file);
        mod_un_custom::is_custom_a.fill(false);
    }
    // Writes the plan of description j and opens it as the run's file.
    void build(const json& j) {
        // The description takes the builder's normal route: parsed, turned into a model, then
        // written. The model is kept in the fixture so that it outlives this call.
        model = std::make_unique<pb::PlanModel>(pb::build_model(pb::parse_description(j)));
        path = dir.file("plan.p01.tmp.hdf");
        pb::write_plan_hdf(*model, path);
        // Opened for writing too, so that a test can edit or break the file between build and the
        // read.
        file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        // A failed assertion returns from build alone, not from the test that called it.
        ASSERT_GT(file, 0);
        mod_hdf::hdf_file_id = file;
    }
    // Runs the reader expecting the failure path; returns the host text.
    std::string read_fails() {
        // The capture starts before the reader runs and lasts until the text has been returned, so
        // the messages printed on the way to the stop are in it.
        test::CaptureOutput out;
        try {
            // The stop arrives as a RunStop exception. Any other exception type is not caught here
            // and fails the test by itself, so a crash in parsing cannot pass for an orderly stop.
            read_un_hdf(job, path);
            ADD_FAILURE() << "the reader returned";
        } catch (const RunStop& e) {
            EXPECT_NE(e.exit_status(), 0);
        }
        // The general line is checked here for every failing plan; callers look in the returned
        // text for the message of their own case.
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos) << out.text();
        return out.text();
    }
    test::TempDir dir;
    std::unique_ptr<pb::PlanModel> model;
    std::string path;
    hid_t file = 0;
    job_c job;
};

TEST_F(PlanHdf, BuilderSettingsReadFieldByField) {
    json j = small();
    // The values differ from one another where they can, so that a reader mixing up two fields
    // shows: 3 cores, 7 rows, 2 spatial parts. The divisor rows are pairs of a time in days and a
    // divisor.
    j["simulation"]["plan_hdf"] = {{"sparse_solver", true},  {"solver_cores", 3},      {"write_warmup", true},
                                   {"flush_buffer", false},  {"write_time_slices", true}, {"chunk_size", 0.5},
                                   {"compression", 0},       {"fixed_rows", 7},        {"spatial_parts", 2},
                                   {"use_max_rows", 1},
                                   {"step_divisors", {{0.0, 1}, {0.125, 2}, {0.25, 4}}}};
    build(j);
    read_un_hdf(job, path);
    EXPECT_FALSE(mod_data::is_no_1d_xsec);
    // "Finite Difference" has 17 characters; the length of the text decides the method, as the
    // next test shows from the other side.
    EXPECT_FALSE(mod_q1d::is_q1d);  // "Finite Difference" is not 13 characters
    // Entry 15 of the custom tables carries the sparse solver: the logical holds the switch and
    // the integer the core count, here solver_cores = 3.
    EXPECT_TRUE(mod_un_custom::custom(15));
    EXPECT_EQ(mod_un_custom::i_custom(15), 3);
    EXPECT_TRUE(mod_hdf_output::is_hdf_warmup);
    EXPECT_FALSE(mod_hdf_output::is_hdf_flush);
    EXPECT_TRUE(mod_hdf_output::is_hdf_write_every);
    EXPECT_EQ(mod_hdf_output::hdf_chunk_size, 0.5f);
    EXPECT_EQ(mod_hdf_output::hdf_compression, 1);  // 0 is taken as 1
    EXPECT_EQ(mod_hdf_output::hdf_chunk_time, 7);
    EXPECT_EQ(mod_hdf_output::hdf_chunk_space, 2);
    EXPECT_TRUE(mod_hdf_output::hdf_is_use_max_chunk_time);
    // A table of divisors turns on the time slices and leaves the adaptive step off.
    EXPECT_FALSE(mod_un_con::is_adapt_time_step);
    ASSERT_TRUE(mod_un_con::is_time_ts_slice);
    ASSERT_EQ(mod_un_con::time_ts_slice_num, 3);
    // 0.125 day x 24 = 3 h and 0.25 day x 24 = 6 h. These fractions are exact in binary, so the
    // comparisons can be exact too.
    EXPECT_EQ(mod_un_con::time_ts_slice_hr_a(1), 0.0);
    EXPECT_EQ(mod_un_con::time_ts_slice_hr_a(2), 3.0);  // days to hours
    EXPECT_EQ(mod_un_con::time_ts_slice_hr_a(3), 6.0);
    EXPECT_EQ(mod_un_con::time_ts_slice_int_a(3), 4);
    EXPECT_FALSE(mod_un_con::is_keep_store_wsel_warmup);
}

TEST_F(PlanHdf, AdaptiveStepAndFiniteVolumeMethod) {
    json j = small();
    // The adaptive block stays in j through all the plans below, while plan_hdf is replaced as a
    // whole each time. The adaptive values are checked once, after the last plan.
    j["simulation"]["adaptive"] = {{"max_halving", 3}, {"max_doubling", 2}, {"count_to_double", 4},
                                   {"max_courant", 1.5}, {"min_courant", 0.25}};
    // a 13-character method selects the finite-volume 1D network: both switches on, its
    // threads from "1D Cores", and the sparse solver's switch is not read
    j["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 5}, {"sparse_solver", true}};
    build(j);
    read_un_hdf(job, path);
    EXPECT_TRUE(mod_q1d::is_q1d);
    EXPECT_TRUE(mod_data::is_q1d);
    EXPECT_EQ(mod_q1d::q1d_nthreads, 5);
    // The description asks for the sparse solver, yet entry 15 keeps what SetUp gave it.
    EXPECT_FALSE(mod_un_custom::custom(15));
    EXPECT_EQ(mod_un_custom::i_custom(15), 0);
    // Starts over for the next plan of the same test: the file must be closed before build writes
    // to its path again, and the switches must be off again or the next check would pass on old
    // values.
    TearDown();
    SetUp();
    // without "Pardiso Solver" the finite-volume plan still reads; without "1D Cores" it stops
    build(j);
    {
        const hid_t par = H5Gopen2(file, "Plan Data/Plan Parameters", H5P_DEFAULT);
        // Removing the attribute, rather than setting it to False, proves that the reader does not
        // ask for it at all with this method.
        ASSERT_GE(H5Adelete(par, "Pardiso Solver"), 0);
        H5Gclose(par);
    }
    read_un_hdf(job, path);
    EXPECT_TRUE(mod_q1d::is_q1d);
    EXPECT_EQ(mod_q1d::q1d_nthreads, 5);
    TearDown();
    SetUp();
    build(j);
    {
        const hid_t par = H5Gopen2(file, "Plan Data/Plan Parameters", H5P_DEFAULT);
        // The same removal for an attribute that the method does need, so this time the read has
        // to stop.
        ASSERT_GE(H5Adelete(par, "1D Cores"), 0);
        H5Gclose(par);
    }
    const std::string stopped = read_fails();
    EXPECT_NE(stopped.find("\"/Plan Data/Plan Parameters\" attribute \"1D Cores\" is missing"), std::string::npos)
        << stopped;
    TearDown();
    SetUp();
    // twelve characters keep the four-point scheme, which then reads the sparse solver's switch
    j["simulation"]["plan_hdf"] = {{"methodology", "FiniteVolume"}, {"solver_cores", 5}, {"sparse_solver", true}};
    build(j);
    read_un_hdf(job, path);
    EXPECT_FALSE(mod_q1d::is_q1d);
    EXPECT_FALSE(mod_data::is_q1d);
    // The five cores must not reach the finite-volume thread count when that method is not chosen;
    // the 0 is the value from SetUp.
    EXPECT_EQ(mod_q1d::q1d_nthreads, 0);
    EXPECT_TRUE(mod_un_custom::custom(15));
    TearDown();
    SetUp();
    j["simulation"]["plan_hdf"] = {{"methodology", "Finite Difference"}, {"solver_cores", 5}, {"sparse_solver", true}};
    build(j);
    read_un_hdf(job, path);
    EXPECT_FALSE(mod_q1d::is_q1d);
    EXPECT_TRUE(mod_un_custom::custom(15));
    EXPECT_EQ(mod_un_custom::i_custom(15), 5);
    // The plan carries the adaptive settings and no divisor table, so exactly one of the two step
    // controls is on.
    ASSERT_TRUE(mod_un_con::is_adapt_time_step);
    EXPECT_FALSE(mod_un_con::is_time_ts_slice);
    // The description names no Courant method; the text the builder then writes selects the travel
    // time.
    EXPECT_TRUE(mod_un_con::is_courant_travel_time);
    EXPECT_FALSE(mod_un_con::is_courant_residence_time);
    // The limits pass through unchanged: 3 halvings, 2 doublings and 4 steps before doubling. 1.5
    // and 0.25 are exact in single precision, so equality holds.
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_max, 3);
    EXPECT_EQ(mod_un_con::adapt_time_step_slice_double, 2);
    EXPECT_EQ(mod_un_con::adapt_time_step_nsteps_min, 4);
    EXPECT_EQ(mod_un_con::adapt_time_step_courant_max, 1.5f);
    EXPECT_EQ(mod_un_con::adapt_time_step_courant_min, 0.25f);
}

// "1D Cores" of a finite-volume plan: 0 or less keeps the thread rule and up to 256 is
// read as written; more threads than that stop the run naming the attribute and value
// (a count in the millions made the thread runtime overflow its stack).
TEST_F(PlanHdf, FiniteVolumeCoresAreBounded) {
    json j = small();
    // 256 and 257 sit on the two sides of the limit, and the largest 32-bit integer shows that the
    // check itself copes with the extreme value.
    const struct {
        int cores;
        const char* stop;  // empty: read as written
    } cases[] = {
        {-1, ""},
        {0, ""},
        {256, ""},
        {257, "attribute \"1D Cores\": value 257, expected at most 256"},
        {2147483647, "attribute \"1D Cores\": value 2147483647, expected at most 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cores);
        j["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", c.cores}};
        build(j);
        if (*c.stop) {
            const std::string out = read_fails();
            EXPECT_NE(out.find(c.stop), std::string::npos) << out;
        } else {
            read_un_hdf(job, path);
            // Negative and zero counts are stored as they are, so code that uses the count must
            // handle them itself.
            EXPECT_EQ(mod_q1d::q1d_nthreads, c.cores);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PlanHdf, LogicalsAreTrueOrFalse) {
    // The attributes are rewritten in the finished file, because the spellings tested here are the
    // file's and not the description's.
    build(small());
    const hid_t par = H5Gopen2(file, "Plan Data/Plan Parameters", H5P_DEFAULT);
    const hid_t info = H5Gopen2(file, "Plan Data/Plan Information", H5P_DEFAULT);
    set_string_attr(par, "HDF Write Warmup", "True");
    set_string_attr(par, "HDF Flush Buffer", "True ");  // trailing blanks are not part of the text
    set_string_attr(par, "HDF Write Time Slices", "False");
    set_int_attr(par, "HDF Compression", 6);
    set_int_attr(par, "HDF Use Max Rows", 0);
    set_int_attr(info, "Computation Time Step Max Halving", 2);  // adaptive, with another method text
    set_int_attr(info, "Computation Time Step Max Doubling", 1);
    set_int_attr(info, "Computation Time Step Count To Double", 1);
    const hid_t s = H5Screate(H5S_SCALAR);
    // These two are created without a check for an existing one, which works as long as the plan
    // of small() has no adaptive step; creating an attribute twice fails.
    for (const char* n : {"Computation Time Step Max Courant", "Computation Time Step Min Courant"}) {
        const float v = 1.0f;
        const hid_t a = H5Acreate2(info, n, H5T_NATIVE_FLOAT, s, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(a, H5T_NATIVE_FLOAT, &v);
        H5Aclose(a);
    }
    H5Sclose(s);
    // The one place where the other Courant method is chosen; the two flags checked below must
    // come out opposite to the adaptive test's.
    set_string_attr(info, "Computation Time Courant Method", "Residence");
    H5Gclose(info);
    H5Gclose(par);
    read_un_hdf(job, path);
    EXPECT_TRUE(mod_hdf_output::is_hdf_warmup);
    EXPECT_TRUE(mod_hdf_output::is_hdf_flush);
    EXPECT_FALSE(mod_hdf_output::is_hdf_write_every);
    EXPECT_EQ(mod_hdf_output::hdf_compression, 6);
    EXPECT_FALSE(mod_hdf_output::hdf_is_use_max_chunk_time);
    EXPECT_TRUE(mod_un_con::is_courant_residence_time);
    EXPECT_FALSE(mod_un_con::is_courant_travel_time);

    // any other spelling, of whatever length, is refused naming the attribute
    for (const char* text : {"TRUE", "true", "Yes", "Fals", "", "True1"}) {
        SCOPED_TRACE(text);
        TearDown();
        SetUp();
        build(small());
        const hid_t p = H5Gopen2(file, "Plan Data/Plan Parameters", H5P_DEFAULT);
        // An attribute cannot have a string size of zero, so the empty text is written as a single
        // blank. The reader drops trailing blanks, and the message then quotes nothing between the
        // quotation marks, which is what rtrim gives on the expected side.
        set_string_attr(p, "HDF Flush Buffer", std::string(text).empty() ? std::string(1, ' ') : text);
        H5Gclose(p);
        const std::string out = read_fails();
        EXPECT_NE(out.find("\"/Plan Data/Plan Parameters\" attribute \"HDF Flush Buffer\" is \"" +
                           rtrim(text) + "\"; expected True or False"),
                  std::string::npos)
            << out;
    }
}

TEST_F(PlanHdf, FlowDistributionTablesMatchTheFile) {
    build(small());
    read_un_hdf(job, path);
    // the datasets as written, read here with the C API
    const hid_t fd = H5Gopen2(file, "Geometry/Cross Sections/Flow Distribution", H5P_DEFAULT);
    // Both extents of a dataset as rows and columns. The array has room for two, so this serves
    // two-dimensional datasets; fd must still be open when it is called.
    auto dims_of = [&](const char* n) {
        const hid_t d = H5Dopen2(fd, n, H5P_DEFAULT);
        const hid_t s = H5Dget_space(d);
        hsize_t dd[2];
        H5Sget_simple_extent_dims(s, dd, nullptr);
        H5Sclose(s);
        H5Dclose(d);
        return std::array<hsize_t, 2>{dd[0], dd[1]};
    };
    // Reads a whole table into one flat vector, row by row, so element (r, c) counted from 0 is at
    // r * columns + c.
    auto floats = [&](const char* n) {
        const auto dd = dims_of(n);
        std::vector<float> v(dd[0] * dd[1]);
        const hid_t d = H5Dopen2(fd, n, H5P_DEFAULT);
        H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Dclose(d);
        return v;
    };
    // Info has one row for each cross section with three integers: the first row of its water
    // surfaces counted from 0, the number of its water surfaces and the number of its stations.
    const auto info_dims = dims_of("Info");
    std::vector<int> info(info_dims[0] * info_dims[1]);
    const hid_t di = H5Dopen2(fd, "Info", H5P_DEFAULT);
    H5Dread(di, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, info.data());
    H5Dclose(di);
    const auto sta = floats("Stations");
    const auto ws = floats("Water Surface");
    const auto vf = floats("Flow Normalized Velocity Factor");
    // The column counts of the velocity factors and of the stations are taken separately, since
    // each table has its own row length and must be indexed with it.
    const hsize_t S = dims_of("Flow Normalized Velocity Factor")[1], SC = dims_of("Stations")[1];
    H5Gclose(fd);

    const hsize_t c = info_dims[0];
    ASSERT_EQ(c, 3u);  // three cross sections
    ASSERT_EQ(mod_hdf_output::hdf_q_dist_a.size(), 3);
    EXPECT_EQ(mod_hdf_output::hdf_q_dist_num_sta_max, static_cast<int32_t>(S));
    EXPECT_EQ(mod_hdf_output::hdf_q_dist_vel_max_a.size(), static_cast<long>(S * c));
    // Before any results exist the maxima stand at 0 and the minima at a very large number. The
    // two checks take opposite corners of the arrays, the first element of one and the last of the
    // other, so the extent is covered as well.
    EXPECT_EQ(mod_hdf_output::hdf_q_dist_vel_max_a(1, 1), 0.0f);
    EXPECT_EQ(mod_hdf_output::hdf_q_dist_vel_min_a(static_cast<long>(S), 3), 3.4e38f);
    for (hsize_t i = 0; i < c; ++i) {
        // The program's arrays count from 1 and the datasets read here from 0, hence the + 1 here
        // and the - 1 in the indexes below.
        const q_dist_tab& t = mod_hdf_output::hdf_q_dist_a(static_cast<long>(i) + 1);
        const int h = info[i * 3], w = info[i * 3 + 1], s = info[i * 3 + 2];
        ASSERT_EQ(t.num_ws, w);
        ASSERT_EQ(t.num_station, s);
        EXPECT_EQ(t.np, 2);
        for (int k = 1; k <= s; ++k) EXPECT_EQ(t.station(k), sta[i * SC + k - 1]);
        for (int jw = 1; jw <= w; ++jw) {
            // With h = 4 and w = 3, for example, water surfaces 1 to 3 of the section are file
            // rows 4, 5 and 6.
            EXPECT_EQ(t.ws(jw), ws[h + jw - 1]);
            // The factors share the water surfaces' rows. With h = 2, jw = 1, k = 3 and S = 5 the
            // element is (2 + 1 - 1) * 5 + 3 - 1 = 12.
            for (int k = 1; k <= s; ++k) EXPECT_EQ(t.vel_factor(k, jw), vf[(h + jw - 1) * S + k - 1]);
        }
    }
    EXPECT_GT(mod_hdf::hdf_htab_id, 0);  // "Geometry" stays open
    EXPECT_GT(mod_hdf::bc_id, 0);        // "Boundary Conditions" stays open
}

TEST_F(PlanHdf, BoundaryConditionsConvertUnits) {
    json j = small();
    build(j);
    // storage area 2 (node 2 of type 8) without a polygon of its name, 2 acres, no curve
    mod_data::node_a.allocate(3);
    mod_data::node_a(2).node_type = 8;
    mod_data::store_a.allocate(2);
    mod_data::store_a(2).name = "Pond";
    mod_data::store_a(2).area = 2.0f;
    // Sizes first, then the allocation, for the hydrographs and again for the ground water below.
    mod_un_data::size_un.num_hydro = 2;
    mod_un_data::mod_size_un_alloc_hydro();
    mod_un_data::ground_total = 1;
    mod_un_data::size_un.num_ground = 1;
    mod_un_data::mod_size_un_alloc_hydro_ground();
    // Node 5 matches the Node Index of the "Well" table, which is how the series finds this entry.
    mod_un_data::hydro_ground_a(1).node_us = 5;
    const hid_t bc = H5Gopen2(file, "Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT);
    const hid_t pg = H5Gcreate2(bc, "Precipitation Hydrographs", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // Each row is a time in days and a depth in inches. The last depth is so large that it stands
    // for an undefined value.
    write_table(pg, "Rain", {0.0f, 0.0f, 0.25f, 1.2f, 0.5f, 3.4e38f}, 3, 2, 2);
    write_table(pg, "Off network", {0.0f, 0.0f, 0.25f, 1.0f}, 2, 2, 0);  // Node Index 0: passed over
    H5Gclose(pg);
    const hid_t gw = H5Gcreate2(bc, "Ground Water Inflows", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    write_table(gw, "Well", {0.0f, 0.0f}, 1, 2, 5);
    const hid_t wd = H5Dopen2(gw, "Well", H5P_DEFAULT);
    // The conductivity is a table of its own, two rows of time in days and value per day, stored
    // as an attribute on the inflow dataset and independent of that dataset's row count.
    hsize_t kd[2] = {2, 2};
    const hid_t ks = H5Screate_simple(2, kd, nullptr);
    const hid_t ka = H5Acreate2(wd, "Ground Water Darcy K", H5T_NATIVE_FLOAT, ks, H5P_DEFAULT, H5P_DEFAULT);
    const float k[4] = {0.0f, 2.4f, 1.0f, 4.8f};
    H5Awrite(ka, H5T_NATIVE_FLOAT, k);
    H5Aclose(ka);
    H5Sclose(ks);
    H5Dclose(wd);
    H5Gclose(gw);
    const hid_t wt = H5Gcreate2(bc, "Water Temperature", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    write_table(wt, "Water Temperature", {0.0f, 12.0f, 0.5f, 14.0f}, 2, 2);
    H5Gclose(wt);
    H5Gclose(bc);
    set_string_attr(H5Gopen2(file, "Event Conditions/Unsteady/Initial Conditions", H5P_DEFAULT),
                    "Keep SA Elevation Constant", "True");

    read_un_hdf(job, path);
    EXPECT_TRUE(mod_un_con::is_keep_store_wsel_warmup);
    // Two precipitation tables are in the file and one hydrograph results, so the table with Node
    // Index 0 took no slot.
    ASSERT_EQ(mod_un_data::total_un.n_hydro, 1);
    const hydro& h = mod_un_data::hydro_a(1);
    EXPECT_TRUE(h.is_precip);
    EXPECT_EQ(h.node, 2);
    ASSERT_EQ(h.num_pt, 3);
    EXPECT_EQ(h.time_a(2), 6.0f);
    // Row 2 lies 0.25 day = 6 h after row 1, so its 1.2 inches become 0.1 ft over 6 h, or about
    // 0.0167 ft per hour.
    EXPECT_FLOAT_EQ(h.flow_a(2), 1.2f / 72.0f);  // dt 6 h, inches: 1/(6 x 12)
    EXPECT_EQ(h.flow_a(3), 0.0f);                // undefined depth
    // The current flow starts at the second point, and pt_now agrees with it: a rate needs the
    // time between two rows, so the first row alone gives none.
    EXPECT_FLOAT_EQ(h.flow, 1.2f / 72.0f);
    EXPECT_EQ(h.pt_now, 2);
    EXPECT_TRUE(plan_hdf_values::hydro_is_plan_hdf_a(1));
    // No polygon carries the name "Pond", so the area comes from the storage area itself: 2 x
    // 43560 square feet.
    EXPECT_EQ(plan_hdf_values::store_precip_area_a(2), 87120.0f);  // 2 acres
    const hydro_ground& g = mod_un_data::hydro_ground_a(1);
    ASSERT_TRUE(g.is_series2);
    EXPECT_EQ(g.num_pt2, 2);
    // 1 day becomes 24 h, and the daily values become hourly ones: 2.4 / 24 = 0.1 and 4.8 / 24 =
    // 0.2. The conductivity in use begins with the first of them.
    EXPECT_EQ(g.time2_a(2), 24.0f);
    EXPECT_FLOAT_EQ(g.value2_a(1), 0.1f);
    EXPECT_FLOAT_EQ(g.value2_a(2), 0.2f);
    EXPECT_FLOAT_EQ(g.conductivity, 0.1f);
    ASSERT_EQ(plan_hdf_values::water_temp_a.size(), 2);
    // The time turns from 0.5 day into 12 h, while the temperature is kept as written.
    EXPECT_EQ(plan_hdf_values::water_temp_time_a(2), 12.0f);
    EXPECT_EQ(plan_hdf_values::water_temp_a(2), 14.0f);
}

TEST_F(PlanHdf, MetricPrecipitationInMillimetres) {
    json j = small();
    j["units"] = "metric";
    j["storage_areas"] = {{{"name", "Lake"}, {"area", 3}, {"min_elevation", 1}}};
    build(j);
    // The unit switches are set by hand after build, because SetUp leaves them at feet and the
    // conversions read them from here. si_feet is the length of a foot in metres.
    mod_data::is_metric = true;
    mod_data::si_feet = 0.3048f;
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).node_type = 8;
    mod_data::store_a.allocate(1);
    mod_data::store_a(1).name = "Lake";
    mod_un_data::size_un.num_hydro = 1;
    mod_un_data::mod_size_un_alloc_hydro();
    const hid_t bc = H5Gopen2(file, "Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT);
    const hid_t pg = H5Gcreate2(bc, "Precipitation Hydrographs", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    write_table(pg, "Rain", {0.0f, 0.0f, 0.25f, 1.2f, 0.5f, 0.6f}, 3, 2, 1);
    H5Gclose(pg);
    H5Gclose(bc);
    read_un_hdf(job, path);
    const hydro& h = mod_un_data::hydro_a(1);
    // 0.6 mm over 6 h: 0.6 / 1000 = 0.0006 m, divided by 0.3048 is about 0.00197 ft, and over 6
    // hours about 0.000328 ft per hour.
    EXPECT_FLOAT_EQ(h.flow_a(3), static_cast<float>(0.6 / (6.0 * 1000.0 * 0.3048f)));
    // the builder's polygon of "Lake": its 3 m2 as square feet (1 ft = 0.3048 m)
    EXPECT_TRUE(test::near(plan_hdf_values::store_precip_area_a(1), 3.0 / (0.3048 * 0.3048), 1e-4));  // single-precision factors
}

TEST_F(PlanHdf, BrokenFilesStopWithTheReadersMessages) {
    // One way of breaking a good plan: edit changes the open file, and expect is a piece of text
    // the host output must then contain.
    struct Case {
        const char* what;
        std::function<void(hid_t)> edit;
        // Where this is a routine name it ends with the line break, so that "READ_UN_HDF" does not
        // also match the longer "READ_UN_HDF_Q_DISTR".
        const char* expect;
    };
    const Case cases[] = {
        {"no Plan Data", [](hid_t f) { H5Ldelete(f, "Plan Data", H5P_DEFAULT); }, "Subroutine READ_UN_HDF\n"},
        {"no Time Window",
         [](hid_t f) { H5Adelete_by_name(f, "Plan Data/Plan Information", "Time Window", H5P_DEFAULT); },
         "Subroutine READ_UN_HDF\n"},
        {"no HDF Chunk Size",
         [](hid_t f) { H5Adelete_by_name(f, "Plan Data/Plan Parameters", "HDF Chunk Size", H5P_DEFAULT); },
         "Subroutine READ_UN_HDF\n"},
        {"no Cross Sections",
         [](hid_t f) { H5Ldelete(f, "Geometry/Cross Sections", H5P_DEFAULT); }, "Subroutine READ_UN_HDF_Q_DISTR\n"},
        {"Info beyond the water surfaces",
         [](hid_t f) {
             const hid_t d = H5Dopen2(f, "Geometry/Cross Sections/Flow Distribution/Info", H5P_DEFAULT);
             // Nine integers are the three sections of small() with three columns each.
             std::vector<int> v(9);
             H5Dread(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
             // Element 7 is row 3, column 2, the count of water surfaces; the message counts rows
             // from 1.
             v[7] += 1;  // one water surface more than the file holds for the last section
             H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
             H5Dclose(d);
         },
         "Info\" row 3: water-surface rows"},
        {"more stations than columns",
         [](hid_t f) {
             const hid_t d = H5Dopen2(f, "Geometry/Cross Sections/Flow Distribution/Info", H5P_DEFAULT);
             std::vector<int> v(9);
             H5Dread(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
             // Element 2 is row 1, column 3, the station count, set far beyond the columns of the
             // station table.
             v[2] = 99;
             H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
             H5Dclose(d);
         },
         "Info\" row 1: 99 stations"},
        {"a zero divisor",
         [](hid_t f) {
             const hid_t info = H5Gopen2(f, "Plan Data/Plan Information", H5P_DEFAULT);
             const hid_t s = H5Gcreate2(info, "Computation Time Step Series", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
             hsize_t n = 2;
             const hid_t sp = H5Screate_simple(1, &n, nullptr);
             const double t[2] = {0, 0.1};
             // The first divisor is good and the second is 0, so the message must point at value
             // 2, counted from 1.
             const int k[2] = {1, 0};
             hid_t d = H5Dcreate2(s, "Simulation Time", H5T_NATIVE_DOUBLE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
             H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, t);
             H5Dclose(d);
             d = H5Dcreate2(s, "Divisor", H5T_NATIVE_INT, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
             H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, k);
             H5Dclose(d);
             H5Sclose(sp);
             H5Gclose(s);
             H5Gclose(info);
         },
         "Divisor\" value 2 is 0"},
        {"a full hydrograph table",
         [](hid_t f) {
             const hid_t bc = H5Gopen2(f, "Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT);
             const hid_t pg = H5Gcreate2(bc, "Precipitation Hydrographs", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
             // Both tables belong to node 1. A takes the one free place, so the stop has to name
             // B.
             write_table(pg, "A", {0, 0, 1, 1}, 2, 2, 1);
             write_table(pg, "B", {0, 0, 1, 1}, 2, 2, 1);
             H5Gclose(pg);
             H5Gclose(bc);
         },
         "Precipitation Hydrographs/B\": no room for another boundary hydrograph"},
        {"one precipitation row",
         [](hid_t f) {
             const hid_t bc = H5Gopen2(f, "Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT);
             const hid_t pg = H5Gcreate2(bc, "Precipitation Hydrographs", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
             // With a single row there is no time difference to spread the depth over, so no rate
             // can be formed.
             write_table(pg, "A", {0, 0}, 1, 2, 1);
             H5Gclose(pg);
             H5Gclose(bc);
         },
         "needs at least two rows with different times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        build(small());
        // one storage area on node 1 with room for one hydrograph (slot 2 is the spare)
        mod_data::node_a.allocate(1);
        // Gives the Node Index 1 of the precipitation cases a storage area to refer to, so those
        // cases get as far as the check they are meant for.
        mod_data::node_a(1).node_type = 8;
        mod_data::store_a.allocate(1);
        mod_un_data::size_un.num_hydro = 0;
        mod_un_data::mod_size_un_alloc_hydro();
        // The edit comes after everything else is in place and works through the handle that build
        // left open.
        c.edit(file);
        const std::string text = read_fails();
        EXPECT_NE(text.find("HDF_ERROR trying to use HDF output file\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        TearDown();
        // TearDown closes the file but keeps its id, so it is cleared here; otherwise the closing
        // TearDown of the fixture would use the old id again.
        file = 0;
    }
}

// A 2D flow area of the geometry (a storage area marked as one) in a plan file written
// without 2D areas: its run parameters are missing, and the 2D reader stops naming the
// first of them.
TEST_F(PlanHdf, FlowAreaOfTheGeometryNeedsItsParameters) {
    build(small());
    mod_data::is_q2d = true;
    // The number of storage areas comes from the job, so it must agree with the allocation below.
    // Area 1 stays unmarked, which makes the 2D numbering differ from the storage numbering.
    job.num_store = 2;
    mod_data::store_a.allocate(2);
    mod_data::store_a(2).name = "Floodplain";
    mod_data::store_a(2).is_q2d = true;
    const std::string text = read_fails();
    // The line break inside the expected text also checks that the message directly follows the
    // name of its routine.
    EXPECT_NE(text.find("Subroutine READ_UN_Q2D\n\"/Plan Data/Plan Parameters\" attribute \"2D Cores\" is missing"),
              std::string::npos)
        << text;
    // Although the read stopped, the marked area has been counted and storage area 2 has been
    // given number 1: the numbering comes before the parameters are read.
    EXPECT_EQ(mod_q2d::num_q2d, 1);
    EXPECT_EQ(mod_data::store_a(2).nqd, 1);
    mod_data::is_q2d = false;
}

TEST_F(PlanHdf, WrongFileInSingleCharacterMode) {
    build(small());
    H5Ldelete(file, "Plan Data", H5P_DEFAULT);
    // The file is closed so that the reader has to open it from its path, and file is zeroed so
    // that TearDown does not close it again.
    H5Fclose(file);
    file = 0;
    mod_data::is_vs = true;
    // The clock is declared before the scope that installs it, so it is still alive when the scope
    // ends.
    FakeClock clock;  // the waits between attempts are counted, not waited
    ScopedClock scope(clock);
    const std::string text = read_fails();
    // An open handle left by the reader is closed here, because TearDown knows of file alone.
    if (mod_hdf::hdf_file_id > 0) H5Fclose(mod_hdf::hdf_file_id);
    std::size_t n = 0;
    // Counts the attempts by their messages. Searching on from p + 1 steps past the match just
    // found, so each message counts once.
    for (std::size_t p = text.find("Wrong file: Copy over project.p##.tmp.hdf file"); p != std::string::npos;
         p = text.find("Wrong file", p + 1))
        ++n;
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(clock.sleeps(), 100);
    // 100 attempts with a wait of one second after each give 100 sleeps and 100 seconds on the
    // fake clock.
    EXPECT_EQ(clock.wall_seconds(), 100.0);  // one second each
    mod_data::is_vs = false;
}

}  // namespace
}  // namespace wep
