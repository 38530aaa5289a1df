// The mutation tool: how it judges the non-finite values of a run against the run of the
// unchanged plan, how it mutates the index tables and compound tables of the plan HDF5
// file, and the kinds drawn from one part of a plan: the sediment data (the geometry
// file's sediment records, the group /Sediment), the finite-volume property tables, the
// store file a run exports into. Truth: result files and compound tables written here
// with the HDF5 library, read back field by field; the tables the plan builder writes for
// a plan with 2D structure links, a mobile-bed plan and a finite-volume plan; a store
// file image made here.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mutate/engine_run.h"
#include "mutate/mutation.h"
#include "planbuilder/fields.h"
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

// ---- the kinds drawn from one part of a plan

// The values of a numeric dataset or attribute (attr "" : the dataset) as doubles.
std::vector<double> numbers_at(const std::string& file, const std::string& path, const std::string& attr) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t o = H5Oopen(f, path.c_str(), H5P_DEFAULT);
    std::vector<double> v;
    if (attr.empty()) {
        const hid_t s = H5Dget_space(o);
        v.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)));
        if (!v.empty()) H5Dread(o, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Sclose(s);
    } else {
        const hid_t a = H5Aopen(o, attr.c_str(), H5P_DEFAULT);
        const hid_t s = H5Aget_space(a);
        v.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)));
        if (!v.empty()) H5Aread(a, H5T_NATIVE_DOUBLE, v.data());
        H5Sclose(s);
        H5Aclose(a);
    }
    H5Oclose(o);
    H5Fclose(f);
    return v;
}

bool is_numeric(const std::string& file, const std::string& path, const std::string& attr) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t o = H5Oopen(f, path.c_str(), H5P_DEFAULT);
    const hid_t a = attr.empty() ? -1 : H5Aopen(o, attr.c_str(), H5P_DEFAULT);
    const hid_t t = attr.empty() ? H5Dget_type(o) : H5Aget_type(a);
    const H5T_class_t c = H5Tget_class(t);
    H5Tclose(t);
    if (a >= 0) H5Aclose(a);
    H5Oclose(o);
    H5Fclose(f);
    return c == H5T_INTEGER || c == H5T_FLOAT;
}

std::vector<std::string> text_lines(const std::string& t) {
    std::vector<std::string> v;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Checks that the mutant m of plan f changes one value only: a text mutant one line (the
// line drawn), an HDF5 "set" of a numeric dataset or attribute one element (the index
// drawn, to the value drawn); applying m again gives the same file. Returns a count of
// the checks made per file.
void expect_one_value_changed(const mu::PlanFiles& f, const mu::Mutation& m, std::map<std::string, int>& checked) {
    SCOPED_TRACE(mu::describe(m));
    TempDir a, b;
    mu::apply_mutation(f, m, a.path().string());
    mu::apply_mutation(f, m, b.path().string());   // the replay: the "was" still holds
    const std::string file = m.value("file", "");
    if (file == "geometry" || file == "unsteady") {
        const std::string& name = file == "geometry" ? f.geometry_name : f.unsteady_name;
        const std::string mut = mu::read_bytes(a.file(name));
        EXPECT_EQ(mut, mu::read_bytes(b.file(name)));
        const auto ol = text_lines(file == "geometry" ? f.geometry : f.unsteady), ml = text_lines(mut);
        const std::size_t line = m.value("line", std::size_t{0});
        ASSERT_GE(line, 1u);
        std::size_t differ = 0;
        if (m.value("op", "") == "drop") {
            ASSERT_EQ(ml.size() + 1, ol.size());
            for (std::size_t k = 0; k < ml.size(); ++k) differ += ml[k] != ol[k < line - 1 ? k : k + 1];
        } else {
            ASSERT_EQ(ml.size(), ol.size());
            for (std::size_t k = 0; k < ol.size(); ++k) {
                if (ml[k] != ol[k]) {
                    ++differ;
                    EXPECT_EQ(k + 1, line);
                }
            }
            EXPECT_EQ(differ, 1u);
            differ = 0;
        }
        EXPECT_EQ(differ, 0u);
        ++checked[file];
    } else if (file == "hdf" && m.value("op", "") == "set" && !m.contains("member")) {
        const std::string built = (std::filesystem::path(f.built_dir) / f.hdf_name).string();
        const std::string path = m.value("path", ""), attr = m.value("attr", "");
        if (!is_numeric(built, path, attr)) return;
        const std::vector<double> before = numbers_at(built, path, attr), after = numbers_at(a.file(f.hdf_name), path, attr);
        EXPECT_EQ(after, numbers_at(b.file(f.hdf_name), path, attr));
        ASSERT_EQ(before.size(), after.size());
        const std::size_t i = m.value("index", std::size_t{0});
        const double v = std::strtod(m.value("value", "").c_str(), nullptr);
        for (std::size_t k = 0; k < before.size(); ++k) {
            if (k == i) {
                // the new value as the element's type holds it (a float rounds; NaN is NaN)
                if (std::isnan(v)) {
                    EXPECT_TRUE(std::isnan(after[k])) << k;
                }
                else if (std::isinf(v)) EXPECT_EQ(after[k], v) << k;
                else EXPECT_NEAR(after[k], v, 1e-6 * std::fabs(v)) << k;
            } else if (std::isnan(before[k])) {
                EXPECT_TRUE(std::isnan(after[k])) << k;
            } else {
                EXPECT_EQ(after[k], before[k]) << k;
            }
        }
        ++checked["hdf"];
    }
}

bool under(const std::string& path, const std::string& prefix) {
    return path.compare(0, prefix.size(), prefix) == 0 && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// Kind "sediment": the draws keep to the sediment records of the geometry file (the lines
// past those of the same plan without sediment data) and to the group /Sediment; each
// mutant changes one value and applies again.
TEST(MutateKinds, SedimentDrawsOnlyTheSedimentData) {
    TempDir base;
    const std::string plan = "tests/fixtures/mutants/plans/mobile_bed.json";
    const mu::PlanFiles f = mu::build_plan_files(WEP_SOURCE_DIR, plan, base.file("plan"));
    ASSERT_GT(f.sediment_line, 7u);
    ASSERT_TRUE(f.sediment_hdf);
    EXPECT_FALSE(f.fv_tables);
    // the first sediment line follows the node records: the bare plan's geometry file ends there
    EXPECT_LT(f.sediment_line, text_lines(f.geometry).size());
    std::mt19937_64 rng(11);
    std::map<std::string, int> drawn, checked;
    for (int n = 0; n < 60; ++n) {
        const mu::Mutation m = mu::random_mutation(f, rng, {"sediment"});
        SCOPED_TRACE(mu::describe(m));
        EXPECT_EQ(m.value("kind", ""), "sediment");
        EXPECT_EQ(mu::kind_of(m), "sediment");
        const std::string file = m.value("file", "");
        ++drawn[file];
        if (file == "geometry") {
            EXPECT_GE(m.value("line", std::size_t{0}), f.sediment_line);
        }
        else if (file == "hdf") EXPECT_TRUE(under(m.value("path", ""), "/Sediment"));
        else ADD_FAILURE() << "file " << file;
        expect_one_value_changed(f, m, checked);
    }
    EXPECT_GT(drawn["geometry"], 10);
    EXPECT_GT(drawn["hdf"], 10);
    EXPECT_GT(checked["geometry"], 5);
    EXPECT_GT(checked["hdf"], 3);
    // without --files the plan's sediment data is a kind of its own among the others
    std::map<std::string, int> kinds;
    for (int n = 0; n < 80; ++n) ++kinds[mu::kind_of(mu::random_mutation(f, rng))];
    EXPECT_GT(kinds["sediment"], 0);
    EXPECT_EQ(kinds.count("fv"), 0u);
    EXPECT_EQ(kinds.count("store"), 0u);   // no store file known: no run made it
}

// An unsteady sediment run reads its sediment records at the end of the unsteady-flow file
// (the geometry file has none): kind "sediment" draws there and in the group /Sediment,
// each mutant changing one value. Truth: the plan's unsteady-flow file ends with the
// records the builder writes for them, whose first line is the run options (sorting steps,
// slope and volume codes, ...), just after the custom-flag section.
TEST(MutateKinds, SedimentReachesTheUnsteadySedimentRecords) {
    TempDir base;
    const mu::PlanFiles f = mu::build_plan_files(WEP_SOURCE_DIR, "examples/small_unsteady_sed.json", base.file("plan"));
    EXPECT_EQ(f.sediment_line, 0u);
    ASSERT_GT(f.sediment_line_un, 1u);
    ASSERT_TRUE(f.sediment_hdf);
    const std::vector<std::string> un = text_lines(f.unsteady);
    ASSERT_LT(f.sediment_line_un, un.size());
    // the custom-flag section (its label and count line, no flags) comes just before
    EXPECT_EQ(un[f.sediment_line_un - 3], "CUSTOM FLAGS");
    std::mt19937_64 rng(5);
    std::map<std::string, int> drawn, checked;
    for (int n = 0; n < 60; ++n) {
        const mu::Mutation m = mu::random_mutation(f, rng, {"sediment"});
        SCOPED_TRACE(mu::describe(m));
        EXPECT_EQ(mu::kind_of(m), "sediment");
        const std::string file = m.value("file", "");
        ++drawn[file];
        if (file == "unsteady") EXPECT_GE(m.value("line", std::size_t{0}), f.sediment_line_un);
        else if (file == "hdf") EXPECT_TRUE(under(m.value("path", ""), "/Sediment"));
        else ADD_FAILURE() << "file " << file;
        expect_one_value_changed(f, m, checked);
    }
    EXPECT_GT(drawn["unsteady"], 15);
    EXPECT_GT(drawn["hdf"], 15);
    EXPECT_GT(checked["unsteady"], 5);
}

// Kind "fv": the property tables of the finite-volume network and the attributes that set
// the finite-volume solution; half the draws go to the index tables ("XSEC Info", "Cell
// Info", "Junction Cell Info"), among them a start row of another row.
TEST(MutateKinds, FiniteVolumeDrawsThePropertyTables) {
    TempDir base;
    const mu::PlanFiles f = mu::build_plan_files(WEP_SOURCE_DIR, "tests/fixtures/mutants/plans/finite_volume.json", base.file("plan"));
    ASSERT_TRUE(f.fv_tables);
    EXPECT_EQ(f.sediment_line, 0u);
    const std::string built = (std::filesystem::path(f.built_dir) / f.hdf_name).string();
    std::mt19937_64 rng(23);
    std::map<std::string, int> checked;
    int info = 0, values = 0, settings = 0, other_row = 0;
    for (int n = 0; n < 120; ++n) {
        const mu::Mutation m = mu::random_mutation(f, rng, {"fv"});
        SCOPED_TRACE(mu::describe(m));
        EXPECT_EQ(m.value("file", ""), "hdf");
        EXPECT_EQ(m.value("kind", ""), "fv");
        const std::string path = m.value("path", "");
        if (m.contains("attr") && path == "/Plan Data/Plan Parameters") {
            ++settings;
            EXPECT_TRUE(m.value("attr", "") == "1D Cores" || m.value("attr", "") == "1D Methodology");
        } else {
            EXPECT_TRUE(under(path, mu::fv_tables_group)) << path;
            if (path.find("Info") != std::string::npos) ++info;
            else ++values;
        }
        if (m.value("op", "") == "set" && path.find(" Info") != std::string::npos && !m.contains("attr")) {
            // a value another element of the same column holds: a start row of another row
            const std::vector<double> v = numbers_at(built, path, "");
            const double x = std::strtod(m.value("value", "").c_str(), nullptr);
            const std::size_t i = m.value("index", std::size_t{0});
            const std::size_t cols = path.find("XSEC Info") != std::string::npos ? 3 : 2;
            for (std::size_t k = i % cols; k < v.size(); k += cols)
                if (k != i && v[k] == x && x > 0) {
                    ++other_row;
                    break;
                }
        }
        if (n % 2 == 0) expect_one_value_changed(f, m, checked);
    }
    EXPECT_GT(info, 20);
    EXPECT_GT(values, 2);
    EXPECT_GT(settings, 0);
    EXPECT_GT(other_row, 0);
    EXPECT_GT(checked["hdf"], 10);
}

// A store file image: three records, the catalogue words small integers, texts and reals
// elsewhere.
std::vector<uint8_t> store_image() {
    std::vector<uint8_t> b(3 * 512, 0);
    auto put = [&](std::size_t word, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[4 * word + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    const char text[] = "ZSTORE  12:34:56";
    std::memcpy(b.data() + 8, text, 16);
    for (std::size_t w = 10; w < 30; ++w) put(w, static_cast<uint32_t>(w * 7 + 1));   // addresses
    float r = 42.5f;
    uint32_t bits;
    std::memcpy(&bits, &r, 4);
    for (std::size_t w = 200; w < 300; ++w) put(w, bits);
    return b;
}

// Kind "store": one word of a catalogue address set, or the file cut; the mutant's
// directory gets the damaged store file under the plan's store name, the other files as
// built; a replay gives the same bytes; a changed word refuses the mutation.
TEST(MutateKinds, StoreFileWordOrCut) {
    TempDir base;
    mu::PlanFiles f = mu::build_plan_files(WEP_SOURCE_DIR, "tests/fixtures/golden/small.json", base.file("plan"));
    EXPECT_EQ(f.store_name, "small.qvx");
    {
        std::mt19937_64 rng(1);
        EXPECT_THROW(mu::random_mutation(f, rng, {"store"}), mu::StaleMutation);   // no store file known
    }
    f.store = store_image();
    std::mt19937_64 rng(17);
    int sets = 0, cuts = 0;
    for (int n = 0; n < 50; ++n) {
        const mu::Mutation m = mu::random_mutation(f, rng, {"store"});
        SCOPED_TRACE(mu::describe(m));
        ASSERT_EQ(m.value("file", ""), "store");
        TempDir a, b;
        mu::apply_mutation(f, m, a.path().string());
        mu::apply_mutation(f, m, b.path().string());
        const std::string got = mu::read_bytes(a.file(f.store_name));
        EXPECT_EQ(got, mu::read_bytes(b.file(f.store_name)));
        EXPECT_EQ(mu::read_bytes(a.file(f.geometry_name)), f.geometry);
        const std::string orig(f.store.begin(), f.store.end());
        if (m.value("op", "") == "truncate") {
            ++cuts;
            const std::size_t keep = m.value("value", std::size_t{0});
            ASSERT_LT(keep, orig.size());
            EXPECT_EQ(got, orig.substr(0, keep));
            continue;
        }
        ++sets;
        ASSERT_EQ(got.size(), orig.size());
        const std::size_t off = m.value("offset", std::size_t{0});
        EXPECT_TRUE(off >= 40 && off < 120) << off;   // a catalogue word, not a text or a real
        for (std::size_t k = 0; k < orig.size(); ++k) {
            if (k / 4 != off / 4) {
                ASSERT_EQ(got[k], orig[k]) << k;
            }
        }
        uint32_t w = 0;
        for (int k = 3; k >= 0; --k) w = w << 8 | static_cast<uint8_t>(got[off + static_cast<std::size_t>(k)]);
        EXPECT_EQ(w, static_cast<uint32_t>(std::stoul(m.value("value", ""), nullptr, 16)));
        mu::Mutation stale = m;
        stale["was"] = "0x12345678";
        TempDir c;
        EXPECT_THROW(mu::apply_mutation(f, stale, c.path().string()), mu::StaleMutation);
    }
    EXPECT_GT(sets, 20);
    EXPECT_GT(cuts, 3);
    // a mutant of another file leaves no store file: the run writes a new one
    TempDir d;
    mu::apply_mutation(f, mu::Mutation{{"file", "none"}}, d.path().string());
    EXPECT_FALSE(std::filesystem::exists(d.file(f.store_name)));
}

// A restart file image: 9 bytes of sections (odd, as the sections' texts leave the blocks),
// then the three blocks every file holds and a finite-volume block, each name, length, body.
std::vector<uint8_t> restart_image() {
    std::vector<uint8_t> b = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto block = [&](const std::string& name, std::size_t words) {
        b.insert(b.end(), name.begin(), name.end());
        const uint32_t len = static_cast<uint32_t>(4 * words);
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(len >> (8 * k)));
        for (std::size_t w = 0; w < words; ++w)
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>((w + 1) >> (8 * k)));
    };
    block("XSLATQ  ", 4);
    block("LWCELLS ", 1);
    block("LWOPENS ", 1);
    block("FV1DSTAT", 6);
    return b;
}

// Kind "restart": a block dropped, renamed, cut short or one word of it set, or the sections
// before the blocks cut short or one word of them set; the mutant's
// directory gets the damaged file as given.rst and an unsteady-flow file that starts from it
// and writes no restart file; a replay gives the same bytes; a changed word refuses the
// mutation. Truth: the image's blocks as made here.
TEST(MutateKinds, RestartBlocksDroppedRenamedCutOrSet) {
    TempDir base;
    mu::PlanFiles f = mu::build_plan_files(WEP_SOURCE_DIR, "tests/fixtures/golden/small.json", base.file("plan"));
    {
        std::mt19937_64 rng(1);
        EXPECT_THROW(mu::random_mutation(f, rng, {"restart"}), mu::StaleMutation);   // no restart file known
    }
    f.restart = restart_image();
    const std::string orig(f.restart.begin(), f.restart.end());
    const std::size_t blocks_at = 9;
    std::mt19937_64 rng(5);
    std::map<std::string, int> ops;
    for (int n = 0; n < 80; ++n) {
        const mu::Mutation m = mu::random_mutation(f, rng, {"restart"});
        SCOPED_TRACE(mu::describe(m));
        ASSERT_EQ(m.value("file", ""), "restart");
        const std::string op = m.value("op", "");
        ++ops[op];
        TempDir a, b;
        mu::apply_mutation(f, m, a.path().string());
        mu::apply_mutation(f, m, b.path().string());
        const std::string got = mu::read_bytes(a.file("given.rst"));
        EXPECT_EQ(got, mu::read_bytes(b.file("given.rst")));
        const bool in_sections = !m.contains("block");
        if (in_sections) {
            // the sections before the blocks: cut there, or one word of them set
            ++ops[op + " sections"];
            if (op == "truncate") {
                const std::size_t keep = m.value("value", std::size_t{0});
                EXPECT_LT(keep, blocks_at);
                EXPECT_EQ(got, orig.substr(0, keep));
            } else {
                ASSERT_EQ(op, "set");
                const std::size_t off = m.value("offset", std::size_t{0});
                EXPECT_LE(off + 4, blocks_at) << off;
                EXPECT_EQ(got.substr(off + 4), orig.substr(off + 4));
                EXPECT_EQ(got.substr(0, off), orig.substr(0, off));
            }
            continue;
        }
        EXPECT_EQ(got.substr(0, blocks_at), orig.substr(0, blocks_at)) << "the sections before the blocks";
        const std::string un = mu::read_bytes(a.file(f.unsteady_name));
        EXPECT_NE(un.find("\nRESTART\n" + planbuilder::logical_field(true) + "\nRestart file name\n" + a.file("given.rst") + "\n"),
                  std::string::npos);
        EXPECT_NE(un.find("Restart files" + std::string(13, ' ') + planbuilder::logical_field(false) + planbuilder::logical_field(false)),
                  std::string::npos);
        const std::string name = m.value("block", "");
        const std::size_t at = orig.find(name);
        ASSERT_NE(at, std::string::npos);
        const std::size_t len = static_cast<uint8_t>(orig[at + 8]) + 12;
        if (op == "drop") {
            EXPECT_EQ(got, orig.substr(0, at) + orig.substr(at + len));
        } else if (op == "rename") {
            EXPECT_EQ(got, orig.substr(0, at) + m.value("value", "") + orig.substr(at + 8));
            EXPECT_NE(m.value("value", ""), name);
        } else if (op == "truncate") {
            const std::size_t keep = m.value("value", std::size_t{0});
            EXPECT_TRUE(keep >= blocks_at && keep < orig.size()) << keep;
            EXPECT_EQ(got, orig.substr(0, keep));
        } else {
            ASSERT_EQ(op, "set");
            const std::size_t off = m.value("offset", std::size_t{0});
            EXPECT_TRUE(off >= at + 8 && off + 4 <= at + len) << "a word of the block's length or body: " << off;
            for (std::size_t k = 0; k < orig.size(); ++k) {
                if (k < off || k >= off + 4) {
                    ASSERT_EQ(got[k], orig[k]) << k;
                }
            }
            mu::Mutation stale = m;
            stale["was"] = "0x12345678";
            TempDir c;
            EXPECT_THROW(mu::apply_mutation(f, stale, c.path().string()), mu::StaleMutation);
        }
    }
    EXPECT_GT(ops["set"], 30);
    for (const char* op : {"drop", "rename", "truncate", "truncate sections", "set sections"}) EXPECT_GT(ops[op], 2) << op;
}

}  // namespace
}  // namespace wep::test
