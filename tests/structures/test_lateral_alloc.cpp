// A lateral structure's unsteady evaluation allocates nothing once its first evaluation has
// sized the working records: water surfaces, flows, derivatives by perturbation (centred and
// one-sided), totals and the result record, counted through the global allocation functions
// of this test program.
#include <gtest/gtest.h>

#include <string>

#include "alloc_counter.h"
#include "state/lateral_structure.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_unsteady_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ac = test::alloc_counter;

void set_stages(float z_up, float z_dn, float z_sa) {
    mod_ccomp::z(1) = z_up;
    mod_ccomp::z(2) = z_dn;
    mod_storage::zsa(1) = z_sa;
}

// A weir 100 ft long with a level crest at 100 ft between two river sections spilling into a
// storage area; optionally a gate group 10 ft wide at station 50. The stages of each case leave
// the weir drowned, so that its derivatives come from perturbed evaluations; the second
// evaluation moves them a little, as the next iteration would. In the "drowned later" cases
// the first evaluation has the storage area below the crest (free flow, the weir's own
// derivatives, nothing perturbed), as for a structure whose weir drowns late in a run: its
// first perturbed evaluation allocates nothing either.
TEST(LateralUnsteadyAlloc, LaterEvaluationsAllocateNothing) {
    struct Case {
        bool one_sided;
        bool gate;
        float z_up, z_dn, z_sa;
        bool free_first;  // the first evaluation with the storage area at 95 ft
    };
    for (const Case& k :
         {Case{false, false, 101.5f, 101.3f, 101.2f, false}, Case{true, false, 101.3f, 101.25f, 101.22f, false},
          Case{false, true, 101.5f, 101.3f, 101.2f, false}, Case{false, false, 101.5f, 101.3f, 101.2f, true},
          Case{true, false, 101.3f, 101.25f, 101.22f, true}, Case{false, true, 101.5f, 101.3f, 101.2f, true}}) {
        SCOPED_TRACE(std::string(k.one_sided ? "one-sided" : "centred") + (k.gate ? " with a gate" : "") +
                     (k.free_first ? ", drowned later" : ""));
        mod_un_custom::custom(7) = k.one_sided;
        test::two_section_network();
        mod_qvx_best::l_weir_qvx_a.allocate(1);
        mod_qvx_best::l_weir_qvx_best_a.allocate(1);
        l_weir_i rec{};
        rec.is_hw_ws() = true;
        rec.nlw = 1;
        lw_un_rec s;
        test::two_section_setup(s, 100.0f);
        if (k.gate) test::one_gate_at_50(rec);
        lw_un_records(rec, s);
        s.weir.coef = 2.6f;
        iw_un_env env = test::with_run_clock<iw_un_env>();
        wl_un_args a;
        a.nsec = 1;
        a.theta = 1.0f;
        a.dt = 60.0f;

        set_stages(k.z_up, k.z_dn, k.free_first ? 95.0f : k.z_sa);
        const float q1 = wl_un(mod_tepo::job_c, a, rec, s, env, 0.0f);
        ASSERT_GT(q1, 0.0f);
        // a free weir: its own derivatives, the tailwater moves nothing
        if (k.free_first) {
            EXPECT_EQ(s.st.c.dqdz_tw_sta[0], 0.0f);
        }
        set_stages(k.z_up + 0.01f, k.z_dn + 0.01f, k.z_sa);
        float q2 = 0.0f;
        a.iter = 1;
        EXPECT_EQ(ac::during([&] { q2 = wl_un(mod_tepo::job_c, a, rec, s, env, 0.0f); }), 0);
        if (k.free_first) {
            EXPECT_LT(q2, q1);  // drowned: less than the free flow
        } else {
            EXPECT_GT(q2, q1);
        }
        EXPECT_EQ(mod_qvx_best::l_weir_qvx_a(1).flow_total, q2);
        // The derivatives came from the perturbed evaluations: both sides move the flow.
        EXPECT_GT(s.st.c.dqdz_hw_sta[0], 0.0f);
        EXPECT_LT(s.st.c.dqdz_tw_sta[0], 0.0f);
    }
    mod_un_custom::custom(7) = false;
}

}  // namespace
}  // namespace wep
