// Rule-set section of the unsteady-flow file: counts and the look-back clock.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/field_reader.h"
#include "core/markers.h"
#include "input/read_slicing_locations_rules.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/ungaged_puls.h"
#include "test_util.h"

namespace wep {
namespace {

// A count line with look-back variables turns the look-back clock on with the
// "keep every value" spacing; a count of 0 turns it off (truth: the lines written here).
TEST(ReadUnRules, LookBackClockFollowsTheCount) {
    test::TempDir dir;
    struct Case { const char* counts; bool active; };
    for (const Case& k : {Case{"       0       2       0", true}, Case{"       0       0       0", false}}) {
        const std::string path = dir.file("rules.u");
        {
            std::ofstream o(path);
            o << "Rules\n" << k.counts << "\n";
        }
        TextFile f(path);
        job_c job;
        mod_un_data::lookback_time.is_active = !k.active;
        mod_un_data::lookback_time.dt_keep = 0.0f;
        read_un_rules(job, f);
        EXPECT_EQ(mod_un_data::lookback_time.is_active, k.active) << k.counts;
        if (k.active) {
            EXPECT_EQ(mod_un_data::lookback_time.dt_keep, -undefined);
        }
        EXPECT_EQ(mod_un_data::lookback_time.num_var, k.active ? 2 : 0);
        EXPECT_EQ(job.num_rule_set, 0);
    }
}

}  // namespace
}  // namespace wep
