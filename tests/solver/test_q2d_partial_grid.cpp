// Partial grids of a 2D mesh: the layer growth against a breadth-first count, the size
// limit, the selection of seeds and the adoption limit, the held edge flows across
// adoptions, and the partial Newton structure with its fresh analysis per adoption.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <vector>

#include "alloc_counter.h"
#include "solver/coeff_rows.h"
#include "solver/q2d_partial_geometry.h"
#include "solver/q2d_partial_matrices.h"
#include "test_q2d_engine_fixture.h"

namespace wep {
namespace {

namespace gpg = gridpartialgeometry;
namespace spg = solverpartialgrid;
using gpg::GridPartialGeometry;
using gridgeometry::GridGeometry;

// The grid the growth must give, from face-neighbour distances found breadth first.
struct Expected {
    std::set<int32_t> cells, faces, edges, points;
};

Expected brute_force(const GridGeometry& g, const Array1<bool>& bdry, const std::set<int32_t>& seeds, int32_t layers) {
    std::vector<int32_t> d(g.ncells + 1, -1);
    std::deque<int32_t> q;
    for (int32_t s : seeds) {
        d[s] = 0;
        q.push_back(s);
    }
    while (!q.empty()) {
        const int32_t i = q.front();
        q.pop_front();
        for (int32_t f : gridgeometry::getccwfacesaroundcell(g, i)) {
            const int32_t j = g.faceleftcell(f) == i ? g.facerightcell(f) : g.faceleftcell(f);
            if (d[j] < 0) {
                d[j] = d[i] + 1;
                q.push_back(j);
            }
        }
    }
    Expected x;
    for (int32_t i = 1; i <= g.ncells; ++i) {
        if (d[i] < 0 || d[i] > layers) continue;
        x.cells.insert(i);
        for (int32_t f : gridgeometry::getccwfacesaroundcell(g, i)) {
            if (d[i] < layers) {
                x.faces.insert(f);
                continue;
            }
            const int32_t j = g.faceleftcell(f) == i ? g.facerightcell(f) : g.faceleftcell(f);
            if (layers > 0 && d[j] == layers - 1) continue;  // processed from the inner side
            const int32_t r = g.facerightcell(f);
            if (layers > 0 && bdry(r)) {
                x.cells.insert(r);
                x.faces.insert(f);
            } else if (layers > 0) {
                x.edges.insert(f);
            }
        }
    }
    for (int32_t f : x.faces) {
        x.points.insert(g.facepointa(f));
        x.points.insert(g.facepointb(f));
    }
    return x;
}

// A mesh with its boundary flags, and a partial-grid record sized for it.
struct MeshCase {
    GridGeometry g;
    bdrygeometry::BdryGeometry b;
    GridPartialGeometry p;
    Array1<int32_t> pmark;
    explicit MeshCase(const test::TestMesh& m) {
        test::build_grid(m, g);
        bdrygeometry::initbdrygeometry(b, g);
        gpg::allocategridprtgeometry(p, g.ncells, g.nfacepoints, g.nfaces);
        pmark.allocate(g.nfacepoints);
    }
    // the build from the seeds: cleared, seeded and built by the three routines in turn, or
    // (one_team) all three in one team, the seeds found by testing every mesh cell
    bool grow(const std::set<int32_t>& seeds, int32_t layers, int32_t limit, bool one_team = false) {
        if (one_team)
            return gpg::seededprtdynamic(
                p, pmark, g, b.isbdrycell, g.ncells, [](int32_t k) { return k; },
                [&](int32_t i) { return seeds.count(i) != 0; }, layers, limit);
        gpg::beginprtdynamic(p, &g);
        for (int32_t s : seeds) gpg::addprtseed(p, s);
        return gpg::initprtdynamic(p, pmark, g, b.isbdrycell, layers, limit);
    }
};

// Maps and lists of a completed grid against the expected member sets: lists ascending,
// map(list(k)) = k, every other element 0 (faces: -1 exactly at the edge faces); the
// face-point marks all 0 again after the build.
void expect_grid(const GridPartialGeometry& p, const Array1<int32_t>& pmark, const Expected& x) {
    auto check = [](const Array1<int32_t>& list, int32_t n, const Array1<int32_t>* map, const std::set<int32_t>& want,
                    const std::set<int32_t>* minus_one, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(n, static_cast<int32_t>(want.size()));
        ASSERT_GE(list.size(), n);  // the storage of the mesh's count, kept between builds
        int32_t k = 0;
        for (int32_t e : want) {
            ++k;
            EXPECT_EQ(list(k), e);
            if (map != nullptr) {
                EXPECT_EQ((*map)(e), k);
            }
        }
        if (map == nullptr) return;
        for (long e = 1; e <= map->size(); ++e) {
            if (want.count(static_cast<int32_t>(e)) != 0) continue;
            const int32_t v = minus_one != nullptr && minus_one->count(static_cast<int32_t>(e)) != 0 ? -1 : 0;
            EXPECT_EQ((*map)(e), v) << "element " << e;
        }
    };
    check(p.cells, p.ncells, &p.cellmap, x.cells, nullptr, "cells");
    check(p.faces, p.nfaces, &p.facemap, x.faces, &x.edges, "faces");
    check(p.facepoints, p.nfacepoints, nullptr, x.points, nullptr, "face points");
    EXPECT_TRUE(std::all_of(pmark.begin(), pmark.end(), [](int32_t v) { return v == 0; }));
}

// Every k-th cell of every k-th row of an nx x ny mesh of squares (1-based cells).
std::set<int32_t> scattered(int32_t nx, int32_t ny, int32_t k) {
    std::set<int32_t> s;
    for (int32_t j = 0; j < ny; j += k)
        for (int32_t i = 0; i < nx; i += k) s.insert(j * nx + i + 1);
    return s;
}

// The growth matches the breadth-first count on squares and triangles, with seeds in the
// middle, at the perimeter (boundary cells joining at the edge) and several at once, for
// every number of layers up to five, on one and on four threads, by the routines in turn and
// in one team (a few seeds too); each build of the record starts from the marks the one
// before left. The scattered seeds make layers of thousands of cells and faces, so that
// every pass also runs on several threads.
TEST(Q2dPartialGeometry, GrowthMatchesBreadthFirstCount) {
    struct Case {
        const char* name;
        test::TestMesh mesh;
        std::set<int32_t> seeds;  // 1-based cells
    };
    const Case cases[] = {
        {"squares, seeds every other cell", test::cartesian_mesh(70, 64), scattered(70, 64, 2)},
        {"square, middle", test::cartesian_mesh(20, 20), {10 * 20 + 10 + 1}},
        {"square, corner and side", test::cartesian_mesh(12, 9), {1, 12 * 4 + 12}},
        {"triangles, two seeds", test::triangle_mesh(10, 8), {5, 77}},
        {"triangles, rotated lists", test::triangle_mesh(9, 9, 1.0, 2), {40}},
        {"fan of seven", test::fan_mesh(7), {2}},
    };
    for (const Case& c : cases) {
        MeshCase m(c.mesh);
        for (int32_t layers = 0; layers <= 5; ++layers) {
            const Expected x = brute_force(m.g, m.b.isbdrycell, c.seeds, layers);
            for (int threads : {1, 4})
                for (bool one_team : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + ", layers " + std::to_string(layers) + ", threads " +
                                 std::to_string(threads) + (one_team ? ", one team" : ""));
                    omp_set_num_threads(threads);
                    ASSERT_TRUE(m.grow(c.seeds, layers, m.g.ncells, one_team));
                    expect_grid(m.p, m.pmark, x);
                }
        }
    }
    omp_set_num_threads(1);
}

// One seed among squares far from the perimeter, five layers: the cells within five face
// steps (61), the faces of the 41 cells within four (100), their 60 face points, and the
// 44 edge faces around the outermost ring.
TEST(Q2dPartialGeometry, SingleSeedAmongSquaresGivesTheDiamond) {
    MeshCase m(test::cartesian_mesh(21, 21));
    ASSERT_TRUE(m.grow({10 * 21 + 10 + 1}, 5, m.g.ncells));
    EXPECT_EQ(m.p.ncells, 61);
    EXPECT_EQ(m.p.nfaces, 100);
    EXPECT_EQ(m.p.nfacepoints, 60);
    EXPECT_EQ(std::count(m.p.facemap.begin(), m.p.facemap.end(), -1), 44);
}

// Between two cells of the outermost layer (two triangles of a fan of five, two steps
// from the seed) the face is an edge face, although both of its cells are members.
TEST(Q2dPartialGeometry, FaceBetweenTwoOutermostCellsIsAnEdgeFace) {
    MeshCase m(test::fan_mesh(5));
    ASSERT_TRUE(m.grow({1}, 2, m.g.ncells));
    int both_members = 0;
    for (int32_t f = 1; f <= m.g.nfaces; ++f)
        if (m.p.facemap(f) == -1 && m.p.cellmap(m.g.faceleftcell(f)) > 0 && m.p.cellmap(m.g.facerightcell(f)) > 0)
            ++both_members;
    EXPECT_GT(both_members, 0);
}

// The size limit: a grid of exactly limit cells passes, one more is refused (in its last
// pass), more seeds than the limit are refused before any pass; after each refusal the next
// build of the record is the breadth-first grid again (a refused build leaves only marks
// the next one clears), and the face-point marks stay 0. No seed at all gives an empty
// grid. No build allocates: the lists keep the storage they were given with the maps.
TEST(Q2dPartialGeometry, SizeLimitAndEmptySeedSet) {
    MeshCase m(test::triangle_mesh(10, 10));
    const int32_t* storage[] = {m.p.cells.data(), m.p.faces.data(), m.p.facepoints.data()};
    const std::set<int32_t> seeds{50, 51, 120};
    ASSERT_TRUE(m.grow(seeds, 4, m.g.ncells));
    const int32_t size = m.p.ncells;
    ASSERT_LT(size, m.g.ncells);
    EXPECT_TRUE(m.grow(seeds, 4, size));
    EXPECT_EQ(m.p.ncells, size);
    const Expected other = brute_force(m.g, m.b.isbdrycell, {7}, 3);
    for (int32_t limit : {size - 1, 2, 12}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        ASSERT_TRUE(m.grow(seeds, 4, m.g.ncells));
        EXPECT_FALSE(m.grow(seeds, 4, limit));
        EXPECT_TRUE(std::all_of(m.pmark.begin(), m.pmark.end(), [](int32_t v) { return v == 0; }));
        ASSERT_TRUE(m.grow({7}, 3, m.g.ncells));
        expect_grid(m.p, m.pmark, other);
    }

    EXPECT_TRUE(m.grow({}, 5, 0));
    EXPECT_EQ(m.p.ncells, 0);
    EXPECT_EQ(m.p.nfaces, 0);
    EXPECT_EQ(m.p.nfacepoints, 0);
    EXPECT_TRUE(std::all_of(m.p.facemap.begin(), m.p.facemap.end(), [](int32_t v) { return v == 0; }));
    EXPECT_EQ(m.p.cells.data(), storage[0]);
    EXPECT_EQ(m.p.faces.data(), storage[1]);
    EXPECT_EQ(m.p.facepoints.data(), storage[2]);
}

// A build from enough seeds for a team of threads refused at its limit: before any pass, in
// its first layer and in its last, on one and on four threads (every thread of the team
// stops at the same layer), by the routines in turn and in one team; each time the next
// build of the record is the breadth-first grid again and the face-point marks stay 0.
TEST(Q2dPartialGeometry, RefusalOfATeamsBuildLeavesTheRecordClean) {
    MeshCase m(test::cartesian_mesh(70, 64));
    const std::set<int32_t> seeds = scattered(70, 64, 2);
    const auto seed_count = static_cast<int32_t>(seeds.size());
    const auto grown = static_cast<int32_t>(brute_force(m.g, m.b.isbdrycell, seeds, 3).cells.size());
    const Expected other = brute_force(m.g, m.b.isbdrycell, {7}, 3);
    ASSERT_LT(seed_count + 1, grown);
    for (int threads : {1, 4})
        for (bool one_team : {false, true}) {
            omp_set_num_threads(threads);
            for (int32_t limit : {seed_count - 1, seed_count + 1, grown - 1}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + ", limit " + std::to_string(limit) +
                             (one_team ? ", one team" : ""));
                EXPECT_FALSE(m.grow(seeds, 3, limit, one_team));
                EXPECT_TRUE(std::all_of(m.pmark.begin(), m.pmark.end(), [](int32_t v) { return v == 0; }));
                ASSERT_TRUE(m.grow({7}, 3, m.g.ncells, one_team));
                expect_grid(m.p, m.pmark, other);
            }
            EXPECT_TRUE(m.grow(seeds, 3, grown, one_team));
            EXPECT_EQ(m.p.ncells, grown);
        }
    omp_set_num_threads(1);
}

// ---- selection

// int(n * ratio), truncated: 250 of 1000 cells at 0.25; nothing below one cell; the
// shallow-water ratio is the single-precision 0.4, which shows at a billion cells.
TEST(Q2dPartialSelection, AdoptionLimit) {
    EXPECT_EQ(spg::adoption_limit(1000, spg::ratio_dw), 250);
    EXPECT_EQ(spg::adoption_limit(3, spg::ratio_dw), 0);
    EXPECT_EQ(spg::adoption_limit(0, spg::ratio_dw), 0);
    EXPECT_EQ(spg::selection_ratio(2), 0.4000000059604645);
    EXPECT_EQ(spg::selection_ratio(1), 0.25);
    EXPECT_EQ(spg::adoption_limit(1000000000, spg::selection_ratio(2)), 400000005);
    EXPECT_EQ(spg::adoption_limit(1000000000, 0.4), 400000000);
}

// A diffusion-wave area of 16 x 12 squares, dry at 5 ft above a 0 ft bottom unless a
// test wets it, closed all round.
struct SelectionCase {
    test::DwRegion a{test::cartesian_mesh(16, 12, 10.0, 10.0), [](int) { return 0.0; }};
    SelectionCase() {
        a.start([](double, double) { return 0.0; });
        a.e().cell_work.fill(0.0);
    }
    solverengine::SolverEngine& e() { return a.e(); }
    spg::SolverPartialGrid& pg() { return a.e().partial_grid; }
    bool evaluate(bool first, double ratio = 1.0, double tol = 0.01) {
        return spg::evaluateprtgrid(pg(), a.g(), a.r->geometry.bdry.isbdrycell, a.r->setup, e(),
                                    a.r->geometry.bath.cellminelev, e().cell_work, tol, ratio, first);
    }
    std::set<int32_t> grown(const std::set<int32_t>& seeds) const {
        return brute_force(a.g(), a.r->geometry.bdry.isbdrycell, seeds, spg::widening_layers).cells;
    }
    std::set<int32_t> current_cells() {
        const GridPartialGeometry* p = spg::getcurrentprtgrid(pg());
        std::set<int32_t> s;
        if (p != nullptr)
            for (int32_t k = 1; k <= p->ncells; ++k) s.insert(p->cells(k));
        return s;
    }
};

// The seeds of each activity and correction rule, read from the grid adopted around them.
TEST(Q2dPartialSelection, SeedRules) {
    const int32_t inner = 6 * 16 + 8;  // a real cell away from the perimeter
    struct Case {
        const char* name;
        bool first;
        std::function<void(SelectionCase&, int32_t)> set;  // given a virtual cell
        std::function<std::set<int32_t>(SelectionCase&, int32_t)> seeds;
    };
    const std::vector<Case> cases = {
        {"nothing wet, no condition: an empty grid", true, [](SelectionCase&, int32_t) {},
         [](SelectionCase&, int32_t) { return std::set<int32_t>{}; }},
        {"a wet cell", true, [&](SelectionCase& s, int32_t) { s.e().wsel(inner) = 0.5; },
         [&](SelectionCase&, int32_t) { return std::set<int32_t>{inner}; }},
        {"a cell at its bottom is dry", true, [&](SelectionCase& s, int32_t) { s.e().wsel(inner) = 0.0; },
         [](SelectionCase&, int32_t) { return std::set<int32_t>{}; }},
        {"a wet virtual cell without condition", true, [](SelectionCase& s, int32_t v) { s.e().wsel(v) = 1.0; },
         [](SelectionCase&, int32_t) { return std::set<int32_t>{}; }},
        {"a virtual cell with a flow condition", true,
         [](SelectionCase& s, int32_t v) { s.a.declare_flow({v}, 0.0); },
         [](SelectionCase&, int32_t v) { return std::set<int32_t>{v}; }},
        {"a correction above the tolerance", false, [&](SelectionCase& s, int32_t) { s.e().cell_work(inner) = -0.02; },
         [&](SelectionCase&, int32_t) { return std::set<int32_t>{inner}; }},
        {"a correction equal to the tolerance", false,
         [&](SelectionCase& s, int32_t) { s.e().cell_work(inner) = 0.01; },
         [](SelectionCase&, int32_t) { return std::set<int32_t>{}; }},
        {"a NaN correction", false,
         [&](SelectionCase& s, int32_t) { s.e().cell_work(inner) = std::numeric_limits<double>::quiet_NaN(); },
         [](SelectionCase&, int32_t) { return std::set<int32_t>{}; }},
        {"a wet cell on a later iteration", false, [&](SelectionCase& s, int32_t) { s.e().wsel(inner) = 0.5; },
         [](SelectionCase&, int32_t) { return std::set<int32_t>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionCase s;
        const int32_t v = s.a.virtual_cells('w').front();
        c.set(s, v);
        ASSERT_TRUE(s.evaluate(c.first));
        EXPECT_EQ(spg::getcurrentprtlevel(s.pg()), 1);
        EXPECT_EQ(s.current_cells(), s.grown(c.seeds(s, v)));
    }
}

// Held flows: a first-iteration adoption clears every flow and leaves the new grid's
// faces not computed; a later, smaller grid leaves the flows of its old edge faces and
// marks its own faces not computed; a rejected evaluation touches nothing; the reset of
// the next step brings back the whole mesh with every flow not computed.
TEST(Q2dPartialSelection, HeldEdgeFlowsAcrossAdoptions) {
    SelectionCase s;
    const int32_t a = 6 * 16 + 4, b = 6 * 16 + 11;
    s.e().wsel(a) = s.e().wsel(b) = 0.5;
    spg::resetprtgrid(s.pg());
    ASSERT_TRUE(s.evaluate(true));
    const GridPartialGeometry first = *spg::getcurrentprtgrid(s.pg());
    for (int32_t f = 1; f <= s.a.g().nfaces; ++f)
        EXPECT_EQ(s.pg().face_flows(f), first.facemap(f) > 0 ? spg::unset_flow : 0.0) << "face " << f;

    // The coefficients compute the edge flows; then only cell a keeps changing.
    for (int32_t f = 1; f <= s.a.g().nfaces; ++f)
        if (first.facemap(f) == -1) s.pg().face_flows(f) = 0.25 * f;
    s.e().cell_work(a) = 0.5;
    ASSERT_TRUE(s.evaluate(false));
    EXPECT_EQ(spg::getcurrentprtlevel(s.pg()), 2);
    const GridPartialGeometry& second = *spg::getcurrentprtgrid(s.pg());
    EXPECT_EQ(s.current_cells(), s.grown({a}));
    for (int32_t f = 1; f <= s.a.g().nfaces; ++f) {
        const double want = second.facemap(f) > 0 ? spg::unset_flow
                            : first.facemap(f) > 0 ? spg::unset_flow
                            : first.facemap(f) == -1 ? 0.25 * f
                                                     : 0.0;
        EXPECT_EQ(s.pg().face_flows(f), want) << "face " << f;
    }

    // Nothing changes any more: the empty candidate fits, but a ratio of 0 with a change
    // left rejects it and keeps every flow, the level and the grid.
    const Array1<double> before = s.pg().face_flows;
    s.e().cell_work(a) = 0.5;
    EXPECT_FALSE(s.evaluate(false, 0.0));
    EXPECT_EQ(spg::getcurrentprtlevel(s.pg()), 2);
    EXPECT_EQ(s.current_cells(), s.grown({a}));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), s.pg().face_flows.begin()));

    spg::resetprtgrid(s.pg());
    EXPECT_FALSE(spg::hasprtgrid(s.pg()));
    EXPECT_EQ(spg::getcurrentprtgrid(s.pg()), nullptr);
    EXPECT_NE(spg::getcandidateprtgrid(s.pg()), nullptr);
    EXPECT_TRUE(std::all_of(s.pg().face_flows.begin(), s.pg().face_flows.end(),
                            [](double q) { return q == spg::unset_flow; }));

    // A first adoption on a later iteration clears nothing: every flow stays not computed.
    s.e().cell_work.fill(0.0);
    s.e().cell_work(b) = 1.0;
    ASSERT_TRUE(s.evaluate(false));
    EXPECT_TRUE(std::all_of(s.pg().face_flows.begin(), s.pg().face_flows.end(),
                            [](double q) { return q == spg::unset_flow; }));
}

// ---- partial Newton structure

// Row k of the partial matrix: the columns of full row cells(k) inside the grid, as
// positions, in stored (ascending) order with the diagonal. The handle solves the span of
// its analysis, the grid widened by span_layers layers: three adoptions, the first grid
// (analysed afresh), a grid grown by five layers from the first (inside its span: the
// analysis is kept and refactorised), and one grown by five more (outside it: analysed
// afresh). Each Newton iteration's update solves the grid's own system: max |A x - b| over
// its rows below 1e-9 (the rows are O(1)). The adoptions after the first, with their Newton
// rows, solve and measures, make no call of operator new: the grid, its system, the span
// and the solver's copy of the pattern keep the storage taken at the first (the
// factorisation library allocates through malloc, not counted here).
TEST(Q2dPartialMatrices, StructureAndAnalysisPerSpan) {
    SelectionCase s;
    const int32_t a = 6 * 16 + 4;
    s.e().wsel(a) = 0.5;
    // A unit diagonal in the coefficient rows makes every Newton system regular.
    for (int32_t i = 1; i <= s.a.g().ncells; ++i) ASSERT_TRUE(coeffrows::put_existing(s.e().coeff_matrix, i, i, 1.0, false));
    int32_t cells_before = 0;
    int64_t analyses_before = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const bool fresh = round != 1;
        long allocations = 0;
        if (round == 0) {
            ASSERT_TRUE(s.evaluate(true));
            solverengine::initprtsolverenginedynamic(s.e());
        } else {
            // The next step (full grid again) with every cell of the last grid corrected:
            // the new grid is larger by its layers.
            s.e().cell_work.fill(0.0);
            for (int32_t c : s.current_cells()) s.e().cell_work(c) = 1.0;
            spg::resetprtgrid(s.pg());
            bool adopted = false;
            allocations += test::alloc_counter::during([&] {
                adopted = s.evaluate(false, 1.0);
                solverengine::initprtsolverenginedynamic(s.e());
            });
            ASSERT_TRUE(adopted);
        }
        const GridPartialGeometry& p = *spg::getcurrentprtgrid(s.pg());
        const matrices::SparseMatrix_d& sm = s.e().span_matrix;
        const matrices::SparseMatrix_d& fm = s.e().newton_matrix;
        EXPECT_EQ(s.e().solver_partial.phase, fresh ? 13 : 23);
        EXPECT_EQ(s.e().solver_partial.pt.analysed(), !fresh);
        ASSERT_GE(s.e().partial_rhs.size(), p.ncells);
        ASSERT_GE(s.e().partial_update.size(), p.ncells);
        // The span holds the grid; a fresh one more than the grid.
        const GridPartialGeometry& span = s.e().partial_span;
        for (int32_t k = 1; k <= p.ncells; ++k) EXPECT_GT(span.cellmap(p.cells(k)), 0) << "cell " << p.cells(k);
        if (fresh) {
            EXPECT_GT(span.ncells, p.ncells);
        }
        // Row q of the span system: the columns of the full row of its cell inside the span,
        // as span positions, ascending, the diagonal among them; a cell outside the grid has
        // the identity row.
        ASSERT_GE(sm.ia.size(), span.ncells + 1);
        EXPECT_EQ(sm.ia(1), 1);
        EXPECT_LE(sm.ia(span.ncells + 1) - 1, sm.ja.size());
        for (int32_t q = 1; q <= span.ncells; ++q) {
            std::vector<int32_t> want;
            for (int32_t j : matrices::getrowidx_d(fm, span.cells(q)))
                if (span.cellmap(j) > 0) want.push_back(span.cellmap(j));
            const auto got = matrices::getrowidx_d(sm, q);
            ASSERT_EQ(got.size(), static_cast<long>(want.size())) << "row " << q;
            for (long m = 1; m <= got.size(); ++m) EXPECT_EQ(got(m), want[m - 1]);
            EXPECT_TRUE(std::is_sorted(want.begin(), want.end()));
            EXPECT_NE(std::find(want.begin(), want.end(), q), want.end());
            if (p.cellmap(span.cells(q)) > 0) continue;
            const auto vals = matrices::getrowval_d(sm, q);
            for (long m = 1; m <= got.size(); ++m) EXPECT_EQ(vals(m), got(m) == q ? 1.0 : 0.0) << "row " << q;
        }
        // One Newton iteration on the grid solves its system through the span.
        solverconvergence::SolverConvergence conv;
        const Array1<double> w0 = s.e().wsel;
        allocations += test::alloc_counter::during([&] {
            solverengine::computecoeffnewtondynamic(s.e());
            solverengine::computeinnerresidualdynamic(s.e(), conv);
            solverengine::computeinnersolutiondynamic(s.e());
            solverengine::computeoutercorrectiondynamic(s.e(), conv);
        });
        // The grid's rows: the coefficient rows at the grid's columns with the plan areas on
        // the diagonal, 0 at the span's other columns; the update solves them.
        double worst = 0.0;
        for (int32_t k = 1; k <= p.ncells; ++k) {
            const int32_t c = p.cells(k), q = span.cellmap(c);
            double r = -s.e().partial_rhs(k);
            const auto cols = matrices::getrowidx_d(sm, q);
            const auto vals = matrices::getrowval_d(sm, q);
            for (long m = 1; m <= cols.size(); ++m) {
                const int32_t j = span.cells(cols(m));
                if (p.cellmap(j) <= 0) {
                    EXPECT_EQ(vals(m), 0.0) << "row of cell " << c << ", column of cell " << j;
                    continue;
                }
                double want = matrices::getentry_d(s.e().coeff_matrix, c, j);
                if (j == c && !(*s.e().is_bdry_cell)(c)) want += s.e().bath_state.cellarea(c);
                EXPECT_EQ(vals(m), want) << "row of cell " << c << ", column of cell " << j;
                r += vals(m) * s.e().partial_update(p.cellmap(j));
            }
            worst = std::max(worst, std::fabs(r));
            EXPECT_EQ(s.e().wsel(c), w0(c) + s.e().partial_update(k));
        }
        EXPECT_LT(worst, 1e-9);
        if (round > 0) {
            EXPECT_GT(p.ncells, cells_before);
            EXPECT_EQ(allocations, 0);
        }
        const int64_t analyses = s.e().solver_partial.pt.counts().analyses;
        EXPECT_EQ(analyses - analyses_before, fresh ? 1 : 0);
        analyses_before = analyses;
        cells_before = p.ncells;
        EXPECT_EQ(s.e().solver_partial.phase, 23);
        EXPECT_EQ(s.e().solver_partial.pt.order(), span.ncells);
        EXPECT_EQ(s.e().solver_partial.error, 0);
    }
}

// A grid without cells: a Newton system of order 0 (row pointer 1 only, no entry) whose
// solve changes no water surface.
TEST(Q2dPartialMatrices, EmptyGridGivesOrderZeroSystem) {
    SelectionCase s;
    ASSERT_TRUE(s.evaluate(true));
    ASSERT_EQ(spg::getcurrentprtgrid(s.pg())->ncells, 0);
    solverengine::initprtsolverenginedynamic(s.e());
    const Array1<double> before = s.e().wsel;
    solverengine::computecoeffnewtondynamic(s.e());
    solverengine::computeinnersolutiondynamic(s.e());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), s.e().wsel.begin()));
    EXPECT_EQ(s.e().solver_partial.error, 0);

    // Without a partial grid the rebuild releases the analysis and allocates nothing.
    spg::resetprtgrid(s.pg());
    const double* rhs = s.e().partial_rhs.data();
    solverengine::allocateprtsolverenginedynamic(s.e());
    EXPECT_EQ(s.e().partial_rhs.data(), rhs);
    EXPECT_EQ(s.e().solver_partial.phase, -1);
}

}  // namespace
}  // namespace wep
