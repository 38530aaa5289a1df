// The network rows built with the segment rows of independent reaches written in parallel
// are the serial rows bit for bit, on the state the example run leaves (three reaches, a
// junction and a storage area): the matrix, the right-hand side, the node results and the
// lookup diagnostics. A reach whose lookup records a diagnostic (a stage below its invert)
// is left to the serial order, where the diagnostics come out as the serial pass gives them.
// The example's few sections are below the size whose rows a team writes: the parallel pass
// is asked for by lowering that size, and with the size as it is, four threads write every
// row on the calling thread. Truth: the same assembly on one thread.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "assembly_fixture.h"
#include "network/network_matrix.h"
#include "network/network_work.h"
#include "run/run_fixture.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"

using namespace wep;
using wep::test::assembly::same_bits;

namespace {

// What one assembly writes, as raw bits.
struct assembled {
    std::vector<float> values;
    bool below = false;
    int32_t below_at = 0;
};

void append(std::vector<float>& out, const Array1<float>& a) { out.insert(out.end(), a.begin(), a.end()); }

assembled assemble(int threads, matrix_work& w) {
    namespace cc = mod_ccomp;
    namespace mm = mod_misc;
    mm::is_wsel_below_invert = false;
    mm::diff_max_wsel_below = 0.0f;
    mm::nicsmax_below_invert = 0;
    mm::is_xsec_extrapolated = false;
    for (long i = 1; i <= mm::wsel_below_a.size(); ++i) mm::wsel_below_a(i) = 0.0f;
    storage_work stores;
    lateral_rows_work lat;
    const int keep = omp_get_max_threads();
    omp_set_num_threads(threads);
    build_matrix(w, stores, lat, step_clock{.dt_sec = c_job_cont.dt_sec}, 1, mod_ccomp::t);
    omp_set_num_threads(keep);
    assembled r;
    for (const Array1<float>* a : {&cc::asky, &cc::b, &cc::vavg, &cc::vob, &cc::vch, &cc::xstw, &cc::dxequiv,
                                   &cc::length_weighted_a, &mm::wsel_below_a})
        append(r.values, *a);
    r.values.push_back(mm::diff_max_wsel_below);
    r.below = mm::is_wsel_below_invert;
    r.below_at = mm::nicsmax_below_invert;
    return r;
}

}  // namespace

TEST(AssemblyThreads, ParallelSegmentRowsAreTheSerialRows) {
    ASSERT_NO_FATAL_FAILURE(test::assembly::run_example_river());
    namespace cc = mod_ccomp;

    // Cases: the state as left; one section of the second reach a foot below its invert.
    const int32_t n_low = mod_cbnd::nodeu(2) + 2;
    const int32_t ics_low = mod_cbnd::icsu(2) + 2;
    const float dz_keep = cc::dz(n_low);
    for (const bool low : {false, true}) {
        if (low)
            cc::dz(n_low) = (mod_data::cvar_xs_a(ics_low).z_min - 1.0f - cc::z(n_low)) / c_job_cont.theta;
        matrix_work w;  // what the equation building keeps from one call to the next
        w.team_sections = 0;
        const assembled serial = assemble(1, w);
        const assembled parallel = assemble(4, w);
        const assembled again = assemble(1, w);
        EXPECT_TRUE(same_bits(serial.values, again.values)) << "low " << low;
        EXPECT_TRUE(same_bits(serial.values, parallel.values)) << "low " << low;
        EXPECT_EQ(parallel.below, serial.below);
        EXPECT_EQ(parallel.below_at, serial.below_at);
        EXPECT_EQ(serial.below, low);
        if (low) {
            EXPECT_EQ(serial.below_at, ics_low);
        }
        // the parallel pass took the reaches whose rows write nothing shared, and only those
        w = matrix_work{};
        w.team_sections = 0;
        assemble(4, w);
        ASSERT_GE(w.reach_done.size(), 4u);
        EXPECT_EQ(w.reach_done[1], 1);
        EXPECT_EQ(w.reach_done[2], low ? 0 : 1);
        EXPECT_EQ(w.reach_done[3], 1);
        // a network smaller than a team's share: no reach is written in parallel
        w = matrix_work{};
        ASSERT_LT(mod_cbnd::icsd(3) - mod_cbnd::icsu(1) + 1, w.team_sections);
        const assembled alone = assemble(4, w);
        EXPECT_TRUE(w.reach_done.empty());
        EXPECT_TRUE(same_bits(serial.values, alone.values)) << "low " << low;
    }
    cc::dz(n_low) = dz_keep;
}
