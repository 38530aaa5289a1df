// Structure sides of the finite-volume 1D network at job start: the side numbering, the cells
// and side lists of lateral-structure pieces (one cell, two cells, different tailwater cells,
// a storage-area tailwater, a tailwater outside the system or in a 2D area, pieces beyond a
// side's sections, one merged station), pumps after the pieces, the appending to a cell that
// already holds sides, and the rating-curve-family face list. Truth: the cells worked by hand
// from the grid builder's numbering and the structures' stationing.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q1d_jobinit_struct.h"
#include "solver/fv1d_builder.h"
#include "solver/q2d_boundary_store.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "structures/lateral_unsteady.h"

namespace wep {
namespace {

using gridgeometry1d::GridGeometry1D;

// Nodes are numbered 10 x the cross section they hold, so that a node taken for a face shows.
int32_t node_of(int32_t xs) { return 10 * xs; }

// Two reaches with external ends and one storage area. The builder numbers storage cell 1,
// reach A cells 2..5 (cross sections 1..5), reach B cells 6..8 (cross sections 6..9), end
// cells 9 (A upstream), 10 (A downstream), 11 (B upstream), 12 (B downstream). Face k joins:
// 1: 9->2, 2: 2->3, 3: 3->4, 4: 4->5, 5: 5->10, 6: 11->6, 7: 6->7, 8: 7->8, 9: 8->12.
struct SidesNet {
    solverregion1d::SolverRegion1D r;
    test::fv1d_network net;
    job_c job{};

    explicit SidesNet(int32_t nsides) {
        test::fv1d_reach a, b;
        a.cell_length.assign(4, 100.0);
        b.cell_length.assign(3, 100.0);
        net.reaches = {a, b};
        net.nstorage = 1;
        GridGeometry1D& g = r.geometry.gridgeom;
        test::build(g, net);
        g.nsides = nsides;
        g.facecell_us.reallocate(g.nxsfaces + nsides);
        g.facecell_ds.reallocate(g.nxsfaces + nsides);
        mod_ibc::node2ics.allocate(200);
        for (int32_t xs = 1; xs <= 9; ++xs) mod_ibc::node2ics(node_of(xs)) = xs;
        mod_q1d::nsa2ncsa.allocate(2);
        mod_q1d::nsa2ncsa(1) = 1;  // storage area 1 is cell 1
        mod_q1d::nsa2ncsa(2) = 0;  // area 2 is a 2D area
    }
};

// A lateral structure with a reach headwater at the cross sections hw (stations sta_hw), the
// tailwater of kind tw at the cross sections tw_xs (stations sta_tw), merged stations sta_new.
struct SidesLateral {
    bool hw_reach = true;
    std::vector<int32_t> hw_xs;
    std::vector<float> sta_hw;
    lw_un_side tw = lw_un_side::outside;
    std::vector<int32_t> tw_xs;  // a storage-area tailwater: {area, area}
    std::vector<float> sta_tw;
    std::vector<float> sta_new;
};

void put_laterals(const std::vector<SidesLateral>& ls, job_c& job) {
    const auto n = static_cast<int32_t>(ls.size());
    mod_data::l_weir_i_a.allocate(n);
    mod_lw_un::rec_a.assign(static_cast<std::size_t>(n), lw_un_rec{});
    job.num_l_weir = n;
    for (int32_t k = 1; k <= n; ++k) {
        const SidesLateral& l = ls[static_cast<std::size_t>(k - 1)];
        l_weir_i& rec = mod_data::l_weir_i_a(k);
        rec.nlw = k;
        rec.is_hw_river = l.hw_reach;
        lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
        s.is_set_up = true;
        s.hw = l.hw_reach ? lw_un_side::reach : lw_un_side::storage_area;
        s.tw = l.tw;
        for (int32_t xs : l.hw_xs) s.su.hw.node.push_back(node_of(xs));
        s.su.hw.sta = l.sta_hw;
        for (int32_t xs : l.tw_xs) s.su.tw.node.push_back(l.tw == lw_un_side::reach ? node_of(xs) : xs);
        s.su.tw.sta = l.sta_tw;
        s.su.sta_new = l.sta_new;
        if (l.tw == lw_un_side::storage_area) s.in.tw.nst = l.tw_xs.front();
    }
}

struct SidesPump {
    bool sa_in = false;
    int32_t in = 0;  // cross section, or storage area when sa_in
    bool sa_out = false;
    int32_t out = 0;  // cross section (0: no outlet), or storage area when sa_out
};

void put_pumps(const std::vector<SidesPump>& ps) {
    const auto n = static_cast<int32_t>(ps.size());
    mod_pump::num_pump = n;
    mod_data::pump_i_a.allocate(n);
    for (int32_t k = 1; k <= n; ++k) {
        const SidesPump& q = ps[static_cast<std::size_t>(k - 1)];
        pump_i& p = mod_data::pump_i_a(k);
        p.is_sa_in = q.sa_in;
        p.is_sa_out = q.sa_out;
        p.use_in = q.sa_in ? q.in : 0;
        p.loc_in = q.sa_in ? q.in : node_of(q.in);
        p.use_out = q.sa_out ? q.out : 0;
        p.loc_out = q.sa_out ? q.out : (q.out > 0 ? node_of(q.out) : 0);
    }
}

using SideList = std::vector<std::pair<int32_t, int32_t>>;  // (side face, orientation)
SideList sides_of(const GridGeometry1D& g, int32_t cell) {
    SideList l;
    const struccelldata::StrucCellData& s = g.cellsides(cell);
    for (int32_t k = 1; k <= s.count; ++k) l.emplace_back(s.idx(k), s.orien(k));
    return l;
}
template <class A>
std::vector<int32_t> list(const A& a) {
    std::vector<int32_t> v;
    for (long k = 1; k <= a.size(); ++k) v.push_back(a(k));
    return v;
}

// Structures of every kind and three pumps on the two-reach network (F = 9 faces):
//   L1 reach A sections 2,3,4 (0, 100, 200) to reach B sections 6,7,8 (0, 150, 200), merged
//      0, 100, 150, 200: pieces in headwater cells 3, 4, 4 and tailwater cells 6, 6, 7;
//   L2 reach A sections 4,5 (0, 300) to storage area 1, merged 0, 100, 300: both pieces in cell 5;
//   L3 reach B sections 6,7,8 (0, 40, 80) outside the system, merged -20, 0, 40, 80, 100: the
//      pieces at -10 and 90 lie beyond the sections and take the first and last segment's cell;
//   L4 one merged station: no piece;  L5 reach A sections 2,3 into a 2D area: one piece;
//   L6 headwater a storage area: skipped;
//   P1 section 3 -> storage area 1, P2 storage area 1 -> section 7, P3 section 2 without outlet.
struct SidesAllKinds : SidesNet {
    Array1<int32_t> face_pt_a, bdry_a;
    static constexpr int32_t S = 13;
    SidesAllKinds() : SidesNet(S) {
        put_laterals({{true, {2, 3, 4}, {0, 100, 200}, lw_un_side::reach, {6, 7, 8}, {0, 150, 200}, {0, 100, 150, 200}},
                      {true, {4, 5}, {0, 300}, lw_un_side::storage_area, {1, 1}, {0, 300}, {0, 100, 300}},
                      {true, {6, 7, 8}, {0, 40, 80}, lw_un_side::outside, {6, 7, 8}, {0, 40, 80}, {-20, 0, 40, 80, 100}},
                      {true, {6, 7}, {0, 10}, lw_un_side::outside, {6, 7}, {0, 10}, {5}},
                      {true, {2, 3}, {0, 10}, lw_un_side::area_2d, {}, {0, 10}, {0, 10}},
                      {false, {}, {}, lw_un_side::reach, {2, 3}, {0, 10}, {0, 10}}},
                     job);
        put_pumps({{false, 3, true, 1}, {true, 1, false, 7}, {false, 2, false, 0}});
        face_pt_a.allocate(S);
        bdry_a.allocate(S);
        jobinit_q1d_f_con(job, r, face_pt_a, bdry_a);
    }
};

TEST(Q1dStructSides, NumberingIsPiecesInStructureOrderThenPumps) {
    SidesAllKinds n;
    for (int32_t k = 1; k <= SidesAllKinds::S; ++k) {
        EXPECT_EQ(n.face_pt_a(k), 9 + k) << k;
        EXPECT_EQ(n.bdry_a(k), k) << k;
    }
    int32_t pieces = 0;
    for (int32_t k = 1; k <= 6; ++k) pieces += q1d_lat_num_piece(k);
    EXPECT_EQ(pieces + mod_pump::num_pump, SidesAllKinds::S) << "the side count the grid is sized by";
    const std::vector<int32_t> num = {3, 2, 4, 0, 1, 0};
    for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(mod_data::l_weir_i_a(k).q1d_num_piece, num[k - 1]) << k;
    EXPECT_EQ(list(mod_data::l_weir_i_a(1).q1d_piece_face_a), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(list(mod_data::l_weir_i_a(2).q1d_piece_bdry_a), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(list(mod_data::l_weir_i_a(3).q1d_piece_face_a), (std::vector<int32_t>{15, 16, 17, 18}));
    EXPECT_EQ(list(mod_data::l_weir_i_a(5).q1d_piece_bdry_a), (std::vector<int32_t>{10}));
    EXPECT_FALSE(mod_data::l_weir_i_a(6).q1d_hw_face_a.allocated()) << "a storage-area headwater is skipped";
    for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(mod_data::pump_i_a(k).q1d_bdry, 10 + k) << k;
}

TEST(Q1dStructSides, CellsOfThePiecesAndPumps) {
    SidesAllKinds n;
    const GridGeometry1D& g = n.r.geometry.gridgeom;
    // side face -> (from-cell, to-cell)
    const std::map<int32_t, std::pair<int32_t, int32_t>> cells = {
        {10, {3, 6}}, {11, {4, 6}}, {12, {4, 7}},                // L1: two headwater and two tailwater cells
        {13, {5, 1}}, {14, {5, 1}},                              // L2: into the storage cell
        {15, {6, 0}}, {16, {6, 0}}, {17, {7, 0}}, {18, {7, 0}},  // L3: outside; nearest segments at the ends
        {19, {3, 0}},                                            // L5: a 2D tailwater is outside the network
        {20, {4, 1}}, {21, {1, 7}}, {22, {3, 0}}};               // pumps
    for (const auto& [f, c] : cells) {
        EXPECT_EQ(g.facecell_us(f), c.first) << f;
        EXPECT_EQ(g.facecell_ds(f), c.second) << f;
    }
    const l_weir_i& l1 = mod_data::l_weir_i_a(1);
    EXPECT_EQ(list(l1.q1d_hw_face_a), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(list(l1.q1d_hw_cell_a), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(list(l1.q1d_tw_face_a), (std::vector<int32_t>{6, 7, 8}));
    EXPECT_EQ(list(l1.q1d_tw_cell_a), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(list(l1.q1d_piece_hw_cell_a), (std::vector<int32_t>{3, 4, 4}));
    EXPECT_EQ(list(l1.q1d_piece_tw_cell_a), (std::vector<int32_t>{6, 6, 7}));
    EXPECT_EQ(list(mod_data::l_weir_i_a(2).q1d_tw_cell_a), (std::vector<int32_t>{1}));
    EXPECT_EQ(list(mod_data::l_weir_i_a(3).q1d_piece_tw_cell_a), (std::vector<int32_t>{0, 0, 0, 0}));
    const pump_i& p2 = mod_data::pump_i_a(2);
    EXPECT_EQ(p2.q1d_from_cell, 1);
    EXPECT_EQ(p2.q1d_to_cell, 7);
}

TEST(Q1dStructSides, SideListsByRunsInPieceOrder) {
    SidesAllKinds n;
    const GridGeometry1D& g = n.r.geometry.gridgeom;
    const std::map<int32_t, SideList> want = {
        {1, {{13, -1}, {14, -1}, {20, -1}, {21, 1}}},  // storage cell: L2's block, then the pumps
        {3, {{10, 1}, {19, 1}, {22, 1}}},
        {4, {{11, 1}, {12, 1}, {20, 1}}},              // L1's run of two in one block
        {5, {{13, 1}, {14, 1}}},                       // all of L2 in one cell
        {6, {{10, -1}, {11, -1}, {15, 1}, {16, 1}}},   // earlier entries kept in front
        {7, {{12, -1}, {17, 1}, {18, 1}, {21, -1}}}};
    for (int32_t c = 1; c <= g.ncells; ++c) {
        const auto it = want.find(c);
        EXPECT_EQ(sides_of(g, c), it == want.end() ? SideList{} : it->second) << "cell " << c;
    }
    // Every side in the list of its from-cell with +1 and of its to-cell with -1, nowhere else.
    for (int32_t f = 10; f <= 22; ++f) {
        int32_t seen = 0;
        for (int32_t c = 1; c <= g.ncells; ++c)
            for (const auto& [side, o] : sides_of(g, c))
                if (side == f) {
                    ++seen;
                    EXPECT_EQ(c, o > 0 ? g.facecell_us(f) : g.facecell_ds(f)) << f;
                }
        EXPECT_EQ(seen, (g.facecell_us(f) > 0) + (g.facecell_ds(f) > 0)) << f;
    }
}

TEST(Q1dStructSides, AppendingKeepsEarlierEntries) {
    SidesNet n(0);
    GridGeometry1D& g = n.r.geometry.gridgeom;
    const std::vector<int32_t> a = {21, 22, 23}, b = {31};
    jobinit_q1d_f_con_sides(g, 4, 2, a, true);
    jobinit_q1d_f_con_sides(g, 4, 0, b, false);  // nothing
    jobinit_q1d_f_con_sides(g, 4, 1, b, false);
    EXPECT_EQ(sides_of(g, 4), (SideList{{21, 1}, {22, 1}, {31, -1}}));
}

// The lateral sides and the rating-curve-family faces declared to the hydraulic set-up.
TEST(Q1dStructSides, DeclaredFaceKinds) {
    SidesAllKinds n;
    const GridGeometry1D& g = n.r.geometry.gridgeom;
    hydraulicsetup::HydraulicSetup& hs = n.r.hydraulics;
    hydraulicsetup::inithydraulicsetup(hs, nullptr, g.ncells, g.nxsfaces, g.nsides, false, false);
    jobinit_q1d_f_con_bdry(n.job, n.r, n.face_pt_a, n.bdry_a, SidesAllKinds::S);
    for (int32_t k = 1; k <= SidesAllKinds::S; ++k) {
        EXPECT_EQ(hs.face_type(9 + k), hydraulicsetup::face_latr) << k;
        EXPECT_EQ(hs.face_pos(9 + k), k) << k;
        EXPECT_EQ(hs.latr_conn(k), k) << k;
    }
    EXPECT_EQ(hs.latr_face.val.size(), SidesAllKinds::S);

    // Internal boundaries: kinds 5, 2, 5 at the structure nodes after cross sections 2 and 7.
    mod_ibc::nibc = 3;
    varo_ibc::ibc_con.allocate(3);
    const int32_t kinds[] = {5, 2, 5}, nodes[] = {21, 41, 71};
    mod_ibc::node2ics(21) = 2;
    mod_ibc::node2ics(41) = 4;
    mod_ibc::node2ics(71) = 7;
    for (int32_t b = 1; b <= 3; ++b) {
        varo_ibc::ibc_con(b).ibc_kind = kinds[b - 1];
        varo_ibc::ibc_con(b).node_num = nodes[b - 1];
    }
    jobinit_q1d_f_con_ib(n.job, n.r);
    EXPECT_EQ(varo_ibc::ibc_q1d_fmrc_pt_a(1), 1);
    EXPECT_EQ(varo_ibc::ibc_q1d_fmrc_pt_a(3), 2);
    EXPECT_EQ(list(hs.fmrc_faces), (std::vector<int32_t>{2, 7}));
    EXPECT_EQ(hs.face_type(2), hydraulicsetup::face_fmrc);
    EXPECT_EQ(hs.face_pos(7), 2);
    EXPECT_EQ(hs.face_type(4), hydraulicsetup::face_none);

    // Only other kinds: the list is empty and no entry is set.
    varo_ibc::ibc_con(1).ibc_kind = 2;
    varo_ibc::ibc_con(3).ibc_kind = 7;
    jobinit_q1d_f_con_ib(n.job, n.r);
    EXPECT_EQ(hs.fmrc_faces.size(), 0);
    EXPECT_EQ(hs.face_type(2), hydraulicsetup::face_none) << "the previous list was reset";
    for (int32_t b = 1; b <= 3; ++b) EXPECT_EQ(varo_ibc::ibc_q1d_fmrc_pt_a(b), 0) << b;
}

// More sides than the grid was sized for end through the failure path, not past the lists.
TEST(Q1dStructSides, MoreSidesThanTheGridHoldsStops) {
    SidesNet n(1);
    put_laterals({{true, {2, 3}, {0, 10}, lw_un_side::outside, {2, 3}, {0, 10}, {0, 5, 10}}}, n.job);
    mod_pump::num_pump = 0;
    Array1<int32_t> face_pt_a(1), bdry_a(1);
    EXPECT_THROW(jobinit_q1d_f_con(n.job, n.r, face_pt_a, bdry_a), RunStop);
}

}  // namespace
}  // namespace wep
