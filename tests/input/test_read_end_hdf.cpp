// Earlier results in the plan HDF5 file, from files written here with the HDF5 C API:
// the time stamps become profile names (characters 1-12, 14-15, two blanks) and a
// lateral structure finds its breach dataset by its name (river, reach, station);
// stamps that are not whole dates and times stop the read.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "input/read_end.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

hid_t group(hid_t loc, const char* name) { return H5Gcreate2(loc, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT); }

// A file with the results path, the given stamps and, when member is not empty, a
// lateral-structure member group holding "Breaching Variables".
void write_results(const std::string& path, const std::vector<std::string>& stamps, const std::string& member,
                   bool full_path = true) {
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    hid_t g = f;
    std::vector<hid_t> open;
    for (const char* name : {"Results", "Unsteady", "Output", "Output Blocks", "QVX Hydrograph Output",
                             "Unsteady Time Series"}) {
        if (!full_path && std::string(name) == "Output Blocks") break;
        g = group(g, name);
        open.push_back(g);
    }
    if (full_path) {
        const hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, 30);
        const hsize_t n = stamps.size();
        const hid_t space = H5Screate_simple(1, &n, nullptr);
        const hid_t d = H5Dcreate2(g, "Time Date Stamp", type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        std::string buf;
        for (const auto& s : stamps) buf += (s + std::string(30, ' ')).substr(0, 30);
        H5Dwrite(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
        H5Dclose(d);
        H5Sclose(space);
        H5Tclose(type);
        if (!member.empty()) {
            const hid_t ls = group(g, "Lateral Structures");
            const hid_t m = group(ls, member.c_str());
            const hsize_t two = 2;
            const hid_t sp = H5Screate_simple(1, &two, nullptr);
            const hid_t bd = H5Dcreate2(m, "Breaching Variables", H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, H5P_DEFAULT,
                                        H5P_DEFAULT);
            H5Dclose(bd);
            H5Sclose(sp);
            H5Gclose(m);
            H5Gclose(ls);
        }
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) H5Gclose(*it);
    H5Fclose(f);
}

class ReadEndHdf : public ::testing::Test {
protected:
    void SetUp() override { reset_host_protocol(); }
    void TearDown() override { read_end_hdf_close(); }
    test::TempDir dir;
};

TEST_F(ReadEndHdf, StampsAndLateralDatasets) {
    mod_data::node_a.allocate(3);
    mod_data::node_a(3).river_name = "Creek           ";
    mod_data::node_a(3).reach_name = "Main            ";
    mod_data::node_a(3).rs_text = "1500    ";
    mod_data::reach.allocate(1);
    mod_data::reach(1).node_first = 1;
    mod_data::l_weir_i_a.allocate(1);
    mod_data::l_weir_i_a(1) = l_weir_i{};
    mod_data::l_weir_i_a(1).nsec = 3;
    const std::string path = dir.file("p.hdf");
    write_results(path, {"05MAR2011 23:45:00", "06MAR2011 00:00:00"}, "Creek Main 1500");
    read_end_hdf(path, 1);
    EXPECT_EQ(mod_lw::num_time_date, 2);
    EXPECT_EQ(mod_lw::prof_hdf_name_a(1), "05MAR2011 2345  ");
    EXPECT_EQ(mod_lw::prof_hdf_name_a(2), "06MAR2011 0000  ");
    EXPECT_EQ(mod_lw::time_date_a(1).substr(0, 18), "05MAR2011 23:45:00");
    EXPECT_GT(mod_lw::l_weir_hdf_c_a(1).breach_dset, 0);
    EXPECT_EQ(mod_lw::l_weir_hdf_c_a(1).hw_cells_dset, 0);  // no 2D headwater
    EXPECT_GT(mod_lw::group_ls_id, 0);
    read_end_hdf_close();
    EXPECT_EQ(read_end_hdf_file::file_id, 0);
    EXPECT_EQ(mod_lw::l_weir_hdf_c_a(1).breach_dset, 0);
}

// A file without the results path, and a missing file, stop with their lines.
TEST_F(ReadEndHdf, MissingResultsAndMissingFile) {
    const std::string path = dir.file("q.hdf");
    write_results(path, {}, "", false);
    {
        test::CaptureOutput out;
        EXPECT_THROW(read_end_hdf(path, 0), RunStop);
        EXPECT_NE(out.text().find("Unsteady results not found"), std::string::npos) << out.text();
    }
    read_end_hdf_close();
    {
        test::CaptureOutput out;
        EXPECT_THROW(read_end_hdf(dir.file("none.hdf"), 0), RunStop);
        EXPECT_NE(out.text().find("Subroutine READ_END_HDF"), std::string::npos) << out.text();
    }
}

// Time stamps that are not whole dates and times, or not one text per row, stop the
// read naming the dataset, the row and the text.
TEST_F(ReadEndHdf, StampsThatDoNotParseStop) {
    struct Case {
        std::vector<std::string> stamps;
        const char* expect;
    };
    const Case cases[] = {
        {{"05MAR2011 23:45:00", "05MAR20"}, "row 2 is \"05MAR20\"; expected a date and time"},
        {{"31FEB2011 00:00:00"}, "row 1 is \"31FEB2011 00:00:00\""},
        {{"05XYZ2011 10:00:00"}, "row 1 is \"05XYZ2011 10:00:00\""},
        {{"05MAR2011 10:61:00"}, "row 1 is \"05MAR2011 10:61:00\""},
        {{"05MAR2011 10:00:00 later"}, "row 1 is \"05MAR2011 10:00:00 later\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        const std::string path = dir.file("s.hdf");
        write_results(path, c.stamps, "");
        test::CaptureOutput out;
        EXPECT_THROW(read_end_hdf(path, 0), RunStop);
        EXPECT_NE(out.text().find("dataset \"/Results/Unsteady/Output/Output Blocks/QVX Hydrograph Output/Unsteady "
                                  "Time Series/Time Date Stamp\" " +
                                  std::string(c.expect)),
                  std::string::npos)
            << out.text();
        read_end_hdf_close();
    }
    // the stamps as a two-dimensional table of integers
    const std::string path = dir.file("t.hdf");
    write_results(path, {}, "", false);
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    const hid_t g = H5Gopen2(f, "Results/Unsteady/Output", H5P_DEFAULT);
    hid_t p = group(g, "Output Blocks");
    hid_t q = group(p, "QVX Hydrograph Output");
    hid_t ts = group(q, "Unsteady Time Series");
    const hsize_t dims[2] = {2, 2};
    const hid_t sp = H5Screate_simple(2, dims, nullptr);
    const int v[4] = {1, 2, 3, 4};
    const hid_t d = H5Dcreate2(ts, "Time Date Stamp", H5T_NATIVE_INT, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v);
    H5Dclose(d);
    H5Sclose(sp);
    for (hid_t id : {ts, q, p, g}) H5Gclose(id);
    H5Fclose(f);
    test::CaptureOutput out;
    EXPECT_THROW(read_end_hdf(path, 0), RunStop);
    EXPECT_NE(out.text().find("Time Date Stamp\": expected texts of rank 1, found an integer with shape [2][2]"),
              std::string::npos)
        << out.text();
}

}  // namespace
}  // namespace wep
