// The mutation tool: how it judges the non-finite values of a run against the run of the
// unchanged plan, and how it mutates the index tables and compound tables of the plan
// HDF5 file. Truth: result files and compound tables written here with the HDF5 library,
// read back field by field; the tables the plan builder writes for a plan with 2D
// structure links.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mutate/engine_run.h"
#include "mutate/mutation.h"
#include "test_util.h"

namespace wep::test {
namespace {

namespace mu = ::wep::mutate;
using Count = mu::NonFinite::Count;

mu::NonFinite profile(std::map<std::string, Count> d, bool volume = false) {
    mu::NonFinite p;
    p.datasets = std::move(d);
    p.volume_accounting = volume;
    return p;
}

const std::string weir = "Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Lateral Structures/Creek Main 1800/Weir Variables";
const std::string weir_renamed = "Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Lateral Structures/Creek Main    0/Weir Variables";
const std::string stages = "Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/Water Surface";

// The rule, case by case: NaN where the seed's run holds NaN in the same dataset is by
// design; NaN elsewhere, more infinities than the seed's, or a non-finite volume
// accounting is class nan; a structure renamed by the mutant keeps its seed's datasets.
TEST(MutateNonFinite, JudgedAgainstTheSeedsRun) {
    const mu::NonFinite seed = profile({{weir, {24, 0, 99}}});
    struct Case {
        const char* what;
        mu::NonFinite run;
        const mu::NonFinite* seed;
        std::string expect;
    };
    const Case cases[] = {
        {"no non-finite value", profile({}), &seed, ""},
        {"the seed's NaN", profile({{weir, {24, 0, 99}}}), &seed, ""},
        {"more NaN where the seed has NaN by design", profile({{weir, {60, 0, 200}}}), &seed, ""},
        {"an infinity where the seed has NaN only", profile({{weir, {24, 1, 99}}}), &seed, weir},
        {"NaN in a dataset the seed holds finite", profile({{weir, {24, 0, 99}}, {stages, {1, 0, 500}}}), &seed, stages},
        {"a renamed structure keeps its seed's datasets", profile({{weir_renamed, {24, 0, 99}}}), &seed, ""},
        {"a renamed group but another dataset",
         profile({{weir_renamed.substr(0, weir_renamed.size() - 15) + "Flow", {1, 0, 99}}}), &seed,
         weir_renamed.substr(0, weir_renamed.size() - 15) + "Flow"},
        {"the volume accounting", profile({}, true), &seed, "volume accounting"},
        {"without a seed every NaN counts", profile({{weir, {24, 0, 99}}}), nullptr, weir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mu::more_non_finite(c.run, c.seed), c.expect);
    }
}

// Writes a float dataset at `path` (groups made on the way).
void write_floats(hid_t file, const std::string& path, const std::vector<float>& v) {
    const hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    const hsize_t n = v.size();
    const hid_t space = H5Screate_simple(1, &n, nullptr);
    const hid_t d = H5Dcreate2(file, path.c_str(), H5T_IEEE_F32LE, space, lcpl, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Dclose(d);
    H5Sclose(space);
    H5Pclose(lcpl);
}

// The counts of a result file written here: NaN and infinities per real dataset under
// /Results, nothing for finite or integer datasets and for the station velocities of the
// flow distribution (NaN by design where a station carried no flow).
TEST(MutateNonFinite, ScanCountsWhatTheResultsHold) {
    TempDir dir;
    const std::string path = dir.file("r.hdf");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    write_floats(f, "/Results/A/Stage", {1.0f, nan, 2.0f, nan, -inf, 3.0f});
    write_floats(f, "/Results/A/Flow", {1.0f, 2.0f});
    write_floats(f, "/Results/B/Station Velocity Flow Distribution", {nan, nan});
    write_floats(f, "/Geometry/Outside", {nan});
    {
        const hsize_t n = 2;
        const hid_t space = H5Screate_simple(1, &n, nullptr);
        const hid_t d = H5Dcreate2(f, "/Results/A/Index", H5T_STD_I32LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        const int32_t v[2] = {-1, 7};
        H5Dwrite(d, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, v);
        H5Dclose(d);
        H5Sclose(space);
    }
    H5Fclose(f);
    const mu::NonFinite p = mu::scan_non_finite(path);
    ASSERT_EQ(p.datasets.size(), 1u);
    ASSERT_EQ(p.datasets.count("A/Stage"), 1u);
    const Count& c = p.datasets.at("A/Stage");
    EXPECT_EQ(c.nan, 2u);
    EXPECT_EQ(c.inf, 1u);
    EXPECT_EQ(c.total, 6u);
    EXPECT_FALSE(p.volume_accounting);
}

// One row of the builder's culvert barrel table "Upstream Cells", all members as read.
struct BarrelRow {
    int32_t barrel, group, cell, structure;
    float sta_start, sta_end;
};

hid_t barrel_type() {
    const hid_t t = H5Tcreate(H5T_COMPOUND, sizeof(BarrelRow));
    H5Tinsert(t, "Barrel ID", HOFFSET(BarrelRow, barrel), H5T_NATIVE_INT32);
    H5Tinsert(t, "Culv Group ID", HOFFSET(BarrelRow, group), H5T_NATIVE_INT32);
    H5Tinsert(t, "Cell Index", HOFFSET(BarrelRow, cell), H5T_NATIVE_INT32);
    H5Tinsert(t, "Struct ID", HOFFSET(BarrelRow, structure), H5T_NATIVE_INT32);
    H5Tinsert(t, "Station Start", HOFFSET(BarrelRow, sta_start), H5T_NATIVE_FLOAT);
    H5Tinsert(t, "Station End", HOFFSET(BarrelRow, sta_end), H5T_NATIVE_FLOAT);
    return t;
}

const char* const barrels = "/Geometry/Structures/Culvert Groups/Barrels/Upstream Cells";

std::vector<BarrelRow> read_barrels(const std::string& path) {
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t d = H5Dopen2(f, barrels, H5P_DEFAULT);
    const hid_t s = H5Dget_space(d);
    std::vector<BarrelRow> rows(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)));
    const hid_t t = barrel_type();
    if (!rows.empty()) H5Dread(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data());
    H5Tclose(t);
    H5Sclose(s);
    H5Dclose(d);
    H5Fclose(f);
    return rows;
}

bool same(const BarrelRow& a, const BarrelRow& b) {
    return a.barrel == b.barrel && a.group == b.group && a.cell == b.cell && a.structure == b.structure &&
           a.sta_start == b.sta_start && a.sta_end == b.sta_end;
}

class MutateCompound : public ::testing::Test {
protected:
    void SetUp() override {
        files = mu::build_plan_files(WEP_SOURCE_DIR, "tests/fixtures/plan2d/struc_links.json", base.file("plan"));
        original = read_barrels((std::filesystem::path(files.built_dir) / files.hdf_name).string());
        ASSERT_GE(original.size(), 3u);
    }
    std::vector<BarrelRow> mutated(const mu::Mutation& m) {
        mu::apply_mutation(files, m, run.path().string());
        return read_barrels(run.file(files.hdf_name));
    }
    TempDir base, run;
    mu::PlanFiles files;
    std::vector<BarrelRow> original;
};

// A member of one row changes; every other member of every row keeps its value.
TEST_F(MutateCompound, SetChangesOneMemberOfOneRow) {
    const mu::Mutation m{{"file", "hdf"},
                         {"plan", "tests/fixtures/plan2d/struc_links.json"},
                         {"path", barrels},
                         {"member", "Cell Index"},
                         {"op", "set"},
                         {"index", 2},
                         {"value", "-1"},
                         {"was", std::to_string(original[2].cell)}};
    const std::vector<BarrelRow> rows = mutated(m);
    ASSERT_EQ(rows.size(), original.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        BarrelRow expect = original[r];
        if (r == 2) expect.cell = -1;
        EXPECT_TRUE(same(rows[r], expect));
    }
    // a stale description (the element no longer holds "was") is refused, not applied
    mu::Mutation stale = m;
    stale["was"] = std::to_string(original[2].cell + 1);
    TempDir other;
    EXPECT_THROW(mu::apply_mutation(files, stale, other.path().string()), mu::StaleMutation);
}

// One row more (zero) or one fewer; the rows kept keep their bytes.
TEST_F(MutateCompound, ShapeChangesTheRowCount) {
    const hsize_t n = original.size();
    mu::Mutation m{{"file", "hdf"}, {"plan", "tests/fixtures/plan2d/struc_links.json"}, {"path", barrels},
                   {"op", "shape"}, {"compound", true},  {"was", std::vector<hsize_t>{n}}};
    m["dims"] = std::vector<hsize_t>{n + 1};
    const std::vector<BarrelRow> more = mutated(m);
    ASSERT_EQ(more.size(), original.size() + 1);
    for (std::size_t r = 0; r < original.size(); ++r) EXPECT_TRUE(same(more[r], original[r])) << r;
    EXPECT_TRUE(same(more.back(), BarrelRow{0, 0, 0, 0, 0.0f, 0.0f}));
    TempDir fewer_dir;
    m["dims"] = std::vector<hsize_t>{n - 1};
    mu::apply_mutation(files, m, fewer_dir.path().string());
    const std::vector<BarrelRow> fewer = read_barrels(fewer_dir.file(files.hdf_name));
    ASSERT_EQ(fewer.size(), original.size() - 1);
    for (std::size_t r = 0; r < fewer.size(); ++r) EXPECT_TRUE(same(fewer[r], original[r])) << r;
}

// The draws reach the index tables: integer elements of the 2D mesh datasets and the
// integer members of the compound structure tables; the drawn mutations apply.
TEST_F(MutateCompound, DrawsReachIndexTablesAndCompoundMembers) {
    std::mt19937_64 rng(3);
    int mesh_index = 0, compound_member = 0, other = 0;
    for (int n = 0; n < 40; ++n) {
        const mu::Mutation m = mu::random_mutation(files, rng, {"hdf"});
        SCOPED_TRACE(mu::describe(m));
        ASSERT_EQ(m.value("file", ""), "hdf");
        const std::string path = m.value("path", "");
        if (m.contains("member")) ++compound_member;
        else if (m.value("op", "") == "set" && !m.contains("attr") && path.find("2D Flow Areas") != std::string::npos &&
                 (path.find("Indexes") != std::string::npos || path.find("Info") != std::string::npos ||
                  path.find("Index Values") != std::string::npos))
            ++mesh_index;
        else ++other;
        if (n % 4 == 0) {
            TempDir a;
            ASSERT_NO_THROW(mu::apply_mutation(files, m, a.path().string()));
        }
    }
    EXPECT_GT(mesh_index, 2);
    EXPECT_GT(compound_member, 2);
    EXPECT_GT(other, 2);
}

// The file choice keeps to the files named.
TEST(MutateFiles, OnlyTheNamedFilesAreDrawn) {
    TempDir base;
    const mu::PlanFiles f = mu::build_plan_files(WEP_SOURCE_DIR, "tests/fixtures/golden/small.json", base.file("plan"));
    std::mt19937_64 rng(5);
    std::map<std::string, int> seen;
    for (int n = 0; n < 60; ++n) ++seen[mu::random_mutation(f, rng, {"table", "unsteady"}).value("file", "")];
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen["table"], 0);
    EXPECT_GT(seen["unsteady"], 0);
}

}  // namespace
}  // namespace wep::test
