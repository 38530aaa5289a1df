// Pump stations: header (14 fields), flows per profile, rules, a discarded line, then
// per group: group line, pumps on per profile, curve (flow, head) pairs, pump lines.
#include "input/read_pump.h"
#include "input/read_rules.h"

#include <string>

#include "core/markers.h"
#include "input/read_geometry_common.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"

namespace wep {

using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

// Fills the station and its groups in file order and moves the model-wide counters in total as it
// goes, so stations have to be read in sequence. nd.type_pt takes the station number, through
// which the rule readers find the station.
void read_pump(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, node& nd) {
    using namespace mod_data;
    const auto bh = error_block(" An error occurred while reading the header information for a pump", rs, reach);
    const auto bp =
        error_block(" An error occurred while reading the individual pump information for a pump", rs, reach);

    const int32_t k = geo_read::next_number(f, total.num_pump, pump_i_a.ubound(), bh, "pump station number");
    nd.type_pt = k;
    pump_i& ps = pump_i_a(k);
    ps = pump_i{};
    ps.node_no = n;
    ps.np = k;
    ps.end_in.is_q2d = false;
    ps.end_out.is_q2d = false;

    record(f, bh, [&](FieldCursor& c) {
        ps.num_grp = c.i(8);
        ps.loc_in = c.i(8);
        ps.loc_out = c.i(8);
        ps.loc_trig = c.i(8);
        ps.loc_in_r = c.f(8);
        ps.loc_out_r = c.f(8);
        ps.loc_trig_r = c.f(8);
        ps.is_q_first_prof = c.l(8);
        ps.q_tol_ratio = c.f(8);
        ps.wsel_out_min = c.f(8);
        ps.is_rule_pump = c.l(8);
        ps.end_in.ncell = c.i(8);
        ps.end_out.ncell = c.i(8);
        ps.end_trig.ncell = c.i(8);
    });
    check_room(f, ps.num_grp, 0, pump_grp_max, bh, "pump group count");
    check_room(f, ps.loc_in, 1, size.num_node, bh, "inlet node");
    // The outlet may be zero or negative, unlike the inlet, so loc_out needs a test before it
    // serves as a node index.
    check_room(f, ps.loc_out, -2147483647L, size.num_node, bh, "outlet node");
    check_room(f, ps.loc_trig, 0, size.num_node, bh, "reference node");
    if (ps.wsel_out_min >= 1.0e38f) ps.wsel_out_min = -undefined;
    // Has to follow the range test that lets 0 through: a station without a reference node takes
    // its inlet, already known to lie in 1 to num_node.
    if (ps.loc_trig == 0) ps.loc_trig = ps.loc_in;

    if (ps.is_q_first_prof) {
        // Taken before the next line raises is_split_opt; afterwards the negation would give false
        // whatever the earlier state.
        job.w72 = !job.is_split_opt;
        job.is_split_opt = true;
        geo_read::profile_values(f, job.num_prof, mod_profile::pump_q_out_first_prof_a, k, bp, "pump flows",
                                 "pump station");
    }
    if (ps.is_rule_pump) {
        geo_read::label(f);
        ps.nrule_pump = ++total.num_rule_pump_con;
        read_rule_pump(reach, rs, nd, f, k, ps.nrule_pump);
    }
    geo_read::label(f);

    for (int32_t g = 1; g <= ps.num_grp; ++g) {
        pump_grp grp;
        // The number runs over the groups of the whole model, not of this station, because
        // pump_num_prof_on_a is indexed by it.
        grp.ngrp = ++total.num_pump_grp;
        record(f, bp, [&](FieldCursor& c) {
            grp.name = c.a(16);
            grp.num_pump = c.i(8);
            grp.num_pt = c.i(8);
            grp.is_start_at_off = c.l(8);
            grp.is_on_prof = c.l(8);
            grp.t_start = c.f(8);
            grp.t_stop = c.f(8);
        });
        check_room(f, grp.num_pump, 0, pump_per_grp, bp, "pump count");
        check_room(f, grp.num_pt, 0, pump_curve_max, bp, "head-flow curve point count");
        // Minutes become hours, 90 giving 1.5. A value of 1.0e38 or more means missing and stays
        // undivided, or later tests against that limit would take it for a time.
        if (grp.t_start < 1.0e38f) grp.t_start /= 60.0f;
        if (grp.t_stop < 1.0e38f) grp.t_stop /= 60.0f;
        if (grp.is_on_prof) {
            auto& na = mod_profile::pump_num_prof_on_a;
            if (job.num_prof > 0) {
                check_room(f, job.num_prof, 0, na.ubound(1), bp, "profile count of the pumps on");
                check_room(f, grp.ngrp, 1, na.ubound(2), bp, "pump group of the pumps on");
            }
            const auto v = geo_read::ints(f, job.num_prof, 10, 8, bp);
            // With no profiles the file still holds one record here; without this read the curve
            // would start on the wrong line.
            if (job.num_prof < 1) record(f, bp, [](FieldCursor&) {});
            for (int32_t p = 1; p <= job.num_prof; ++p) na(p, grp.ngrp) = v[p - 1];
        }
        // Flow and head alternate in one list: 3 points need six values, and point 2 takes cv[2]
        // as flow and cv[3] as head.
        const auto cv = geo_read::reals_min1(f, 2L * grp.num_pt, 10, 8, bp);
        for (int32_t j = 1; j <= grp.num_pt; ++j) {
            grp.flow_a(j) = cv[2 * (j - 1)];
            grp.head_a(j) = cv[2 * (j - 1) + 1];
        }
        if (grp.num_pt == 1) pump_one_point_curve(grp);
        for (int32_t p = 1; p <= grp.num_pump; ++p) {
            pump_sub& pu = grp.pump(p);
            record(f, bp, [&](FieldCursor& c) {
                pu.name = c.a(16);
                pu.el_on = c.f(8);
                pu.el_off = c.f(8);
            });
            // True for a pump that turns on at 10 and off at 12; equal elevations give false.
            pu.is_rev = pu.el_off > pu.el_on;
        }
        ps.grp(g) = grp;
    }
    ps.name = nd.node_name;
    total.op_pos += ps.num_grp + 2;
}

}  // namespace wep
