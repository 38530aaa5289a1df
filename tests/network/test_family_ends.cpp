// Rows of two structures given by families of rating curves: the conveyance share and the
// momentum coefficient an end keeps when its section has no conveyance belong to that
// structure, so two structures evaluated in turn each get the rows they get alone.
// Truth: each structure's own first evaluation (a structure whose sections have no
// conveyance keeps the starting coefficient 1, whatever the other one computed).
#include <gtest/gtest.h>

#include <array>

#include "network/rating_families.h"
#include "network/reach_fixture.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"

using namespace wep;

namespace {

// Free flow Q = 30 (h - 100)^1.5 at h = 100..110; submerged curves hw = TW + 0.01 Q at
// tailwaters 103 and 106 (Q = 0, 20, ..., 400).
fam_rc line_family() {
    fam_rc f;
    f.num_free = 11;
    f.free_start = 2;
    for (int k = 1; k <= 11; ++k) {
        const float h = 99.0f + static_cast<float>(k);
        f.free_elev(k) = h;
        f.free_flow(k) = 30.0f * std::pow(h - 100.0f, 1.5f);
    }
    const float tws[2] = {103.0f, 106.0f};
    for (int j = 1; j <= 2; ++j) {
        sub_rc& c = f.curve(j);
        c.tw_elev = tws[j - 1];
        c.num_pt = 21;
        c.pt_start = 2;
        for (int k = 1; k <= 21; ++k) {
            c.flow(k) = 20.0f * static_cast<float>(k - 1);
            c.hw_elev(k) = c.tw_elev + 0.01f * c.flow(k);
        }
    }
    f.num_curves = 2;
    f.curve_start = 2;
    return f;
}

// Four sections: structure 1 spans segment 1-2, whose sections carry overbank flow (a
// momentum coefficient above 1); structure 2 spans segment 3-4, whose sections convey
// nothing (their coefficients keep their previous values).
void setup() {
    test::reach_setup s;
    s.n = 4;
    s.s0 = 0.0;
    test::setup_reach(s);
    for (int i = 1; i <= 2; ++i) {
        cvar_xs& t = mod_data::cvar_xs_a(i);
        t.elv = t.z_min;
        for (int k = 1; k <= t.np; ++k) {
            t.area_ob_a(k) = 2.0f * t.area_ch_a(k);
            t.conv_ob_a(k) = 0.3f * t.conv_ch_a(k);
        }
    }
    for (int i = 3; i <= 4; ++i) mod_data::cvar_xs_a(i).conv_ch_a.fill(0.0f);

    mod_ibc::nibc = 2;
    varo_ibc::ibc_con.allocate(2);
    for (int k = 1; k <= 2; ++k) {
        ibc_con_rec& c = varo_ibc::ibc_con(k);
        c.ibc_kind = 5;
        c.table_pt = 1;
        c.node_num = 2 * k - 1;
    }
    mod_data::fam_rc_a.allocate(1);
    mod_data::fam_rc_a(1) = line_family();
    mod_qvx_best::ibc_qvx_a.allocate(2);
    mod_qvx_best::ibc_qvx_best_a.allocate(2);
    // Submerged: headwater 105 and tailwater 104 at 100 cfs (submerged headwater 105 above
    // the free-flow headwater 102.23).
    for (int i = 1; i <= 4; ++i) {
        mod_ccomp::z(i) = i % 2 == 1 ? 105.0f : 104.0f;
        mod_ccomp::q(i) = 100.0f;
        mod_ccomp::dz(i) = 0.0f;
        mod_ccomp::dq(i) = 0.0f;
    }
}

// The momentum row of structure k (its four coefficients and right-hand side).
std::array<float, 5> momentum_row(int k) {
    const int i = 2 * k - 1;
    const int r = mod_ccomp::irowz(i) + 1;
    mod_ccomp::sky_clear();
    rchy(k, 1, i, i);
    using mod_ccomp::skyget;
    return {skyget(r, r - 2), skyget(r, r - 1), skyget(r, r), skyget(r, r + 1), mod_ccomp::b(r)};
}

}  // namespace

TEST(RatingFamilies, EachStructureKeepsItsOwnEndCoefficients) {
    setup();
    const std::array<float, 5> alone2 = momentum_row(2);
    varo_ibc::family_ends_a.allocate(2);  // fresh coefficients
    const std::array<float, 5> alone1 = momentum_row(1);
    ASSERT_NE(alone1[0], 0.0f);  // a submerged momentum row was written
    ASSERT_NE(alone2[0], 0.0f);

    varo_ibc::family_ends_a.allocate(2);
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::array<float, 5> now1 = momentum_row(1);
        const std::array<float, 5> now2 = momentum_row(2);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(now1[c], alone1[c]) << "entry " << c;
            EXPECT_EQ(now2[c], alone2[c]) << "entry " << c;
        }
    }
}
