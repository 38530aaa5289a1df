// Plan header section 12 (geometry/plan run file): one block per junction with its
// upstream and downstream reaches (with branch angles for multi-reach lists), the
// momentum line, and the lengths across the junction.
#include <algorithm>
#include <string>

#include "input/read_geometry_common.h"
#include "input/read_plan_header.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/run_options.h"

namespace wep {


using geo_read::Block;
using geo_read::check_room;
using geo_read::record;

// Reads the junction blocks one after another, each in the order header, upstream reaches,
// downstream reaches, momentum line and lengths. The two reach counts from the header control how
// many records the lists and the length table occupy. The job's split-flow switches are reset here
// and then updated by junctions, and the inline and lateral structure readers update the same
// switches, so a call after those readers would erase what they recorded.
void read_beg_junctions(job_c& job, TextFile& geo) {
    using mod_data::junction;
    const std::string msg_head = " An error occurred while reading header information for junction #";
    const std::string msg_reach = " An error occurred while reading reach connecting information for junction #";
    const std::string msg_mom = " An error occurred while reading momentum information for junction #";
    const std::string msg_len = " An error occurred while reading length information for junction #";

    job.is_split_opt = false;
    job.w72 = true;  // at most one split-flow member so far
    geo_read::label(geo);
    for (int32_t j = 1; j <= job.num_junction; ++j) {
        ::wep::junction& jn = junction(j);
        const std::string num = geo_read::iw(j, 4);
        const Block bh{msg_head + num}, br{msg_reach + num}, bm{msg_mom + num}, bl{msg_len + num};
        jn.is_split_opt = false;
        record(geo, bh, [&](FieldCursor& c) {
            jn.is_momentum = c.l(8);
            jn.num_us = c.i(8);
            jn.num_ds = c.i(8);
            jn.is_split_opt = c.l(8);
            jn.w49 = c.f(8);
            jn.is_std_step = c.l(8);
        });
        // a junction joins at least one reach on each side; the later passes take the
        // first reach of each list
        check_room(geo, jn.num_us, 1, junction_reach_max, br, "upstream reach count");
        check_room(geo, jn.num_ds, 1, junction_reach_max, br, "downstream reach count");
        // One such junction is enough to set this model-wide switch, and nothing in the loop
        // clears it again.
        if (jn.is_std_step) mod_un_con::is_junction_standard_step = true;
        if (jn.is_split_opt) {
            // Uses the switch's old value: the first split junction leaves w72 true, a second one
            // makes it false.
            job.w72 = !job.is_split_opt;
            job.is_split_opt = true;
        }
        // One reach list: a single number, or (reach, angle) pairs five to a line.
        auto read_list = [&](int32_t count, bool& is_multi, Fixed1<int32_t, 5>& reach_no) {
            // A single reach is written without an angle, so branch_angle is left untouched in
            // this case.
            if (count < 2) {
                is_multi = false;
                record(geo, br, [&](FieldCursor& c) { reach_no(1) = c.i(8); });
                check_room(geo, reach_no(1), 1, job.num_reach, br, "reach number");
                return;
            }
            is_multi = true;
            int32_t i = 0;
            // The counter i runs on across records, while the inner limit of five pairs starts
            // afresh on each line.
            while (i < count)
                record(geo, br, [&](FieldCursor& c) {
                    for (int k = 0; k < 5 && i < count; ++k) {
                        ++i;
                        reach_no(i) = c.i(8);
                        // Both lists share this array, filled from index 1, so after two
                        // multi-reach lists it holds downstream angles in the places both lists
                        // use. The momentum method is refused for that combination below.
                        jn.branch_angle(i) = c.f(8);
                    }
                });
            for (int32_t k = 1; k <= count; ++k)
                check_room(geo, reach_no(k), 1, job.num_reach, br, "reach number");
        };
        read_list(jn.num_us, jn.is_multi_us, jn.reach_us);
        read_list(jn.num_ds, jn.is_multi_ds, jn.reach_ds);
        if (jn.is_momentum) {
            record(geo, bm, [&](FieldCursor& c) {
                jn.w85 = c.i(8);
                jn.w97 = c.l(8);
                jn.w98 = c.l(8);
                jn.w47 = c.f(8);
                jn.w48 = c.f(8);
            });
            if (jn.num_us > 1 && jn.num_ds > 1)
                mod_writ::error_stop(std::vector<std::string>{
                    "The momentum method may not be used for for junctions with both multiple upstream",
                    "and downstream reaches", "SUBROUTINE READ_BEG"});
        }
        auto& len = jn.length;
        // The table has one row for each reach on the larger side, three rows to a record. Three
        // upstream reaches and one downstream need one record; four upstream need two.
        const int32_t m = std::max(jn.num_us, jn.num_ds);
        int32_t i = 0;
        do {
            record(geo, bl, [&](FieldCursor& c) {
                for (int k = 0; k < 3 && i < m; ++k) {
                    ++i;
                    for (int col = 1; col <= 3; ++col) len(i, col) = c.f(8);
                }
            });
        } while (i < m);
        // Cleared first because a side with a single reach gets no lengths of its own below.
        jn.us_length.fill(0.0f);
        jn.ds_length.fill(0.0f);
        // The second column supplies all the copies. With 2 upstream reaches and 1 downstream,
        // len_a and us_length both receive rows 1 and 2, and ds_length stays zero.
        for (int32_t k = 1; k <= m; ++k) jn.len_a(k) = len(k, 2);
        if (jn.num_us > 1)
            for (int32_t k = 1; k <= jn.num_us; ++k) jn.us_length(k) = len(k, 2);
        if (jn.num_ds > 1)
            for (int32_t k = 1; k <= jn.num_ds; ++k) jn.ds_length(k) = len(k, 2);
    }
}

}  // namespace wep
