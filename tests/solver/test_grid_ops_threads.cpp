// The mesh operators give the same results with one thread and with four: every loop
// writes only its own element, so the results agree to the last bit.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <vector>

#include "solver/backtrack.h"
#include "solver/face_gradient.h"
#include "solver/face_interp.h"
#include "solver/face_laplace.h"
#include "solver/grid_interp.h"
#include "solver/grid_ops_fit.h"
#include "solver/grid_ops_gradient.h"
#include "solver/loop_chunk.h"
#include "test_grid_ops_fixture.h"

using namespace wep;
using namespace wep::test;

namespace {

// Every operator once on fixed random fields; all outputs in one list.
std::vector<double> run_all(OpsMesh& om, int threads) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    const GridGeometry& g = om.g();
    std::vector<double> all;
    auto keep = [&](const auto& a) { all.insert(all.end(), a.data(), a.data() + a.size()); };

    faceinterp::FaceInterp fi;
    faceinterp::initinterpfaces(fi, g);
    facegradient::FaceGradient fg;
    facegradient::initfacegrad(fg, g, om.b(), *om.geo, true, fi, om.name);
    const Array1<double> phi = random_array(g.ncells, 1), wet = random_array(g.nfaces, 2, -0.2, 1.0);
    const Array1<double> vn = random_array(g.nfaces, 3);
    Array1<double> gn(g.nfaces), gt(g.nfaces), gt2(g.nfaces);
    facegradient::computefacewetgradauxall(fg, phi, wet, gn, gt, false, nullptr);
    facegradient::computefacegradtall(fg, phi, gt2, false, nullptr);
    keep(gn), keep(gt), keep(gt2);

    Array2<double> u(2, g.nfaces), v(2, g.nfaces), pu(8, g.nfacepoints), pv(8, g.nfacepoints);
    faceinterp::computeinterpwetfaces(fi, g, wet, om.b().facebdrycell, vn, u, v, false, nullptr);
    faceinterp::computeinterpwetareanodes(g, wet, om.b().isbdryfacepoint, u, v, pu, pv, false, nullptr);
    keep(u), keep(v), keep(pu), keep(pv);

    fitinterp::FitInterp fc, fp;
    fitinterp::initfitinterpcells(fc, g);
    fitinterp::initfitinterpnodes(fp, g);
    Array1<double> cu(g.ncells), cv(g.ncells), nu(g.nfacepoints), nv(g.nfacepoints);
    fitinterp::computefitinterpcells(fc, g, vn, cu, cv, false, nullptr);
    fitinterp::computefitinterpnodes(fp, g, vn, nu, nv, false, nullptr);
    keep(cu), keep(cv), keep(nu), keep(nv);

    facelaplace::FaceLaplace fl;
    facelaplace::initfacelaplace(fl, g, fp);
    Array1<double> lu(g.nfaces), lv(g.nfaces), lpu(g.nfacepoints), lpv(g.nfacepoints);
    facelaplace::computelaplaciandoubleall(fl, u, v, lu, lv, lpu, lpv, false, nullptr);
    keep(lu), keep(lv), keep(lpu), keep(lpv), keep(fl.nodegx), keep(fl.cellgy);

    advection::Advection adv;
    advection::initadvectiongeom(adv, g, om.b());
    advection::initadvectionvels(adv, nu, nv);
    std::vector<advection::WalkResult> res(static_cast<std::size_t>(g.nfaces));
    std::vector<double> times(static_cast<std::size_t>(g.nfaces), 20.0);
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        double wx = 0, wy = 0;
        gridgeometry::neglininterpface2(g, f, 0.5, nu, nv, wx, wy);
        advection::advfromedge(adv, f, 0.5, times[static_cast<std::size_t>(f - 1)], wx, wy,
                               res[static_cast<std::size_t>(f - 1)]);
    }
    for (std::size_t k = 0; k < res.size(); ++k) {
        const auto& r = res[k];
        all.insert(all.end(), {double(r.endcell), double(r.node1), double(r.node2), double(r.face1), double(r.face2),
                               r.t1, r.t2, r.weight, times[k]});
    }
    facegradient::deallocatefacegrad(fg, true);
    omp_set_num_threads(before);
    return all;
}

}  // namespace

TEST(GridOpsThreads, OneAndFourThreadsAgree) {
    OpsMesh om(triangle_mesh(12, 10, 1.0, 1), "triangles");
    const std::vector<double> one = run_all(om, 1), four = run_all(om, 4);
    ASSERT_EQ(one.size(), four.size());
    for (std::size_t k = 0; k < one.size(); ++k) ASSERT_EQ(one[k], four[k]) << "entry " << k;
}

// The barrier of a dealt region: after it every thread sees what every thread wrote before
// it, round after round, also when one thread comes late (a round in ten, each thread in
// turn): so late that the others have gone to sleep (the wake-up path), or late enough that
// their spin runs out and they yield their cores until it comes (the yield path); and the
// dealt loops between the barriers still take every chunk once.
TEST(GridOpsThreads, TeamBarrierShowsEveryThreadsWritesEachRound) {
    struct Case {
        const char* name;
        useconds_t late_us;  // how late the late thread of a round comes
    };
    const Case cases[] = {
        {"asleep", 3000},
        {"yielding", 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int nt = 5, rounds = 300, n = 4000;
        std::vector<long> slot(nt * 16, -1);
        std::vector<int> taken(n, 0);
        std::vector<int> bad(nt, 0);
        gridops::TeamShares shares;
#pragma omp parallel num_threads(nt)
        {
            const int me = omp_get_thread_num();
            if (omp_get_num_threads() != nt) ++bad[me];
            for (int round = 0; round < rounds; ++round) {
                if (round % 10 == 0 && round / 10 % nt == me) usleep(c.late_us);
                slot[static_cast<std::size_t>(me) * 16] = static_cast<long>(round) * nt + me;
                shares.deal(0, n - 1, 64, [&](long lo, long hi) {
                    for (long i = lo; i <= hi; ++i) ++taken[static_cast<std::size_t>(i)];
                });
                shares.barrier();
                for (int t = 0; t < nt; ++t)
                    if (slot[static_cast<std::size_t>(t) * 16] != static_cast<long>(round) * nt + t) ++bad[me];
                for (int i = me; i < n; i += nt)
                    if (taken[static_cast<std::size_t>(i)] != round + 1) ++bad[me];
                // nobody writes the next round's values while another still reads these
                shares.barrier();
            }
        }
        for (int t = 0; t < nt; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
    }
}
