// Culvert openings and culvert groups.
#include "input/read_culvert.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "input/read_geometry_common.h"
#include "state/mod_data.h"
#include "state/profile_results.h"

namespace wep {

using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

namespace {
// Each text names the stage of the opening being read. A range check uses the text of the record
// its value came from, so an unreadable field and a bad value point to the same place.
const char* const msg_open = " An error occurred while reading the number of culvert groups and/or the deck lengths";
const char* const msg_id = " An error occurred while reading the type, number, and/or name of a particular culvert";
const char* const msg_chart = " An error occurred while reading the chart, scale, and/or control information";
const char* const msg_misc = " An error occurred while reading miscellaneous information a particular culvert";
const char* const msg_cl = " An error occurred while reading the centerline of a particular culvert";
const char* const msg_tab = " An error occurred while reading the culvert hydraulic table information";
}  // namespace

// Bounds n first and then the last index the groups will take: first 5 and n 3 give 7, which may
// not exceed room. With n 0 the last index is first - 1, which the lower limit admits, so an empty
// list passes.
void read_clv_check(std::string_view reach, std::string_view rs, const TextFile& f, int32_t n, int32_t first,
                    int32_t room) {
    const auto b = error_block(msg_id, rs, reach);
    check_room(f, n, 0, room, b, "culvert group count");
    check_room(f, static_cast<long>(first) + n - 1, first - 1, room, b, "last culvert group");
}

// Reads one group in file order: identification, chart, dimensions, barrel centrelines and, for
// shape 9, a property table. Each count is checked before it sizes a later read, and the effective
// inverts and rise are derived here from the fill depth.
void read_clv_one(std::string_view reach, std::string_view rs, TextFile& f, clvrt_i& g, bool check_length) {
    g.clv_w1 = 0;
    g.clv_w2 = 0;
    record(f, error_block(msg_id, rs, reach), [&](FieldCursor& c) {
        g.shape = c.i(8);
        g.num_barrel = c.i(8);
        g.name = c.a(12);
        // The name takes 12 columns of a 16-column slot. Skipping the other 4 puts is_filled at
        // column 33, after 8 + 8 + 16.
        c.skip(4);
        g.is_filled = c.l(8);
        g.depth_fill = c.f(8);
        g.depth_n_bottom = c.f(8);
        g.is_mann_bottom = c.l(8);
        g.mann_n_bottom = c.f(8);
    });
    check_room(f, g.shape, 1, 9, error_block(msg_id, rs, reach), "culvert shape code");
    // Must come before the centreline read, where this count sets how many stations are taken from
    // the file.
    check_room(f, g.num_barrel, 0, clvrt_barrel_max, error_block(msg_id, rs, reach), "barrel count");
    record(f, error_block(msg_chart, rs, reach), [&](FieldCursor& c) {
        g.chart = c.i(8);
        g.scale = c.i(8);
        g.n_iter_max = c.i(8);
        g.control_mode = c.i(8);
    });
    geo_read::check_at_most(f, g.n_iter_max, geo_read::trial_limit, error_block(msg_chart, rs, reach),
                            "iteration limit of the culvert and weir flow split");
    record(f, error_block(msg_misc, rs, reach), [&](FieldCursor& c) {
        g.mann_n = c.f(8);
        g.ke = c.f(8);
        g.kx = c.f(8);
        g.rise = c.f(8);
        g.span = c.f(8);
        g.length = c.f(8);
        g.inv_us = c.f(8);
        g.inv_ds = c.f(8);
        g.el_tol = c.f(8);
        g.clv_r11 = c.f(8);
        g.q_tol_ratio = c.f(8);
    });
    // The barrel's size: its area, perimeter and the depths of every flow regime scale with
    // the rise (the shapes divide by it), and its slope is the drop over the length along it,
    // drop / (length^2 - drop^2)^0.5: a rise that is not positive leaves no barrel, a length
    // not greater than the drop no slope.
    {
        const auto bm = error_block(msg_misc, rs, reach);
        geo_read::check_within(f, g.rise, 1.0e-6f, geo_read::station_limit, bm, "culvert rise");
        geo_read::check_within(f, g.span, 0.0f, geo_read::station_limit, bm, "culvert span");
        // The absolute difference lets a barrel rise downstream: inverts 100 and 102 give a drop
        // of 2, just as 102 and 100 do.
        const float drop = std::fabs(g.inv_us - g.inv_ds);
        // Written as a negated condition so that a length that is not a number fails as well.
        // Without check_length the length passes unchecked here.
        if (check_length && !(g.length > drop && g.length <= geo_read::station_limit)) {
            std::ostringstream t;
            t << "culvert length " << g.length << " is not greater than the drop " << drop << " between its inverts";
            geo_read::stop_at(f, bm, t.str());
        }
    }
    // The fill depth counts only when is_filled is set, whatever the field holds. Fill raises both
    // inverts and takes the same amount off the rise: rise 6, upstream invert 100 and fill 1 give
    // an effective invert of 101 and an effective rise of 5. The entered rise and inverts stay as
    // read.
    const float fill = g.is_filled ? g.depth_fill : 0.0f;
    g.inv_us_eff = g.inv_us_eff2 = g.inv_us + fill;
    g.inv_ds_eff = g.inv_ds_eff2 = g.inv_ds + fill;
    g.rise_eff = g.rise - fill;
    g.inv_eff_max = std::max(g.inv_us_eff, g.inv_ds_eff);
    // Each barrel has an upstream and a downstream station, so 3 barrels need 6 values.
    const auto v = geo_read::reals_min1(f, 2L * g.num_barrel, 10, 8, error_block(msg_cl, rs, reach));
    geo_read::split_pairs(v, g.num_barrel, g.sta_us, g.sta_ds);
    g.num_barrel_c = g.num_barrel;
    if (g.shape == 9) {
        const auto bt = error_block(msg_tab, rs, reach);
        // Tables of all groups share one array. The group keeps only its table's number, drawn
        // from the running total and bounded by the array's size.
        g.ntab = geo_read::next_number(f, mod_data::total.num_clvrt_tab, mod_data::clvrt_tab_a.ubound(), bt,
                                       "culvert table number");
        clvrt_tab& t = mod_data::clvrt_tab_a(g.ntab);
        int32_t n = 0;
        record(f, bt, [&](FieldCursor& c) { n = c.i(8); });
        // The low limit lets zero and negative counts through as an empty table; only too many
        // rows are refused.
        check_room(f, n, -2147483647L, clvrt_tab_rows, bt, "culvert table row count");
        t.num_row = n;
        // An empty table still has one record in the file. It is read and dropped so that the next
        // read starts at the right line.
        if (n < 1) record(f, bt, [](FieldCursor&) {});
        for (int32_t k = 1; k <= n; ++k)
            record(f, bt, [&](FieldCursor& c) {
                for (int col = 1; col <= 5; ++col) t.tab_col(k, col) = c.f(8);
            });
    }
}

// Reads the opening record, then the connection record and its flows if there is a connection,
// then the culvert groups. The groups start at index total.num_clvrt, which is used here but not
// advanced, so the caller must set it before the call and move it on afterwards.
void read_cuv(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t ncuv, cuv_i& op) {
    using mod_data::total;
    const auto b = error_block(msg_open, rs, reach);
    // Gives the connection fields a defined state for an opening without a connection, whose
    // record is absent from the file.
    op.sc.is_sc_node = false;
    op.sc.is_q_first_prof = false;
    op.sc.is_sa_us = false;
    op.sc.is_sa_ds = false;
    op.w_a = 0;
    op.w_b = 0;
    float d1 = 0, d2 = 0, d3 = 0;
    record(f, b, [&](FieldCursor& c) {
        op.num_clv = c.i(8);
        d1 = c.f(8);
        d2 = c.f(8);
        d3 = c.f(8);
        op.is_sc = c.l(8);
        op.cuv_l2 = c.l(8);
        op.cuv_l3 = c.l(8);
        op.cuv_r4 = c.f(8);
        op.cuv_r5 = c.f(8);
    });
    // A crossing has 1 to 10 culvert groups (its group records are copied into 10 slots).
    check_room(f, op.num_clv, 1, 10, b, "culvert group count");
    // The record's order is reversed: lengths 10, 20, 30 are stored as 30, 20, 10.
    op.deck_len(1) = d3;  // kept third, second, first
    op.deck_len(2) = d2;
    op.deck_len(3) = d1;
    if (op.is_sc) {
        record(f, b, [&](FieldCursor& c) {
            op.sc.node_us_in = c.i(8);
            op.sc.node_ds_in = c.i(8);
            op.sc.is_q_first_prof = c.l(8);
            op.sc.q_tol_ratio = c.f(8);
            op.sc.sc_r1 = c.f(8);
            op.iter_max_c = c.i(8);
            op.sc.w_a(1) = c.i(8);
        });
        check_room(f, op.sc.node_us_in, 0, mod_data::size.num_node, b, "upstream node of the connection");
        check_room(f, op.sc.node_ds_in, 0, mod_data::size.num_node, b, "downstream node of the connection");
        op.sc.ncuv = ncuv;
        if (op.sc.is_q_first_prof) {
            // w72 records whether the split-flow switch was still off, so it must be taken before
            // the next line turns the switch on.
            job.w72 = !job.is_split_opt;
            job.is_split_opt = true;
        }
        op.sc.nsp = total.num_conn;
        // The per-profile flows are present in the file only with this flag, and they stand before
        // the culvert groups. Reading them on any other condition would shift every record after
        // them.
        if (op.sc.is_q_first_prof) {
            geo_read::profile_values(f, job.num_prof, mod_profile::c_sc_q_out_first_prof_a, ncuv, b,
                                     "first-guess flows", "culvert opening");
        }
    } else {
        op.sc.is_q_first_prof = false;
    }
    op.nclv = total.num_clvrt;
    read_clv(reach, rs, f, op.num_clv, op.nclv, mod_data::clvrt_i_a,
             static_cast<int32_t>(mod_data::clvrt_i_a.ubound()));
}

}  // namespace wep
