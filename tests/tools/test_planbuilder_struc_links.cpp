// The plan builder's structure tables ("/Geometry/Structures" of the plan HDF5 file) for a
// connection between two 2D areas and a lateral structure into one of them, against a
// golden listing assembled by hand from the description: every dataset in name order, its
// members with their stored types, and its rows.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "test_util.h"
#include "tools/golden_file.h"

namespace pb = wep::planbuilder;

namespace {

std::string fixture(const std::string& name) { return std::string(WEP_FIXTURE_DIR) + "/" + name; }

// One compound dataset: its path, "name:type" of each member (i32 or f32), then one line
// per row with the values (reals with %g).
void list_dataset(hid_t file, const std::string& path, std::vector<std::string>& out) {
    const hid_t d = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    ASSERT_GE(d, 0) << path;
    const hid_t t = H5Dget_type(d);
    const hid_t sp = H5Dget_space(d);
    hsize_t rows = 0;
    H5Sget_simple_extent_dims(sp, &rows, nullptr);
    std::string head = path;
    const int n = H5Tget_nmembers(t);
    std::vector<std::vector<double>> cols;
    for (int m = 0; m < n; ++m) {
        char* name = H5Tget_member_name(t, static_cast<unsigned>(m));
        const hid_t mt = H5Tget_member_type(t, static_cast<unsigned>(m));
        const bool is_int = H5Tget_class(mt) == H5T_INTEGER;
        head += std::string(" ") + name + (is_int ? ":i" : ":f") + std::to_string(8 * H5Tget_size(mt));
        const hid_t one = H5Tcreate(H5T_COMPOUND, sizeof(double));
        H5Tinsert(one, name, 0, H5T_NATIVE_DOUBLE);
        std::vector<double> v(rows);
        EXPECT_GE(H5Dread(d, one, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << path << " " << name;
        cols.push_back(v);
        H5Tclose(one);
        H5Tclose(mt);
        H5free_memory(name);
    }
    out.push_back(head);
    for (hsize_t r = 0; r < rows; ++r) {
        std::string line = "  " + std::to_string(r) + ":";
        for (const auto& c : cols) {
            char buf[32];
            std::snprintf(buf, sizeof buf, " %g", c[r]);
            line += buf;
        }
        out.push_back(line);
    }
    H5Sclose(sp);
    H5Tclose(t);
    H5Dclose(d);
}

// Every dataset under "/Geometry/Structures", in name order.
std::vector<std::string> list_structures(const std::string& file_name) {
    std::vector<std::string> out;
    const hid_t f = H5Fopen(file_name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    EXPECT_GE(f, 0) << file_name;
    std::vector<std::string> paths;
    const hid_t g = H5Gopen2(f, "/Geometry/Structures", H5P_DEFAULT);
    EXPECT_GE(g, 0);
    H5Ovisit2(
        g, H5_INDEX_NAME, H5_ITER_INC,
        [](hid_t, const char* name, const H5O_info_t* info, void* data) -> herr_t {
            if (info->type == H5O_TYPE_DATASET) static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &paths, H5O_INFO_BASIC);
    H5Gclose(g);
    for (const std::string& p : paths) list_dataset(f, "/Geometry/Structures/" + p, out);
    H5Fclose(f);
    return out;
}

TEST(PlanbuilderStrucLinks, StructureTablesMatchTheGoldenListing) {
    wep::test::TempDir dir;
    const pb::PlanFileNames names =
        pb::build_plan(pb::load_description(fixture("plan2d/struc_links.json")), dir.path().string());
    const std::vector<std::string> got = list_structures(dir.file(names.hdf));
    const std::vector<std::string> want = wep::test::golden_lines(fixture("golden/struc_links.golden"));
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
}

// A plan whose structures have no links has no structure tables.
TEST(PlanbuilderStrucLinks, NoLinksNoStructureTables) {
    std::ifstream in(fixture("plan2d/struc_links.json"));
    nlohmann::json j = nlohmann::json::parse(in);
    for (auto& s : j["structures"]) s.erase("links_2d");
    wep::test::TempDir dir;
    const pb::PlanFileNames names = pb::build_plan(pb::parse_description(j), dir.path().string());
    const hid_t f = H5Fopen(dir.file(names.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_EQ(H5Lexists(f, "/Geometry/Structures", H5P_DEFAULT), 0);
    H5Fclose(f);
}

}  // namespace
