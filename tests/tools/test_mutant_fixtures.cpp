// Mutant fixtures: plans with one input file changed in one place (tests/fixtures/mutants/
// *.jsonl, one mutation a line, as the mutation tool writes them) on which the engine once
// crashed, met a sanitizer check or hung. The engine of this build (beside this test) runs
// each in a directory of its own and must stop cleanly: no signal, no sanitizer report, a
// non-zero exit after message lines and the failure ending.
//
// The mutants of the sediment data, of the finite-volume tables and of an existing store
// file (sediment_fv_store.jsonl), and those of a restart file's blocks (restart_blocks.jsonl)
// are replayed apart (SedimentFvStoreFixture): they are judged against the run of the
// unchanged plan (its non-finite results, its store file, which a store mutant's run finds
// damaged, its restart file, which a restart mutant's run starts from damaged), and a line
// marked "legitimate" may also end ok: a finished run with finite results and a volume
// accounting within its threshold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mutate/engine_run.h"
#include "mutate/mutation.h"
#include "test_util.h"

namespace wep::test {
namespace {

namespace fs = std::filesystem;
namespace mu = ::wep::mutate;

struct Fixture {
    std::string name;   // the "name" of the line, else file and line number
    nlohmann::json m;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

const char* const sediment_fv_store_file = "sediment_fv_store.jsonl";
const char* const restart_blocks_file = "restart_blocks.jsonl";

// The lines of the fixture files: every .jsonl file but the one replayed apart, or (only
// non-empty) that one file alone.
std::vector<Fixture> load_fixtures(const std::string& only = "") {
    std::vector<Fixture> out;
    const fs::path dir = fs::path(WEP_FIXTURE_DIR) / "mutants";
    if (!fs::exists(dir)) return out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".jsonl") continue;
        const bool apart = e.path().filename() == sediment_fv_store_file || e.path().filename() == restart_blocks_file;
        if (only.empty() ? !apart : e.path().filename() == only) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::ifstream in(p);
        int ln = 0;
        for (std::string line; std::getline(in, line);) {
            ++ln;
            if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
            Fixture f;
            f.m = nlohmann::json::parse(line);
            f.name = f.m.value("name", p.stem().string() + "_" + std::to_string(ln));
            std::replace_if(f.name.begin(), f.name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
            out.push_back(f);
        }
    }
    return out;
}

std::string engine_path() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "WepUnsteady").string();
}

class MutantFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(MutantFixture, EngineStopsCleanly) {
    const Fixture& fx = GetParam();
    const std::string engine = engine_path();
    ASSERT_TRUE(fs::exists(engine)) << "the engine of this build is not at " << engine;
    TempDir base, run;
    const mu::PlanFiles files = mu::build_plan_files(WEP_SOURCE_DIR, fx.m.value("plan", ""), base.file("plan"));
    try {
        mu::apply_mutation(files, fx.m, run.path().string());
    } catch (const mu::StaleMutation& e) {
        FAIL() << "the fixture no longer fits the plan the builder writes (" << e.what() << "): " << fx.m.dump();
    }
    mu::RunLimits lim;
    lim.timeout_s = 10.0;   // processor seconds; the unchanged plans need well under one
    const mu::Outcome o = mu::run_and_classify(engine, run.path().string(), run.file(files.table_name), files.run_arg,
                                               run.file(files.hdf_name), lim);
    // clean_error: non-zero exit, no signal, no sanitizer report, message lines and the
    // failure ending (alloc_error: the same, stopped by a failed allocation)
    EXPECT_TRUE(o.cls == "clean_error" || o.cls == "alloc_error")
        << mu::describe(fx.m) << " [" << fx.m.value("plan", "") << "]: class " << o.cls << " (exit " << o.exit_code
        << ", signal " << o.signal << ") " << o.first_stderr << "\n  when found: " << fx.m.value("found", "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MutantFixture, ::testing::ValuesIn(load_fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& i) { return i.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MutantFixture);

// The unchanged plan, built and run once per plan: its files with the store file the run
// left, and the non-finite values of its results.
struct SeedRun {
    mu::PlanFiles files;
    mu::NonFinite non_finite;
    std::string cls;
};

const SeedRun& seed_run(const std::string& plan, const std::string& engine, const mu::RunLimits& lim) {
    static std::map<std::string, SeedRun> seeds;
    auto it = seeds.find(plan);
    if (it != seeds.end()) return it->second;
    TempDir base, run;
    SeedRun s;
    s.files = mu::build_plan_files(WEP_SOURCE_DIR, plan, base.file("plan"));
    mu::apply_mutation(s.files, mu::Mutation{{"file", "none"}}, run.path().string());
    const mu::Outcome o = mu::run_and_classify(engine, run.path().string(), run.file(s.files.table_name),
                                               s.files.run_arg, run.file(s.files.hdf_name), lim);
    s.cls = o.cls;
    s.non_finite = o.non_finite;
    const std::string store = mu::read_bytes(run.file(s.files.store_name));
    s.files.store.assign(store.begin(), store.end());
    for (const auto& e : fs::directory_iterator(run.path()))
        if (e.path().extension() == ".rst") {
            const std::string rst = mu::read_bytes(e.path().string());
            s.files.restart.assign(rst.begin(), rst.end());
        }
    return seeds.emplace(plan, std::move(s)).first->second;
}

class SedimentFvStoreFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(SedimentFvStoreFixture, EngineStopsCleanly) {
    const Fixture& fx = GetParam();
    const std::string engine = engine_path();
    ASSERT_TRUE(fs::exists(engine)) << "the engine of this build is not at " << engine;
    mu::RunLimits lim;
    lim.timeout_s = 10.0;   // processor seconds; the unchanged plans need well under one
    const SeedRun& seed = seed_run(fx.m.value("plan", ""), engine, lim);
    // the unchanged plan runs to a sound end (else its mutants prove nothing)
    ASSERT_TRUE(seed.cls == "ok" || seed.cls == "nan") << "the unchanged plan " << fx.m.value("plan", "") << ": " << seed.cls;
    if (fx.m.value("file", "") == "store") {
        ASSERT_FALSE(seed.files.store.empty()) << "the unchanged plan's run left no store file";
    }
    if (fx.m.value("file", "") == "restart") {
        ASSERT_FALSE(seed.files.restart.empty()) << "the unchanged plan's run wrote no restart file";
    }
    TempDir run;
    try {
        mu::apply_mutation(seed.files, fx.m, run.path().string());
    } catch (const mu::StaleMutation& e) {
        FAIL() << "the fixture no longer fits the plan the builder writes (" << e.what() << "): " << fx.m.dump();
    }
    mu::EngineRun r;
    r.start(engine, run.path().string(), run.file(seed.files.table_name), seed.files.run_arg, lim);
    r.wait();
    const mu::Outcome o = mu::classify(r, run.file(seed.files.hdf_name), lim, &seed.non_finite);
    const bool legitimate = fx.m.value("legitimate", false);
    EXPECT_TRUE(o.cls == "clean_error" || o.cls == "alloc_error" || (legitimate && o.cls == "ok"))
        << mu::describe(fx.m) << " [" << fx.m.value("plan", "") << "]: class " << o.cls << " (exit " << o.exit_code
        << ", signal " << o.signal << ", volume error " << o.vol_error_pct << " %" << (o.nan_where.empty() ? "" : ", non-finite in " + o.nan_where)
        << ") " << o.first_stderr << "\n  when found: " << fx.m.value("found", "");
}

INSTANTIATE_TEST_SUITE_P(SedimentFvStoreFixtures, SedimentFvStoreFixture,
                         ::testing::ValuesIn(load_fixtures(sediment_fv_store_file)),
                         [](const ::testing::TestParamInfo<Fixture>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(RestartBlockFixtures, SedimentFvStoreFixture, ::testing::ValuesIn(load_fixtures(restart_blocks_file)),
                         [](const ::testing::TestParamInfo<Fixture>& i) { return i.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SedimentFvStoreFixture);

// The mutators change one place only: a text mutant differs from the plan's file in one
// line (or lacks one), a table mutant in one 4-byte word; each mutant applies again to the
// same bytes (a fixture rebuilds what the campaign ran).
TEST(MutantFixtureTool, MutationsChangeOnePlaceAndReplay) {
    TempDir base;
    const mu::PlanFiles f = mu::build_plan_files(WEP_SOURCE_DIR, "tests/fixtures/golden/small.json", base.file("plan"));
    std::mt19937_64 rng(7);
    int seen_text = 0, seen_table = 0, seen_hdf = 0;
    for (int n = 0; n < 200; ++n) {
        const mu::Mutation m = mu::random_mutation(f, rng);
        SCOPED_TRACE(mu::describe(m));
        const std::string file = m.value("file", "");
        if (file == "table") {
            std::vector<uint8_t> t = f.table;
            mu::apply_table_mutation(t, m);
            ASSERT_EQ(t.size(), f.table.size());
            std::size_t first = t.size(), last = 0, diffs = 0;
            for (std::size_t k = 0; k < t.size(); ++k)
                if (t[k] != f.table[k]) {
                    first = std::min(first, k);
                    last = k;
                    ++diffs;
                }
            EXPECT_GT(diffs, 0u);
            EXPECT_EQ(first / 4, last / 4);
            EXPECT_EQ(first / 4 * 4, m.value("offset", std::size_t{0}));
            ++seen_table;
        } else if (file == "hdf") {
            TempDir a, b;
            mu::apply_mutation(f, m, a.path().string());
            mu::apply_mutation(f, m, b.path().string());   // applies again: the "was" still holds
            EXPECT_NE(mu::read_bytes(a.file(f.hdf_name)), std::string(f.hdf.begin(), f.hdf.end()));
            ++seen_hdf;
        } else {
            const std::string& orig = file == "geometry" ? f.geometry : f.unsteady;
            const std::string mut = mu::apply_text_mutation(orig, m);
            std::istringstream oi(orig), mi(mut);
            std::vector<std::string> ol, ml;
            for (std::string l; std::getline(oi, l);) ol.push_back(l);
            for (std::string l; std::getline(mi, l);) ml.push_back(l);
            const std::size_t line = m.value("line", std::size_t{0});
            if (m.value("op", "") == "drop") {
                ASSERT_EQ(ml.size() + 1, ol.size());
                ol.erase(ol.begin() + static_cast<std::ptrdiff_t>(line - 1));
                EXPECT_EQ(ml, ol);
            } else {
                ASSERT_EQ(ml.size(), ol.size());
                for (std::size_t k = 0; k < ol.size(); ++k) {
                    if (k + 1 != line) {
                        EXPECT_EQ(ml[k], ol[k]);
                    }
                }
                EXPECT_NE(ml[line - 1], ol[line - 1]);
                if (m.value("op", "") != "truncate") {
                    EXPECT_EQ(ml[line - 1].size(), ol[line - 1].size()) << ml[line - 1];
                }
            }
            ++seen_text;
        }
    }
    EXPECT_GT(seen_text, 0);
    EXPECT_GT(seen_table, 0);
    EXPECT_GT(seen_hdf, 0);
}

}  // namespace
}  // namespace wep::test
