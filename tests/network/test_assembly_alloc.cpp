// The network iteration allocates nothing per step once set up: assembly, both
// solution paths, the changes and the convergence test of many time steps, counted
// through the global allocation functions of this test program after warm-up steps.
#include <cmath>

#include "network/min_error.h"
#include "network/reach_fixture.h"
#include "network/skytoyale.h"
#include "alloc_counter.h"
#include "test_util.h"

using namespace wep;
using namespace wep::mod_ccomp;

TEST(AssemblyAllocations, NoneInTheTimeSteps) {
    for (bool sparse : {false, true}) {
        test::reach_setup s;
        lateral_rows_work lat;  // the best-iteration copy's lateral rows (none in this reach)
        s.n = 41;
        s.theta = 0.6f;
        test::setup_reach(s);
        c_iter.tol_ws = 1e-3f;
        c_iter.iter_max = 40;
        if (sparse) {
            skytoyale::inityaledata();
            skytoyale::pardisoinitialize(1);
        }
        const double yn = s.ch.normal_depth(300.0, s.s0);
        for (int k = 1; k <= s.n; ++k) {
            z(k) = s.invert(k) + static_cast<float>(yn);
            q(k) = 300.0f;
        }
        const float z_dn = s.invert(s.n) + static_cast<float>(yn);
        auto steps = [&](int from, int to) {
            for (int step = from; step < to; ++step) {
                const float q_up = static_cast<float>(300.0 + 900.0 * std::pow(std::sin(M_PI * step / 60.0), 2));
                init_save_changes_at_min_error(lat);
                ASSERT_GE(test::newton_step(s, q_up, z_dn, sparse), 0);
                save_change_at_min_err(lat, 0);
            }
        };
        steps(0, 3);  // warm-up: scratch of the elimination and the solver grows once
        test::alloc_counter::start();
        steps(3, 40);
        EXPECT_EQ(test::alloc_counter::stop(), 0) << (sparse ? "compressed-row path" : "skyline path");
        if (sparse) skytoyale::endyaledata();
    }
}
