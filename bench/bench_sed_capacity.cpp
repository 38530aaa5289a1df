// Timing of the transport capacity: every transport function through the dispatcher for
// 20 grain classes (all present) over 10,000 sediment sections of three subsections with
// varying depth, velocity, slope and bed gradation. The counter ns_per_class_section is
// the time of one class in one section (its three subsections together).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sediment/capacity.h"
#include "state/mod_sed.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_formula_records.h"
#include "state/mod_data.h"

namespace {

using namespace wep;

constexpr int num_sections = 10000;
constexpr int num_classes = 20;

// Input of one dispatcher call: the hydraulics of a section, its bed gradation, and a second
// gradation, pot, whose class fractions are all 1.
struct Section {
    sed_c hyd;
    sed_grade grade, pot;
};

// Also sets the global gravity, class sizes, specific gravities and water unit weight, so it has
// to run before the first capacity call. The class sizes come before the loop because sed_get_diam
// reads them for each section.
std::vector<Section> make_sections() {
    mod_data::gravity = 32.174f;
    mod_sed::class_size_a = mod_sed::sed_class_size_initial();
    mod_sed::g_spec_g_a.fill(2.65f);
    mod_sed::unit_wt_water = 62.4f;
    std::vector<Section> v(num_sections);
    for (int i = 0; i < num_sections; ++i) {
        Section& x = v[i];
        const float a = static_cast<float>(i) / num_sections;
        for (int s = 1; s <= 3; ++s) {
            // Subsection 2 is the deep one: its depth grows from 2.0 at i = 0 to about 6.0 at the
            // last section, the outer two from 0.75 to about 2.25. The sine ripple of at most 0.1
            // keeps every depth positive.
            const float d = (s == 2 ? 4.0f : 1.5f) * (0.5f + a) + 0.1f * std::sin(0.7f * i);
            const float w = s == 2 ? 80.0f : 40.0f;
            const float vel = (s == 2 ? 2.5f : 1.2f) * (0.6f + 0.8f * a);
            x.hyd.eff_depth_a(s) = d;
            x.hyd.hyd_rad_a(s) = 0.95f * d;
            x.hyd.hyd_depth_a(s) = d;
            x.hyd.eff_width_a(s) = w;
            x.hyd.top_width_a(s) = w + 2;
            x.hyd.vel_a(s) = vel;
            x.hyd.area_a(s) = d * w;
            x.hyd.wet_perim_a(s) = w + 2 * d;
            x.hyd.q_sub_a(s) = vel * d * w;
        }
        // The absolute value keeps the slope between 0.0002 and 0.001, never zero or negative.
        x.hyd.slope = 0.0002f + 0.0008f * std::fabs(std::sin(1.3f * i));
        // Every class present: a smooth mix around medium sand that shifts along the sections.
        for (int s = 1; s <= 3; ++s) {
            float sum = 0.0f;
            for (int k = 1; k <= num_classes; ++k) {
                // The peak of the mix moves from class 8 at a = 0 towards class 11. At a = 0 class
                // 8 gets 1.002, while class 20 has c = 4 and keeps little more than the 0.002
                // floor, which holds every class above zero.
                const float c = (static_cast<float>(k) - (8.0f + 3.0f * a)) / 3.0f;
                x.grade.grad_a(s, k) = 0.002f + std::exp(-c * c);
                sum += x.grade.grad_a(s, k);
            }
            for (int k = 1; k <= num_classes; ++k) x.grade.grad_a(s, k) /= sum;
        }
        // Needs the normalized fractions, and precedes the copy so that pot starts from the
        // finished gradation.
        sed_get_diam(x.grade, mod_sed::class_size_a);
        x.pot = x.grade;
        x.pot.grad_a.fill(1.0f);
    }
    return v;
}

// The member pointer fn selects the one transport function switched on. The sections are static:
// the first call builds them outside the timed loop, and later calls share them.
void run_function(benchmark::State& state, bool sed_i::*fn, bool mpm_toff) {
    static const std::vector<Section> sections = make_sections();
    sed_con_rec con;
    con.class_first = 1;
    // Must agree with num_classes, by which the counter divides.
    con.class_last = 20;
    con.class_sand_first = 6;
    con.class_sand_last = 10;
    con.transport_ratio = con.mobility_ratio = 1.0f;
    con.aw_a = con.aw_c = con.aw_m = undefined;
    con.lc_tc = undefined;
    con.lc_c = 0.01f;
    con.lc_m = 1.0f;
    con.mpm_tc = 0.047f;
    con.mpm_c = 8.0f;
    con.mpm_m = 1.5f;
    con.wc_coef = undefined;
    sed_i set;
    set.temperature = 60.0f;
    set.viscosity = 1.22e-5f;
    set.is_all_classes = true;
    set.*fn = true;
    set.is_mpm_toff = mpm_toff;
    if (fn == &sed_i::is_toff) set.grain_shear_method = 1;
    sed_sta sta;
    sta.num_sub = 3;
    sed_o cap;
    // Work on a copy, so that nothing written to a section reaches the benchmarks that follow.
    std::vector<Section> work = sections;
    double check = 0.0;
    for (auto _ : state) {
        for (Section& x : work) {
            sed_trans_pot(con, set, sta, x.grade, x.pot, x.hyd, cap, mod_sed::class_size_a);
            // Summing one result per section, with DoNotOptimize below, keeps the compiler from
            // dropping the calls.
            check += cap.cap(2, 9, 0);
        }
    }
    benchmark::DoNotOptimize(check);
    // One iteration counts as 10,000 x 20 / 1e9 = 0.0002; the inverted rate is seconds per
    // iteration over that, so 20 ms per iteration reads as 100 ns.
    state.counters["ns_per_class_section"] = benchmark::Counter(
        static_cast<double>(num_sections) * num_classes / 1e9, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void BM_AckersWhite(benchmark::State& s) { run_function(s, &sed_i::is_aw, false); }
void BM_EngelundHansen(benchmark::State& s) { run_function(s, &sed_i::is_eh, false); }
void BM_LaursenCopeland(benchmark::State& s) { run_function(s, &sed_i::is_laursen, false); }
void BM_MeyerPeterMueller(benchmark::State& s) { run_function(s, &sed_i::is_mpm, false); }
void BM_Toffaleti(benchmark::State& s) { run_function(s, &sed_i::is_toff, false); }
// Same selector as BM_Toffaleti, so it also gets grain_shear_method 1; only is_mpm_toff differs.
void BM_MpmToffaleti(benchmark::State& s) { run_function(s, &sed_i::is_toff, true); }
void BM_Yang(benchmark::State& s) { run_function(s, &sed_i::is_yang, false); }
void BM_WilcockCrowe(benchmark::State& s) { run_function(s, &sed_i::is_wilcock, false); }

BENCHMARK(BM_AckersWhite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngelundHansen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaursenCopeland)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeyerPeterMueller)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Toffaleti)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpmToffaleti)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yang)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WilcockCrowe)->Unit(benchmark::kMillisecond);

}  // namespace
