// Start values of a lateral structure and the values read back from an earlier run.
#include "structures/lateral_start.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/text.h"
#include "input/hdf_read.h"
#include "services/store_wrappers.h"
#include "hydraulics/steady_records.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "structures/lateral_steady_node.h"
#include "structures/lateral_totals.h"
#include "structures/lateral_weir_breach.h"
#include "structures/lateral_setup.h"

namespace wep {
namespace {

// Builds the values a lateral structure's computation begins from, and reads back breach openings
// and 2D cell water surfaces from an earlier run. lw_beg_record turns a structure record into the
// input, runs lw_beg on the steady state or on a temporary one, and copies the elevations out.
// lw_beg cuts an open breach first, because the crest lines and the lowest elevations come from
// the cut crest. The readers share the time index mod_lw::ntd_pt: a search must place it before a
// single row is read, and it moves forward until something resets it to 1.
constexpr float float_max = std::numeric_limits<float>::max();

std::string start_file_name(hid_t obj) {
    // The first call only asks for the length, which excludes the terminator, so the buffer gets
    // one character more and is cut back afterwards. Without a name, "?" still lets the error
    // message be built.
    const ssize_t n = H5Fget_name(obj, nullptr, 0);
    if (n <= 0) return "?";
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    H5Fget_name(obj, s.data(), s.size());
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// The extent of a two-dimensional dataset; any other rank, or a shape that `ok` refuses,
// stops the run naming the file, the dataset and both shapes.
template <class Ok>
std::array<hsize_t, 2> start_dims(const HdfReader& rd, hid_t dset, hid_t space, Ok ok, const std::string& expected) {
    std::array<hsize_t, 2> d{0, 0};
    // An invalid dataspace takes the same failure path as a rank that cannot be read.
    const int rank = space > 0 ? H5Sget_simple_extent_ndims(space) : -1;
    if (rank < 0) rd.fail("plan file \"" + start_file_name(dset) + "\": the shape of " + hdf_dataset_label(dset) +
                          " cannot be read");
    std::string found = "rank " + std::to_string(rank);
    // The extents are read at rank 2 alone because d has room for two; a higher rank would write
    // past it.
    if (rank == 2) {
        if (H5Sget_simple_extent_dims(space, d.data(), nullptr) < 0)
            rd.fail("plan file \"" + start_file_name(dset) + "\": the shape of " + hdf_dataset_label(dset) +
                    " cannot be read");
        if (ok(d[0], d[1])) return d;
        found = std::to_string(d[0]) + " x " + std::to_string(d[1]);
    }
    rd.fail("plan file \"" + start_file_name(dset) + "\": " + hdf_dataset_label(dset) + " is " + found +
            "; expected " + expected);
}

// Reads `count` reals of row `row` (0-based) of a two-dimensional dataset into v.
void start_read_row(const HdfReader& rd, hid_t dset, hid_t space, hsize_t row, hsize_t count, float* v) {
    // The file selection is one row by count columns while memory is a plain list of count values;
    // HDF5 needs only the element totals to agree. v must already hold count floats. The selection
    // stays on the caller's dataspace until the next call replaces it.
    const hsize_t start[2] = {row, 0}, cnt[2] = {1, count};
    if (H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, cnt, nullptr) < 0)
        rd.fail("plan file \"" + start_file_name(dset) + "\": row " + std::to_string(row + 1) + " of " +
                hdf_dataset_label(dset) + " cannot be selected");
    const HdfId mem(H5Screate_simple(1, &count, nullptr));
    if (mem < 0 || H5Dread(dset, H5T_NATIVE_FLOAT, mem, space, H5P_DEFAULT, v) < 0)
        rd.fail("plan file \"" + start_file_name(dset) + "\": row " + std::to_string(row + 1) + " of " +
                hdf_dataset_label(dset) + " cannot be read");
}

std::string start_rows_text(int32_t rows, const std::string& cols) { return std::to_string(rows) + " x " + cols; }

// One 2D side: the highest value of each cell over the run (profile 1) or the row found.
void start_side_cells(const HdfReader& rd, bool is_first, hid_t dset, hid_t space, int n_cells,
                      std::vector<float>& ws_cell) {
    // A side with fewer than two face points has no cells, so it passes before its missing dataset
    // could stop the run.
    if (n_cells <= 0) return;
    if (dset <= 0 || space <= 0) rd.fail("the earlier results of a lateral structure with a 2D side lack its cell water surfaces");
    // hsize_t is unsigned, so a negative count would turn into a huge row number without the
    // clamp.
    const auto rows = static_cast<hsize_t>(std::max(mod_lw::num_time_date, 0));
    const auto cols = static_cast<hsize_t>(n_cells);
    start_dims(
        rd, dset, space, [&](hsize_t r, hsize_t k) { return r == rows && k == cols; },
        start_rows_text(mod_lw::num_time_date, std::to_string(n_cells)));
    // The list only grows; entries beyond this side's cells keep their values.
    if (ws_cell.size() < cols) ws_cell.resize(cols, undefined);
    const float si = mod_data::si_feet;
    if (is_first) {
        // The whole table is read at once in row order, so cell k of row r sits at r * cols + k:
        // with 5 cells, row 2 and cell 3 give index 13.
        std::vector<float> all(static_cast<std::size_t>(rows * cols));
        if (rows > 0 && H5Dread(dset, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data()) < 0)
            rd.fail("plan file \"" + start_file_name(dset) + "\": " + hdf_dataset_label(dset) + " cannot be read");
        for (hsize_t k = 0; k < cols; ++k) {
            // With no rows the result stays at -float_max. A NaN loses the comparison in std::max
            // and is passed over.
            float m = -float_max;
            for (hsize_t r = 0; r < rows; ++r) m = std::max(m, all[static_cast<std::size_t>(r * cols + k)] / si);
            ws_cell[static_cast<std::size_t>(k)] = m;
        }
    } else {
        // ntd_pt is 1-based and must hold the match of the time search. The row goes straight into
        // ws_cell, sized above, and is converted in place.
        start_read_row(rd, dset, space, static_cast<hsize_t>(mod_lw::ntd_pt - 1), cols, ws_cell.data());
        for (hsize_t k = 0; k < cols; ++k) ws_cell[static_cast<std::size_t>(k)] /= si;
    }
}

// The breach switches the start state reads.
struct brch_flags {
    bool is_on = false, is_pipe = false, is_mult = false;
    float el_bot = 0.0f, el_bot_mult = 0.0f;
};
brch_flags flags_of(const breach_i& br) {
    // Piping counts only while the breach is active. The secondary switch is passed on as it
    // stands, since lw_beg looks at it only under piping.
    return {br.is_active, br.is_active && br.is_piping, br.is_second, br.elev, br.elev_2};
}

// A breach that has started: its secondary opening from the earlier run at the profile's time,
// then the working crest rebuilt from the structure's crest under the open opening(s). While
// the only opening is a pipe, the crest stays as it is (the pipe passes the piping flow); while
// the secondary opening is a pipe, the first opening alone lowers the crest.
void lw_beg_breach(const lw_start_in& in, lw_calc& c, lw_start_out& out) {
    breach_i& br = *in.breach;
    // Comes before the tests below because it can set both is_second and is_piping, which decide
    // whether the crest is cut and by which openings.
    if (in.earlier != nullptr) lw_q_beg_breach_hdf(in.n_prof, in.prof_name, *in.earlier, br);
    if (br.is_piping && !br.is_second) return;
    // One point makes no crest line; is_crest_cut stays false and lw_beg goes on with the uncut
    // working crest.
    if (std::min(in.base_sta.size(), in.base_el.size()) < 2) return;
    const lat_profile base = crest_of(in.base_sta, in.base_el);
    const lw_breach_shape first{br.width, br.elev, br.ss_left, br.ss_right};
    const lw_breach_shape second{br.width_2, br.elev_2, br.ss_left_2, br.ss_right_2};
    const bool both = br.is_second && !br.is_piping;
    lat_profile working;
    // The centre station is shifted into the working stationing: 350 with an offset of 100 becomes
    // 250. The second opening is passed only when it is not a pipe.
    const lw_breach_cut cut =
        lw_breach_crest(base, br.sta_cl - in.sta_offset, first, both ? &second : nullptr, in.hw_sta, in.tw_sta, working,
                        in.ground != nullptr ? *in.ground : lw_breach_ground{});
    c.brch_sta_l = cut.edges.left;
    c.brch_sta_r = cut.edges.right;
    out.is_crest_cut = true;
    // The profile arrays are 1-based, so the copy starts at element 1 and takes num_pt values;
    // working itself ends with this function.
    out.wcrest_sta.assign(&working.sta_a(1), &working.sta_a(1) + working.num_pt);
    out.wcrest_el.assign(&working.elev_a(1), &working.elev_a(1) + working.num_pt);
    out.is_brch_span = cut.is_span;
    // Without a span brch_sta1 and brch_sta2 keep old values, so is_brch_span must be checked
    // before they are used.
    if (cut.is_span) {
        out.brch_sta1 = cut.sta1;
        out.brch_sta2 = cut.sta2;
    }
}

}  // namespace

// When the crest is not recomputed, crest_a and crest_c in out and elmin_weir in c stay as the
// caller passed them, so they must hold usable values beforehand.
void lw_beg(const lw_start_in& in, const lw_layout& l, lw_calc& c, lw_start_out& out) {
    c.brch_sta_l = c.brch_sta_r = undefined;
    out.is_crest_cut = out.is_brch_span = false;
    if (in.breach != nullptr && in.breach->is_active) lw_beg_breach(in, c, out);
    // Taken after the breach step, which may have changed the secondary and piping switches in the
    // block.
    const brch_flags brch = in.breach != nullptr ? flags_of(*in.breach)
                                                 : brch_flags{in.is_brch_on, in.is_brch_pipe, in.is_brch_mult,
                                                              in.brch_el_bot, in.brch_el_bot_mult};
    // The secondary opening's bottom replaces the first one's: with bottoms 10 and 8 the pipe
    // starts at 8. Without piping el_pipe keeps its value.
    if (brch.is_pipe) c.el_pipe = brch.is_mult ? brch.el_bot_mult : brch.el_bot;

    // undefined is a very large number, so it starts the minimum and remains when there are no
    // culverts. Each group counts with its higher end, which the water has to clear: inverts
    // 100/98 and 97/99 give 100 and 99, hence 99.
    c.el_clv_min = undefined;
    c.q_hist.fill(0.0f);
    for (std::size_t k = 0; k < in.clv_inv_in.size() && k < in.clv_inv_out.size(); ++k)
        c.el_clv_min = std::min(c.el_clv_min, std::max(in.clv_inv_in[k], in.clv_inv_out[k]));

    // A curve not keyed by stage gets -undefined, which wins the final minimum and so removes any
    // elevation threshold. With no curve, undefined drops out of it.
    c.elmin_lrc = !in.is_lrc ? undefined : (!in.is_lrc_stage ? -undefined : in.lrc_stage_first);

    auto zero = [](std::vector<float>& v) { std::fill(v.begin(), v.end(), 0.0f); };
    // Steady trials and the initial conditions keep these flows and totals from the preceding
    // pass; only the unsteady computation proper starts them at zero.
    if (in.is_unsteady && !in.is_unsteady_ic) {
        for (auto* v : {&c.hw_cell_q, &c.tw_cell_q, &c.hw_cell_area, &c.tw_cell_area, &c.q_sta, &c.q_sta_hw,
                        &c.q_sta_tw, &c.seg_area_hw, &c.area_sta_tw})
            zero(*v);
        c.q_remote_us = c.q_remote_ds = c.q_lrc_total = 0.0f;
        c.q_assumed = c.q_total = 0.0f;
    }
    for (auto* v : {&c.area_sta_hw, &c.q_weir_sta, &c.q_gate_sta_hw, &c.q_gate_sta_tw, &c.q_clv_sta_hw,
                    &c.q_clv_sta_tw, &c.q_pipe_sta, &c.q_sta_assumed, &c.q_sta_steady, &c.dqdz_hw_sta,
                    &c.dqdz_tw_sta})
        zero(*v);

    // The bracket of the steady outflow trials.
    c.q_hi = in.flow;
    // A tailwater reach can give back no more than it carries. With 1000 at the node and 300 in
    // that reach the bracket is -300 to 1000; without a reach it is -2000 to 1000.
    c.q_lo = in.is_tw_reach ? -in.flow_tw_us : -2.0f * in.flow;
    c.n_above = c.n_below = 0;

    // The initial flow, spread evenly over the segments.
    const int n_seg = l.n_seg();
    // Only the first trial is seeded, so later trials keep the flows already found. Zero or a
    // value at the undefined limit means no initial flow, and a layout without segments would
    // divide by zero.
    if (in.q_init != 0.0f && in.q_init < defined_limit && in.n_trial == 0 && n_seg >= 1) {
        c.q_total = c.q_assumed = in.q_init;
        // The bracket is widened to contain the starting flow: 1200 against a node flow of 1000
        // raises q_hi to 1200.
        c.q_hi = std::max(c.q_hi, in.q_init);
        c.q_lo = std::min(c.q_lo, in.q_init);
        // The shares ignore segment length: 120 over 4 segments gives 30 each, entered as -30 on
        // the tailwater side because water leaving one side enters the other.
        const float q = in.q_init / static_cast<float>(n_seg);
        for (int j = 0; j < n_seg; ++j) {
            c.q_sta[static_cast<std::size_t>(j)] = c.q_sta_hw[static_cast<std::size_t>(j)] = q;
            c.q_sta_tw[static_cast<std::size_t>(j)] = -q;
        }
        lw_out own;
        lw_q_sum(l, c, own, false, in.rule);
    }

    // The crest lines and the lowest crest elevation (of the cut crest once a breach is open).
    if (in.npr < 2 || brch.is_on) {
        const std::span<const float> ws = out.is_crest_cut ? std::span<const float>(out.wcrest_sta) : in.wcrest_sta;
        const std::span<const float> we = out.is_crest_cut ? std::span<const float>(out.wcrest_el) : in.wcrest_el;
        const std::size_t n = std::min(ws.size(), we.size());
        float el = float_max;
        // n points make n - 1 segments; the test keeps the unsigned subtraction from wrapping on
        // an empty crest.
        out.crest_a.assign(n > 0 ? n - 1 : 0, undefined);
        out.crest_c.assign(n > 0 ? n - 1 : 0, 0.0f);
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const float x1 = ws[j], x2 = ws[j + 1];
            const float y1 = we[j], y2 = we[j + 1];
            // Done before the skip below, so the ends of a vertical segment still count towards
            // the lowest crest point.
            el = std::min({el, y1, y2});
            // Skipped segments keep the preset undefined slope, and equal stations never reach the
            // division.
            if (y1 >= defined_limit || y2 >= defined_limit || x2 <= x1) continue;
            // From (10, 12) to (30, 8) the slope is 4 / -20 = -0.2 and the constant 12 + 2 = 14,
            // which gives 8 again at station 30.
            out.crest_a[j] = (y1 - y2) / (x1 - x2);
            out.crest_c[j] = y1 - out.crest_a[j] * x1;
        }
        // With fewer than two points the crest stays out of the overall minimum.
        c.elmin_weir = n < 2 ? undefined : el;
    }

    out.elmin_gate = undefined;
    for (float e : in.gate_inv) out.elmin_gate = std::min(out.elmin_gate, e);
    c.el_gate_min = out.elmin_gate;
    // All four terms must be set by now. Absent parts are undefined and lose: a crest at 105 and a
    // gate at 98 alone give 98.
    c.elmin_all = std::min({c.elmin_weir, out.elmin_gate, c.el_clv_min, c.elmin_lrc});
}

namespace {
std::span<const float> crest_points(const std::vector<float>& v, int32_t n) {
    // The count is held between 0 and the list's size. The span only views v, which must outlive
    // it and not be resized.
    return {v.data(), static_cast<std::size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(v.size())))};
}
// A node number outside the table counts as zero flow instead of being looked up.
float node_q(int32_t ns) { return ns >= 1 && ns <= mod_data::node_a.ubound() ? mod_data::node_a(ns).q : 0.0f; }
}  // namespace

void lw_start_breach(const breach_i& br, lw_start_in& in) {
    // lw_beg uses these switches only when the input has no breach block; with one, it derives
    // them again from the block.
    const brch_flags f = flags_of(br);
    in.is_brch_on = f.is_on;
    in.is_brch_pipe = f.is_pipe;
    in.is_brch_mult = f.is_mult;
    in.brch_el_bot = f.el_bot;
    in.brch_el_bot_mult = f.el_bot_mult;
}

void lw_start_in_of(const l_weir_i& rec, const node& nd, int npr, lw_start_rec& r) {
    const job_c& jc = mod_data::job_c_sav;
    lw_start_in& in = r.in;
    auto &inv_in = r.inv_in, &inv_out = r.inv_out, &gate_inv = r.gate_inv, &sta = r.sta, &el = r.el;
    in = lw_start_in{};
    in.is_unsteady = jc.is_unsteady;
    in.is_unsteady_ic = jc.is_icond;
    in.n_trial = mod_split::iter;
    in.npr = npr;
    in.flow = nd.q;
    in.is_tw_reach = rec.is_tw_reach();
    // Stays 0 for other tailwaters, where lw_beg does not read it.
    if (in.is_tw_reach) in.flow_tw_us = node_q(rec.tw_node());
    if (rec.is_q_first_prof) in.q_init = rec.q_first;
    lw_start_breach(rec.breach, in);
    inv_in.clear();
    inv_out.clear();
    // The clamp keeps the index within 10 groups whatever count the record holds. Without culverts
    // both lists stay empty.
    for (int32_t g = 1; rec.is_clv && g <= std::clamp(rec.num_clv, 0, 10); ++g) {
        inv_in.push_back(rec.clvrt(g).inv_us_eff);
        inv_out.push_back(rec.clvrt(g).inv_ds_eff);
    }
    // The spans are taken once the lists are complete, since a later push_back could move the
    // storage they view.
    in.clv_inv_in = inv_in;
    in.clv_inv_out = inv_out;
    in.is_lrc = rec.is_rc;
    in.is_lrc_stage = rec.is_rc_elmin;
    // A curve without points gives undefined and so does not affect the lowest elevation.
    in.lrc_stage_first = rec.num_rc >= 1 ? rec.rc_elev(1) : undefined;
    gate_inv.clear();
    for (int32_t g = 1; g <= std::clamp(rec.num_gate, 0, gate_groups_max); ++g) gate_inv.push_back(rec.gate(g).invert);
    in.gate_inv = gate_inv;
    const lw_crest& cr = rec.cur.num_pt > 0 && rec.cur.sta_a.allocated() ? rec.cur : rec.crest;
    sta.clear();
    el.clear();
    // Bounded by the point count and by the station array's size; elev_a is read with the same
    // index and must be as long.
    for (int32_t j = 1; j <= std::min<int32_t>(cr.num_pt, static_cast<int32_t>(cr.sta_a.size())); ++j) {
        sta.push_back(cr.sta_a(j));
        el.push_back(cr.elev_a(j));
    }
    in.wcrest_sta = crest_points(sta, static_cast<int32_t>(sta.size()));
    in.wcrest_el = crest_points(el, static_cast<int32_t>(el.size()));
}

void lw_beg_record(int /*nsec*/, const node& nd, l_weir_i& rec, l_weir_c& lwc, int npr) {
    // Has to stay alive until lw_beg returns, because the spans in its input view its own lists.
    lw_start_rec r;
    lw_start_in_of(rec, nd, npr, r);
    lw_start_in& in = r.in;
    // The record's breach, cut into the crest in use (its own stationing, its first point at
    // working station 0); the record holds no section stations to put back, which change
    // neither the opening's edges nor the lowest crest point.
    const job_c& jc = mod_data::job_c_sav;
    if (rec.is_breach) {
        // Set even before the breach has started; lw_beg checks is_active itself.
        in.breach = &rec.breach;
        // Only post-processing has earlier results to draw on. Otherwise the pointer stays null
        // and the secondary opening is used as the record holds it.
        if (jc.is_post_processor && rec.nlw >= 1 && rec.nlw <= mod_lw::l_weir_hdf_c_a.ubound())
            in.earlier = &mod_lw::l_weir_hdf_c_a(rec.nlw);
        in.n_prof = jc.npr;
        if (jc.npr >= 1 && jc.npr <= mod_profile::prof_name_a.ubound()) in.prof_name = mod_profile::prof_name_a(jc.npr);
        in.base_sta = in.wcrest_sta;
        in.base_el = in.wcrest_el;
        in.sta_offset = in.wcrest_sta.empty() ? 0.0f : in.wcrest_sta.front();
    }
    lw_start_out out;
    lw_steady_struct* s = lw_steady_struct_if_set(rec.nlw);
    lw_calc own;
    lw_layout none;
    if (s != nullptr && s->is_ok) {
        // The steady computation state of the structure starts here; its crest lines are kept
        // unless lw_beg recomputes them.
        out.crest_a = s->so->crest_a;
        out.crest_c = s->so->crest_c;
        lw_beg(in, s->l, s->c, out);
    } else {
        // Without a steady state the start runs on a temporary state and an empty layout, just to
        // obtain the elevations copied below.
        lw_beg(in, none, own, out);
    }
    // Must be the same state that lw_beg was given above, or the words would receive values from
    // the wrong one.
    const lw_calc& c = s != nullptr && s->is_ok ? s->c : own;
    rec.elmin_rc = c.elmin_lrc;
    rec.elmin_gate = out.elmin_gate;
    auto& w = lwc.w_76;
    w(lw_c_word::brch_sta_l) = c.brch_sta_l;
    w(lw_c_word::brch_sta_r) = c.brch_sta_r;
    w(lw_c_word::el_pipe) = c.el_pipe;
    w(lw_c_word::el_clv_min) = c.el_clv_min;
    w(lw_c_word::elmin_lrc) = c.elmin_lrc;
    w(lw_c_word::elmin_weir) = c.elmin_weir;
    w(lw_c_word::el_gate_min) = c.el_gate_min;
    w(lw_c_word::elmin_all) = c.elmin_all;
}

bool lw_time_stamp_search(std::string_view prof_name, int32_t& ntd_pt) {
    std::string name(prof_name.substr(0, std::min<std::size_t>(prof_name.size(), 15)));
    // Positions 0 to 8 hold the day and 10 to 13 the hour, so shorter names skip the conversion.
    if (name.size() >= 14 && name.substr(10, 4) == "2400") {
        int32_t jul = 0, status = 0, nchar = 0;
        jov_datjul(std::string_view(name).substr(0, 9), jul, status);
        // If the day cannot be converted the name keeps its 2400 and is searched as it is.
        if (status == 0) {
            std::string day(20, ' ');
            jov_juldat(jul + 1, 104, day, nchar);
            name = day.substr(0, static_cast<std::size_t>(std::max(nchar, 0))) + " 0000";
        }
    }
    name = rtrim(name);
    const int32_t n = mod_lw::num_time_date;
    // The search only moves forward, so a time before the given index is not found; a caller
    // wanting the whole list passes 1.
    if (ntd_pt < 1) ntd_pt = 1;
    for (; ntd_pt <= n; ++ntd_pt)
        if (ntd_pt <= mod_lw::prof_hdf_name_a.ubound() && rtrim(mod_lw::prof_hdf_name_a(ntd_pt)) == name) return true;
    // Also covers a start beyond the list: with 50 times and a start at 60 the index becomes 51. A
    // further search then fails until the index is reset.
    ntd_pt = n + 1;
    return false;
}

void lw_q_beg_breach_hdf(int32_t n_prof, std::string_view prof_name, const l_weir_hdf_c& ids, breach_i& b) {
    // Cleared first, so a return before the row is accepted leaves the breach without a secondary
    // opening.
    b.is_second = false;
    if (n_prof < 2 || ids.breach_dset <= 0) return;
    const HdfReader rd("LW_Q_BEG_BREACH_HDF");
    const auto rows = static_cast<hsize_t>(std::max(mod_lw::num_time_date, 0));
    const auto d = start_dims(
        rd, ids.breach_dset, ids.breach_space,
        [&](hsize_t r, hsize_t k) { return r == rows && (k == 9 || k == 10 || k == 13 || k == 15); },
        start_rows_text(mod_lw::num_time_date, "9, 10, 13 or 15"));
    const hsize_t cols = d[1];
    // Tables of 9 or 10 columns hold only the first opening.
    if (cols < 13) return;
    const bool is_pipe = cols > 13;
    // Starts from the top so the result does not depend on where an earlier search stopped. The
    // match stays in the shared index, from which lw_q_beg_hdf continues.
    mod_lw::ntd_pt = 1;
    if (!lw_time_stamp_search(prof_name, mod_lw::ntd_pt)) return;
    // Large enough for the widest table the shape check admits.
    std::array<float, 15> row{};
    start_read_row(rd, ids.breach_dset, ids.breach_space, static_cast<hsize_t>(mod_lw::ntd_pt - 1), cols, row.data());
    // The first opening fills columns 0 to 8, or 0 to 9 with its pipe top. The secondary values
    // therefore end at index 12 of 13 columns, or 14 of 15.
    const std::size_t n = is_pipe ? 10 : 9;  // "Bottom-Width Secondary" (0-based)
    // NaN here means that no secondary opening exists at this time.
    if (jov_isnan(row[n])) return;
    const float si = mod_data::si_feet;
    b.is_second = true;
    b.width_2 = row[n] / si;
    b.elev_2 = row[n + 1] / si;
    b.ss_left_2 = row[n + 2];
    b.ss_right_2 = row[n + 3];
    if (is_pipe) {
        // Stored before the test, so a NaN top also reaches the field, while is_piping keeps its
        // value.
        b.elev_pipe_top_2 = row[n + 4];
        if (jov_isnan(row[n + 4])) return;
        b.elev_pipe_top_2 = row[n + 4] / si;
        // From here the piping switch speaks for the secondary opening, so lw_beg_breach cuts the
        // crest with the first one alone.
        b.is_piping = true;
    }
}

void lw_q_beg_hdf(int32_t n_prof, std::string_view prof_name, const l_weir_hdf_c& ids, const lw_layout& l,
                  lw_calc& c) {
    const HdfReader rd("LW_Q_BEG_HDF");
    const bool is_first = n_prof == 1;
    if (is_first) {
        // Profile 1 needs no time of its own; the reset lets the next profile's search begin at
        // the first output time.
        mod_lw::ntd_pt = 1;
    } else if (!lw_time_stamp_search(prof_name, mod_lw::ntd_pt)) {
        // A time missing from the results is no error: the water surfaces in c stay as they were.
        return;
    }
    // n face points bound n - 1 cells, so 11 points expect a table of 10 columns.
    if (l.is_hw_2d) start_side_cells(rd, is_first, ids.hw_cells_dset, ids.hw_cells_space, l.hw_n() - 1, c.ws_cell_hw);
    if (l.is_tw_2d) start_side_cells(rd, is_first, ids.tw_cells_dset, ids.tw_cells_space, l.tw_n() - 1, c.ws_cell_tw);
    lw_q_beg_hdf_pack(l, c);
}

void lw_q_beg_hdf_pack(const lw_layout& l, lw_calc& c) {
    for (int j = 0; j < l.n_seg(); ++j) {
        const auto s = static_cast<std::size_t>(j);
        // A negative cell index becomes huge in the unsigned cast and fails the test, so that
        // segment keeps its earlier water surface. Segments in the same cell receive the same
        // value.
        if (l.is_hw_2d && static_cast<std::size_t>(l.hw_cell[s]) < c.ws_cell_hw.size())
            c.ws_sta_hw[s] = c.ws_cell_hw[static_cast<std::size_t>(l.hw_cell[s])];
        if (l.is_tw_2d && static_cast<std::size_t>(l.tw_cell[s]) < c.ws_cell_tw.size())
            c.ws_sta_tw[s] = c.ws_cell_tw[static_cast<std::size_t>(l.tw_cell[s])];
    }
}

}  // namespace wep
