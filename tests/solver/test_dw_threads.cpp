// The diffusion-wave coefficients give identical results for 1, 3, 4 and 7 threads (3: an
// uneven split): every loop writes only its own cell or face.
#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "test_dw_fixture.h"

namespace wep {
namespace {

std::vector<double> run_all(int threads) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    test::DwArea ar(test::triangle_mesh(5, 4, 10.0, 2));
    ar.ctl.dt = 20.0;
    ar.set_theta(0.6);
    std::vector<int32_t> virt;
    for (int32_t i = 1; i <= ar.g().ncells; ++i)
        if (ar.is_virtual(i)) virt.push_back(i);
    ar.declare(hydraulicsetup::cell_stage, virt[0], 5.2);
    ar.declare(hydraulicsetup::cell_flow, virt[2], -4.0);
    ar.declare(hydraulicsetup::cell_grad, virt[4], 0.001);
    ar.declare(hydraulicsetup::cell_fgrad, virt[6], -0.002);
    ar.declare(hydraulicsetup::cell_flowvel, virt[8], 2.0, 0.3, ar.geo->bdry.bdrycellface(virt[8]));
    ar.declare(hydraulicsetup::cell_int_flow, 4, 0.7);
    ar.declare(hydraulicsetup::cell_int_flow, 9, -0.2);
    ar.s.source_flow = test::random_array(ar.g().ncells, 5, -0.1, 0.1);
    ar.s.has_source_flow = true;
    Array1<double> w0 = test::random_array(ar.g().ncells, 41, 4.0, 6.0);
    w0(virt[0]) = 5.2;
    const Array1<double> w = test::random_array(ar.g().ncells, 42, 4.0, 6.0);

    std::vector<double> out;
    auto keep = [&](const auto& a) { out.insert(out.end(), a.data(), a.data() + a.size()); };
    ar.outer(w0, w);
    keep(ar.c.gterm);
    keep(ar.a.a);
    keep(ar.b);
    // a partial grid: edge flows, g-term and rows over it
    std::vector<int32_t> cells;
    for (int32_t i = 1; i <= 12; ++i) cells.push_back(i);
    auto pg = test::edge_partial(ar.g(), cells);
    ar.pgs.level = 1;
    ar.pgs.current = &pg;
    ar.outer(w0, w, true);
    keep(ar.pgs.face_flows);
    keep(ar.c.gterm);
    keep(ar.a.a);
    keep(ar.b);
    ar.pgs.level = 0;
    // after the step
    Array1<double> vn(ar.g().nfaces), flows(ar.g().ncells);
    Array2<double> u(2, ar.g().nfaces), v(2, ar.g().nfaces), pu(8, ar.g().nfacepoints), pv(8, ar.g().nfacepoints);
    ar.ctl.output_type = 4;
    solvercoeffdw::postprocessveldw(ar.c, ar.ctl, ar.s, vn, u, v, pu, pv, w);
    solvercoeffdw::postprocessbcflowdw(ar.c, ar.ctl, ar.s, w, flows);
    for (const auto* a : {&vn, &flows}) keep(*a);
    for (const auto* a : {&u, &v, &pu, &pv}) keep(*a);
    omp_set_num_threads(before);
    return out;
}

// seven: more threads than most machines that run the tests have processors, so that what is
// left of a late thread's share of a loop is taken by the others
TEST(DwThreads, OneThreeFourAndSevenThreadsGiveIdenticalResults) {
    const std::vector<double> one = run_all(1);
    for (const int threads : {3, 4, 7}) {
        const std::vector<double> more = run_all(threads);
        ASSERT_EQ(one.size(), more.size()) << threads;
        for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], more[i]) << "value " << i << ", threads " << threads;
    }
}

}  // namespace
}  // namespace wep
