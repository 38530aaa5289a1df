// Timing of one suspended-sediment concentration step: 10,000 computational sections in ten
// reaches of 1,000 (pairs of reaches joining four times, a last reach below), every grain
// class with a source at every section. The section hydraulics are a fixed table here (the
// run evaluates each section's properties once per step besides). The counter
// ns_per_class_section is the time of one class at one section.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sediment/skyseddata.h"
#include "state/network_unknowns.h"
#include "state/topology.h"

namespace {

using namespace wep;

constexpr int num_reaches = 10;
constexpr int rows_per_reach = 1000;
constexpr int num_rows = num_reaches * rows_per_reach;

std::vector<float> section_area;

void make_network() {
    using namespace mod_cbnd;
    alloc_cbnd(num_reaches);
    nrch = num_reaches;
    // (1, 2) -> 3, (3, 4) -> 5, (5, 6) -> 7, (7, 8) -> 9, 9 -> 10
    const int fed_by[num_reaches + 1][2] = {{0, 0}, {0, 0}, {0, 0}, {1, 2}, {0, 0}, {3, 4},
                                            {0, 0}, {5, 6}, {0, 0}, {7, 8}, {9, 0}};
    for (int r = 1; r <= num_reaches; ++r) {
        icsu(r) = (r - 1) * rows_per_reach + 1;
        icsd(r) = r * rows_per_reach;
        nnucon(r) = nndcon(r) = 0;
    }
    for (int r = 1; r <= num_reaches; ++r)
        for (int u : fed_by[r]) {
            if (u == 0) continue;
            nnucon(r) += 1;
            nucon(nnucon(r), r) = icsd(u);
            irucon(nnucon(r), r) = u;
            nndcon(u) = 1;
            ndcon(1, u) = icsu(r);
            irdcon(1, u) = r;
        }
    mod_ccomp::q.allocate(num_rows);
    mod_ccomp::length_weighted_a.allocate(num_rows);
    section_area.assign(num_rows + 1, 0.0f);
    for (int i = 1; i <= num_rows; ++i) {
        section_area[i] = 150.0f + 50.0f * std::sin(0.01f * i);
        mod_ccomp::q(i) = 400.0f + 0.05f * i;
        mod_ccomp::length_weighted_a(i) = 200.0f + 20.0f * std::cos(0.03f * i);
    }
    skyseddata::section_hydraulics = [](int32_t row, float& a, float& v, float& cv) {
        a = cv = section_area[row];
        v = 1.0f / a;
    };
}

void BM_skysed_step(benchmark::State& state) {
    const int ngs = static_cast<int>(state.range(0));
    make_network();
    skyseddata::initskysedgeom(ngs);
    skyseddata::initskysedconc();
    for (auto _ : state) {
        skyseddata::initskysedstep();
        for (int g = 1; g <= ngs; ++g)
            for (int i = 1; i <= num_rows; i += 7) skyseddata::setsourcexs(i, g, 0.01f * g);
        skyseddata::solveskysedstep(3600.0f);
        benchmark::DoNotOptimize(skyseddata::getconcxs(num_rows, ngs));
    }
    state.counters["ns_per_class_section"] = benchmark::Counter(
        static_cast<double>(ngs) * num_rows / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_skysed_step)->ArgName("classes")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
