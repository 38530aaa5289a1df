// Junction backwater by standard step, on the state the example run leaves (a combining
// junction 500 ft long carrying the flood): the stage at the end of an incoming reach lies
// a little above the stage at the start of the outgoing reach (energy losses over the
// junction length at subcritical flow), the split routine gives the same kind of
// difference and caches it for one iteration, and a negative flow gives equal stages.
// Truth: the sign and size of a subcritical energy loss over 500 ft, and the cache rule.
#include <gtest/gtest.h>

#include <fstream>

#include "network/boundary_rows.h"
#include "run/run_fixture.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"

using namespace wep;

TEST(JunctionRun, StandardStepAcrossTheExampleJunction) {
    std::ifstream in(std::string(WEP_SOURCE_DIR) + "/examples/small_river.json");
    ASSERT_TRUE(in.good());
    const test::run_result r = test::run_plan(nlohmann::json::parse(in));
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    namespace cc = mod_ccomp;
    const step_clock clock{};  // the junction rows read no clock
    const auto rows_now = [&clock] { return rows_context_of(clock); };
    const int n = mod_cbnd::noded(1);     // end of Big Creek Upper
    const int m = mod_cbnd::ndcon(1, 1);  // start of Big Creek Lower
    ASSERT_EQ(m, mod_cbnd::nodeu(2));
    const float zds = cc::z(m) + c_job_cont.theta * cc::dz(m);
    ASSERT_GT(cc::q(n), 0.0f);

    boundary_work w;  // what the reach-end rows keep from one call to the next
    const float zj = un_j_bckwtr(rows_now(), w, n, m, 1, 1);
    EXPECT_TRUE(std::isfinite(zj));
    EXPECT_GE(zj, zds - 0.01f);
    EXPECT_LT(zj, zds + 1.0f);

    // The split routine on the same junction (its only outgoing branch is the known one):
    // a difference of the same kind, computed once per iteration.
    const int mu = mod_cbnd::noded(1);
    mod_debug::num_iter = 3;
    const float d1 = un_j_bckwtr_split(rows_now(), w, mu, m, 2, 1);
    EXPECT_GE(d1, -0.01f);
    EXPECT_LT(d1, 1.0f);
    EXPECT_EQ(w.split_iter_a(1), 3);
    EXPECT_EQ(w.split_time_a(1), mod_time::d_time_step_end);
    w.split_dz_a(1) = 123.0f;  // a second call of the iteration returns the cache
    EXPECT_EQ(un_j_bckwtr_split(rows_now(), w, mu, m, 2, 1), 123.0f);
    boundary_work fresh;  // the cache is the record's: another record computes the difference
    EXPECT_NEAR(un_j_bckwtr_split(rows_now(), fresh, mu, m, 2, 1), d1, 1e-6);
    mod_debug::num_iter = 4;  // the next iteration computes again
    EXPECT_NEAR(un_j_bckwtr_split(rows_now(), w, mu, m, 2, 1), d1, 1e-6);

    // A negative flow at the upstream section: equal stages.
    const float q_keep = cc::q(mu), dq_keep = cc::dq(mu);
    cc::q(mu) = -10.0f;
    cc::dq(mu) = 0.0f;
    mod_debug::num_iter = 5;
    EXPECT_EQ(un_j_bckwtr_split(rows_now(), w, mu, m, 2, 1), 0.0f);
    cc::q(mu) = q_keep;
    cc::dq(mu) = dq_keep;
}
