// The network iteration allocates nothing per step once set up: assembly, both
// solution paths, the changes and the convergence test of many time steps, counted
// through the global allocation functions of this test program after warm-up steps.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "network/min_error.h"
#include "network/reach_fixture.h"
#include "network/skytoyale.h"
#include "test_util.h"

// The replacements below pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_counting{false};
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace wep;
using namespace wep::mod_ccomp;

TEST(AssemblyAllocations, NoneInTheTimeSteps) {
    for (bool sparse : {false, true}) {
        test::reach_setup s;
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
                init_save_changes_at_min_error();
                ASSERT_GE(test::newton_step(s, q_up, z_dn, sparse), 0);
                save_change_at_min_err(0);
            }
        };
        steps(0, 3);  // warm-up: scratch of the elimination and the solver grows once
        g_allocs = 0;
        g_counting = true;
        steps(3, 40);
        g_counting = false;
        EXPECT_EQ(g_allocs.load(), 0) << (sparse ? "compressed-row path" : "skyline path");
        if (sparse) skytoyale::endyaledata();
    }
}
