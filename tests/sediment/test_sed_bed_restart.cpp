// The bed-layer restart file: name derivation, the file layout read back with the HDF5 C
// API (group and dataset names, the layer count, fractions and thickness computed by hand
// from masses, bed area and unit weights), the round trip write -> read field by field,
// the reader's switches (active-layer sorting, layer growth, class widening), and the
// reader's failure blocks with the failure ending. Hand-made files come from the HDF5 C
// API, written from the file layout.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "model_services/file_set.h"
#include "sed_model_fixture.h"
#include "state/mod_sed.h"
#include "sediment/read_sed.h"
#include "sediment/sed_bed_restart.h"
#include "sediment/sed_run_state.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/xs_clip.h"
#include "test_util.h"
#include "host_lines.h"

namespace wep {
namespace {

using namespace mod_sed;

// ---- test-side HDF5 helpers, from the layout ----
struct H5File {
    hid_t id = -1;
    explicit H5File(const std::string& name, bool create) {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        id = create ? H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT)
                    : H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    }
    ~H5File() {
        if (id >= 0) H5Fclose(id);
    }
};
int32_t read_count(hid_t file, const std::string& group) {
    const hid_t a = H5Aopen_by_name(file, group.c_str(), "Number of Bed Layers", H5P_DEFAULT, H5P_DEFAULT);
    int32_t n = -99;
    H5Aread(a, H5T_NATIVE_INT32, &n);
    H5Aclose(a);
    return n;
}
std::vector<float> read_ds(hid_t file, const std::string& path) {
    const hid_t d = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    if (d < 0) return {};
    const hid_t s = H5Dget_space(d);
    std::vector<float> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)));
    H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(s);
    H5Dclose(d);
    return v;
}
std::vector<std::string> links(hid_t file, const std::string& group) {
    std::vector<std::string> r;
    const hid_t g = H5Gopen2(file, group.c_str(), H5P_DEFAULT);
    H5G_info_t info{};
    H5Gget_info(g, &info);
    for (hsize_t i = 0; i < info.nlinks; ++i) {
        char buf[256] = {};
        H5Lget_name_by_idx(g, ".", H5_INDEX_CRT_ORDER, H5_ITER_INC, i, buf, sizeof buf, H5P_DEFAULT);
        if (buf[0] == 0) H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, buf, sizeof buf, H5P_DEFAULT);
        r.emplace_back(buf);
    }
    H5Gclose(g);
    std::sort(r.begin(), r.end());  // the file keeps no creation order
    return r;
}
// A hand-made section group: the count attribute and datasets of n values each.
void make_group(hid_t file, const std::string& path, int32_t count,
                const std::vector<std::pair<std::string, std::vector<float>>>& ds) {
    hid_t root = H5Gopen2(file, "Sediment Bed Gradations", H5P_DEFAULT);
    if (root < 0) root = H5Gcreate2(file, "Sediment Bed Gradations", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t g = H5Gcreate2(root, path.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hsize_t one = 1;
    const hid_t as = H5Screate_simple(1, &one, nullptr);
    const hid_t a = H5Acreate2(g, "Number of Bed Layers", H5T_NATIVE_INT32, as, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, H5T_NATIVE_INT32, &count);
    H5Aclose(a);
    H5Sclose(as);
    for (const auto& [name, v] : ds) {
        const hsize_t n = v.size();
        const hid_t s = H5Screate_simple(1, &n, nullptr);
        const hid_t d = H5Dcreate2(g, name.c_str(), H5T_NATIVE_FLOAT, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Dclose(d);
        H5Sclose(s);
    }
    H5Gclose(g);
    H5Gclose(root);
}
std::vector<float> values21(std::initializer_list<std::pair<int, float>> fr, float thick) {
    std::vector<float> v(21, 0.0f);
    for (auto [k, f] : fr) v[static_cast<std::size_t>(k - 1)] = f;
    v[20] = thick;
    return v;
}

class SedBedRestart : public ::testing::Test {
protected:
    job_c job;
    test::TempDir dir;
    void SetUp() override {
        test::sed_two_reach_model(job);
        mod_data::job_c_sav = job;
        sed_con.class_first = 1;
        sed_con.class_last = 3;
        for (int k = 1; k <= 20; ++k) unit_weight_tons_a(k) = 0.05f + 0.01f * static_cast<float>(k);
        for (int i = 1; i <= 8; ++i) sed_xs_a(i).bed_area = 200.0f;
    }
    // Runs f, expects the stop with exit status 1; returns what the host got.
    template <class F>
    std::string stops(F&& f) {
        test::CaptureOutput out;
        try {
            f();
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& s) {
            EXPECT_EQ(s.exit_status(), 1);
        }
        return test::host(out.text());
    }
    // The second block, then the failure ending (which repeats the first buffer line).
    static std::string halted() {
        return "FONT= RED LARGE\nProgram execution halted\nFONT= RED LARGE\n" + test::failure_ending;
    }
};

// The restart name: up to and including the last ".", then "rst.HDF" (truth: the naming rule).
TEST_F(SedBedRestart, NameFromResultFile) {
    const std::pair<const char*, const char*> cases[] = {{"a.b.hdf", "a.b.rst.HDF"},
                                                         {"proj.p01.tmp.hdf", "proj.p01.tmp.rst.HDF"},
                                                         {"plain", "rst.HDF"}};
    for (auto [in, want] : cases) EXPECT_EQ(sed_ly_restart_name(in), want) << in;
    EXPECT_EQ(sed_ly_group_name(mod_data::node_a(6)), "Creek Lower 900");
}

// Layout written: one group per cross section in reach order, user layers "Bed1".."Bed3",
// Copeland layers elsewhere; fractions and thickness from masses by hand.
TEST_F(SedBedRestart, WriterLayoutFromHandValues) {
    sed_con.is_copeland = true;
    sed_xs& a = sed_xs_a(1);
    a.is_bed_ly = true;
    a.num_bed_ly = 3;
    ms_init_sed_xs_bed_ly(1, 4);
    a.bed_ly_a(1).mass_a(1) = 10.0f;
    a.bed_ly_a(1).mass_a(3) = 30.0f;
    a.bed_ly_a(2).mass_a(2) = 5.0f;  // layer 3 stays empty
    sed_xs& b = sed_xs_a(2);
    b.inactive.mass_a(1) = 1.0f;
    b.inactive.mass_a(2) = 3.0f;
    b.cover.mass_a(3) = 2.0f;
    b.surface.mass_a(2) = 4.0f;
    const std::string result = dir.file("run.p01.tmp.hdf");
    hdf_output_sed_ly(result, sed_con, sed_xs_a);

    H5File f(dir.file("run.p01.tmp.rst.HDF"), false);
    ASSERT_GE(f.id, 0);
    const std::vector<std::string> groups = links(f.id, "/Sediment Bed Gradations");
    EXPECT_EQ(groups.size(), 6u);  // nodes 1, 2, 5 and 6, 7, 8
    const std::string g1 = "/Sediment Bed Gradations/Creek Upper 500", g2 = "/Sediment Bed Gradations/Creek Upper 400";
    EXPECT_EQ(read_count(f.id, g1), 3);
    EXPECT_EQ(links(f.id, g1), (std::vector<std::string>{"Bed1", "Bed2", "Bed3"}));
    const std::vector<float> b1 = read_ds(f.id, g1 + "/Bed1");
    ASSERT_EQ(b1.size(), 21u);
    EXPECT_EQ(b1[0], 0.25f);
    EXPECT_EQ(b1[2], 0.75f);
    // thickness: 10 / (200 x 0.06) + 30 / (200 x 0.08)
    EXPECT_REL(b1[20], 10.0 / (200.0 * 0.06) + 30.0 / (200.0 * 0.08), 1e-6);
    const std::vector<float> b3 = read_ds(f.id, g1 + "/Bed3");
    for (float x : b3) EXPECT_EQ(x, 0.0f);  // an empty layer: 20 zeros and thickness 0
    EXPECT_EQ(a.bed_ly_a(1).thickness, 0.0f);  // the section's own layer is left unchanged

    EXPECT_EQ(read_count(f.id, g2), 0);
    EXPECT_EQ(links(f.id, g2), (std::vector<std::string>{"Cover Layer", "Inactive Layer", "Subsurface Layer"}));
    const std::vector<float> in = read_ds(f.id, g2 + "/Inactive Layer");
    EXPECT_EQ(in[0], 0.25f);
    EXPECT_EQ(in[1], 0.75f);
    EXPECT_REL(in[20], 1.0 / (200 * 0.06) + 3.0 / (200 * 0.07), 1e-6);
    EXPECT_EQ(read_ds(f.id, g2 + "/Cover Layer")[2], 1.0f);
    EXPECT_EQ(read_ds(f.id, g2 + "/Subsurface Layer")[1], 1.0f);
    // the section's own layers were brought up to date
    EXPECT_REL(b.inactive.thickness, in[20], 1e-6);
    EXPECT_EQ(b.inactive.mass_total, 4.0f);
}

// The datasets of each sorting method (truth: the dataset rules of the layout).
TEST_F(SedBedRestart, DatasetsBySortingMethod) {
    struct Case {
        bool thomas, copeland, active;
        std::vector<std::string> want;
    };
    const Case cases[] = {{true, false, false, {"Cover Layer", "Inactive Layer"}},
                          {false, false, true, {"Active Layer", "Inactive Layer"}},
                          {false, true, false, {"Cover Layer", "Inactive Layer", "Subsurface Layer"}},
                          {false, false, false, {}}};
    for (const Case& c : cases) {
        sed_con.is_thomas = c.thomas;
        sed_con.is_copeland = c.copeland;
        sed_con.is_active_layer = c.active;
        hdf_output_sed_ly(dir.file("m.hdf"), sed_con, sed_xs_a);
        H5File f(dir.file("m.rst.HDF"), false);
        EXPECT_EQ(links(f.id, "/Sediment Bed Gradations/Creek Lower 700"), c.want);
    }
}

// Round trip of an active-layer run: what the reader stores equals what was written,
// field by field (user layers of one section, inactive and active layers of another).
TEST_F(SedBedRestart, RoundTripFieldByField) {
    sed_con.is_active_layer = true;
    sed_xs& a = sed_xs_a(5);
    a.is_bed_ly = true;
    a.num_bed_ly = 2;
    ms_init_sed_xs_bed_ly(5, 2);
    a.bed_ly_a(1).mass_a(2) = 6.0f;
    a.bed_ly_a(1).mass_a(3) = 2.0f;
    a.bed_ly_a(2).mass_a(1) = 1.0f;
    sed_xs& b = sed_xs_a(7);
    b.inactive.mass_a(1) = 2.0f;
    b.inactive.mass_a(3) = 2.0f;
    b.surface.mass_a(2) = 5.0f;
    hdf_output_sed_ly(dir.file("r.hdf"), sed_con, sed_xs_a);
    const sed_xs w = sed_xs_a(7);

    // A fresh model of the same network and sorting; section 5 has no user layers yet.
    test::sed_two_reach_model(job);
    mod_data::job_c_sav = job;
    sed_con.is_active_layer = true;
    sed_con.class_first = 1;
    sed_con.class_last = 3;
    hdf_read_sed_ly(dir.file("r.rst.HDF"), sed_con);
    const sed_xs& ra = sed_xs_a(5);
    EXPECT_TRUE(ra.is_ly_restart && ra.is_bed_ly);
    EXPECT_EQ(ra.num_bed_ly, 2);
    EXPECT_EQ(ra.num_bed_ly_alloc, 4);  // N + 2
    EXPECT_EQ(ra.bed_ly_a(1).mass_a(2), 0.75f);
    EXPECT_EQ(ra.bed_ly_a(1).mass_a(3), 0.25f);
    EXPECT_REL(ra.bed_ly_a(1).thickness, 6.0 / (200 * 0.07) + 2.0 / (200 * 0.08), 1e-6);
    EXPECT_EQ(ra.bed_ly_a(2).mass_a(1), 1.0f);
    EXPECT_REL(ra.bed_ly_a(2).thickness, 1.0 / (200 * 0.06), 1e-6);
    const sed_xs& rb = sed_xs_a(7);
    EXPECT_FALSE(rb.is_bed_ly);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(rb.inactive.mass_a(k), w.inactive.mass_a(k) / w.inactive.mass_total) << k;
        EXPECT_EQ(rb.surface.mass_a(k), w.surface.mass_a(k) / w.surface.mass_total) << k;
    }
    EXPECT_EQ(rb.inactive.thickness, w.inactive.thickness);
    EXPECT_EQ(rb.surface.thickness, w.surface.thickness);
    for (int i : {1, 2, 6, 8}) EXPECT_TRUE(sed_xs_a(i).is_ly_restart) << i;
}

// User layers read into a section without them switch a Thomas run to active-layer
// sorting and give the section N + 2 layers.
TEST_F(SedBedRestart, LayersSwitchToActiveLayerSorting) {
    const std::string name = dir.file("s.rst.hdf");
    {
        H5File f(name, true);
        make_group(f.id, "Creek Upper 500", 2,
                   {{"Bed1", values21({{1, 1.0f}}, 0.1f)}, {"Bed2", values21({{2, 1.0f}}, 0.2f)}});
    }
    sed_con.is_thomas = true;
    hdf_read_sed_ly(name, sed_con);
    EXPECT_TRUE(sed_con.is_active_layer);
    EXPECT_TRUE(sed_xs_a(1).is_bed_ly);
    EXPECT_EQ(sed_xs_a(1).num_bed_ly, 2);
    EXPECT_EQ(sed_xs_a(1).num_bed_ly_alloc, 4);
    EXPECT_EQ(sed_xs_a(1).bed_ly_a(2).mass_a(2), 1.0f);
    EXPECT_EQ(sed_xs_a(1).bed_ly_a(2).thickness, 0.2f);
}

// Thomas layers read by a Thomas run: inactive and cover layers stored as written.
TEST_F(SedBedRestart, RoundTripSortingLayers) {
    sed_con.is_thomas = true;
    sed_xs& b = sed_xs_a(7);
    b.inactive.mass_a(1) = 2.0f;
    b.inactive.mass_a(3) = 2.0f;
    b.cover.mass_a(2) = 5.0f;
    hdf_output_sed_ly(dir.file("t.hdf"), sed_con, sed_xs_a);
    const sed_xs w = sed_xs_a(7);
    test::sed_two_reach_model(job);
    mod_data::job_c_sav = job;
    sed_con.is_thomas = true;
    sed_con.class_first = 1;
    sed_con.class_last = 3;
    sed_xs_a(2).inactive.mass_a(4) = 9.0f;  // marker: overwritten by the file
    hdf_read_sed_ly(dir.file("t.rst.HDF"), sed_con);
    const sed_xs& r = sed_xs_a(7);
    EXPECT_TRUE(r.is_ly_restart);
    EXPECT_FALSE(r.is_bed_ly);
    EXPECT_FALSE(sed_con.is_active_layer);
    for (int k = 1; k <= 20; ++k) {
        const float tot_i = w.inactive.mass_total, tot_c = w.cover.mass_total;
        EXPECT_EQ(r.inactive.mass_a(k), tot_i > 0 ? w.inactive.mass_a(k) / tot_i : 0.0f) << k;
        EXPECT_EQ(r.cover.mass_a(k), tot_c > 0 ? w.cover.mass_a(k) / tot_c : 0.0f) << k;
    }
    EXPECT_EQ(r.inactive.thickness, w.inactive.thickness);
    EXPECT_EQ(r.cover.thickness, w.cover.thickness);
    EXPECT_EQ(sed_xs_a(2).inactive.mass_a(4), 0.0f);
}

// Layer growth, class widening, groups of other stations (hand-made files).
TEST_F(SedBedRestart, ReaderGrowsLayersAndWidensClasses) {
    const std::string name = dir.file("h.rst.hdf");
    {
        H5File f(name, true);
        std::vector<std::pair<std::string, std::vector<float>>> ds;
        for (int k = 1; k <= 5; ++k)
            ds.push_back({"Bed" + std::to_string(k), values21({{5, 1.0f}}, 0.1f * static_cast<float>(k))});
        ds[1].second = values21({{2, 0.5f}, {5, 0.5f}}, 0.2f);
        ds[4].second = values21({{20, 1.0f}}, 0.5f);
        make_group(f.id, "Creek Upper 400", 5, ds);
        make_group(f.id, "Creek Upper 999", 0, {});  // a station this model does not have
    }
    sed_con.class_first = 4;
    sed_con.class_last = 10;
    sed_con.is_thomas = true;
    sed_xs& x = sed_xs_a(2);
    x.is_bed_ly = true;
    x.num_bed_ly = 2;
    ms_init_sed_xs_bed_ly(2, 2);
    x.bed_ly_a(1).thick_max = 7.0f;
    const sed_xs before6 = sed_xs_a(6);
    test::CaptureOutput out;
    hdf_read_sed_ly(name, sed_con);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(x.num_bed_ly_alloc, 5);
    EXPECT_EQ(x.num_bed_ly, 5);
    EXPECT_EQ(x.bed_ly_a(1).thick_max, 7.0f);  // existing layers kept
    EXPECT_EQ(x.bed_ly_a(2).mass_a(2), 0.5f);
    EXPECT_EQ(x.bed_ly_a(4).thickness, 0.4f);
    EXPECT_EQ(sed_con.class_first, 2);
    EXPECT_EQ(sed_con.class_last, 20);
    EXPECT_FALSE(sed_con.is_active_layer);  // the section already had user layers
    EXPECT_FALSE(sed_xs_a(6).is_ly_restart);
    EXPECT_EQ(sed_xs_a(6).inactive, before6.inactive);
}

// The reader's stops: exact blocks, then the failure ending.
TEST_F(SedBedRestart, ReaderFailureBlocks) {
    // missing files: the extension hint unless the name ends in rst.hdf (any case)
    const std::string x = dir.file("x.hdf"), y = dir.file("x.RST.hdf");
    EXPECT_EQ(stops([&] { hdf_read_sed_ly(x, sed_con); }),
              test::lines({"FONT= RED", "The restart file", x, "Was not found or could not be opened",
                           "The file should normally have the extension .rst.hdf", "Please recheck your files"}) +
                  halted());
    EXPECT_EQ(stops([&] { hdf_read_sed_ly(y, sed_con); }),
              test::lines({"FONT= RED", "The restart file", y, "Was not found or could not be opened",
                           "Please recheck your files"}) +
                  halted());
    // a file without the root group
    const std::string e = dir.file("e.rst.hdf");
    { H5File f(e, true); }
    EXPECT_EQ(stops([&] { hdf_read_sed_ly(e, sed_con); }),
              test::lines({"FONT= RED", "The restart file", e, "Did not have Sediment Bed Gradations",
                           "Please recheck your files"}) +
                  halted());
}

// Read errors: another sorting method's layers, a layer count above the datasets, a
// dataset of 20 values, a negative count.
TEST_F(SedBedRestart, ReaderErrorBlockCases) {
    struct Case {
        const char* what;
        int32_t count;
        std::vector<std::pair<std::string, std::vector<float>>> ds;
        bool copeland;
    };
    const std::vector<Case> cases{
        {"Thomas file read by Copeland", 0,
         {{"Inactive Layer", values21({{1, 1.0f}}, 0.1f)}, {"Cover Layer", values21({{1, 1.0f}}, 0.1f)}}, true},
        {"count above the datasets", 2000000000, {{"Bed1", values21({{1, 1.0f}}, 0.1f)}}, false},
        {"dataset of 20 values", 1, {{"Bed1", std::vector<float>(20, 0.05f)}}, false},
        {"negative count", -1, {}, false},
    };
    for (const Case& c : cases) {
        const std::string name = dir.file("bad.rst.hdf");
        {
            H5File f(name, true);
            make_group(f.id, "Creek Lower 800", c.count, c.ds);
        }
        test::sed_two_reach_model(job);
        mod_data::job_c_sav = job;
        sed_con.class_first = 1;
        sed_con.class_last = 3;
        sed_con.is_thomas = !c.copeland;
        sed_con.is_copeland = c.copeland;
        EXPECT_EQ(stops([&] { hdf_read_sed_ly(name, sed_con); }),
                  test::lines({"FONT= RED", "Error reading Sediment Bed Gradations from the restart file", name,
                               "Please recheck your files"}) +
                      halted())
            << c.what;
    }
}

// A 2-D dataset of rows x cols reals (cols 0: one dimension) at path, its groups made.
void make_table(hid_t file, const std::string& path, hsize_t rows, hsize_t cols, const std::vector<float>& v) {
    const hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    const hsize_t dims[2] = {rows, cols};
    const hid_t s = H5Screate_simple(cols == 0 ? 1 : 2, dims, nullptr);
    const hid_t d = H5Dcreate2(file, path.c_str(), H5T_NATIVE_FLOAT, s, lcpl, H5P_DEFAULT, H5P_DEFAULT);
    if (!v.empty()) H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Dclose(d);
    H5Sclose(s);
    H5Pclose(lcpl);
}

// A ground line of n points into the working line of section s.
void working_line(int32_t s, const std::vector<std::pair<float, float>>& pts) {
    mod_data::md_init_se_data_line(s, 1);
    mod_data::md_init_se_data_points(s, 1, static_cast<int32_t>(pts.size()));
    se_data_line& l = mod_data::se_data_a(s).line_a(1);
    l.num = static_cast<int32_t>(pts.size());
    for (int32_t i = 1; i <= l.num; ++i) {
        l.sta_a(i) = pts[static_cast<std::size_t>(i - 1)].first;
        l.el_a(i) = pts[static_cast<std::size_t>(i - 1)].second;
    }
}

// The state a continued run needs beyond the gradations, in a group of its own beside
// "Sediment Bed Gradations" (whose layout stays as it was): per cross-section node its
// working ground line and its pending and overbank masses, read back field by field; no
// concentrations while the suspended-sediment solver is off. A file without the group
// restores nothing of it. Truth: the values written.
TEST_F(SedBedRestart, RunStateRoundTrip) {
    namespace rs = sed_run_state;
    sed_con.is_thomas = true;
    mod_data::md_init_se_data(8);
    const std::vector<std::pair<float, float>> upper = {{0, 12}, {10, 1.5f}, {20, 1.25f}, {30, 12}};
    const std::vector<std::pair<float, float>> lower = {{0, 9}, {5, -0.5f}, {5, -0.75f}, {40, -0.5f}, {45, 9}};
    working_line(1, upper);
    working_line(6, lower);
    sed_xs_a(2).mass_adj_ch_a(3) = 1.5f;
    sed_xs_a(2).mass_adj_ob_a(4) = -0.5f;
    sed_xs_a(2).mass_overbank_a(21) = 2.0f;
    hdf_output_sed_ly(dir.file("s.hdf"), sed_con, sed_xs_a);
    {
        H5File f(dir.file("s.rst.HDF"), false);
        ASSERT_GE(f.id, 0);
        EXPECT_EQ(links(f.id, "/"), (std::vector<std::string>{"Sediment Bed Gradations", "Sediment Run State"}));
        EXPECT_EQ(links(f.id, "/Sediment Bed Gradations/Creek Upper 500"),
                  (std::vector<std::string>{"Cover Layer", "Inactive Layer"}));
        const std::string g1 = "/Sediment Run State/Creek Upper 500/";
        EXPECT_EQ(links(f.id, g1), (std::vector<std::string>{"Pending Mass", "Station Elevation"}));
        EXPECT_EQ(read_ds(f.id, g1 + "Station Elevation"), (std::vector<float>{0, 12, 10, 1.5f, 20, 1.25f, 30, 12}));
        const std::vector<float> m = read_ds(f.id, "/Sediment Run State/Creek Upper 400/Pending Mass");
        ASSERT_EQ(m.size(), 63u);
        EXPECT_EQ(m[2], 1.5f);       // channel, class 3
        EXPECT_EQ(m[21 + 3], -0.5f);  // overbank, class 4
        EXPECT_EQ(m[42 + 20], 2.0f);  // overbank deposit, the total word
    }

    test::sed_two_reach_model(job);
    mod_data::job_c_sav = job;
    sed_con.is_thomas = true;
    sed_con.class_first = 1;
    sed_con.class_last = 3;
    const rs::held kept = hdf_read_sed_ly(dir.file("s.rst.HDF"), sed_con);
    const auto line_of = [&kept](int32_t node) -> const rs::ground* {
        for (const rs::ground& g : kept.lines)
            if (g.node == node && g.role == rs::cross_section) return &g;
        return nullptr;
    };
    for (const auto& [node, pts] : std::vector<std::pair<int32_t, std::vector<std::pair<float, float>>>>{{1, upper}, {6, lower}}) {
        const rs::ground* g = line_of(node);
        ASSERT_NE(g, nullptr) << node;
        ASSERT_EQ(g->sta.size(), pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(g->sta[i], pts[i].first) << i;
            EXPECT_EQ(g->el[i], pts[i].second) << i;
        }
    }
    const rs::masses* m2 = nullptr;
    for (const rs::masses& m : kept.pending)
        if (m.node == 2) m2 = &m;
    ASSERT_NE(m2, nullptr);
    ASSERT_EQ(m2->v.size(), 63u);
    EXPECT_EQ(m2->v[2], 1.5f);
    EXPECT_EQ(m2->v[24], -0.5f);
    EXPECT_EQ(m2->v[62], 2.0f);
    EXPECT_TRUE(kept.concentrations.empty());
    EXPECT_TRUE(kept.profiles.empty());  // no profile records in this model
    // The run's own read of the group gives the same record.
    const rs::held alone = hdf_read_sed_run_state(dir.file("s.rst.HDF"));
    ASSERT_EQ(alone.lines.size(), kept.lines.size());
    for (std::size_t i = 0; i < kept.lines.size(); ++i) {
        EXPECT_EQ(alone.lines[i].node, kept.lines[i].node);
        EXPECT_EQ(alone.lines[i].role, kept.lines[i].role);
        EXPECT_EQ(alone.lines[i].sta, kept.lines[i].sta);
        EXPECT_EQ(alone.lines[i].el, kept.lines[i].el);
    }
    ASSERT_EQ(alone.pending.size(), kept.pending.size());
    for (std::size_t i = 0; i < kept.pending.size(); ++i) EXPECT_EQ(alone.pending[i].v, kept.pending[i].v);

    // A file of the layout without the group: nothing of it is kept.
    const std::string old = dir.file("old.rst.hdf");
    {
        H5File f(old, true);
        make_group(f.id, "Creek Upper 500", 0,
                   {{"Inactive Layer", values21({{1, 1.0f}}, 0.1f)}, {"Cover Layer", values21({{1, 1.0f}}, 0.1f)}});
    }
    const rs::held none = hdf_read_sed_ly(old, sed_con);
    EXPECT_TRUE(none.lines.empty() && none.pending.empty() && none.concentrations.empty());
    EXPECT_EQ(sed_xs_a(1).inactive.mass_a(1), 1.0f);
}

// The group's values that no continued run can take up stop it with the read-error block:
// a ground line of 751 points, of falling stations, with an undefined elevation, of no
// points or of three columns; pending masses of 2 rows; a concentration that is not a
// number or a list of 19. Truth: the block of the layout's read errors. A ground line whose
// elevation or station lies beyond what the geometry readers take (1e6 and 1e8 ft) gets a
// line naming the dataset, the point and the value besides (an elevation of -1e30 gave
// the run effective depths and widths that were no numbers).
TEST_F(SedBedRestart, RunStateReadErrors) {
    const std::string g = "/Sediment Run State/Creek Lower 800/";
    const auto line = [](int n) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) v.insert(v.end(), {static_cast<float>(i), 1.0f});
        return v;
    };
    struct Case {
        const char* what;
        std::string path;
        hsize_t rows, cols;
        std::vector<float> v;
        std::string detail = "";  // the line naming the value, when the block has one
    };
    std::vector<float> falling = line(4);
    std::vector<float> deep = line(4), far = line(4);
    deep[5] = -1.0e30f;  // the elevation of point 3
    far[6] = 2.0e8f;     // the station of point 4
    falling[4] = 0.5f;  // station 3 below station 2
    std::vector<float> nan_el = line(4);
    nan_el[3] = NAN;
    std::vector<float> nan_conc(20, 0.0f);
    nan_conc[6] = NAN;
    const std::vector<Case> cases{
        {"751 points", g + "Station Elevation", 751, 2, line(751)},
        {"falling stations", g + "Station Elevation", 4, 2, falling},
        {"elevation not a number", g + "Station Elevation", 4, 2, nan_el},
        {"no points", g + "Station Elevation", 0, 2, {}},
        {"three columns", g + "Station Elevation", 2, 3, std::vector<float>(6, 1.0f)},
        {"pending masses of 2 rows", g + "Pending Mass", 2, 21, std::vector<float>(42, 0.0f)},
        {"concentration not a number", g + "Suspended Concentration", 20, 0, nan_conc},
        {"19 concentrations", g + "Suspended Concentration", 19, 0, std::vector<float>(19, 0.0f)},
        {"elevation -1e30", g + "Station Elevation", 4, 2, deep,
         "Sediment Run State/Creek Lower 800/Station Elevation, elevation of point 3 = -1e+30 (a finite number of "
         "magnitude at most 1000000)"},
        {"station 2e8", g + "Station Elevation", 4, 2, far,
         "Sediment Run State/Creek Lower 800/Station Elevation, station of point 4 = 2e+08 (a finite number of "
         "magnitude at most 1e+08)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir.file("bad.rst.hdf");
        {
            H5File f(name, true);
            make_group(f.id, "Creek Lower 800", 0,
                       {{"Inactive Layer", values21({{1, 1.0f}}, 0.1f)}, {"Cover Layer", values21({{1, 1.0f}}, 0.1f)}});
            make_table(f.id, c.path, c.rows, c.cols, c.v);
        }
        test::sed_two_reach_model(job);
        mod_data::job_c_sav = job;
        sed_con.class_first = 1;
        sed_con.class_last = 3;
        sed_con.is_thomas = true;
        std::vector<std::string> block = {"FONT= RED", "Error reading Sediment Bed Gradations from the restart file", name};
        if (!c.detail.empty()) block.push_back(c.detail);
        block.push_back("Please recheck your files");
        EXPECT_EQ(stops([&] { hdf_read_sed_ly(name, sed_con); }), test::lines(block) + halted());
    }
}

// The writer's failure: a file that cannot be created (its folder is missing).
TEST_F(SedBedRestart, WriterFailureStops) {
    sed_con.is_thomas = true;
    EXPECT_EQ(stops([&] { hdf_output_sed_ly(dir.file("no/such/dir/r.hdf"), sed_con, sed_xs_a); }),
              test::lines({"HDF_ERROR trying to use HDF output file", "Subroutine HDF_OUTPUT_SED_LY",
                           "HDF_ERROR trying to use HDF output file"}) +
                  test::failure_ending);
}

// The sediment input reads the restart file named in its request record: the closing
// summary calls the reader, and the class range then counts the widened classes.
TEST_F(SedBedRestart, ReadFromTheInputSwitch) {
    const std::string name = dir.file("in.rst.hdf");
    {
        H5File f(name, true);
        make_group(f.id, "Creek Upper 500", 0,
                   {{"Inactive Layer", values21({{12, 1.0f}}, 0.3f)}, {"Active Layer", values21({}, 0.0f)}});
    }
    is_sed_ly_read = true;
    sed_ly_read_filename = name;
    sed_con.is_active_layer = true;
    sed_con.class_first = 6;
    sed_con.class_last = 8;
    hdf_read_sed_ly_mod();
    EXPECT_EQ(sed_xs_a(1).inactive.mass_a(12), 1.0f);
    EXPECT_EQ(sed_xs_a(1).inactive.thickness, 0.3f);
    EXPECT_EQ(sed_con.class_last, 12);
}

}  // namespace
}  // namespace wep
