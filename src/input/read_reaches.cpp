// Plan header sections 13 and 14: reach headers, what each reach end joins (an
// external boundary with one condition per profile from the unsteady-flow file and
// at most one rating curve per end, a storage area, or a junction), then the
// assignment of nodes to reaches.
#include <bit>
#include <string>

#include "core/text.h"
#include "input/read_geometry_common.h"
#include "input/read_plan_header.h"
#include "state/mod_data.h"

namespace wep {


using geo_read::Block;
using geo_read::check_room;
using geo_read::record;

namespace {

// Boundary lines of one external end, one per profile, and its rating curve.
void read_external_end(const job_c& job, TextFile& un, const Block& be, bc_block& bc) {
    using mod_data::size;
    bool has_rc = false;
    for (int32_t p = 1; p <= job.num_prof; ++p) {
        record(un, be, [&](FieldCursor& c) {
            bc.bc_type_a(p) = c.i(8);
            bc.bc_val1_a(p) = c.f(8);
            bc.bc_val2_a(p) = c.f(8);
        });
        // 1 known water surface, 2 critical depth, 3 normal depth, 4 rating curve; 0 (none
        // given) is left to the steady computation's missing-boundary stop
        check_room(un, bc.bc_type_a(p), 0, 4, be, "boundary type");
        if (bc.bc_type_a(p) != 4 || has_rc) continue;
        has_rc = true;
        int32_t n = 0;
        record(un, be, [&](FieldCursor& c) { n = c.i(8); });
        check_room(un, n, 0, read_support::count_room(un, 5), be, "rating-curve point count");
        auto& k = read_beg_values::num_ext_rc;
        check_room(un, k + 1, 1, size.num_ext_rating_curve, be, "external rating-curve number");
        ++k;
        bc.rc_pt = k;
        mod_data::md_init_ext_rating_curve(k, n);
        auto& rc = mod_data::ext_rating_curve_a(k);
        const auto q = geo_read::reals_min1(un, n, 10, 8, be);
        const auto z = geo_read::reals_min1(un, n, 10, 8, be);
        for (int32_t i = 1; i <= n; ++i) {
            rc.flow_a(i) = q[i - 1];
            rc.wsel_a(i) = z[i - 1];
        }
    }
}

}  // namespace

void read_beg_reaches(job_c& job, TextFile& geo, TextFile& un) {
    using mod_data::size;
    const std::string msg_head = "An error occurred reading header information for reach ";
    const std::string msg_ext = "An error occurred reading external boundary information for reach ";
    const std::string msg_int = " An error occurred reading internal boundary information for reach ";

    geo_read::label(geo);
    for (int32_t r = 1; r <= job.num_reach; ++r) {
        ::wep::reach& rc = mod_data::reach(r);
        const std::string num = geo_read::iw(r, 4);
        const Block bh{msg_head + num}, be{msg_ext + num}, bi{msg_int + num};
        rc.w492 = rc.w493 = 0.0f;
        rc.w500_a.fill(0);
        record(geo, bh, [&](FieldCursor& c) {
            rc.is_ext_us = c.l(8);
            rc.is_ext_ds = c.l(8);
            rc.node_first = c.i(8);
            rc.node_last = c.i(8);
            c.skip(8);
            rc.river_name = c.a(16);
            rc.is_store_us = c.l(8);
            rc.is_store_ds = c.l(8);
        });
        check_room(geo, rc.node_first, 1, size.num_node, bh, "first node of the reach");
        check_room(geo, rc.node_last, 1, size.num_node, bh, "last node of the reach");
        rc.w514 = 0;
        rc.is_store_q_opt = false;

        // Upstream end.
        if (rc.is_ext_us) {
            read_external_end(job, un, be, rc.bc_us);
        } else if (rc.is_store_us) {
            int32_t value = 0;
            record(geo, bi, [&](FieldCursor& c) {
                rc.store_us = c.i(8);
                rc.is_store_q_opt = c.l(8);
                value = c.i(8);
            });
            check_room(geo, rc.store_us, 1, size.num_store, bi, "storage-area number");
            rc.w_a(18) = std::bit_cast<float>(value);  // word 18 holds the integer as read
            if (rc.is_store_q_opt) {
                job.w72 = !job.is_split_opt;
                job.is_split_opt = true;
            }
        } else {
            record(geo, bi, [&](FieldCursor& c) { rc.jct_us = c.i(8); });
            check_room(geo, rc.jct_us, 1, job.num_junction, bi, "junction number");
        }

        // Downstream end.
        if (rc.is_ext_ds) {
            read_external_end(job, un, be, rc.bc_ds);
        } else if (rc.is_store_ds) {
            record(geo, bi, [&](FieldCursor& c) { rc.store_ds = c.i(8); });
            check_room(geo, rc.store_ds, 1, size.num_store, bi, "storage-area number");
        } else {
            record(geo, bi, [&](FieldCursor& c) { rc.jct_ds = c.i(8); });
            check_room(geo, rc.jct_ds, 1, job.num_junction, bi, "junction number");
        }
    }

    // Section 14: nodes to reaches; a node inside two ranges belongs to the later reach.
    for (int32_t n = 1; n <= job.num_node; ++n) {
        mod_data::node_a(n).reach_pt = 0;
        mod_data::node_a(n).river_name = std::string(16, ' ');
    }
    for (int32_t r = 1; r <= job.num_reach; ++r) {
        const ::wep::reach& rc = mod_data::reach(r);
        for (int32_t n = rc.node_first; n <= rc.node_last; ++n) {
            mod_data::node_a(n).reach_pt = r;
            mod_data::node_a(n).river_name = rc.river_name;
        }
    }
}

}  // namespace wep
