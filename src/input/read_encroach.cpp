// Plan header sections 15 to 18: encroachments at nodes, observed water surfaces
// (per profile or as a rating curve), the roughness-adjustment tables of the geometry
// (geometry file) and of the plan (unsteady-flow file), and the levee breaches of a
// plan whose profiles are dates.
#include <string>

#include "core/markers.h"
#include "input/read_geometry_common.h"
#include "input/read_plan_header.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "core/state_reset.h"

namespace wep {

namespace read_breach_values {
Array1<float> value_2_a;  // second value of each breach line
Array1<float> value_3_a;  // third value of each breach line
}  // namespace read_breach_values

using geo_read::Block;
using geo_read::check_room;
using geo_read::record;

namespace {

// Flow tables, then seasonal tables, of one file.
void read_mann_tables(TextFile& f, const Block& b, int32_t num_flow, Array1<mann_tab_flow>& flow_a,
                      int32_t num_seas, Array1<mann_tab_seasonal>& seas_a) {
    check_room(f, num_flow, 0, flow_a.size(), b, "flow roughness-table count");
    check_room(f, num_seas, 0, seas_a.size(), b, "seasonal roughness-table count");
    geo_read::label(f);
    // a table's first record: its section range and point count
    const auto read_head = [&](auto& tab) {
        record(f, b, [&](FieldCursor& c) {
            tab.ns_beg = c.i(8);
            tab.ns_end = c.i(8);
            tab.num = c.i(8);
        });
        check_room(f, tab.num, 0, n_tab_max, b, "roughness-table point count");
    };
    for (int32_t t = 1; t <= num_flow; ++t) {
        mann_tab_flow& tab = flow_a(t);
        read_head(tab);
        const auto v = geo_read::reals_min1(f, 2L * tab.num, 10, 8, b);
        geo_read::split_pairs(v, tab.num, tab.q, tab.fac);
        // the factor's look-up walks the flows, which must rise
        for (int32_t j = 2; j <= tab.num; ++j)
            if (!(tab.q(j) >= tab.q(j - 1))) {
                Block lines = b;
                lines.push_back(" File " + f.path() + ", line " + std::to_string(f.line_number()) +
                                ": the flows of roughness table " + std::to_string(t) + " do not rise at point " +
                                std::to_string(j));
                mod_writ::error_stop(lines);
            }
    }
    for (int32_t t = 1; t <= num_seas; ++t) {
        mann_tab_seasonal& tab = seas_a(t);
        read_head(tab);
        if (tab.num < 1) record(f, b, [](FieldCursor&) {});
        for (int32_t j = 1; j <= tab.num; ++j)
            record(f, b, [&](FieldCursor& c) {
                tab.month(j) = c.i(8);
                tab.day(j) = c.i(8);
                tab.fac(j) = c.f(8);
            });
    }
}

}  // namespace

void read_beg_tables(job_c& job, TextFile& geo, TextFile& un) {
    using namespace mod_data;

    // Section 15: encroachments.
    const Block be{" An error occurred while reading encroachment information"};
    geo_read::label(geo);
    if (size.num_io_encr > 1) {
        job.is_encr = true;
        for (int32_t i = 1; i <= size.num_io_encr - 1; ++i) {
            io_encr& e = io_encr_a(i);
            bool opt = false;
            record(geo, be, [&](FieldCursor& c) {
                e.ns = c.i(8);
                opt = c.l(8);
                e.opt_1 = c.f(8);
                e.opt_2 = c.f(8);
            });
            check_room(geo, e.ns, 0, size.num_node, be, "encroachment node");
            e.opt_3 = opt ? 1 : 0;
            int32_t p = 0;
            do {
                record(geo, be, [&](FieldCursor& c) {
                    for (int k = 0; k < 3 && p < size.num_prof; ++k) {
                        ++p;
                        e.method_a(p) = c.i(8);
                        e.val_a(1, p) = c.f(8);
                        e.val_a(2, p) = c.f(8);
                    }
                });
            } while (p < size.num_prof);
            for (int32_t q = 1; q <= size.num_prof; ++q)
                if (e.method_a(q) > 0) e.is_encr_a(q) = true;
        }
    }

    // Section 16: observed water surfaces.
    const Block bo{" An error occurred while reading observed WSEL information"};
    geo_read::label(geo);
    if (size.num_wsel_obs > 1) {
        int32_t k = 0;
        for (int32_t i = 1; i <= size.num_wsel_obs - 1; ++i) {
            wsel_obs& o = wsel_obs_a(i);
            record(geo, bo, [&](FieldCursor& c) {
                o.ns = c.i(8);
                o.dist = c.f(8);
                o.is_rtc = c.l(8);
            });
            check_room(geo, o.ns, 0, size.num_node, bo, "observation node");
            if (o.is_rtc) {
                check_room(geo, k + 1, 1, size.num_wsel_obs_rtc, bo, "observed rating-curve number");
                ++k;
                o.nrtc = k;
                wsel_obs_rtc& rc = wsel_obs_rtc_a(k);
                int32_t n = 0;
                record(geo, bo, [&](FieldCursor& c) { n = c.i(8); });
                check_room(geo, n, 0, wsel_obs_rtc_max, bo, "observed rating-curve point count");
                rc.num = n;
                const auto v = geo_read::reals_min1(geo, 2L * n, 10, 8, bo);
                geo_read::split_pairs(v, n, rc.stage, rc.q);
            } else {
                const auto v = geo_read::reals_min1(geo, size.num_prof, 10, 8, bo);
                for (int32_t p = 1; p <= size.num_prof; ++p) o.wsel_a(p) = v[p - 1];
            }
        }
    }

    // Section 17: roughness-adjustment tables.
    const Block bm{" An error occurred reading the mannings adjustment information"};
    geo_read::label(geo);
    if (job.is_mann_tab_flow_geo || job.is_mann_tab_seasonal_geo)
        read_mann_tables(geo, bm, job.num_mann_tab_flow_geo, mann_tab_flow_geo_a, job.num_mann_tab_seasonal_geo,
                         mann_tab_seasonal_geo_a);
    if (job.is_mann_tab_flow_plan || job.is_mann_tab_seasonal_plan)
        read_mann_tables(un, bm, job.num_mann_tab_flow_plan, mann_tab_flow_plan_a, job.num_mann_tab_seasonal_plan,
                         mann_tab_seasonal_plan_a);

    // Section 18: levee breaches.
    const Block bb{" An error occurred while reading the levee breach information"};
    geo_read::label(geo);
    if (!job.is_post_processor) {
        md_init_levee_breach(1);
        return;
    }
    int32_t n = 0;
    record(geo, bb, [&](FieldCursor& c) { n = c.i(8); });
    job.num_levee_breach = n;
    if (n < 1) {
        md_init_levee_breach(1);
        return;
    }
    check_room(geo, n, 1, 100000, bb, "levee breach count");
    md_init_levee_breach(n);
    mod_profile::md_prof_levee_breach_init(n);
    read_breach_values::value_2_a.allocate(n);
    read_breach_values::value_3_a.allocate(n);
    for (int32_t i = 1; i <= n; ++i) {
        breach_i& b = levee_breach_a(i);
        levee_breach_prof& r = mod_profile::levee_breach_prof_a(i);
        record(geo, bb, [&](FieldCursor& c) {
            b.w15 = c.i(8);
            b.sta_cl_in = c.f(8);
            read_breach_values::value_2_a(i) = c.f(8);
            read_breach_values::value_3_a(i) = c.f(8);
        });
        check_room(geo, b.w15, 0, size.num_node, bb, "breach structure node");
        b.breach_pt = i;
        for (int32_t p = 1; p <= job.num_prof; ++p) {
            record(geo, bb, [&](FieldCursor& c) {
                r.width_prof_a(p) = c.f(8);
                r.bottom_prof_a(p) = c.f(8);
                r.pipe_top_prof_a(p) = c.f(8);
                r.ss_left_prof_a(p) = c.f(8);
                r.ss_right_prof_a(p) = c.f(8);
                r.is_pipe_prof_a(p) = c.l(8);
            });
            b.sta_cl = b.sta_cl_in;
            b.is_prof = true;
            b.w22 = 0;
            const float v1 = r.width_prof_a(p);
            r.is_active_prof_a(p) = v1 > 0.0f && v1 < 3.0e38f;
        }
    }
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(read_breach_values::value_2_a, read_breach_values::value_3_a);
}  // namespace wep
