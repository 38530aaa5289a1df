// The steady results file: frame, node writes of cross sections with their derived
// values, and the cumulative volume and travel-time pass of a profile.
#include "output/steady_results_file.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/io_error.h"
#include "core/markers.h"
#include "core/text.h"
#include "state/se_points.h"
#include "steady/steady_junction.h"
#include "output/hdf_steady_results.h"
#include "services/host_protocol.h"
#include "services/table_search.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/reach_records.h"
#include "state/xs_record.h"
#include "core/state_reset.h"

namespace wep {

namespace {

// Tests for this marker elsewhere use a threshold, 3.0e38 or 1.0e38, and not equality. A
// difference such as m(6) - ws therefore still counts as undefined when m(6) holds the marker,
// because a water surface is far too small to change a float of that size.
constexpr float und = undefined;             // the undefined marker
constexpr float r_program_version = 1.0f;    // program version in the run record

// Comparison scratch of op_real: previous/current conveyance, water surface, energy.
struct scratch_t {
    // The prev values are those of the last node that op_calc carried to its end, since it moves
    // cur into prev as its last step. A node that leaves op_calc early, or never enters it, does
    // not become the previous node of the next comparison.
    float k_prev = 0.0f, k_cur = 0.0f, ws_prev = 0.0f, ws_cur = 0.0f, eg_prev = 0.0f, eg_cur = 0.0f;
};
scratch_t scr;
// One record serves every node write: op_real and op_real_node reset it through u_misc_o, fill it
// and hand it to the writers. srf_misc gives out a reference to this same object, so values taken
// from there last only until the next node.
misc_o misc;

// Word k of the section record's image, encoded on its own when it is read (a node write
// reads a few dozen of the record's words).
struct xs_image {
    // Held by reference: the image must not outlive the section, and since a word is encoded at
    // the moment it is read, a change made to the section in between shows in the next read.
    const xs_i& xs;
    explicit xs_image(const xs_i& x) : xs(x) {}
    std::array<uint8_t, 4> word(std::size_t k) const {
        std::array<uint8_t, 4> w{};
        encode_xs_i_word(w.data(), xs, k);
        return w;
    }
    float r4(std::size_t k) const { return decode_r4(word(k).data()); }
    int32_t i4(std::size_t k) const { return decode_i4(word(k).data()); }
    // The lowest bit of the first byte decides, so a switch stored as -1 (all bits set, as
    // rec_builder::l4 writes it) reads as on.
    bool l4(std::size_t k) const { return (word(k)[0] & 1u) != 0; }
};

// Value k of the critical-depth result in the file's numbering (record order).
float crit_value(const crit_o& c, int k) {
    if (k == 1) return c.wsel;
    if (k == 2) return c.eg;
    if (k == 3) return c.wsel_lo;
    if (k == 4) return c.eg_lo;
    if (k == 5) return c.wsel_emin;
    if (k == 6) return c.emin;
    if (k == 7) return c.depth;
    // The candidate lists are offset into the numbering: k = 8 is water surface candidate 1 and k
    // = 18 candidate 11, while k = 20 is energy candidate 2. Numbers 30 to 64 have no field here
    // and give the undefined marker.
    if (k >= 8 && k <= 18) return c.wsel_cand(k - 7);
    if (k >= 19 && k <= 29) return c.eg_cand(k - 18);
    if (k == 65) return static_cast<float>(c.n_cand);
    return und;
}
// Value k of the energy-break record (record order: error, 15 interval errors, 15
// interval water surfaces, count, chosen, ...; 64 the several-solutions switch).
float egb_value(const egbreak& e, int k) {
    if (k == 1) return e.err;
    // Interval k - 1 for the errors and k - 16 for the water surfaces: k = 2 and k = 17 both
    // belong to interval 1. rec5 relies on this when it writes 1-6 (the error and five intervals)
    // and then 17-21 (the water surfaces of the same five).
    if (k >= 2 && k <= 16) return e.err_a(k - 1);
    if (k >= 17 && k <= 31) return e.wsel_a(k - 16);
    if (k == 32) return static_cast<float>(e.num);
    if (k == 33) return static_cast<float>(e.chosen);
    return und;
}
// Encroachment part: 1, 2 left and right stations; 3-13 the recorded encroachment
// results (percent removed, distances from the channel centre, offsets, bank stations,
// the method's values, the method).
float encr_value(const xs_o& o, int k) {
    // The two stations depend on is_encr alone, the values from 3 on depend on is_res, so a
    // section can have stations in force while its recorded results are still undefined.
    if (k == 1) return o.is_encr ? o.sta_encr_l : und;
    if (k == 2) return o.is_encr ? o.sta_encr_r : und;
    const encr_part& e = o.encr;
    if (!e.is_res) return und;
    switch (k) {
        case 3: return e.k_red_pct_l;
        case 4: return e.k_red_pct_r;
        case 5: return e.dist_l;
        case 6: return e.dist_r;
        case 7: return e.off_l;
        case 8: return e.off_r;
        case 9: return e.chst_l;
        case 10: return e.chst_r;
        case 11: return e.val1;
        case 12: return e.val2;
        case 13: return static_cast<float>(e.method);
        default: return und;
    }
}
// Ice part: 1-4 ice thickness whole, left, channel, right; 5-8 have no field.
float ice_value(const xs_o& o, int k) {
    if (k >= 1 && k <= 4) return o.ice_thick(k);
    return und;
}

// Builds one record word by word: f counts the words already written and each call fills the next
// one, so the order of the chained calls is the file's layout. Words never reached stay 0, not
// undefined. Nothing here checks the count, so a chain must stay within the sixteen words of a
// record.
struct rec_builder {
    srf_rec r{};
    int f = 0;
    rec_builder() { r.fill(0); }
    rec_builder& r4(float v) { srf_set_r4(r, ++f, v); return *this; }
    rec_builder& i4(int32_t v) { srf_set_i4(r, ++f, v); return *this; }
    rec_builder& l4(bool v) { srf_set_i4(r, ++f, v ? -1 : 0); return *this; }
    // Passes the four bytes through as they are, so the caller need not know whether the word is a
    // real, an integer or a piece of text.
    rec_builder& raw(uint32_t v) { srf_set_i4(r, ++f, static_cast<int32_t>(v)); return *this; }
    // n must be a multiple of 4, because f advances by n / 4 whole words. With n = 8 the next
    // value lands two words on; with n = 10 it would also land two words on and overwrite the last
    // two characters.
    rec_builder& text(const std::string& s, int n) {
        const std::string t = fit(s, static_cast<std::size_t>(n));
        std::copy(t.begin(), t.end(), r.begin() + 4 * f);
        f += n / 4;
        return *this;
    }
};

// Position in misc_o::fw of each flag word of block record 0, in record order
// E1 E2 W1 W2 N1 N2 W3 W4 (fw order E1 E2 W1 W2 W3 W4 N1 N2).
constexpr std::array<std::size_t, 8> fw_of_record = {0, 1, 2, 3, 6, 7, 4, 5};

// The prefill of the file. A word that no writer has touched therefore reads as undefined, unlike
// the words a rec_builder leaves over, which read as 0.
srf_rec undefined_record() {
    srf_rec r{};
    for (int f = 1; f <= srf_words; ++f) srf_set_r4(r, f, und);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
float xs_o_value(const xs_o& o, int k) {
    const hyd_pr& h = o.hp;
    if (k == 1) return h.wsel;
    if (k == 2) return h.eg;
    if (k == 3) return h.depth;
    if (k == 4) return h.vhead;
    // Each group of four runs whole section, left, channel, right. Value 5 is the whole flow and
    // value 7 the channel flow; value 17 is the whole conveyance and 18 to 20 its parts. The loops
    // that add j = 0..3 to a group's first number depend on this order.
    if (k >= 5 && k <= 8) return h.q(k - 4);
    if (k >= 9 && k <= 12) return h.area(k - 8);
    if (k >= 13 && k <= 16) return h.wp(k - 12);
    if (k >= 17 && k <= 20) return h.k(k - 16);
    if (k >= 21 && k <= 24) return h.vel(k - 20);
    if (k >= 25 && k <= 28) return h.n(k - 24);
    if (k >= 29 && k <= 32) return h.tw(k - 28);
    if (k == 33) return h.alpha;
    if (k == 34) return h.beta;
    if (k == 35) return h.fr_t;
    if (k == 36) return h.fr_m;
    if (k >= 37 && k <= 40) return o.area_all(k - 36);
    if (k >= 41 && k <= 44) return o.tw(k - 40);
    if (k >= 45 && k <= 48) return o.tw_all(k - 44);
    if (k >= 49 && k <= 52) return o.n_comp(k - 48);
    if (k >= 53 && k <= 56) return o.wp_pilot(k - 52);
    if (k >= 57 && k <= 60) return o.ice_area(k - 56);
    if (k == 61) return o.sta_edge_l;
    if (k == 62) return o.sta_edge_r;
    if (k == 63) return o.sta_edge_l2;
    if (k == 64) return o.sta_edge_r2;
    if (k >= 65 && k <= 67) return o.sf_mom(k - 64);
    if (k == 68) return o.m_static;
    if (k == 69) return o.m_static_all;
    if (k == 71) return o.el_min;
    if (k == 72) return o.el_min_nat;
    if (k == 73) return o.el_min_ch_nat;
    if (k == 74) return o.el_min_ch;
    // Number 70 and the numbers above 74 have no field, so a caller gets the undefined marker for
    // them and no error.
    return und;
}

// Resets part of the record only. Entries 70 and 71 are left alone, which lets op_real set them
// first, call this a second time on its shorter paths and still write them. Entries 51 to 54 are
// inside the range reset, so on those paths the hydraulic depths go back to undefined.
void u_misc_o(misc_o& m) {
    for (int k : {1, 2, 3, 4}) m(k) = und;
    for (int k = 13; k <= 24; ++k) m(k) = und;
    for (int k = 27; k <= 37; ++k) m(k) = und;
    for (int k = 43; k <= 69; ++k) m(k) = und;
    m(72) = m(73) = und;
    for (int w : {0, 1, 2, 3, 6, 7}) m.fw[static_cast<std::size_t>(w)] = 0;  // E1 E2 W1 W2 N1 N2
    m(93) = m(94) = 0.0f;
    m(8) = m(10);
}

misc_o& srf_misc() { return misc; }
void srf_reset_scratch() {
    scr = scratch_t{};
    misc = misc_o{};
}

// Works out where everything lies. The header holds the run record, the title, one index record
// per node and the profile names, with spare records behind: 5 profiles and 10 nodes give 5 / 4 +
// 10 + 24 = 35. The length of a profile is the start of the last-numbered node's block plus the
// records that block needs, so that node's block must be the last one in the profile.
srf_layout srf_layout_of(const job_c& jc) {
    srf_layout l;
    const int32_t n = jc.num_node;
    l.header = jc.num_prof / 4 + n + 24;
    // Twelve records are the block of a cross section without flow distribution (block records 0
    // to 11). A node that matches none of the cases below is given the same room.
    int32_t off = 0, reserved = 12;
    if (n >= 1 && n <= mod_data::node_a.ubound()) {
        const node& nd = mod_data::node_a(n);
        off = nd.op_pos;
        if (nd.node_type == node_kind::cross_section && nd.nxs >= 1) {
            xs_i xs;
            int32_t npp = 0;
            ge_xs_i(n, nd.nxs, 1, std::max(jc.num_prof, 1), npp, false, xs);
            // The twelve records plus the 21 that op_w_q_d writes at block records 12 to 32.
            if (xs.q_dist.is_on) reserved = 33;
        } else if (nd.node_type == node_kind::storage_area) {
            reserved = 11;  // a storage area's eleven records
        } else if (nd.node_type == node_kind::pump_station && nd.type_pt >= 1 &&
                   nd.type_pt <= mod_data::pump_i_a.ubound()) {
            reserved = std::max(mod_data::pump_i_a(nd.type_pt).num_grp, 0) + 2;  // two records and one per group
        }
    }
    l.per_profile = off + reserved;
    return l;
}

// A stored record shorter than srf_rec is filled up with zero words and a longer one is cut, so
// the callers can index every word without a length test.
srf_rec srf_read(int32_t rec) {
    const std::vector<uint8_t> b = units::get(srf_unit).read_record(rec);
    srf_rec r{};
    r.fill(0);
    std::copy_n(b.begin(), std::min<std::size_t>(b.size(), r.size()), r.begin());
    return r;
}
void srf_write(int32_t rec, const srf_rec& r) {
    units::get(srf_unit).write_record(rec, std::vector<uint8_t>(r.begin(), r.end()));
}

// ---------------------------------------------------------------------------
// The file's content and header.
void op_head(const job_c& jc, const srf_layout& lay, int32_t n_rec_total) {
    // Kept for the rest of the run: block_now and op_w_vol_of_run take their record numbers from
    // this stored layout, so this function has to run before a node is read back or the volume
    // pass starts.
    steady_output_hooks::layout = lay;
    // The node writes read back and patch records they have just written: held in memory,
    // the records reach the file in order, a page at a time, instead of one seek each.
    units::get(srf_unit).hold_records(srf_held_pages);
    float bar = 0.3f;
    wepappsetprogress(0.3f);
    const srf_rec pre = undefined_record();
    // Every record of the run, and twenty beyond, is written before the first node. The node
    // writes depend on it: many of them read a record, replace a few words and write it back, and
    // the words they leave must then hold the undefined marker.
    for (int32_t i = 1; i <= n_rec_total + 20; ++i) {
        // Maps the prefill onto the progress range from 0.3 to 0.6: at record 500 of 1000 the
        // value is 0.5 * 0.3 + 0.3 = 0.45. The test below reports only steps of more than 0.01,
        // which keeps the calls to about thirty however long the file is.
        const float frac = static_cast<float>(i) / static_cast<float>(std::max(n_rec_total, 1)) * 0.3f + 0.3f;
        if (frac > bar + 0.01f && bar < 1.0f) {
            bar = frac;
            wepappsetprogress(bar);
        }
        srf_write(i, pre);
    }
    wepappsetprogress(bar);
    rec_builder run;
    // The twelve blanks take words 5 to 7, which puts the version in word 8.
    run.i4(jc.num_node).i4(jc.num_prof).i4(jc.num_reach).i4(lay.per_profile).text("", 12).r4(r_program_version);
    srf_write(1, run.r);
    rec_builder title;
    title.text(mod_data::op_name, 64);
    srf_write(2, title.r);
    int32_t last = 0;  // last index record written (node number)
    // Node n has its index record at n + 2, behind the run record and the title. Its first word is
    // the block's position with the header added and without a profile's offset. The highest n
    // written is kept in last, because the profile names follow directly behind the index.
    const auto index_rec = [&](int32_t n, bool in_reach) {
        const node& nd = mod_data::node_a(n);
        rec_builder b;
        b.i4(nd.op_pos + lay.header);
        b.text(in_reach ? nd.rs_text : "", 8).text(in_reach ? nd.reach_name : "", 16);
        b.i4(in_reach && nd.node_type == node_kind::multiple_opening ? 1 : nd.node_type);
        b.text(in_reach ? nd.river_name : "", 16).text(nd.node_name, 16);
        srf_write(n + 2, b.r);
        last = std::max(last, n);
    };
    const int32_t nr = std::min<int32_t>(jc.num_reach, static_cast<int32_t>(mod_data::reach.ubound()));
    // Nodes numbered before the first reach's first node belong to no reach, and their station,
    // reach and river names are written blank. Without reaches first becomes num_node + 1, so
    // every node takes that route.
    const int32_t first = nr >= 1 ? mod_data::reach(1).node_first : jc.num_node + 1;
    for (int32_t n = 1; n <= std::min(first - 1, jc.num_node); ++n) index_rec(n, false);
    for (int32_t r = 1; r <= nr; ++r) {
        ::wep::reach& rc = mod_data::reach(r);
        for (int32_t n = std::max(rc.node_first, 1); n <= std::min(rc.node_last, jc.num_node); ++n) index_rec(n, true);
        // A change to the model's data and not only to the file: the reach takes the name that its
        // last node carries.
        if (rc.node_last >= 1 && rc.node_last <= jc.num_node) rc.reach_name = mod_data::node_a(rc.node_last).reach_name;
    }
    const int32_t p = jc.num_prof;
    for (int32_t i = 0; i <= p / 4; ++i) {
        // Four names go in a record, so a profile count divisible by four makes the loop bound one
        // too high. With p = 4 the pass i = 1 would start at name 5, which does not exist, and
        // stops here; with p = 5 the same pass writes a second record with one name.
        if (4 * i + 1 > p) break;
        rec_builder b;
        for (int32_t k = 4 * i + 1; k <= std::min(4 * i + 4, p); ++k)
            b.text(k <= mod_profile::prof_name_a.ubound() ? mod_profile::prof_name_a(k) : "", 16);
        srf_write(last + 3 + i, b.r);
    }
    wepappsetprogress(0.6f);
}

// ---------------------------------------------------------------------------
// Derived values.
namespace {

// Note numbers start at 1 and the stored switches at 0, so k must be at least 1.
bool has_note(const flag_set& f, int k) { return f.note[static_cast<std::size_t>(k - 1)]; }

// op_write with the section record's image when the caller has it already (null: the
// write encodes the record itself where it needs the image).
void write_node(const job_c& jc, const op_hdr& op, const op_kind& kind, const op_ctl& c, const step_recs& r,
                const misc_o& m, const xs_image* img);

void pack_flags(const flag_set& f, misc_o& m) {
    m.fw = flag_words(f);
}

// Returns a pointer into the model's own array, or null when the node has no valid section number.
// Callers test for null because a node without an entry still gets written, with undefined values
// in place of the entry's.
wsprof* ws_entry(int32_t nxs) {
    if (nxs < 1 || nxs > mod_data::wsprof.ubound()) return nullptr;
    return &mod_data::wsprof(nxs);
}

// Fills the derived values that need no neighbouring section, and raises the warnings and notes
// that follow from them. It also writes to the section's wsprof entry: the ice switch and areas
// stored there are what op_w_vol_of_run later uses for the ice volumes. lengths takes entries 8 to
// 11 from here, so this has to come before the node is written.
void op_pack(const op_ctl& c, const node& nd, const xs_i& xs, const xs_image& img, const xs_o& o, const ss_o& so,
             misc_o& m, flag_set& flags) {
    const float ws = o.hp.wsel;
    m(94) = o.q_dist.is_computed ? 1.0f : 0.0f;
    m(79) = img.r4(11827);
    m(80) = img.r4(11828);
    for (int j = 1; j <= 4; ++j) m(7 + j) = so.reach_len(j);
    m(5) = so.sf_used != 0 ? static_cast<float>(so.sf_used) : und;
    for (int j = 0; j < 4; ++j) {
        m(30 + j) = xs_o_value(o, 41 + j);
        m(34 + j) = xs_o_value(o, 45 + j);
        m(47 + j) = xs_o_value(o, 57 + j);
        m(72 + j) = xs_o_value(o, 71 + j);
    }
    for (int j = 0; j < 4; ++j) {
        const float kk = xs_o_value(o, 17 + j);
        // The value is kept only for a part of the section that carries conveyance. A part with a
        // conveyance of 0, or an undefined one, gets the undefined marker.
        m(12 + j) = kk > 0.0f && kk < 3.0e38f ? xs_o_value(o, 49 + j) : und;
    }
    wsprof* wp = ws_entry(nd.nxs);
    if (wp) {
        wp->is_ice_res = o.is_ice;
        for (int j = 0; j < 4; ++j) wp->ice_area[j] = xs_o_value(o, 57 + j);
        // the section's ice thickness and n as loaded go with the switch, so that a later
        // load that lays them over the record finds the values of this profile
        for (int j = 0; j < 4; ++j) {
            wp->ice_thick[j] = img.r4(11654 + j);
            wp->ice_n[j] = img.r4(11658 + j);
        }
    }
    for (int j = 0; j < 4; ++j) {
        // Widths and ice areas below 0.01 count as none and are stored as undefined. read_section
        // turns undefined widths of the left, channel and right parts back into 0 for the volume
        // pass.
        if (m(30 + j) < 0.01f) m(30 + j) = und;
        if (m(34 + j) < 0.01f) m(34 + j) = und;
        if (m(47 + j) < 0.01f) m(47 + j) = und;
        const float a = ice_value(o, 1 + j), b = ice_value(o, 5 + j);
        if (o.is_ice && a < 3.0e38f && b < 3.0e38f) m(43 + j) = a + b;
    }
    // The mean in double: two undefined values (3.4e38) would overflow a float sum to infinity.
    m(76) = static_cast<float>((double(encr_value(o, 9)) + double(encr_value(o, 10))) / 2.0);
    m(93) = o.is_sw79 ? 1.0f : 0.0f;
    m(67) = o.is_sw79 ? xs_o_value(o, 61) : und;
    // Entries 81 to 84 are levels less the water surface, so a negative value means that the water
    // stands above the level: 102.5 against a water surface of 104.0 gives -1.5.
    m(81) = img.l4(9156) ? img.r4(9149) - ws : und;
    m(82) = img.l4(9157) ? img.r4(9154) - ws : und;
    const se_at gl = seintr(xs.se, xs.chst_l);
    const se_at gr = seintr_r(xs.se, xs.chst_r);
    m(6) = gl.y;
    m(7) = gr.y;
    m(83) = m(6) - ws;
    m(84) = m(7) - ws;
    m(25) = m(26) = und;
    // A single entry is assigned to a side by the middle between the bank stations. With banks at
    // 100 and 200 the middle is 150: an entry at station 80 goes to m(25), one at 170 to m(26),
    // and one at exactly 150 also to m(26). With two to ten entries the first and the last are
    // used, for three entries words 9195 and 9197. Any other count leaves both undefined.
    const int32_t cnt = img.i4(9205);  // entries of the list at 9175-9214
    if (cnt == 1) {
        if ((xs.chst_l + xs.chst_r) / 2.0f > img.r4(9175)) m(25) = img.r4(9195);
        else m(26) = img.r4(9195);
    } else if (cnt >= 2 && cnt <= 10) {
        m(25) = img.r4(9195);
        m(26) = img.r4(static_cast<std::size_t>(9194 + cnt));
    }
    if (wp) {
        if (wp->is_ice_max_reps) flags.set_warn(83);
        if (wp->is_ice_unsettled) flags.set_warn(84);
        if (wp->is_ice_vel_limit) flags.set_note(49);
        if (wp->is_ice_min_thick) flags.set_note(50);
        if (wp->is_ice_trials) flags.set_warn(85);
    }
    // Value 7 is the channel flow. The warning is raised when it is undefined, except at a
    // multiple opening, where the caller has switched it off, or where note 56 already stands.
    if (xs_o_value(o, 7) > 1.0e38f && nd.node_type != node_kind::multiple_opening && !c.is_no_chan_warn &&
        !has_note(flags, 56))
        flags.set_warn(98);
    // Last on purpose: the flag words are a copy of the set, so a warning raised after this line
    // would not reach record 0.
    pack_flags(flags, m);
}

// Stations of the water's reach across the section (misc 1-4) from the section's wet
// slices, left to right, each with its switch of lying in an ineffective area in force:
// 1 the start of the first slice and 3 the end of the last one (every wet stretch, an
// island or a levee between them included); 2 the start of the first slice, searching
// from the first to the last but one, that is not ineffective, and 4 the end of the first
// slice, searching from the last down to the second, that is not ineffective. A search
// that finds none ends at the slice it stops short of (2 the last slice's start, 4 the
// first slice's end). Without slices the four stay undefined.
void wet_edges(const prop_slices& sl, misc_o& m) {
    const int c = std::min(sl.num, slice_max);
    if (c < 1) return;
    m(1) = sl.sta_beg(1);
    m(3) = sl.sta_end(c);
    // With five slices of which 1 and 5 are ineffective, m(2) is the start of slice 2 and m(4) the
    // end of slice 4. If all of three slices are ineffective, the searches stop at opposite ends:
    // m(2) is the start of slice 3 and m(4) the end of slice 1, so m(2) can lie to the right of
    // m(4).
    int j = 1;
    while (j < c && sl.is_ineff(j)) ++j;
    m(2) = sl.sta_beg(j);
    j = c;
    while (j > 1 && sl.is_ineff(j)) --j;
    m(4) = sl.sta_end(j);
}

// Derives the values that need the flow, the wsprof entry or the previous node. op_real must have
// put this node's conveyance, water surface and energy into scr before the call. With is_no_calc
// or is_partial it returns before the last three lines, and the previous node stays the one it
// was.
void op_calc(const op_hdr& op, const op_kind& kind, const op_ctl& c, const node& nd, const xs_o& o, misc_o& m) {
    if (c.is_no_calc) return;
    const wsprof* wp = ws_entry(nd.nxs);
    if (c.is_ws_own || !wp) {
        m(27) = xs_o_value(o, 66);
        m(28) = m(29) = und;
    } else if (wp->is_sub_result) {
        m(27) = wp->sf_sub;
        m(28) = wp->sf_sup;
        m(29) = wp->wsel_sup;
    } else {
        m(27) = wp->sf_sup;
        m(28) = wp->sf_sub;
        m(29) = wp->wsel_sub;
    }
    // An entry of wsprof that is undefined or nearly 0 is replaced by the value computed with the
    // section itself.
    if (m(27) < 0.01f || m(27) > 3.0e38f) m(27) = xs_o_value(o, 66);
    if (c.is_partial) return;
    if (kind.is_clv) {
        m(19) = 0.0f;
        m(68) = m(69) = und;
    } else {
        const float ws = o.hp.wsel;
        // Depth raised by a factor that grows with value 36, never below the plain depth. For a
        // depth of 10 and v = 2 the factor is 0.906 * 2.7183^0.123, about 1.0246, so m(78) lies
        // 0.246 above the water surface. Up to v of about 1.6 the factor is below 1 and the max
        // keeps the depth, which makes m(78) equal to the water surface.
        float d = o.hp.depth;
        const float v = xs_o_value(o, 36);
        if (v > 0.1f && v <= 3.0e38f) {
            const float a = v <= 8.2f ? 0.906f : 0.62f;
            const float b = v <= 8.2f ? 0.0615f : 0.1051f;
            d = std::max(o.hp.depth, d * a * std::pow(2.7183f, v * b));
        }
        m(78) = ws + d - o.hp.depth;
        for (int k = 55; k <= 66; ++k) m(k) = und;
        const float q = nd.q;
        const float kt = o.hp.k(1);
        for (int j = 0; j < 4; ++j) {
            const float p = o.hp.wp(1 + j), a = o.hp.area(1 + j);
            // A part needs a wetted perimeter above 0.01 and a defined area before anything is
            // divided. With area 200 and perimeter 50 the quotient is 4; with q = 1000 and a whole
            // conveyance of 50000, (q / kt) squared is 0.0004, so m(55 + j) is 4 * 62.43 * 0.0004
            // = 0.0999, and at velocity 5 m(59 + j) is about 0.5. The slope is that of the whole
            // section for each part.
            if (p > 0.01f && p < 3.0e38f && a < 3.0e38f) {
                m(38 + j) = a / p;
                const float kj = o.hp.k(1 + j);
                if (kj > 0.01f && kj < 3.0e38f && kt > 0.0f && kt < 3.0e38f) {
                    m(55 + j) = (a / p) * 62.43f * (q / kt) * (q / kt);
                    m(59 + j) = m(55 + j) * o.hp.vel(1 + j);
                }
            }
            const float qj = o.hp.q(1 + j);
            // Share of the flow in percent: 250 of 1000 gives 25. A part without flow stays
            // undefined and is not written as 0.
            if (qj < 3.0e38f && qj != 0.0f && o.hp.q(1) != 0.0f) m(63 + j) = qj / o.hp.q(1) * 100.0f;
        }
        m(42) = m(38) < 3.0e38f && m(38) >= 0.0f ? std::pow(m(38), 2.0f / 3.0f) : und;
        // Skipped on a rewrite, because the rewrite branch of write_node does not write the
        // records that take these values; what the first write stored there stays.
        if (!op.is_rewrite) {
            wet_edges(o.sl, m);
            m(77) = o.is_encr ? o.sta_encr_r - o.sta_encr_l : und;
            m(16) = kt < 3.0e38f && kt > 0.0f ? (q / kt) * (q / kt) : und;
            for (int j = 0; j < 4; ++j) m(21 + j) = xs_o_value(o, 37 + j);
        }
        m(19) = m(68) = m(69) = und;
        // The two branches turn the comparison round so that the stored value always reads as the
        // owner of the record against its neighbour. In a sup pass or a rewrite it is previous
        // over current and write_node puts it in the previous node's records; in a sub pass it is
        // current over previous and goes in the node's own. An owner with conveyance 60000 beside
        // a neighbour with 50000 gets 1.2 either way.
        if (!op.is_no_prev) {
            if (op.is_rewrite || (!c.is_sub && c.is_sup)) {
                m(19) = scr.k_cur != 0.0f ? scr.k_prev / scr.k_cur : und;
                m(68) = scr.ws_prev - scr.ws_cur;
                m(69) = scr.eg_prev - scr.eg_cur;
            } else if (c.is_sub) {
                if (scr.k_prev > 0.0f) m(19) = scr.k_cur / scr.k_prev;
                if (scr.eg_prev < 3.0e38f) {
                    m(68) = scr.ws_cur - scr.ws_prev;
                    m(69) = scr.eg_cur - scr.eg_prev;
                }
            }
        }
    }
    scr.k_prev = scr.k_cur;
    scr.ws_prev = scr.ws_cur;
    scr.eg_prev = scr.eg_cur;
}

// Takes the comparison values from the file where memory does not hold the right ones. Word 13 of
// block record 1 is the whole conveyance, and words 1 and 2 of block record 2 are the water
// surface and the energy, as rec1 and rec2 place them; a change of those layouts has to be
// followed here.
void op_get_p(const op_hdr& op, misc_o& m) {
    if (op.is_get_prev) {
        const srf_rec r1 = srf_read(op.irec_rch + 1);
        const srf_rec r2 = srf_read(op.irec_rch + 2);
        scr.k_prev = srf_r4(r1, 13);
        scr.ws_prev = srf_r4(r2, 1);
        scr.eg_prev = srf_r4(r2, 2);
    }
    if (op.is_rewrite) {
        // The stored flag words replace those just packed, so that the record 0 written at the end
        // of a rewrite keeps the flags of the first write.
        const srf_rec r0 = srf_read(op.irec_xs);
        for (int k = 0; k < 8; ++k) m.fw[fw_of_record[static_cast<std::size_t>(k)]] = srf_i4(r0, 8 + k);
        const srf_rec r1 = srf_read(op.irec_xs + 1);
        const srf_rec r2 = srf_read(op.irec_xs + 2);
        for (int j = 0; j < 3; ++j) m(22 + j) = srf_r4(r1, 6 + j);
        scr.k_cur = srf_r4(r1, 13);
        scr.ws_cur = srf_r4(r2, 1);
        scr.eg_cur = srf_r4(r2, 2);
    }
}

}  // namespace

// Entry for a node computed with its section. It resets misc, derives what the kind of write needs
// and ends in write_node on each path, from the shortest (partial writes, structures) to the full
// one. r.o and r.xs must be set, which the md_op_r writer tests before it calls.
void op_real(const job_c& jc, op_hdr& op, const op_kind& kind, const op_ctl& c, step_recs& r) {
    misc_o& m = misc;
    u_misc_o(m);
    const xs_o& o = *r.o;
    const xs_i& xs = *r.xs;
    // Change against the first profile: a water surface of 102.3 where profile 1 had 101.8 gives
    // 0.5. In the first profile itself, or where either value is undefined, both entries are
    // undefined.
    if (op.n_obj > 0) {
        const wsprof* wp = ws_entry(r.nd.nxs);
        if (jc.npr > 1 && o.hp.wsel < 3.0e38f && wp && wp->wsel_prof1 < 3.0e38f) {
            m(70) = o.hp.wsel - wp->wsel_prof1;
            m(71) = o.hp.eg - wp->egl_prof1;
        } else {
            m(70) = m(71) = und;
        }
    }
    if (o.hp.area(1) < 3.0e38f) {
        // Area over top width. For the whole section and the channel a result above ten times the
        // depth is dropped, since a very narrow top width makes the quotient meaningless: depth 5,
        // area 300 and width 4 give 75, above the limit of 50, so undefined. The left and right
        // parts have no such limit.
        const float d10 = 10.0f * o.hp.depth;
        const auto hd = [&](int j, bool bound) {
            const float a = o.hp.area(j), t = o.tw(j);
            if (!(t > 0.0f && t < 3.0e38f) || !(a < 3.0e38f)) return und;
            const float h = a / t;
            return bound && h > d10 ? und : h;
        };
        m(51) = hd(1, true);
        m(52) = hd(2, false);
        m(53) = hd(3, true);
        m(54) = hd(4, false);
    }
    const xs_image img(xs);
    if (img.r4(11827) > 1.0e38f && img.l4(11839)) r.flags.set_note(59);
    // A partial write does not pass through op_pack, so the widths that write_node puts into
    // record 6 under this switch are set here.
    if (c.is_top_width)
        for (int j = 0; j < 8; ++j) m(30 + j) = xs_o_value(o, 41 + j);
    if (c.is_partial) {
        op_calc(op, kind, c, r.nd, o, m);
        write_node(jc, op, kind, c, r, m, &img);
        return;
    }
    if (kind.any() || c.is_q_distr) {
        write_node(jc, op, kind, c, r, m, &img);
        return;
    }
    // With note 56 the packed values are written but op_calc is not run: the entries derived from
    // neighbours stay undefined, and scr keeps the node before this one as the previous node.
    if (has_note(r.flags, 56)) {
        u_misc_o(m);
        op_pack(c, r.nd, xs, img, o, r.so, m, r.flags);
        write_node(jc, op, kind, c, r, m, &img);
        return;
    }
    // Without an accepted water surface nothing can be derived. The record is reset, and only the
    // four elevations that come from the section's geometry are put back.
    if (r.w.wsel_acc > 3.0e38f || c.is_no_result || c.is_culvert || c.is_len_only) {
        u_misc_o(m);
        m(72) = img.r4(11682);
        m(73) = img.r4(11685);
        m(74) = img.r4(11705);
        m(75) = img.r4(11706);
        write_node(jc, op, kind, c, r, m, &img);
        return;
    }
    op_pack(c, r.nd, xs, img, o, r.so, m, r.flags);
    // This order matters. The current values go in first, op_get_p may then replace them by stored
    // ones on a rewrite, and op_calc compares whatever scr holds and moves it on.
    scr.k_cur = o.hp.k(1);
    scr.ws_cur = o.hp.wsel;
    scr.eg_cur = o.hp.eg;
    if (op.is_get_prev || op.is_rewrite) {
        op_get_p(op, m);
        // On a rewrite op_get_p has just replaced the flag words by the stored ones, so note 3,
        // raised in this pass, has to be added again. Element 6 of fw is the first note word.
        if (has_note(r.flags, 3)) m.fw[6] |= 8;
    }
    op_calc(op, kind, c, r.nd, o, m);
    write_node(jc, op, kind, c, r, m, &img);
}

// ---------------------------------------------------------------------------
// Writing a node.
namespace {

// Values k of a result record as they are, in the order given (the flag words of a
// structure record in file order among them).
template <class R>
void r4s(rec_builder& b, const R& rec, std::initializer_list<int> k) {
    // The numbers are listed in file order, so the position in the list is the word in the record.
    // The readers o_cuv and o_clv hold the same lists; a change here has to be made there too.
    for (int v : k) b.raw(rec.raw(v));
}
// Block record 0 of a structure: type, station, two undefined values, misc 79, the
// profile number; the flag words and misc 80 follow.
rec_builder struct_head(int32_t profile, const node& nd, const misc_o& m) {
    // Leaves the builder behind word 7, so the eight flag words that the callers append take words
    // 8 to 15 and misc 80 takes word 16, the same places as in rec0.
    rec_builder b;
    b.i4(nd.node_type).text(nd.rs_text, 8).r4(und).r4(und).r4(m(79)).r4(static_cast<float>(profile));
    return b;
}
template <class R>
srf_rec struct_rec0(int32_t profile, const node& nd, const misc_o& m, const R& rec, std::initializer_list<int> flags) {
    rec_builder b = struct_head(profile, nd, m);
    r4s(b, rec, flags);
    b.r4(m(80));
    return b.r;
}
// The weir block (32 bytes) of bridges, culvert crossings and inline structures.
void weir_block(rec_builder& b, const weir_o_rec& w) {
    // Eight words in the order that o_cuv reads back from words 1 to 8 of block record 1, with
    // value 7 at the end.
    for (int k : {1, 6, 8, 9, 10, 11, 13, 7}) b.raw(w.raw(k));
}
template <class R>
void l4s(rec_builder& b, const R& rec, std::initializer_list<int> k) {
    for (int v : k) b.l4(rec.l4(v));
}
// Counts and indices are stored as reals in these records. stored_count turns them back when a
// crossing is read.
template <class R>
float as_real(const R& rec, int k) { return static_cast<float>(rec.i4(k)); }

// Five records of one culvert group from block record rec (header, A, B, C, D); the
// short form (inline and lateral structures) ends records A and B early. With
// head_only the group's data records keep what they hold.
void culvert_group(int32_t profile, int32_t rec, const node& nd, const clvrt_o_rec& g, bool is_long, bool head_only) {
    // The number of words before the flags matches record 0 of a node: type, three words of the
    // group, two undefined ones and the profile number, so the flags start at word 8 here too.
    rec_builder h;
    h.i4(nd.node_type);
    for (int k = 97; k <= 99; ++k) h.raw(g.raw(k));
    h.r4(und).r4(und).r4(static_cast<float>(profile));
    r4s(h, g, {83, 84, 85, 86, 89, 90, 87, 88});
    srf_write(rec, h.r);
    if (head_only) return;
    rec_builder a;
    r4s(a, g, {1, 2, 3, 4, 8, 9, 14, 23});
    l4s(a, g, {91});
    r4s(a, g, {16, 15, 19, 20, 21});
    // The long form only adds words behind the common ones (15 and 16 in record A, 16 in record
    // B), so a common value has the same position in both forms.
    if (is_long) r4s(a, g, {18, 17});
    srf_write(rec + 1, a.r);
    rec_builder b;
    r4s(b, g, {22});
    l4s(b, g, {92});
    r4s(b, g, {81, 27, 28, 10, 11, 13, 12});
    b.r4(as_real(g, 82));
    l4s(b, g, {93, 94});
    r4s(b, g, {25, 79, 80});
    if (is_long) r4s(b, g, {26});
    srf_write(rec + 2, b.r);
    rec_builder c, d;
    for (int k = 47; k <= 62; ++k) c.raw(g.raw(k));
    for (int k = 63; k <= 78; ++k) d.raw(g.raw(k));
    srf_write(rec + 3, c.r);
    srf_write(rec + 4, d.r);
}
// Culvert group c (1..10) of an inline or lateral structure's record.
template <class R>
clvrt_o_rec culvert_of(const R& rec, int c) {
    // The 20 gate groups of 18 values fill 1 to 360, so culvert group 1 starts at 361 and each
    // group takes 99 values: group 2 starts at 460, and group 10 ends at 1350, just before the
    // structure's own values.
    clvrt_o_rec g;
    for (int k = 1; k <= 99; ++k) g.w[static_cast<std::size_t>(k - 1)] = rec.raw(361 + 99 * (c - 1) + k - 1);
    return g;
}
// Gate group records of an inline or lateral structure, g = 1..n from block record rec.
template <class R>
void gate_groups(int32_t rec, const R& w, int n, bool has_results) {
    // Group g uses the values from 18 * (g - 1) + 1 on, for g = 2 values 19 to 36, and goes to
    // record rec + g. The caller therefore passes the record before the first group. Without
    // results words 16 to 18 of the group are still written and the other quantities are
    // undefined.
    for (int g = 1; g <= n; ++g) {
        const int o = 18 * (g - 1);
        rec_builder b;
        if (has_results) {
            b.raw(w.raw(o + 1));
            for (int k = 16; k <= 18; ++k) b.raw(w.raw(o + k));
            b.raw(w.raw(o + 4)).r4(static_cast<float>(w.i4(o + 12)));
            for (int k : {2, 3, 5, 9}) b.raw(w.raw(o + k));
        } else {
            b.r4(und);
            for (int k = 16; k <= 18; ++k) b.raw(w.raw(o + k));
            for (int k = 0; k < 5; ++k) b.r4(und);
        }
        srf_write(rec + g, b.r);
    }
}
// Flow-distribution records of a cross section: 21 records from rec (block records 12-32):
// 46 slice boundary stations, then per quantity the values of 45 slices (fraction of the
// flow, area, wetted perimeter, flow, hydraulic depth, velocity), 16 values a record.
void op_w_q_d(int32_t rec, const xs_o& o) {
    // Both lengths need three records: 46 values split into 16, 16 and 14, and 45 into 16, 16 and
    // 13. Seven quantities of three records make the 21 of the block. Slices beyond what the
    // arrays can hold are written as 0, as are the words left over.
    const q_dist_out& qd = o.q_dist;
    const auto put = [&](int32_t r0, int n, const auto& value) {
        for (int first = 1, j = 0; first <= n; first += 16, ++j) {
            rec_builder b;
            for (int k = first; k <= std::min(n, first + 15); ++k) b.r4(value(k));
            srf_write(r0 + j, b.r);
        }
    };
    put(rec, 46, [&](int k) { return k <= q_dist_sta_max ? qd.sta(k) : 0.0f; });
    int32_t r = rec + 3;
    for (int col : {1, 3, 4, 2, 8, 9}) {
        put(r, 45, [&](int k) { return k <= q_dist_sub_max ? qd.val(k, col) : 0.0f; });
        r += 3;
    }
}

// The same places as struct_head gives a structure, except that word 5 carries m(78) here.
srf_rec rec0(const job_c& jc, const node& nd, const misc_o& m) {
    rec_builder b;
    b.i4(nd.node_type).text(nd.rs_text, 8).r4(und).r4(m(78)).r4(m(79)).r4(static_cast<float>(jc.npr));
    for (std::size_t k : fw_of_record) b.i4(m.fw[k]);
    b.r4(m(80));
    return b.r;
}
// Four groups of four: velocities in words 1 to 4, areas in 5 to 8, reach lengths in 9 to 12,
// conveyances in 13 to 16. read_section, lengths and op_get_p read these words by number.
srf_rec rec1(const xs_o& o, const misc_o& m, const std::array<float, 4>& len) {
    rec_builder b;
    for (int j = 0; j < 4; ++j) b.r4(xs_o_value(o, 21 + j));
    for (int j = 0; j < 4; ++j) b.r4(m(21 + j));
    for (int j = 0; j < 4; ++j) b.r4(len[static_cast<std::size_t>(j)]);
    for (int j = 0; j < 4; ++j) b.r4(xs_o_value(o, 17 + j));
    return b.r;
}
// Word 5 is the node's flow and not the section's computed one. op_w_vol reads it there as the
// weight of a joining reach.
srf_rec rec2(const xs_o& o, const wse& w, float q) {
    rec_builder b;
    b.r4(xs_o_value(o, 1)).r4(xs_o_value(o, 2)).r4(xs_o_value(o, 3)).r4(w.err).r4(q);
    for (int k = 6; k <= 16; ++k) b.r4(xs_o_value(o, k));
    return b.r;
}
// Two kinds of values share this record: words 4, 5, 6 and 8 to 11 describe the step between two
// sections, the others this section alone. write_node splits them on that line in a sup pass. Word
// 4 is also what o_ice reads back.
srf_rec rec3(const step_recs& r, const misc_o& m) {
    const xs_o& o = *r.o;
    rec_builder b;
    b.r4(xs_o_value(o, 33)).r4(xs_o_value(o, 34)).r4(xs_o_value(o, 4));
    b.r4(r.so.sf).r4(r.so.hf).r4(r.so.ce_loss).r4(m(77)).r4(r.so.hl);
    b.r4(static_cast<float>(r.so.iter)).r4(static_cast<float>(r.so.code)).r4(m(5));
    b.r4(xs_o_value(o, 36)).r4(xs_o_value(o, 35)).r4(m(16)).r4(m(12)).r4(m(67));
    return b.r;
}
srf_rec rec4(const crit_o& c, const misc_o& m) {
    rec_builder b;
    b.r4(crit_value(c, 1)).r4(crit_value(c, 2)).r4(crit_value(c, 7)).l4(c.is_conv).r4(crit_value(c, 65));
    for (int k : {8, 9, 10, 19, 20, 21}) b.r4(crit_value(c, k));
    b.l4(c.is_crit);
    for (int k = 51; k <= 54; ++k) b.r4(m(k));
    return b.r;
}
srf_rec rec5(const egbreak& e, const misc_o& m) {
    rec_builder b;
    for (int k = 1; k <= 6; ++k) b.r4(egb_value(e, k));
    for (int k = 17; k <= 21; ++k) b.r4(egb_value(e, k));
    b.r4(m(73)).l4(e.is_several).r4(egb_value(e, 32)).r4(egb_value(e, 33)).l4(false);
    return b.r;
}
// Fixed places that others use: words 8 to 12 are the widths replaced under is_top_width, words 9
// to 12 are the widths that read_section takes, and word 14 the elevation it uses for the slope.
srf_rec rec6(const node& nd, const misc_o& m) {
    rec_builder b;
    for (int k : {1, 2, 3, 4, 13, 14, 15, 30, 34, 35, 36, 37, 74, 75}) b.r4(m(k));
    b.l4(m(94) != 0.0f);
    const wsprof* wp = ws_entry(nd.nxs);
    b.r4(wp ? wp->wsel_prof1 : und);
    return b.r;
}
// The order puts the encroachment stations in words 3 and 4, where o_encr looks for them, and the
// two differences against the neighbour in words 13 and 14, which write_node treats apart from the
// rest.
srf_rec rec8(const xs_o& o, const misc_o& m) {
    rec_builder b;
    for (int k : {11, 12, 1, 2, 5, 6, 3, 4, 13}) b.r4(encr_value(o, k));
    for (int k : {63, 64, 65, 68, 69, 70, 71}) b.r4(m(k));
    return b.r;
}
srf_rec rec9(const xs_i& xs, const xs_image& img, const xs_o& o, const misc_o& m) {
    rec_builder b;
    for (int k = 55; k <= 58; ++k) b.r4(m(k));
    const int n = xs.se.num;
    b.r4(n >= 1 ? xs.se.sta(1) : und).r4(n >= 1 ? xs.se.sta(n) : und);
    b.r4(img.r4(9148)).r4(img.r4(9152));
    for (int k = 7; k <= 10; ++k) b.r4(encr_value(o, k));
    for (int k : {76, 31, 32, 33}) b.r4(m(k));
    return b.r;
}
srf_rec rec10(const node& nd, const xs_o& o, const misc_o& m) {
    rec_builder b;
    b.l4(o.is_ice);
    for (int k = 6; k <= 8; ++k) b.r4(ice_value(o, k));
    for (int k = 44; k <= 46; ++k) b.r4(m(k));
    for (int k = 2; k <= 4; ++k) b.r4(ice_value(o, k));
    // Words 11 to 14 are room for the cumulative ice volumes that write_vol fills in after the
    // profile.
    for (int k = 0; k < 4; ++k) b.r4(und);
    const wsprof* wp = ws_entry(nd.nxs);
    b.r4(wp ? wp->ice_dws : und).r4(wp ? wp->ice_dthick : und);
    return b.r;
}
srf_rec rec11(const xs_i& xs, const xs_image& img, const misc_o& m) {
    rec_builder b;
    b.r4(m(6)).r4(m(7)).r4(img.r4(9149)).r4(img.r4(9154)).r4(m(25)).r4(m(26));
    for (int k = 81; k <= 84; ++k) b.r4(m(k));
    for (int k = 38; k <= 42; ++k) b.r4(m(k));
    // Lowest ground point between the bank stations (a later point of equal elevation wins).
    float sta = und, el = und;
    bool found = false;
    // Only points from bank to bank, both stations included, are compared. If no ground point lies
    // there, the station stays undefined.
    for (int j = 1; j <= xs.se.num; ++j) {
        const float x = xs.se.sta(j), z = xs.se.el(j);
        if (x < xs.chst_l || x > xs.chst_r) continue;
        if (!found || z <= el) {
            found = true;
            el = z;
            sta = x;
        }
    }
    b.r4(sta);
    return b.r;
}

// Reach lengths of block record 1 (and of the previous node's when they belong to it).
std::array<float, 4> lengths(const op_hdr& op, const op_ctl& c, const misc_o& m) {
    // Decides whose record the lengths belong to. When they belong to the previous node they are
    // patched into its record 1 and this node's stay undefined. With is_len_keep the stored
    // lengths are read back, which has to happen before the caller writes its new record 1 over
    // them.
    std::array<float, 4> len{und, und, und, und};
    if (c.is_len && !c.is_len_here && !op.is_no_prev) {
        srf_rec p = srf_read(op.irec_rch + 1);
        for (int j = 0; j < 4; ++j) srf_set_r4(p, 9 + j, m(8 + j));
        srf_write(op.irec_rch + 1, p);
    }
    if (c.is_len && c.is_len_here)
        for (int j = 0; j < 4; ++j) len[static_cast<std::size_t>(j)] = m(8 + j);
    if (c.is_len_keep) {
        const srf_rec p = srf_read(op.irec_xs + 1);
        for (int j = 0; j < 4; ++j) len[static_cast<std::size_t>(j)] = srf_r4(p, 9 + j);
    }
    return len;
}

// The given fields of record rec replaced by those of src.
void patch(int32_t rec, const srf_rec& src, std::initializer_list<int> fields) {
    // Field numbers are words counted from 1. The bytes are copied as they are, so reals, integers
    // and switches can be mixed in one list.
    srf_rec r = srf_read(rec);
    for (int f : fields) std::copy_n(src.begin() + 4 * (f - 1), 4, r.begin() + 4 * (f - 1));
    srf_write(rec, r);
}

}  // namespace

// ---------------------------------------------------------------------------
// Node blocks of structures, storage areas and pump stations.
void op_w_br(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const br_o_rec& br,
             const weir_o_rec& weir) {
    srf_write(irec, struct_rec0(profile, nd, m, br, {781, 782, 783, 784, 787, 788, 785, 786}));
    rec_builder b1;
    weir_block(b1, weir);
    r4s(b1, br, {464, 470, 469, 468, 485});
    srf_write(irec + 1, b1.r);
    rec_builder b2;
    b2.r4(as_real(br, 486));
    l4s(b2, br, {791, 793, 794, 795, 796});
    r4s(b2, br, {465, 466, 467, 401, 430, 434, 479});
    l4s(b2, br, {800});
    r4s(b2, br, {482, 481});
    srf_write(irec + 2, b2.r);
    rec_builder b3;
    r4s(b3, br, {402, 406, 410, 414, 418, 422, 426, 445, 446, 447, 448, 449, 450, 451});
    // The value selected by the index at value 486 (undefined when it points outside the record).
    const int sel = 437 + br.i4(486);
    b3.r4(br.i4(486) >= 0 && sel <= br_o_rec::size ? br.r4(sel) : und);
    srf_write(irec + 3, b3.r);
}

void op_w_clv(int32_t profile, const op_ctl& c, int32_t irec, const node& nd, const misc_o& m, const cuv_o_rec& cuv,
              const std::array<clvrt_o_rec, 10>& clvrt, const weir_o_rec& weir) {
    if (c.is_culvert) return;
    // With value 25 equal to 1 an earlier write of the crossing is brought up to date: only values
    // 10 and 11 in words 6 and 7 of record 2, record 3 and the header record of each group are
    // renewed. The weir block, record 0 and the groups' data keep what they hold.
    const bool is_update = cuv.i4(25) == 1;
    if (is_update) {
        srf_rec b2 = srf_read(irec + 2);
        srf_set_i4(b2, 6, cuv.i4(10));
        srf_set_i4(b2, 7, cuv.i4(11));
        srf_write(irec + 2, b2);
    } else {
        srf_write(irec, struct_rec0(profile, nd, m, cuv, {26, 27, 28, 29, 32, 33, 30, 31}));
        rec_builder b1;
        weir_block(b1, weir);
        r4s(b1, cuv, {5, 12, 13, 14, 20, 21});
        srf_write(irec + 1, b1.r);
        rec_builder b2;
        b2.r4(as_real(cuv, 23));
        r4s(b2, cuv, {1, 3, 4, 22, 10, 11});
        b2.r4(m(18)).r4(m(17)).r4(m(20));
        r4s(b2, cuv, {15, 17, 16, 18});
        b2.r4(as_real(cuv, 24));
        srf_write(irec + 2, b2.r);
    }
    rec_builder b3;
    r4s(b3, cuv, {6, 7, 8, 9});
    srf_write(irec + 3, b3.r);
    const int n = std::clamp(cuv.i4(23), 0, 10);  // a crossing holds at most ten groups
    // The groups follow the crossing's four records, five records each: group 1 takes irec + 4 to
    // irec + 8 and group 2 starts at irec + 9.
    for (int g = 1; g <= n; ++g)
        culvert_group(profile, irec + 5 * g - 1, nd, clvrt[static_cast<std::size_t>(g - 1)], true, is_update);
}

void op_w_wi(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const weir_o_rec& weir, i_weir_o_rec& iw) {
    srf_write(irec, struct_rec0(profile, nd, m, iw, {1385, 1386, 1387, 1388, 1391, 1392, 1389, 1390}));
    rec_builder b1;
    weir_block(b1, weir);
    r4s(b1, iw, {1372, 1373, 1374, 1375, 1382});
    srf_write(irec + 1, b1.r);
    rec_builder b2;
    b2.r4(m(18)).r4(m(17)).r4(m(20));
    r4s(b2, iw, {1359, 1360, 1361, 1362});
    l4s(b2, iw, {1393, 1394});
    b2.r4(as_real(iw, 1383));
    r4s(b2, iw, {1368, 1369, 1370, 1371});
    l4s(b2, iw, {1399});
    r4s(b2, iw, {1364});
    srf_write(irec + 2, b2.r);
    // Changes the caller's record: without culverts the group count is set to 0 before it is
    // written into record 3, so that the stored count agrees with the groups that follow.
    if (!iw.l4(1395)) iw.set_i4(1384, 0);
    rec_builder b3;
    r4s(b3, iw, {1351, 1352, 1353, 1354, 1355, 1356});
    l4s(b3, iw, {1358, 1357});
    r4s(b3, iw, {1379, 1380, 1381});
    b3.raw(weir.raw(14));
    b3.r4(as_real(iw, 1384));
    r4s(b3, iw, {1365, 1367, 1363});
    srf_write(irec + 3, b3.r);
    const int ng = std::clamp(iw.i4(1383), 0, gate_groups_max);  // the record holds 20 gate groups
    gate_groups(irec + 3, iw, ng, iw.l4(1394));
    if (iw.l4(1395)) {
        const int nc = std::clamp(iw.i4(1384), 0, 10);  // and 10 culvert groups
        // The culvert groups start directly behind the gate records. With two gate groups these
        // take irec + 4 and irec + 5, and the first culvert group begins at irec + 6.
        for (int c = 1; c <= nc; ++c) culvert_group(profile, irec + ng + 5 * c - 1, nd, culvert_of(iw, c), false, false);
    }
}

void op_w_wl(int32_t profile, int32_t irec, const node& nd, const misc_o& /*m*/, const l_weir_o_rec& lw) {
    rec_builder b0;
    b0.i4(nd.node_type).text(nd.rs_text, 8).r4(und).r4(und).r4(und).r4(und);
    r4s(b0, lw, {1392, 1393, 1394, 1395, 1398, 1399, 1396, 1397});
    srf_write(irec, b0.r);
    rec_builder b1;
    r4s(b1, lw, {1375, 1376, 1377, 1378, 1379, 1381, 1383, 1384, 1363});
    l4s(b1, lw, {1402});
    r4s(b1, lw, {1366, 1367});
    l4s(b1, lw, {1403});
    b1.r4(as_real(lw, 1391));
    r4s(b1, lw, {1369});
    l4s(b1, lw, {1404});
    srf_write(irec + 1, b1.r);
    rec_builder b2;
    b2.r4(und).r4(und).r4(und);  // misc 18, 17 and 20: set by no derivation
    r4s(b2, lw, {1359, 1360, 1364, 1365});
    l4s(b2, lw, {1400, 1401});
    b2.r4(as_real(lw, 1390));
    r4s(b2, lw, {1363, 1368, 1371, 1372, 1373, 1374});
    srf_write(irec + 2, b2.r);
    rec_builder b3;
    r4s(b3, lw, {1351, 1352, 1353, 1354, 1355, 1356});
    l4s(b3, lw, {1358, 1357});
    r4s(b3, lw, {1387, 1388, 1389, 1382, 1370});
    b3.r4(und).r4(und).r4(und);
    srf_write(irec + 3, b3.r);
    // Without gate results no gate record is written at all, and the culvert groups then start at
    // irec + 4.
    const int ng = lw.l4(1401) ? std::clamp(lw.i4(1390), 0, 20) : 0;
    gate_groups(irec + 3, lw, ng, true);
    if (lw.l4(1403)) {
        const int nc = std::clamp(lw.i4(1391), 0, 10);
        for (int c = 1; c <= nc; ++c) culvert_group(profile, irec + ng + 5 * c - 1, nd, culvert_of(lw, c), false, false);
    }
}

void op_w_ib(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const ib_o_rec& ib) {
    srf_write(irec, struct_rec0(profile, nd, m, ib, {48, 49, 50, 51, 54, 55, 52, 53}));
    rec_builder b1;
    b1.raw(ib.raw(46)).raw(ib.raw(1)).r4(as_real(ib, 47)).r4(und).r4(und).r4(und);
    b1.r4(m(18)).r4(m(17)).r4(m(20));
    srf_write(irec + 1, b1.r);
    rec_builder b2, b3;
    for (int k = 36; k <= 42; ++k) b2.raw(ib.raw(k));
    for (int k = 12; k <= 17; ++k) b2.raw(ib.raw(k));
    for (int k = 26; k <= 32; ++k) b3.raw(ib.raw(k));
    for (int k = 19; k <= 24; ++k) b3.raw(ib.raw(k));
    srf_write(irec + 2, b2.r);
    srf_write(irec + 3, b3.r);
}

void op_w_sto(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const store& st) {
    rec_builder b0 = struct_head(profile, nd, m);
    // A storage area carries no flags, so the eight flag words are 0 and not undefined; a reader
    // of record 0 unpacks them as an empty set.
    for (int k = 0; k < 8; ++k) b0.i4(0);
    b0.r4(m(80));
    srf_write(irec, b0.r);
    // Values 73, 74, 75 of the record: water surface, plan area, lowest elevation; 1 the
    // volume, 2-4 the three words after it.
    rec_builder b1;
    b1.r4(st.el_min).r4(st.wsel).r4(st.area).r4(st.vol);
    for (int k = 1; k <= 3; ++k) b1.i4(st.w_a(k));
    srf_write(irec + 1, b1.r);
    // Elements 1-25 of the station data (in storage order) and of the connection names;
    // elements beyond what the record holds are written undefined (names blank).
    const long n_sta = st.sta_a.allocated() ? st.sta_a.size() : 0;
    const auto sta = [&](long e) {
        if (e > n_sta) return und;
        // Storage order runs down the first index first. With three rows, element 5 is row offset
        // 4 % 3 = 1 and column offset 4 / 3 = 1, the second row of the second column. Adding the
        // lower bounds makes this hold for arrays that do not start at 1.
        const long rows = st.sta_a.ubound(1) - st.sta_a.lbound(1) + 1;
        return st.sta_a(st.sta_a.lbound(1) + (e - 1) % rows, st.sta_a.lbound(2) + (e - 1) / rows);
    };
    rec_builder b2, b3;
    for (long e = 1; e <= 16; ++e) b2.r4(sta(e));
    for (long e = 17; e <= 25; ++e) b3.r4(sta(e));
    srf_write(irec + 2, b2.r);
    srf_write(irec + 3, b3.r);
    const long n_name = st.con_name_a.allocated() ? st.con_name_a.size() : 0;
    const auto name = [&](long e) { return e <= n_name ? st.con_name_a(st.con_name_a.lbound() + e - 1) : std::string(); };
    // Twenty-five names at four a record take seven records, the last with a single name. With the
    // four records before them they make the eleven that srf_layout_of reserves.
    for (int r = 0; r < 7; ++r) {
        rec_builder b;
        for (long e = 4 * r + 1; e <= std::min<long>(4 * r + 4, 25); ++e) b.text(name(e), 16);
        srf_write(irec + 4 + r, b.r);
    }
}

void op_w_pump(int32_t profile, int32_t irec, const node& nd, const misc_o& m, const pump_o& p) {
    rec_builder b0 = struct_head(profile, nd, m);
    b0.i4(p.err(1)).i4(p.err(2)).i4(p.warn(1)).i4(p.warn(2)).i4(p.note(1)).i4(p.note(2)).i4(p.warn(3)).i4(p.warn(4));
    b0.r4(m(80));
    srf_write(irec, b0.r);
    rec_builder b1;
    b1.r4(p.q).r4(static_cast<float>(p.num_grp)).r4(p.wsel_in).r4(p.wsel_out).r4(p.head);
    srf_write(irec + 1, b1.r);
    const int n = std::clamp(p.num_grp, 0, pump_groups_max);  // the record holds 20 pump groups
    // Group g goes to irec + 1 + g, behind the two fixed records. This is the room of one record
    // per group plus two that srf_layout_of counts for a pump station at the end of the profile.
    for (int g = 1; g <= n; ++g) {
        rec_builder b;
        b.text(p.grp(g).name, 16).r4(p.grp(g).q);
        srf_write(irec + 1 + g, b.r);
    }
}

namespace {
// The writer of a node kind, the first switch that is on; false for a cross section.
bool op_write_kind(const job_c& jc, const op_hdr& op, const op_kind& kind, const op_ctl& c, const misc_o& m,
                   const node& nd, const xs_o* o) {
    // The order of the tests decides when several switches are on. The structures' results come
    // from the module's shared records and not from the arguments, so those have to be filled
    // before the call. For a flow distribution x has to be block record 12, since op_w_q_d writes
    // from x on.
    const int32_t p = jc.npr, x = op.irec_xs;
    namespace mo = mod_op;
    if (kind.is_ib) op_w_ib(p, x, nd, m, mo::op_ib_o);
    else if (kind.is_clv || c.is_culvert) op_w_clv(p, c, x, nd, m, mo::op_cuv_o, mo::op_clvrt_o_a, mo::op_weir_o);
    else if (kind.is_br) op_w_br(p, x, nd, m, mo::op_br_o, mo::op_weir_o);
    else if (kind.is_wi) op_w_wi(p, x, nd, m, mo::op_weir_o, mo::op_i_weir_o);
    else if (kind.is_wl) op_w_wl(p, x, nd, m, mo::op_l_weir_o);
    else if (c.is_q_distr && o) op_w_q_d(x, *o);
    else if (kind.is_sto) op_w_sto(p, x, nd, m, mo::op_store);
    else if (kind.is_pump) op_w_pump(p, x, nd, m, mo::op_pump_o);
    else return false;
    return true;
}
}  // namespace

void op_real_node(const job_c& jc, op_hdr& op, const op_kind& kind, const op_ctl& c, const node& nd,
                  flag_set& /*flags*/) {
    // Without a section result there is nothing to derive, so the structure is written with
    // freshly reset values. The null result also means that a flow distribution cannot be written
    // by this route: op_write_kind returns false and nothing is stored.
    u_misc_o(misc);
    op_write_kind(jc, op, kind, c, misc, nd, nullptr);
}

void op_write(const job_c& jc, const op_hdr& op, const op_kind& kind, const op_ctl& c, const step_recs& r,
              const misc_o& m) {
    write_node(jc, op, kind, c, r, m, nullptr);
}

namespace {
// Writes a node in stages: structures leave at once, then the short writes (header only, lengths
// only), then the patches common to partial and full writes, then either the rewrite or the full
// set of records. In a sup pass part of the values belongs to the previous node and is patched
// into its block at op.irec_rch, which therefore has to be written already.
void write_node(const job_c& jc, const op_hdr& op, const op_kind& kind, const op_ctl& c, const step_recs& r,
                const misc_o& m, const xs_image* img) {
    if (op_write_kind(jc, op, kind, c, m, r.nd, r.o.get())) return;
    const node& nd = r.nd;
    const xs_o& o = *r.o;
    const int32_t x = op.irec_xs;
    if (jc.is_hdf_steady && !c.is_len_only && (c.is_len_here || c.is_sub || c.is_sup) && !op.is_no_hdf &&
        !op.is_rewrite)
        op_w_xs_hdf_pack(c, nd, jc, o, r.co, m);
    if (c.is_head_only) {
        srf_write(x, rec0(jc, nd, m));
        return;
    }
    // Touches words 9 to 12 of record 1 only; velocities, areas and conveyances stored there stay.
    if (c.is_len_only) {
        srf_rec b1 = srf_read(x + 1);
        for (int j = 0; j < 4; ++j) srf_set_r4(b1, 9 + j, r.so.reach_len(1 + j));
        srf_write(x + 1, b1);
        return;
    }
    // Stores the node's type and station with zeros behind them and, under is_no_result, the water
    // surface and energy. There is no return: a write that ends at is_partial below keeps these
    // records, and a full one replaces them further down.
    if (o.hp.wsel > 3.0e38f || c.is_no_result) {
        rec_builder h;
        h.i4(nd.node_type).text(nd.rs_text, 8);
        srf_write(x, h.r);
        if (c.is_no_result) {
            rec_builder b2;
            b2.r4(o.hp.wsel).r4(o.hp.eg);
            srf_write(x + 2, b2.r);
        }
        srf_write(x + 1, rec1(o, m, lengths(op, c, m)));
    }
    {
        srf_rec b2 = srf_read(x + 2);
        srf_set_r4(b2, 5, nd.q);
        srf_write(x + 2, b2);
    }
    if (c.is_top_width) {
        srf_rec b6 = srf_read(x + 6);
        // The five entries go to words 8 to 12, the places rec6 gives them in a full write.
        int f = 8;
        for (int k : {30, 34, 35, 36, 37}) srf_set_r4(b6, f++, m(k));
        srf_write(x + 6, b6);
    }
    {
        srf_rec b7 = srf_read(x + 7);
        for (int j = 0; j < 3; ++j) srf_set_r4(b7, 8 + j, m(27 + j));
        srf_write(x + 7, b7);
    }
    if (c.is_partial) return;
    // These three compare the previous node with this one and are stored with the previous node,
    // whose own write could not know them yet. Without a previous node there is no record to
    // patch.
    if ((op.is_rewrite || c.is_sup) && !op.is_no_prev) {
        srf_rec p7 = srf_read(op.irec_rch + 7);
        srf_set_r4(p7, 7, m(19));
        srf_write(op.irec_rch + 7, p7);
        srf_rec p8 = srf_read(op.irec_rch + 8);
        srf_set_r4(p8, 13, m(68));
        srf_set_r4(p8, 14, m(69));
        srf_write(op.irec_rch + 8, p8);
    }
    if (op.is_rewrite) {
        srf_write(x, rec0(jc, nd, m));
        srf_rec b7 = srf_read(x + 7);
        srf_set_r4(b7, 9, m(28));
        srf_set_r4(b7, 10, m(29));
        srf_write(x + 7, b7);
        // Only the twelve words of the critical-depth result are renewed. Words 13 to 16, the
        // hydraulic depths, keep the first write's values.
        if (r.co.is_crit) patch(x + 4, rec4(r.co, m), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        return;
    }
    const srf_rec full8 = rec8(o, m);
    if (c.is_sub) {
        rec_builder b7;
        // Words 1 to 6 and 11 to 16 hold the travel times, volumes, surface areas, length and
        // slope, which write_vol fills once the whole profile is there.
        for (int k = 0; k < 6; ++k) b7.r4(und);
        b7.r4(m(19)).r4(m(27)).r4(m(28)).r4(m(29));
        for (int k = 0; k < 5; ++k) b7.r4(und);
        srf_write(x + 7, b7.r);  // 15 values; the last word is zero-filled
        srf_write(x + 8, full8);
    } else {
        // Words 13 and 14 are left out because, outside a sub pass, they are differences that the
        // next node patches into this record.
        patch(x + 8, full8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16});
    }
    if (c.is_sup_only) {
        rec_builder b7;
        for (int k = 0; k < 7; ++k) b7.r4(und);
        b7.r4(m(27)).r4(m(28)).r4(m(29));
        for (int k = 0; k < 5; ++k) b7.r4(und);
        srf_write(x + 7, b7.r);
        srf_rec b8 = full8;
        // A sup-only pass starts the record afresh, so the two differences are set to undefined
        // until the next node supplies them; a reach's last node has no such successor.
        srf_set_r4(b8, 13, und);
        srf_set_r4(b8, 14, und);
        srf_write(x + 8, b8);
    }
    srf_write(x, rec0(jc, nd, m));
    srf_write(x + 1, rec1(o, m, lengths(op, c, m)));
    srf_write(x + 2, rec2(o, r.w, nd.q));
    const srf_rec full3 = rec3(r, m);
    if (c.is_sup) {
        if (!op.is_no_prev) {
            // The seven words of the step go to the previous node and the other nine to this one.
            // Together the two lists cover all sixteen words once, so a field moved in rec3 has to
            // be moved in the right list here.
            patch(op.irec_rch + 3, full3, {4, 5, 6, 8, 9, 10, 11});
        }
        patch(x + 3, full3, {1, 2, 3, 7, 12, 13, 14, 15, 16});
    } else {
        srf_write(x + 3, full3);
    }
    srf_write(x + 4, rec4(r.co, m));
    srf_write(x + 5, rec5(r.eb, m));
    srf_write(x + 6, rec6(nd, m));
    // Declared outside the test so that an image made here lives until record 11 is written. It is
    // needed when the call came through op_write, which has none to pass.
    std::optional<xs_image> own;
    if (!img) img = &own.emplace(*r.xs);
    srf_write(x + 9, rec9(*r.xs, *img, o, m));
    srf_write(x + 10, rec10(nd, o, m));
    srf_write(x + 11, rec11(*r.xs, *img, m));
}
}  // namespace

// ---------------------------------------------------------------------------
// Cumulative volumes and travel times of one profile.
namespace {

using tlmr = std::array<float, 4>;  // T, L, M, R

struct vol_sec {
    tlmr vel{}, area{}, len{}, tw{}, ice{};
    float el_min = und;
};

// Block records 1 and 6 of a section (and its ice areas), undefined values of L, M, R
// (and of T when zero_t) as 0.
vol_sec read_section(int32_t x, int32_t nxs, const Array1<srf_vol_ice>& ice, bool zero_t) {
    // Reads back what rec1 and rec6 stored. The ice areas come from the list passed in, reduced to
    // solid ice: an area of 100 at a porosity of 0.4 counts as 60. Undefined lengths are not set
    // to 0 here, because the caller still has to see that the whole length is missing.
    vol_sec v;
    const srf_rec b1 = srf_read(x + 1);
    const srf_rec b6 = srf_read(x + 6);
    for (int j = 0; j < 4; ++j) {
        const std::size_t u = static_cast<std::size_t>(j);
        v.vel[u] = srf_r4(b1, 1 + j);
        v.area[u] = srf_r4(b1, 5 + j);
        v.len[u] = srf_r4(b1, 9 + j);
        v.tw[u] = srf_r4(b6, 9 + j);
    }
    v.el_min = srf_r4(b6, 14);
    if (nxs >= 1 && nxs <= ice.ubound() && ice(nxs).is_ice) {
        for (std::size_t j = 0; j < 4; ++j) v.ice[j] = ice(nxs).area[j] * (1.0f - ice(nxs).porosity);
    }
    for (std::size_t j = zero_t ? 0 : 1; j < 4; ++j) {
        for (tlmr* a : {&v.vel, &v.area, &v.ice, &v.tw})
            if ((*a)[j] >= 3.0e38f) (*a)[j] = 0.0f;
    }
    return v;
}

// Running totals from the upstream end of the reach. Element 0 of each group is the sum of the
// other three and is formed anew at every section, not added up on its own.
struct vol_run {
    tlmr vol{}, ice_vol{}, surf{};
    float chan_len = 0.0f, tt_t = 0.0f, tt_m = 0.0f, slope = und;
};

// A total of 0 or less is written as undefined, so a file reader cannot mistake no volume for a
// computed 0.
float out(float v) { return v <= 0.0f ? und : v; }

// Fills words 1 to 6 and 11 to 16 of record 7 and words 11 to 14 of record 10, and leaves the
// rest. The node writes must therefore be finished, since a later full write would set these words
// back to undefined.
void write_vol(int32_t x, const vol_run& w) {
    srf_rec b7 = srf_read(x + 7);
    srf_set_r4(b7, 1, w.tt_t);
    srf_set_r4(b7, 2, w.tt_m);
    for (int j = 0; j < 4; ++j) {
        srf_set_r4(b7, 3 + j, out(w.vol[static_cast<std::size_t>(j)]));
        srf_set_r4(b7, 11 + j, out(w.surf[static_cast<std::size_t>(j)]));
    }
    srf_set_r4(b7, 15, w.chan_len);
    srf_set_r4(b7, 16, w.slope);
    srf_write(x + 7, b7);
    srf_rec b10 = srf_read(x + 10);
    for (int j = 0; j < 4; ++j) srf_set_r4(b10, 11 + j, out(w.ice_vol[static_cast<std::size_t>(j)]));
    srf_write(x + 10, b10);
}

int32_t block_of(int32_t base, int32_t ns) { return base + mod_data::node_a(ns).op_pos; }

}  // namespace

// Goes through each reach from its upstream end and adds up volumes, surface areas and travel
// times between neighbouring sections, using only what the node writes stored in the file. A
// segment counts as its length times the mean of its two end areas: 500 long with areas 1000 and
// 1200 gives 550000, divided by 43560 about 12.63. Each section's record receives the total down
// to that section.
void op_w_vol(const job_c& jc, const srf_layout& lay, int32_t profile, const Array1<srf_vol_reach>& reaches,
              const Array1<srf_vol_junction>& junctions, const Array1<srf_vol_ice>& ice) {
    const int32_t base = lay.profile_base(profile);
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.ubound());
    float slope = und;
    const int32_t nr = std::min<int32_t>(jc.num_reach, static_cast<int32_t>(reaches.ubound()));
    for (int32_t ir = 1; ir <= nr; ++ir) {
        const srf_vol_reach& rc = reaches(ir);
        if (rc.node_us < 1 || rc.node_us > nn) continue;
        // First node of the reach, with the crossing of the junction at its upstream end.
        const node& n1 = mod_data::node_a(rc.node_us);
        const int32_t x1 = block_of(base, rc.node_us);
        vol_sec prev = read_section(x1, n1.nxs, ice, true);
        vol_run w;
        if (rc.is_us_boundary || rc.junction < 1 || rc.junction > junctions.ubound()) {
            w.slope = und;
        } else {
            const srf_vol_junction& jn = junctions(rc.junction);
            const int32_t n = std::clamp(jn.n, 0, 5);
            float q_sum = 0.0f;
            w.slope = 0.0f;
            // Each joining reach adds a segment from its end node to this reach's first node, and
            // dividing by n makes the result a mean: two crossings of 100 and 300 give a length of
            // 50 + 150 = 200. Travel times are weighted with the joining flow instead and divided
            // after the loop.
            for (int32_t i = 1; i <= n; ++i) {
                const int32_t ne = jn.end_node[static_cast<std::size_t>(i)];
                if (ne < 1 || ne > nn) continue;
                const int32_t xe = block_of(base, ne);
                const float qi = srf_r4(srf_read(xe + 2), 5);
                q_sum += qi;
                const vol_sec e = read_section(xe, mod_data::node_a(ne).nxs, ice, false);
                const float ci = (rc.pos >= 1 && rc.pos <= 5 ? jn.len[static_cast<std::size_t>(rc.pos)] : 0.0f) +
                                 jn.len[static_cast<std::size_t>(i)];
                const float fn = static_cast<float>(n);
                for (std::size_t k = 1; k < 4; ++k) {
                    w.vol[k] += 0.5f * ci * (e.area[k] + prev.area[k]) / (43560.0f * fn);
                    if (e.ice[k] > 0.0f && prev.ice[k] > 0.0f) w.ice_vol[k] += 0.5f * ci * (e.ice[k] + prev.ice[k]) / fn;
                    w.surf[k] += 0.5f * ci * (e.tw[k] + prev.tw[k]) / (43560.0f * fn);
                }
                if (ci > 0.0f && prev.el_min <= 1.0e38f && e.el_min <= 1.0e38f) w.slope = (prev.el_min - e.el_min) / (ci * fn);
                w.chan_len += ci / fn;
                // A crossing adds travel time only where its mean velocity is above 1e-4.
                const float vt = (e.vel[0] + prev.vel[0]) / 2.0f, vm = (e.vel[2] + prev.vel[2]) / 2.0f;
                if (vt > 1.0e-4f) w.tt_t += qi * ci / (vt * 3600.0f);
                if (vm > 1.0e-4f) w.tt_m += qi * ci / (vm * 3600.0f);
            }
            for (tlmr* a : {&w.vol, &w.ice_vol, &w.surf}) (*a)[0] = (*a)[1] + (*a)[2] + (*a)[3];
            const float div = q_sum * static_cast<float>(n);
            // With no joining flow the division would be by 0, so the crossing then counts as
            // taking no time.
            if (q_sum > 0.0f && n > 0) {
                w.tt_t /= div;
                w.tt_m /= div;
            } else {
                w.tt_t = w.tt_m = 0.0f;
            }
        }
        // A copy, so that a length of 0 is marked undefined in the file while w keeps the number
        // that the sections below add to.
        vol_run first = w;
        if (first.chan_len <= 0.0f) first.chan_len = und;
        write_vol(x1, first);
        slope = w.slope;
        if (w.chan_len > 1.0e38f) w.chan_len = 0.0f;
        tlmr vol_prev = w.vol;
        bool is_struct = false;
        float vol_struct = 0.0f;
        // Closes the segment from prev to the section at x, writes the totals there and makes it
        // the new prev. It changes w, prev, slope and the structure switch of the enclosing loop,
        // so it has to be called in downstream order.
        const auto section = [&](int32_t x, int32_t nxs) {
            const vol_sec s = read_section(x, nxs, ice, false);
            // A section's reach lengths run to the next section downstream, so the segment
            // between the previous section and this one has the previous section's lengths.
            tlmr len = prev.len;
            for (std::size_t k = 1; k < 4; ++k)
                if (len[k] >= 3.0e38f) len[k] = 0.0f;
            // A missing whole length is replaced by the channel length, since the travel time of
            // the whole section is formed with it.
            if (len[0] <= 0.0f || len[0] >= 3.0e38f) len[0] = len[2];
            for (std::size_t k = 1; k < 4; ++k) {
                w.vol[k] += 0.5f * len[k] * (s.area[k] + prev.area[k]) / 43560.0f;
                if (s.ice[k] != 0.0f && prev.ice[k] != 0.0f) w.ice_vol[k] += 0.5f * len[k] * (s.ice[k] + prev.ice[k]);
                w.surf[k] += 0.5f * len[k] * (s.tw[k] + prev.tw[k]) / 43560.0f;
            }
            if (w.chan_len < 3.0e38f) w.chan_len += len[2];
            if (len[2] > 0.0f && s.el_min <= 1.0e38f && prev.el_min <= 1.0e38f) slope = (s.el_min - prev.el_min) / len[2];
            w.slope = slope;
            // A structure lies in this segment. The volume just added from the two end areas is
            // taken back by returning to the last section's total, and the structure's own stored
            // volume is added to the channel. This has to come before the totals are summed.
            // Surface areas, lengths and times of the segment stay as computed.
            if (is_struct) {
                w.vol = vol_prev;
                w.vol[2] += vol_struct;
            }
            for (tlmr* a : {&w.vol, &w.ice_vol, &w.surf}) (*a)[0] = (*a)[1] + (*a)[2] + (*a)[3];
            const float vt = (s.vel[0] + prev.vel[0]) / 2.0f, vm = (s.vel[2] + prev.vel[2]) / 2.0f;
            if (vt > 1.0e-4f) w.tt_t += len[0] / (vt * 3600.0f);
            if (vm > 1.0e-4f) w.tt_m += len[2] / (vm * 3600.0f);
            vol_prev = w.vol;
            if (w.chan_len <= 0.0f) w.chan_len = und;
            write_vol(x, w);
            prev = s;
            is_struct = false;
        };
        // Nodes from the upstream end to the downstream end, whichever way they are numbered.
        const int32_t step = rc.node_ds < rc.node_us ? -1 : 1;
        for (int32_t ns = rc.node_us + step; ns >= 1 && ns <= nn && (step < 0 ? ns >= rc.node_ds : ns <= rc.node_ds);
             ns += step) {
            const node& nd = mod_data::node_a(ns);
            const int32_t x = block_of(base, ns);
            switch (nd.node_type) {
            case node_kind::cross_section:
                section(x, nd.nxs);
                break;
            case node_kind::bridge:
                // A bridge stores two sections of its own, each a block of twelve records behind
                // the bridge's four: x + 4 to x + 15 and from x + 16 on. The farther one is taken
                // first because the pass runs downstream.
                section(x + 16, nd.nxs);
                section(x + 4, nd.nxs);
                break;
            case node_kind::culvert:
                // Word 5 of the crossing's record 2 is value 22 as op_w_clv places it. Nothing is
                // written for the structure itself; the next section uses the volume and clears
                // the switch.
                vol_struct = srf_r4(srf_read(x + 2), 5) / 43560.0f;
                is_struct = true;
                break;
            case node_kind::inline_structure:
                vol_struct = srf_r4(srf_read(x + 1), 13) / 43560.0f;
                is_struct = true;
                break;
            case node_kind::multiple_opening:
                vol_struct = 0.0f;
                is_struct = true;
                break;
            default:
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
namespace {
// The steady network's junction crossings for the volume pass. A reach whose upstream end
// is neither an external boundary nor a storage area starts at a junction: its crossing
// entry (one per reach, numbered like the reaches) lists the junction's joining reaches
// with their end nodes and the length across the junction from each of them to this
// reach (the reach's own share of the length is included, so its position is 0).
Array1<srf_vol_junction> vol_junctions(Array1<srf_vol_reach>& reaches) {
    // Also completes the reaches passed in: it sets is_us_boundary for each one and, at a
    // junction, the number of its crossing entry. op_w_vol reads both, so its reaches must have
    // come through here.
    const long nr = reaches.ubound();
    Array1<srf_vol_junction> out(std::max<long>(nr, 1));
    for (long r = 1; r <= nr; ++r) {
        srf_vol_reach& v = reaches(r);
        const ::wep::reach& rc = mod_data::reach(r);
        const int32_t j = rc.jct_us;
        v.is_us_boundary = rc.is_ext_us || rc.is_store_us || !rc.is_jct_us || j < 1 || j > mod_data::junction.ubound();
        if (v.is_us_boundary) continue;
        const junction& jn = mod_data::junction(j);
        srf_vol_junction& e = out(r);
        // The entries have places 1 to 5 for joining reaches, so a larger count is cut and element
        // 0 stays unused.
        e.n = std::clamp(jn.num_us, 0, 5);
        for (int32_t i = 1; i <= e.n; ++i) {
            e.end_node[static_cast<std::size_t>(i)] = jn.node_us(i);
            e.len[static_cast<std::size_t>(i)] = j_length(jn, i, rc.jct_us_pos);
        }
        v.junction = static_cast<int32_t>(r);
        v.pos = 0;
    }
    return out;
}
}  // namespace

void op_w_vol_of_run(const job_c& jc) {
    if (!units::is_open(srf_unit)) return;
    const srf_layout& lay = steady_output_hooks::layout;
    const int32_t nr = std::min<int32_t>(jc.num_reach, static_cast<int32_t>(mod_data::reach.ubound()));
    if (nr < 1) return;
    // Describes the model in the form op_w_vol takes: end nodes of the reaches, junction
    // crossings, and the ice areas that op_pack left in wsprof for the profile just written. Both
    // lists have at least one element, also for a model without sections.
    Array1<srf_vol_reach> reaches(nr);
    for (int32_t r = 1; r <= nr; ++r) {
        reaches(r).node_us = mod_data::reach(r).node_first;
        reaches(r).node_ds = mod_data::reach(r).node_last;
    }
    const Array1<srf_vol_junction> junctions = vol_junctions(reaches);
    Array1<srf_vol_ice> ice(std::max<long>(mod_data::wsprof.ubound(), 1));
    for (long x = 1; x <= mod_data::wsprof.ubound(); ++x) {
        const wsprof& w = mod_data::wsprof(x);
        ice(x).is_ice = w.is_ice_res;
        for (std::size_t j = 0; j < 4; ++j) ice(x).area[j] = w.ice_area[j];
    }
    op_w_vol(jc, lay, jc.npr, reaches, junctions, ice);
}

// ---------------------------------------------------------------------------
// Reading stored records back within a profile.
namespace {
// Block record 0 at record offset op_pos in the current profile.
int32_t block_now(const job_c& jc, int32_t op_pos) {
    // Depends on the layout that op_head stored and on jc.npr, so the readers below see the blocks
    // of the current profile only.
    return steady_output_hooks::layout.profile_base(jc.npr) + op_pos;
}
}  // namespace

void o_encr(const job_c& jc, const node& nd, float& left, float& right) {
    // Set before the tests, so the caller gets undefined stations and no stale ones when the file
    // is not open. The stations are words 3 and 4 of block record 8, where rec8 puts them.
    left = right = und;
    const int32_t rec = block_now(jc, nd.op_pos) + 8;
    if (!units::is_open(srf_unit) || rec < 1) return;
    try {
        const srf_rec r = srf_read(rec);
        left = srf_r4(r, 3);
        right = srf_r4(r, 4);
    } catch (const IoError&) {
        left = right = und;  // a failed read gives no stored stations
    }
}

void o_ice(const job_c& jc, const node& nd, float& slope) {
    // Word 4 of block record 3 is the slope value that rec3 stored. There is no test here for an
    // open file or a failed read, so the node must have been written in this profile.
    slope = srf_r4(srf_read(block_now(jc, nd.op_pos) + 3), 4);
}

void o_split_xs(const job_c& jc, const node& nd, int n) {
    const int32_t rec = block_now(jc, nd.op_pos);
    // Adds one warning to a stored node by unpacking its flag words, setting the flag and packing
    // them again, so the warnings already there survive. Type and station are written anew, which
    // also gives a record still at the prefill its identity.
    srf_rec r = srf_read(rec);
    // record order E1 E2 W1 W2 N1 N2 W3 W4
    std::array<int32_t, 1> e{srf_i4(r, 8)};
    std::array<int32_t, 4> w{srf_i4(r, 10), srf_i4(r, 11), srf_i4(r, 14), srf_i4(r, 15)};
    std::array<int32_t, 2> no{srf_i4(r, 12), srf_i4(r, 13)};
    flag_set f;
    f_unpack(f, e, w, no);
    f.set_warn(n);
    f_pack(f, e, w, no);
    srf_set_i4(r, 1, nd.node_type);
    const std::string st = fit(nd.rs_text, 8);
    std::copy(st.begin(), st.end(), r.begin() + 4);
    srf_set_i4(r, 8, e[0]);
    srf_set_i4(r, 10, w[0]);
    srf_set_i4(r, 11, w[1]);
    srf_set_i4(r, 12, no[0]);
    srf_set_i4(r, 13, no[1]);
    srf_set_i4(r, 14, w[2]);
    srf_set_i4(r, 15, w[3]);
    srf_write(rec, r);  // the word at position 60 keeps its stored value
}

namespace {
// An integer stored as a real: truncated toward zero; an undefined or out-of-range value
// (a record still at the prefill) gives 0.
int32_t stored_count(float v) {
    // Written as a negated range test so that a NaN fails it too. The test has to come before the
    // conversion, because converting a real outside the range of int32_t is undefined behaviour in
    // C++. A stored 3.9 gives 3.
    if (!(v > -2.1e9f && v < 2.1e9f)) return 0;
    return static_cast<int32_t>(v);
}
// Flag words in record order E1 E2 W1 W2 N1 N2 W3 W4 into a flag set.
void unpack_words(flag_set& f, const std::array<int32_t, 8>& w) {
    f_unpack(f, {w[0]}, {w[2], w[3], w[6], w[7]}, {w[4], w[5]});
}
}  // namespace

// The reverse of op_w_clv for the crossing's own four records, with the same value lists in the
// same order. Value 22 and the three misc words of record 2 are not read back, so cuv keeps what
// the caller had there.
void o_cuv(const job_c& jc, int32_t op_pos, cuv_o_rec& cuv, weir_o_rec& weir, flag_set& flags) {
    const int32_t x = block_now(jc, op_pos);
    const srf_rec r0 = srf_read(x);
    std::array<int32_t, 8> fw{};
    const int at[8] = {26, 27, 28, 29, 32, 33, 30, 31};
    for (int k = 0; k < 8; ++k) {
        fw[static_cast<std::size_t>(k)] = srf_i4(r0, 8 + k);
        cuv.set_i4(at[k], fw[static_cast<std::size_t>(k)]);
    }
    const srf_rec r1 = srf_read(x + 1);
    const int wk[8] = {1, 6, 8, 9, 10, 11, 13, 7};
    for (int k = 0; k < 8; ++k) weir.set_r4(wk[k], srf_r4(r1, 1 + k));
    const int ck[4] = {5, 12, 13, 14};
    for (int k = 0; k < 4; ++k) cuv.set_r4(ck[k], srf_r4(r1, 9 + k));
    const srf_rec r2 = srf_read(x + 2);
    cuv.set_i4(23, stored_count(srf_r4(r2, 1)));
    cuv.set_r4(1, srf_r4(r2, 2));
    cuv.set_r4(3, srf_r4(r2, 3));
    cuv.set_r4(4, srf_r4(r2, 4));
    cuv.set_r4(10, srf_r4(r2, 6));
    cuv.set_r4(11, srf_r4(r2, 7));
    const int c2[4] = {15, 17, 16, 18};
    for (int k = 0; k < 4; ++k) cuv.set_r4(c2[k], srf_r4(r2, 11 + k));
    cuv.set_i4(24, stored_count(srf_r4(r2, 15)));
    const srf_rec r3 = srf_read(x + 3);
    for (int k = 0; k < 4; ++k) cuv.set_r4(6 + k, srf_r4(r3, 1 + k));
    // Value 1 of the weir block is taken off value 1 of the crossing: 1000 with 150 over the weir
    // leaves 850. An undefined weir value counts as none and turns switch 34 off. A weir value of
    // exactly 0 leaves the switch as the caller set it.
    const float qw = weir.r4(1);
    if (qw < 3.0e38f) {
        cuv.set_r4(2, cuv.r4(1) - qw);
        if (qw > 0.0f) cuv.set_l4(34, true);
    } else {
        cuv.set_r4(2, cuv.r4(1));
        cuv.set_l4(34, false);
    }
    unpack_words(flags, fw);
}

void o_clv(const job_c& jc, int32_t op_pos, const clvrt_i& barrel, clv_start_rec& out, clvrt_o_rec& group,
           flag_set& flags) {
    // Reads the crossing's first culvert group, block records 4 to 8, as culvert_group wrote it in
    // the long form, and derives the start values in out from it and the barrel's geometry.
    const int32_t x = block_now(jc, op_pos);
    const srf_rec h = srf_read(x + 4);
    for (int k = 0; k < 3; ++k) group.w[static_cast<std::size_t>(96 + k)] = static_cast<uint32_t>(srf_i4(h, 2 + k));
    std::array<int32_t, 8> fw{};
    const int at[8] = {83, 84, 85, 86, 89, 90, 87, 88};
    for (int k = 0; k < 8; ++k) {
        fw[static_cast<std::size_t>(k)] = srf_i4(h, 8 + k);
        group.set_i4(at[k], fw[static_cast<std::size_t>(k)]);
    }
    const srf_rec a = srf_read(x + 5);
    const int ak[8] = {1, 2, 3, 4, 8, 9, 14, 23};
    for (int k = 0; k < 8; ++k) group.set_r4(ak[k], srf_r4(a, 1 + k));
    group.set_l4(91, (srf_i4(a, 9) & 1) != 0);
    const int ak2[5] = {16, 15, 19, 20, 21};
    for (int k = 0; k < 5; ++k) group.set_r4(ak2[k], srf_r4(a, 10 + k));
    const srf_rec b = srf_read(x + 6);
    group.set_r4(22, srf_r4(b, 1));
    group.set_l4(92, (srf_i4(b, 2) & 1) != 0);
    // Positions 12 and 16 (written from values 27 and 28) go to values 29 and 30.
    group.set_r4(29, srf_r4(b, 4));
    group.set_r4(30, srf_r4(b, 5));
    const int bk[4] = {10, 11, 13, 12};
    for (int k = 0; k < 4; ++k) group.set_r4(bk[k], srf_r4(b, 6 + k));
    const srf_rec c = srf_read(x + 7);
    const srf_rec d = srf_read(x + 8);
    for (int k = 0; k < 16; ++k) {
        group.set_r4(47 + k, srf_r4(c, 1 + k));
        group.set_r4(63 + k, srf_r4(d, 1 + k));
    }
    // Depth along the barrel: the stored water surface less the invert interpolated between
    // the invert at distance 0 and the one at the barrel length.
    for (int i = 1; i <= 16; ++i) {
        // Values 31 to 46 are distances that no record read here contains, so group must hold them
        // before the call. For a barrel 100 long with inverts 10 at distance 0 and 12 at the far
        // end, distance 25 gives an invert of 10.5, and a stored water surface of 14 a depth of
        // 3.5.
        const float dist = group.r4(30 + i);
        float inv = 0.0f;
        intrpt(0.0f, barrel.length, dist, barrel.inv_ds_eff2, barrel.inv_us_eff2, inv);
        out.set_r4(15 + i, group.r4(46 + i) - inv);
    }
    group.set_i4(82, barrel.num_barrel_c);
    out.set_r4(8, group.r4(13) - group.r4(29));
    out.set_r4(7, group.r4(12) - group.r4(30));
    // Value per barrel: 600 through three barrels gives 200. Without barrels it is undefined,
    // which avoids a division by 0.
    out.set_r4(1, barrel.num_barrel_c != 0 ? group.r4(1) / static_cast<float>(barrel.num_barrel_c) : und);
    for (int k = 0; k < 4; ++k) out.set_r4(3 + k, group.r4(8 + k));
    out.set_r4(9, group.r4(14));
    for (int k = 0; k < 3; ++k) out.set_r4(10 + k, group.r4(19 + k));
    out.set_r4(13, group.r4(22));
    out.set_l4(66, true);
    unpack_words(flags, fw);
}

namespace {
// The table through which the steady solver reaches this file's functions. Several entries test
// for the open file first, so a run without a results file passes through them with no effect;
// o_ice and o_split_xs have no such test and need the file.
steady_writers results_file_writers() {
    steady_writers t;
    t.md_op_r_node = [](op_hdr& op, const op_kind& k, const op_ctl& c, const job_c& jc, const node& nd,
                        flag_set& f) {
        if (!units::is_open(srf_unit)) return;
        op_real_node(jc, op, k, c, nd, f);
    };
    t.o_encr = [](const job_c& jc, const node& nd, float& l, float& r) { o_encr(jc, nd, l, r); };
    t.o_ice = [](const job_c& jc, const node& nd, float& s) { o_ice(jc, nd, s); };
    t.o_split_xs = [](const job_c& jc, const node& nd, int n) { o_split_xs(jc, nd, n); };
    t.o_cuv = [](const job_c& jc, int32_t pos, cuv_o_rec& cuv, weir_o_rec& wr, flag_set& f) {
        if (units::is_open(srf_unit)) o_cuv(jc, pos, cuv, wr, f);
    };
    t.o_clv = [](const job_c& jc, int32_t pos, const clvrt_i& b, clv_start_rec& out, clvrt_o_rec& g,
                 flag_set& f) {
        if (units::is_open(srf_unit)) o_clv(jc, pos, b, out, g, f);
    };
    t.volumes = [](const job_c& jc) { op_w_vol_of_run(jc); };
    t.hdf_profile_output = [](const job_c& jc) {
        // The profiles are done: the held records go to the file now, so that a failed
        // write stops the run here.
        if (units::is_open(srf_unit)) units::get(srf_unit).flush();
        hdf_profile_output(jc);
    };
    t.md_op_r = [](op_hdr& op, const op_kind& k, const op_ctl& c, const job_c& jc, step_recs& s) {
        // A step that brings no section or no section result is passed over here, because op_real
        // dereferences both without a test.
        if (!units::is_open(srf_unit) || !s.o || !s.xs) return;
        op_real(jc, op, k, c, s);
    };
    return t;
}
const steady_writers file_writers = results_file_writers();  // constant once made
}  // namespace

const steady_writers& steady_results_writers() { return file_writers; }

void op_head_of_run(job_c& jc) {
    if (!units::is_open(srf_unit)) return;
    // The layout is worked out once, and the record total follows from it: a header of 35 and five
    // profiles of 132 records give 695, which op_head then prefills. At least one profile is
    // counted, so the file has room for a block even when the count is 0.
    const srf_layout lay = srf_layout_of(jc);
    jc.op_head_len = lay.header;     // H and R go with the run-control record
    jc.op_rec_len = lay.per_profile;
    op_head(jc, lay, std::max(jc.num_prof, 1) * lay.per_profile + lay.header);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(misc, scr, file_writers);
}  // namespace wep
