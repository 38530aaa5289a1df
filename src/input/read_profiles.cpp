// Plan header sections 10 and 11 (unsteady-flow run file): profile names and
// discharges, the plan's roughness-table switches, water-surface changes.
#include <string>

#include "core/markers.h"
#include "input/read_geometry_common.h"
#include "input/read_plan_header.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/xs_tables.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::record;

// Records are taken strictly in file order, with a heading line ahead of each group, so a read
// added or dropped here shifts what later readers of the same file see.
void read_beg_profiles(job_c& job, TextFile& un) {
    using namespace mod_data;
    const char* const msg_count = " An error occurred while reading the number of discharges for profile";
    const char* const msg_q = " An error occurred while reading the discharges for profile";
    const char* const msg_sw = " An error occurred while reading Friction type method or # levee breach";
    const char* const msg_chg = " An error occurred while reading a water surface change method";

    // Section 10: profiles.
    geo_read::label(un);
    for (int32_t p = 1; p <= job.num_prof; ++p) {
        const Block bn{std::string(msg_count) + geo_read::iw(p, 4)};
        int32_t n = 0;
        std::string name;
        record(un, bn, [&](FieldCursor& c) {
            n = c.i(8);
            c.skip(8);
            name = c.a(16);
        });
        mod_profile::prof_name_a(p) = name;
        // Zero passes this test because a profile without discharges asks for the flow to be
        // solved; the tighter test from 1 follows once that case is gone.
        check_room(un, n, 0, size.num_q_change, bn, "discharge count");
        if (n < 1) {
            mod_v_q::is_flow_solve = true;
            q_num_a(p) = 1;
            // One placeholder change at node 0 stands in for the missing list, so q_num_a is at
            // least 1 and users of q_a meet the undefined marker.
            q_a(1, p) = undefined;
            q_node_a(1, p) = 0;
            continue;
        }
        check_room(un, n, 1, size.num_q_change, bn, "discharge count");
        q_num_a(p) = n;
        const Block bq{std::string(msg_q) + geo_read::iw(p, 4)};
        int32_t i = 0;
        while (i < n)
            record(un, bq, [&](FieldCursor& c) {
                // Five pairs fit on a record: with n = 7 the first record fills i = 1 to 5 and the
                // second, stopped by i < n, fills 6 and 7.
                for (int k = 0; k < 5 && i < n; ++k) {
                    ++i;
                    q_a(i, p) = c.f(8);
                    q_node_a(i, p) = c.i(8);
                }
            });
        for (int32_t k = 1; k <= n; ++k)
            check_room(un, q_node_a(k, p), 1, job.num_node, bq, "flow-change node");
        // A discharge above 1.0e38 counts as missing, and one such entry is enough to ask for the
        // flow solution.
        for (int32_t k = 1; k <= n; ++k)
            if (q_a(k, p) > 1.0e38f) mod_v_q::is_flow_solve = true;
    }
    geo_read::label(un);
    record(un, Block{msg_sw}, [&](FieldCursor& c) {
        job.is_mann_tab_flow_plan = c.l(8);
        job.is_mann_tab_seasonal_plan = c.l(8);
    });

    // Section 11: water-surface changes, ending with a marker row.
    if (size.num_wsel_chg > 1) {
        const Block bc{msg_chg};
        geo_read::label(un);
        for (int32_t i = 1; i <= size.num_wsel_chg - 1; ++i) {
            record(un, bc, [&](FieldCursor& c) { wsel_chg_pt_a(i, 0) = c.i(8); });
            int32_t p = 0;
            do {
                record(un, bc, [&](FieldCursor& c) {
                    for (int k = 0; k < 5 && p < size.num_prof; ++k) {
                        ++p;
                        wsel_chg_pt_a(i, p) = c.i(8);
                        wsel_chg_a(i, p) = c.f(8);
                    }
                });
            } while (p < size.num_prof);
        }
        // This last row is not read: with num_wsel_chg = 3, two rows come from the file and row 3
        // gets a position one past num_xs_copy.
        wsel_chg_pt_a(size.num_wsel_chg, 0) = size.num_xs_copy + 1;
    }
}

}  // namespace wep
