// HDF5 access layer: what it writes is read back with the HDF5 C API directly
// (attributes, empty strings, string arrays, chunk shapes, one-row growth), the
// readers return the stored values or their markers, and a failed call ends through
// the failure exit with the routine's name. Chunk truth: the worked cases of the
// chunk-shape rules (hand-computed).
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "output/hdf_access.h"
#include "output/hdf_rows.h"
#include "services/host_protocol.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

class HdfAccess : public ::testing::Test {
protected:
    void SetUp() override {
        hdf_quiet_errors();
        mod_hdf::mod_hdf_reset();
        mod_hdf_output::mod_hdf_output_reset();
        mod_un_custom::is_custom_a.fill(false);
        reset_host_protocol();
        file = H5Fcreate(dir.file("a.hdf").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GT(file, 0);
        g = H5Gcreate2(file, "G", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    }
    void TearDown() override {
        H5Gclose(g);
        H5Fclose(file);
        mod_un_custom::is_custom_a.fill(false);
    }
    // Raw read of a scalar string attribute: its type size and its bytes.
    std::pair<std::size_t, std::string> raw_string(const char* name) {
        const hid_t a = H5Aopen(g, name, H5P_DEFAULT);
        const hid_t t = H5Aget_type(a);
        const std::size_t n = H5Tget_size(t);
        std::string s(n, '\0');
        H5Aread(a, t, s.data());
        H5Tclose(t);
        H5Aclose(a);
        return {n, s};
    }
    test::TempDir dir;
    hid_t file = 0, g = 0;
};

TEST_F(HdfAccess, ScalarAttributesRoundTripThroughTheLibrary) {
    hdf_attri_scalar_ch(g, "Title  ", "Plan A", 6);
    hdf_attri_scalar_ch(g, "Empty", "", 0);
    hdf_attri_scalar_i(g, "Count", -42);
    hdf_attri_scalar_r(g, "Factor", 2.5f);
    hdf_attri_scalar_name_units(g, "Stage", "ft");

    EXPECT_EQ(raw_string("Title"), std::make_pair(std::size_t{6}, std::string("Plan A")));  // name cut at blanks
    EXPECT_EQ(raw_string("Empty"), std::make_pair(std::size_t{1}, std::string(" ")));      // never size 0
    EXPECT_EQ(raw_string("Variable Name").second, "Stage");
    EXPECT_EQ(raw_string("Variable Units").second, "ft");
    int32_t i = 0;
    float r = 0;
    const hid_t ai = H5Aopen(g, "Count", H5P_DEFAULT);
    H5Aread(ai, H5T_NATIVE_INT32, &i);
    const hid_t ar = H5Aopen(g, "Factor", H5P_DEFAULT);
    H5Aread(ar, H5T_NATIVE_FLOAT, &r);
    H5Aclose(ai);
    H5Aclose(ar);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(r, 2.5f);

    // our readers on the same attributes, and their markers for absent ones
    EXPECT_EQ(hdf_attri_scalar_i_read(g, "Count"), -42);
    EXPECT_EQ(hdf_attri_scalar_r_read(g, "Factor"), 2.5f);
    EXPECT_EQ(hdf_attri_scalar_ch_read(g, "Title", 10), "Plan A    ");
    EXPECT_EQ(hdf_attri_scalar_ch_read(g, "Title", 4), "Plan");
    EXPECT_EQ(hdf_attri_scalar_i_read(g, "Nothing"), -9999);
    EXPECT_EQ(hdf_attri_scalar_r_read(g, "Nothing"), 3.4e38f);
    EXPECT_EQ(hdf_attri_scalar_ch_read(g, "Nothing", 5), "     ");
    EXPECT_EQ(hdf_attr_string_size(g, "Title"), 6);
    EXPECT_EQ(hdf_attr_string_size(g, "Nothing"), -1);
}

// A running extreme kept in an attribute moves only beyond itself (or from NaN); one of
// another type comes back a 4-byte real holding the value; an absent one counts as 3.4e38,
// so a minimum creates it and a maximum does not. Truth: the rule, case by case.
TEST_F(HdfAccess, RunningExtremeAttributeMovesOnlyBeyondItself) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        hid_t stored_type;  // 0: no attribute
        double stored;
        float value;
        bool is_max;
        bool exists_after;
        float expected;
    } cases[] = {
        {"NaN takes any value", H5T_NATIVE_FLOAT, nan, 5.0f, true, true, 5.0f},
        {"maximum moves up", H5T_NATIVE_FLOAT, 4.0, 5.0f, true, true, 5.0f},
        {"maximum stays", H5T_NATIVE_FLOAT, 6.0, 5.0f, true, true, 6.0f},
        {"minimum moves down", H5T_NATIVE_FLOAT, 6.0, 5.0f, false, true, 5.0f},
        {"minimum stays", H5T_NATIVE_FLOAT, 4.0, 5.0f, false, true, 4.0f},
        {"double rewritten as a real", H5T_NATIVE_DOUBLE, 4.0, 5.0f, true, true, 5.0f},
        {"absent minimum created", 0, 0.0, 5.0f, false, true, 5.0f},
        {"absent maximum left absent", 0, 0.0, 5.0f, true, false, 0.0f},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Extreme " + std::to_string(++k);
        if (c.stored_type != 0) {
            const hid_t sp = H5Screate(H5S_SCALAR);
            const hid_t a = H5Acreate2(g, name.c_str(), c.stored_type, sp, H5P_DEFAULT, H5P_DEFAULT);
            H5Awrite(a, H5T_NATIVE_DOUBLE, &c.stored);
            H5Aclose(a);
            H5Sclose(sp);
        }
        hdf_extend_attr_real(g, name.c_str(), c.value, c.is_max, "test");
        ASSERT_EQ(H5Aexists(g, name.c_str()) > 0, c.exists_after);
        if (!c.exists_after) continue;
        const hid_t a = H5Aopen(g, name.c_str(), H5P_DEFAULT);
        const hid_t t = H5Aget_type(a);
        EXPECT_EQ(H5Tget_class(t), H5T_FLOAT);
        EXPECT_EQ(H5Tget_size(t), 4u);
        float v = 0.0f;
        H5Aread(a, H5T_NATIVE_FLOAT, &v);
        H5Tclose(t);
        H5Aclose(a);
        EXPECT_EQ(v, c.expected);
    }
}

TEST_F(HdfAccess, ArrayAttributesHaveFileShapesAndPaddedTexts) {
    hdf_attri_array_ch1(g, "Names", {"A", "Bee", ""}, 4, 3);
    Array2<std::string> pairs(2, 2);
    pairs(1, 1) = "Stage";
    pairs(2, 1) = "Feet";
    pairs(1, 2) = "Flow";
    pairs(2, 2) = "CFS";
    hdf_attri_array_ch2(g, "Variables", pairs, 8, 2);
    const int32_t iv[3] = {7, 8, 9};
    hdf_attri_array_i(g, "Ints", iv, 3);

    const hid_t a = H5Aopen(g, "Variables", H5P_DEFAULT);
    const hid_t s = H5Aget_space(a);
    hsize_t dims[2] = {0, 0};
    ASSERT_EQ(H5Sget_simple_extent_ndims(s), 2);
    H5Sget_simple_extent_dims(s, dims, nullptr);
    EXPECT_EQ(dims[0], 2u);  // [n][2]
    EXPECT_EQ(dims[1], 2u);
    const hid_t t = H5Aget_type(a);
    ASSERT_EQ(H5Tget_size(t), 8u);
    std::string buf(32, '\0');
    H5Aread(a, t, buf.data());
    EXPECT_EQ(buf, "Stage   Feet    Flow    CFS     ");
    H5Tclose(t);
    H5Sclose(s);
    H5Aclose(a);

    const hid_t b = H5Aopen(g, "Names", H5P_DEFAULT);
    const hid_t bt = H5Aget_type(b);
    std::string nb(12, '\0');
    H5Aread(b, bt, nb.data());
    EXPECT_EQ(nb, "A   Bee     ");
    H5Tclose(bt);
    H5Aclose(b);

    int32_t back[3] = {0, 0, 0};
    const hid_t c = H5Aopen(g, "Ints", H5P_DEFAULT);
    H5Aread(c, H5T_NATIVE_INT32, back);
    H5Aclose(c);
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(back[2], 9);
}

TEST_F(HdfAccess, ChunkShapeFollowsTheBudgetRules) {
    using namespace mod_hdf_output;
    struct Case {
        hsize_t cols, times;
        float size;
        int32_t fixed_rows, parts;
        bool max_rows;
        hsize_t rows, ccols;
    };
    const Case cases[] = {
        {150, 1000, 1.0f, 1, 1, false, 333, 150},     // 50000 / 150
        {30, 1000, 1.0f, 1, 1, false, 1000, 30},      // 100 lowered to the 30 columns; 50000/30 cut to times
        {1000, 1000, 1.0f, 1, 4, false, 200, 250},    // 1000 / 4 parts
        {1000, 5000, 1.0f, 1, 1, true, 262, 1000},    // use max rows: 262100 / 1000
        {1000, 100, 1.0f, 1, 1, true, 100, 1000},     // ... lowered to the output times
        {1000, 5000, 0.1f, 500, 1, false, 26, 1000},  // budget 26210 < 1000 x 500
        {150, 5, 1.0f, 1, 1, false, 5, 150},          // at most the 5 output times
        {150, 0, 1.0f, 1, 0, false, 1, 150},          // no planned rows, parts 0: still 1 row
    };
    for (const Case& c : cases) {
        hdf_chunk_size = c.size;
        hdf_chunk_time = c.fixed_rows;
        hdf_chunk_space = c.parts;
        hdf_is_use_max_chunk_time = c.max_rows;
        const auto chunk = hdf_chunk_shape(c.cols, c.times);
        EXPECT_EQ(chunk[0], c.rows) << c.cols << " columns, " << c.times << " times";
        EXPECT_EQ(chunk[1], c.ccols) << c.cols << " columns, " << c.times << " times";
    }
    // the custom override: slot 41 rows by slot 40 columns
    mod_un_custom::is_custom_a[39] = mod_un_custom::is_custom_a[40] = true;
    mod_un_custom::i_custom_a[39] = 7;
    mod_un_custom::i_custom_a[40] = 3;
    const auto chunk = hdf_chunk_shape(150, 1000);
    EXPECT_EQ(chunk[0], 3u);
    EXPECT_EQ(chunk[1], 7u);
}

TEST_F(HdfAccess, GrowingDatasetKeepsEarlierRowsAndIsChunkedAndCompressed) {
    mod_hdf_output::hdf_compression = 3;
    hid_t space = 0;
    hdf_props props;
    const std::array<hsize_t, 2> dims{4, 10};  // 4 columns, 10 planned times
    hdf_open_compression(dims, space, props);
    const hid_t d = H5Dcreate2(g, "Water Surface", H5T_NATIVE_FLOAT, space, props.link, props.create, props.access);
    ASSERT_GT(d, 0);
    H5Sclose(space);
    hdf_close_props(props);

    ob block;
    for (int r = 1; r <= 3; ++r) {
        block.row = r;
        const float v[4] = {r + 0.1f, r + 0.2f, r + 0.3f, r + 0.4f};
        hdf_write_row_real(block, dims, d, v, "test");
    }
    EXPECT_EQ(mod_hdf::offset_2_a[0], 2u);  // the last row prepared, left for the caller
    EXPECT_EQ(mod_hdf::count_2_a[1], 4u);
    H5Dclose(d);

    const hid_t rd = H5Dopen2(g, "Water Surface", H5P_DEFAULT);
    const hid_t s = H5Dget_space(rd);
    hsize_t cur[2], max[2];
    H5Sget_simple_extent_dims(s, cur, max);
    EXPECT_EQ(cur[0], 3u);
    EXPECT_EQ(cur[1], 4u);
    EXPECT_EQ(max[0], H5S_UNLIMITED);
    std::vector<float> all(12);
    H5Dread(rd, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data());
    EXPECT_EQ(all[0], 1.1f);
    EXPECT_EQ(all[7], 2.4f);
    EXPECT_EQ(all[11], 3.4f);
    const hid_t dcpl = H5Dget_create_plist(rd);
    hsize_t chunk[2] = {0, 0};
    EXPECT_EQ(H5Pget_chunk(dcpl, 2, chunk), 2);
    EXPECT_EQ(chunk[0], 10u);  // lowered to the planned times
    EXPECT_EQ(chunk[1], 4u);
    unsigned flags = 0, level = 0;
    size_t nelmts = 1;
    EXPECT_EQ(H5Pget_filter2(dcpl, 0, &flags, &nelmts, &level, 0, nullptr, nullptr), H5Z_FILTER_DEFLATE);
    EXPECT_EQ(level, 3u);
    H5Pclose(dcpl);
    H5Sclose(s);
    H5Dclose(rd);
}

TEST_F(HdfAccess, OneDimensionalGrowth) {
    hid_t space = 0;
    hdf_props props;
    hdf_open_compression_1(1, space, props);
    const hid_t d = H5Dcreate2(g, "Time", H5T_NATIVE_DOUBLE, space, props.link, props.create, props.access);
    H5Sclose(space);
    hdf_close_props(props);
    ob block;
    for (int r = 1; r <= 5; ++r) {
        block.row = r;
        hid_t fs = 0;
        hdf_extent_space_1(block, d, fs);
        const double t = r * 0.25;
        hsize_t one = 1;
        const hid_t ms = H5Screate_simple(1, &one, nullptr);
        H5Dwrite(d, H5T_NATIVE_DOUBLE, ms, fs, H5P_DEFAULT, &t);
        H5Sclose(ms);
        H5Sclose(fs);
    }
    std::vector<double> back(5);
    H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, back.data());
    EXPECT_EQ(back, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.25}));
    H5Dclose(d);
}

TEST_F(HdfAccess, CompoundFieldsByName) {
    struct Row {
        int32_t id;
        float value;
        char name[6];
    };
    const hid_t ct = H5Tcreate(H5T_COMPOUND, sizeof(Row));
    const hid_t st = H5Tcopy(H5T_C_S1);
    H5Tset_size(st, 6);
    H5Tinsert(ct, "Id", HOFFSET(Row, id), H5T_NATIVE_INT32);
    H5Tinsert(ct, "Value", HOFFSET(Row, value), H5T_NATIVE_FLOAT);
    H5Tinsert(ct, "Name", HOFFSET(Row, name), st);
    Row rows[3] = {{4, 1.5f, "ab"}, {5, 2.5f, "cdefg"}, {6, 3.5f, ""}};
    hsize_t n = 3;
    const hid_t sp = H5Screate_simple(1, &n, nullptr);
    const hid_t d = H5Dcreate2(g, "Table", ct, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, ct, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows);

    int32_t ids[3] = {0, 0, 0};
    float vals[2] = {0, 0};
    hdf_read_compound_integer(d, "Id", ids, 3);
    hdf_read_compound_real(d, "Value", vals, 2);
    EXPECT_EQ(ids[2], 6);
    EXPECT_EQ(vals[1], 2.5f);
    EXPECT_EQ(hdf_get_compound_string_len(d, "Name"), 6);
    const auto names = hdf_read_compound_string(d, "Name", 3, 6);
    EXPECT_EQ(names, (std::vector<std::string>{"ab    ", "cdefg ", "      "}));

    test::CaptureOutput out;
    try {
        hdf_read_compound_integer(d, "Missing", ids, 3);
        FAIL() << "a member that the type does not have must stop the run";
    } catch (const RunStop& e) {
        EXPECT_NE(e.exit_status(), 0);
    }
    EXPECT_NE(out.text().find("HDF_ERROR trying to use HDF output file\nSubroutine HDF_READ_COMPOUND_INTEGER\n"),
              std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
    H5Dclose(d);
    H5Sclose(sp);
    H5Tclose(st);
    H5Tclose(ct);
}

TEST_F(HdfAccess, ExistingAttributeCannotBeCreatedAgain) {
    hdf_attri_scalar_ch(g, "Solution", "Unsteady failed to run", 22);
    test::CaptureOutput out;
    EXPECT_THROW(hdf_attri_scalar_ch(g, "Solution", "again", 5), RunStop);
    EXPECT_NE(out.text().find("Subroutine HDF_ATTRI_SCALAR_CH"), std::string::npos);
}

// One value per cross section of a 100,000-section network is 400,000 bytes, beyond the
// 64 KiB an attribute may take in an object header: on a group made for it the
// attribute is stored whole and reads back value by value from the closed and reopened
// file; on an ordinary group the same write ends through the failure exit. The file's
// format bounds are put back, so objects made afterwards keep the file's format.
TEST_F(HdfAccess, GroupForWideAttributesTakesOneValuePerSectionOfAHugeNetwork) {
    constexpr int32_t n = 100000;
    std::vector<int32_t> nodes(n);
    for (int32_t k = 0; k < n; ++k) nodes[static_cast<std::size_t>(k)] = 3 * k + 1;
    const hid_t wide = hdf_create_group_wide_attrs(g, "Cross Sections", "hdf_open_un_real");
    ASSERT_GT(wide, 0);
    hdf_attri_array_i(wide, "Node Pointers", nodes.data(), n);
    hdf_attri_scalar_ch(wide, "Note", "small", 5);
    H5Gclose(wide);

    {
        test::CaptureOutput out;
        EXPECT_THROW(hdf_attri_array_i(g, "Node Pointers", nodes.data(), n), RunStop);
        EXPECT_NE(out.text().find("Subroutine HDF_ATTRI_ARRAY_I"), std::string::npos);
    }
    const hid_t later = H5Gcreate2(file, "Later", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5O_info_t info{};
    ASSERT_GE(H5Oget_info2(later, &info, H5O_INFO_HDR), 0);
    EXPECT_EQ(info.hdr.version, 1u);  // the file's own (earliest) object header format
    H5Gclose(later);
    const hid_t fapl = H5Fget_access_plist(file);
    H5F_libver_t low = H5F_LIBVER_LATEST, high = H5F_LIBVER_EARLIEST;
    H5Pget_libver_bounds(fapl, &low, &high);
    H5Pclose(fapl);
    EXPECT_EQ(low, H5F_LIBVER_EARLIEST);
    EXPECT_EQ(high, H5F_LIBVER_LATEST);

    H5Gclose(g);
    H5Fclose(file);
    file = H5Fopen(dir.file("a.hdf").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GT(file, 0);
    g = H5Gopen2(file, "G", H5P_DEFAULT);
    const hid_t a = H5Aopen_by_name(file, "G/Cross Sections", "Node Pointers", H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GT(a, 0);
    const hid_t sp = H5Aget_space(a);
    hsize_t dim = 0;
    ASSERT_EQ(H5Sget_simple_extent_ndims(sp), 1);
    H5Sget_simple_extent_dims(sp, &dim, nullptr);
    EXPECT_EQ(dim, static_cast<hsize_t>(n));
    std::vector<int32_t> back(n, 0);
    ASSERT_GE(H5Aread(a, H5T_NATIVE_INT32, back.data()), 0);
    H5Sclose(sp);
    H5Aclose(a);
    EXPECT_EQ(back, nodes);
    const hid_t ws = H5Gopen2(g, "Cross Sections", H5P_DEFAULT);
    EXPECT_EQ(hdf_attri_scalar_ch_read(ws, "Note", 5), "small");
    H5Gclose(ws);
}

// The writer adds one row at a time across all columns: the dataset's chunk cache holds the
// chunks of one chunk row (every column strip), so each chunk stays until complete, and no
// more than that, up to a cap. A dataset whose column strip over all planned rows is small
// gets a cache of that strip. Truth: chunk shapes by hand from the budget rules (rows of
// 50000 / columns values, at least 1; strips of columns / parts columns).
TEST_F(HdfAccess, ChunkCacheHoldsOneChunkRow) {
    using namespace mod_hdf_output;
    hdf_chunk_size = 1.0f;
    hdf_chunk_time = 1;
    hdf_is_use_max_chunk_time = false;
    struct Case {
        hsize_t cols, times;
        int32_t parts;
        hid_t type;
        std::size_t bytes;
    };
    constexpr std::size_t mib = std::size_t{1} << 20;
    const Case cases[] = {
        {30000, 200, 1, H5T_NATIVE_FLOAT, 30000u * 4u},         // chunk 1 x 30000: one chunk
        {10000, 25, 1, H5T_NATIVE_FLOAT, 5u * 10000u * 4u},     // chunk 5 x 10000 of five per strip
        {10000, 25, 1, H5T_NATIVE_DOUBLE, 5u * 10000u * 8u},    // the same of 8-byte values
        {100000, 2000, 4, H5T_NATIVE_FLOAT, 4u * 2u * 25000u * 4u},  // four strips of 2 x 25000
        {20000000, 10, 1, H5T_NATIVE_FLOAT, 64 * mib},          // a chunk row above the cap
        {4, 10, 1, H5T_NATIVE_FLOAT, 10u * 4u * 4u},            // a small strip: all of it
    };
    int k = 0;
    for (const Case& c : cases) {
        hdf_chunk_space = c.parts;
        const hid_t d = hdf_create_chunked(g, "d" + std::to_string(k++), c.type, c.cols, c.times, "test");
        ASSERT_GT(d, 0);
        const hid_t dapl = H5Dget_access_plist(d);
        size_t slots = 0, bytes = 0;
        double w0 = 0;
        ASSERT_GE(H5Pget_chunk_cache(dapl, &slots, &bytes, &w0), 0);
        EXPECT_EQ(bytes, c.bytes) << c.cols << " columns, " << c.times << " times, " << c.parts << " parts";
        H5Pclose(dapl);
        H5Dclose(d);
    }
    hdf_chunk_space = 1;
}

// Rows of several series written as one batch: the rows that fill a chunk of their dataset
// are deflated by the batch and stored as chunks, which must be the very bytes the
// library's own filter stores for the same rows (read back raw, with their filter masks),
// and every dataset, of whatever chunk shape, must read back the values written. Truth:
// a twin of each dataset written row by row through the library's filter.
TEST_F(HdfAccess, RowBatchStoresTheChunksTheFilterStores) {
    struct Case {
        hsize_t cols, chunk_rows;
        unsigned level;
        bool deflate;
    };
    const Case cases[] = {
        {5000, 1, 1, true},   // one chunk a row: deflated by the batch
        {1200, 1, 6, true},   // another level
        {7, 1, 1, true},      // a row of a few values (its deflated bytes outnumber them)
        {3000, 1, 1, false},  // no filter: the plain writer
        {900, 3, 1, true},    // chunks of three rows: the plain writer
    };
    constexpr int rows = 4;
    auto value = [](std::size_t c, hsize_t j, int r) -> float {
        if (j % 97 == 5) return std::numeric_limits<float>::quiet_NaN();
        if (c == 2) {  // scrambled bits: next to incompressible
            uint32_t x = static_cast<uint32_t>(j * 2654435761u + static_cast<uint32_t>(r) * 40503u);
            x ^= x >> 13;
            return static_cast<float>(x % 100000) * 0.37f;
        }
        return (j / 50) % 3 == 0 ? 100.0f : 100.0f + 0.01f * static_cast<float>(j % 50) + static_cast<float>(r);
    };
    auto make = [&](const std::string& name, const Case& c) {
        const hsize_t cur[2] = {1, c.cols}, max[2] = {H5S_UNLIMITED, c.cols}, chunk[2] = {c.chunk_rows, c.cols};
        const hid_t sp = H5Screate_simple(2, cur, max);
        const hid_t cp = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_chunk(cp, 2, chunk);
        if (c.deflate) H5Pset_deflate(cp, c.level);
        const hid_t d = H5Dcreate2(g, name.c_str(), H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, cp, H5P_DEFAULT);
        H5Pclose(cp);
        H5Sclose(sp);
        return d;
    };
    const std::size_t n = std::size(cases);
    std::vector<hid_t> plain(n), batched(n);
    for (std::size_t c = 0; c < n; ++c) {
        plain[c] = make("plain" + std::to_string(c), cases[c]);
        batched[c] = make("batch" + std::to_string(c), cases[c]);
        ASSERT_GT(plain[c], 0);
        ASSERT_GT(batched[c], 0);
    }
    HdfRowBatch batch;
    for (int r = 1; r <= rows; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            std::vector<float>& v = batch.slot();
            v.resize(cases[c].cols);
            for (hsize_t j = 0; j < cases[c].cols; ++j) v[j] = value(c, j, r);
            hdf_write_row(r, cases[c].cols, plain[c], H5T_NATIVE_FLOAT, v.data(), "test");
            batch.add(batched[c], cases[c].cols, v.data());
        }
        batch.add(0, 10, nullptr);  // no dataset: nothing written
        batch.write(r, "test");
    }
    ASSERT_GE(H5Fflush(file, H5F_SCOPE_LOCAL), 0);
    for (std::size_t c = 0; c < n; ++c) {
        const Case& k = cases[c];
        std::vector<float> a(rows * k.cols), b(rows * k.cols);
        ASSERT_GE(H5Dread(plain[c], H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, a.data()), 0);
        ASSERT_GE(H5Dread(batched[c], H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, b.data()), 0);
        for (int r = 1; r <= rows; ++r)
            for (hsize_t j = 0; j < k.cols; ++j) {
                const std::size_t at = static_cast<std::size_t>(r - 1) * k.cols + j;
                const float want = value(c, j, r);
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(a[at]) && std::isnan(b[at])) << "case " << c << " row " << r << " col " << j;
                } else {
                    EXPECT_EQ(a[at], want) << "case " << c << " row " << r << " col " << j;
                    EXPECT_EQ(b[at], want) << "case " << c << " row " << r << " col " << j;
                }
            }
        for (hsize_t r = 0; r < static_cast<hsize_t>(rows); r += k.chunk_rows) {
            const hsize_t offset[2] = {r, 0};
            hsize_t sa = 0, sb = 0;
            ASSERT_GE(H5Dget_chunk_storage_size(plain[c], offset, &sa), 0);
            ASSERT_GE(H5Dget_chunk_storage_size(batched[c], offset, &sb), 0);
            ASSERT_EQ(sa, sb) << "case " << c << " chunk row " << r;
            std::vector<unsigned char> ra(sa), rb(sb);
            uint32_t ma = 7, mb = 7;
            ASSERT_GE(H5Dread_chunk(plain[c], H5P_DEFAULT, offset, &ma, ra.data()), 0);
            ASSERT_GE(H5Dread_chunk(batched[c], H5P_DEFAULT, offset, &mb, rb.data()), 0);
            EXPECT_EQ(ma, mb) << "case " << c;
            EXPECT_TRUE(ra == rb) << "case " << c << " chunk row " << r;
            if (k.deflate) {
                EXPECT_NE(sa, k.chunk_rows * k.cols * sizeof(float)) << "case " << c;  // deflated
            }
        }
        H5Dclose(plain[c]);
        H5Dclose(batched[c]);
    }
    // a summary dataset of fixed extent: its two rows (in either order) leave its extent as
    // it is and store the chunks of its twin written row by row
    const hsize_t cols = 60000;  // above 50,000 columns, chunks of one row: the batch deflates them
    mod_hdf_output::hdf_chunk_time = 1;
    std::vector<hid_t> fixed;
    for (const char* name : {"fixed_plain", "fixed_batch"}) fixed.push_back(hdf_create_fixed(g, name, 2, cols, "test"));
    std::vector<float> r1(cols), r2(cols);
    for (hsize_t j = 0; j < cols; ++j) {
        r1[j] = value(0, j, 1);
        r2[j] = 0.5f * static_cast<float>(j % 40);
    }
    hdf_write_fixed_row(fixed[0], 2, cols, 1, r1.data(), "test");
    hdf_write_fixed_row(fixed[0], 2, cols, 2, r2.data(), "test");
    batch.add_fixed(fixed[1], cols, 2, r2.data());
    batch.add_fixed(fixed[1], cols, 1, r1.data());
    batch.write(0, "test");
    ASSERT_GE(H5Fflush(file, H5F_SCOPE_LOCAL), 0);
    std::vector<std::vector<float>> back;
    std::vector<std::vector<unsigned char>> chunks;
    for (hid_t d : fixed) {
        const hid_t sp = H5Dget_space(d);
        hsize_t cur[2] = {0, 0};
        H5Sget_simple_extent_dims(sp, cur, nullptr);
        H5Sclose(sp);
        EXPECT_EQ(cur[0], 2u);
        EXPECT_EQ(cur[1], cols);
        back.emplace_back(2 * cols);
        ASSERT_GE(H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, back.back().data()), 0);
        const hid_t cp = H5Dget_create_plist(d);
        hsize_t chunk[2] = {0, 0};
        H5Pget_chunk(cp, 2, chunk);
        H5Pclose(cp);
        EXPECT_EQ(chunk[0], 1u);
        EXPECT_EQ(chunk[1], cols);
        for (hsize_t r = 0; r < 2; ++r) {
            const hsize_t offset[2] = {r, 0};
            hsize_t size = 0;
            uint32_t mask = 7;
            ASSERT_GE(H5Dget_chunk_storage_size(d, offset, &size), 0);
            chunks.emplace_back(size);
            ASSERT_GE(H5Dread_chunk(d, H5P_DEFAULT, offset, &mask, chunks.back().data()), 0);
        }
        H5Dclose(d);
    }
    EXPECT_EQ(std::memcmp(back[0].data(), back[1].data(), 2 * cols * sizeof(float)), 0);  // NaN too
    EXPECT_EQ(std::memcmp(r1.data(), back[1].data(), cols * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(r2.data(), back[1].data() + cols, cols * sizeof(float)), 0);
    EXPECT_TRUE(chunks[0] == chunks[2]);
    EXPECT_TRUE(chunks[1] == chunks[3]);
}

}  // namespace
}  // namespace wep
