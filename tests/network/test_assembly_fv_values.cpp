// A finite-volume network's assembly leaves the section values of the full segment rows, bit for
// bit, without writing the rows: each section's velocities and top width, each segment's
// equivalent length and the lookup diagnostics, on the state the example run leaves (three
// reaches, a junction and a storage area), also with a section below its invert, on one thread
// and with the independent reaches' values by a team. Truth: the same assembly with the
// four-point rows on one thread.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "assembly_fixture.h"
#include "network/network_matrix.h"
#include "network/network_work.h"
#include "run/run_fixture.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"

using namespace wep;
using wep::test::assembly::same_bits;

namespace {

// The section values and diagnostics one assembly leaves, as raw bits.
std::vector<float> section_values(bool finite_volume, int threads) {
    namespace cc = mod_ccomp;
    namespace mm = mod_misc;
    mm::is_wsel_below_invert = false;
    mm::diff_max_wsel_below = 0.0f;
    mm::nicsmax_below_invert = 0;
    for (long i = 1; i <= mm::wsel_below_a.size(); ++i) mm::wsel_below_a(i) = 0.0f;
    // values left by an earlier assembly must not pass for this one's
    for (Array1<float>* a : {&cc::vavg, &cc::vob, &cc::vch, &cc::xstw, &cc::dxequiv, &cc::length_weighted_a,
                             &cc::vel_total_a, &cc::vel_ch_a})
        a->fill(-7.0f);
    const bool keep = mod_q1d::is_q1d;
    mod_q1d::is_q1d = finite_volume;
    matrix_work w;
    w.team_sections = 0;  // with more than one thread, the independent reaches by a team
    storage_work stores;
    lateral_rows_work lat;
    const int keep_threads = omp_get_max_threads();
    omp_set_num_threads(threads);
    build_matrix(w, stores, lat, step_clock{.dt_sec = c_job_cont.dt_sec}, 0, cc::t);
    omp_set_num_threads(keep_threads);
    mod_q1d::is_q1d = keep;
    std::vector<float> r;
    for (const Array1<float>* a : {&cc::vavg, &cc::vob, &cc::vch, &cc::xstw, &cc::dxequiv, &cc::length_weighted_a,
                                   &cc::vel_total_a, &cc::vel_ch_a, &mm::wsel_below_a})
        r.insert(r.end(), a->begin(), a->end());
    r.push_back(mm::diff_max_wsel_below);
    r.push_back(mm::is_wsel_below_invert ? 1.0f : 0.0f);
    r.push_back(static_cast<float>(mm::nicsmax_below_invert));
    return r;
}

}  // namespace

TEST(AssemblyFiniteVolume, SectionValuesAreThoseOfTheSegmentRows) {
    ASSERT_NO_FATAL_FAILURE(test::assembly::run_example_river());
    namespace cc = mod_ccomp;

    // Cases: the state as left (flows and changes not zero); one section of the second reach
    // a foot below its invert.
    const int32_t n_low = mod_cbnd::nodeu(2) + 2;
    const int32_t ics_low = mod_cbnd::icsu(2) + 2;
    const float dz_keep = cc::dz(n_low);
    for (const bool low : {false, true}) {
        if (low)
            cc::dz(n_low) = (mod_data::cvar_xs_a(ics_low).z_min - 1.0f - cc::z(n_low)) / c_job_cont.theta;
        const std::vector<float> rows = section_values(false, 1);
        const std::vector<float> values = section_values(true, 1);
        EXPECT_TRUE(same_bits(rows, values)) << "low " << low;
        EXPECT_TRUE(same_bits(rows, section_values(true, 4))) << "low " << low;
        EXPECT_EQ(values.back(), low ? static_cast<float>(ics_low) : 0.0f);
        // every segment has its equivalent length
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
            for (int32_t n = mod_cbnd::nodeu(r); n < mod_cbnd::noded(r); ++n) EXPECT_GT(cc::dxequiv(n), 0.0f);
    }
    cc::dz(n_low) = dz_keep;
}
