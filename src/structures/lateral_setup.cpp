// Set-up of one lateral structure after the geometry is read: registration with the 2D areas
// that must know it, scratch sizing, crest range and working crest (first station 0), breach
// coefficient, gate and culvert lists with their capacity checks, the headwater and tailwater
// stationing (walked down a river reach, two points at a storage area, a copy of the headwater
// for an outside tailwater, or given lists checked and shifted), the merged stationing with its
// section interval maps and blocked intervals, crest segment lines, the lowest opening, and
// the final order checks.

#include "structures/lateral_setup.h"
#include "structures/lateral_setup_2d.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <initializer_list>
#include <string_view>

#include "input/read_lateral.h"
#include "services/mod_writ.h"
#include "state/lateral_structure.h"
#include "state/node.h"
#include "state/scratch.h"
#include "state/xs_elev_summary.h"
#include "state/xs_record.h"
#include "structures/lateral_weir_breach.h"

namespace wep {

namespace lw_setup_impl {

using mod_writ::line_a;
using mod_writ::mwr_l_all;

// Limits that checks_of_counts holds the input to. lw_setup_in_from_record passes on at most one
// entry past them, enough for an overfull record to be noticed.
constexpr int gate_grp_max = gate_groups_max, clv_grp_max = 10, per_group_max = 25;

// A name at its stored width, blank-padded or cut; control characters become blanks so that a
// name cannot start a new host line.
std::string fixed(std::string_view s, std::size_t w) {
    std::string r(s.substr(0, std::min(s.size(), w)));
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    r.resize(w, ' ');
    return r;
}

// fixed cleans what is left at its own length, so nothing is padded or cut; a name of blanks alone
// gives an empty string.
std::string trimmed(std::string_view s) {
    std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string_view::npos ? std::string() : fixed(s.substr(a, b - a + 1), b - a + 1);
}

// Fills the shared message lines from 1 upward and writes them as one block. The next call
// overwrites the same lines, so a block has to be complete when it is passed in.
void send(const std::vector<std::string>& lines) {
    int n = 0;
    for (const auto& l : lines) line_a(++n) = l;
    mwr_l_all(n);
}

// The node kinds that close a stretch of river to lateral flow; blocked() looks for them between
// neighbouring sections.
bool is_structure_node(int32_t t) {
    return node_kind::is_ib(t) || node_kind::is_inline(t) || t == node_kind::culvert_connection;
}

// Everything one set-up works on.
struct Setup {
    // The four references belong to the caller, so a Setup must not outlive the lw_setup call. The
    // steps read in and m, build stations and crest in out, and report failure through the flags
    // of ctx. A bool step returns false when the set-up has to end, with its message already dealt
    // with.
    const lw_setup_in& in;
    const lw_setup_model& m;
    lw_setup_ctx& ctx;
    lw_setup_out& out;

    int32_t num_nodes() const { return static_cast<int32_t>(m.nodes.size()); }
    // Node numbers start at 1. nd does not check the number, whereas type answers 0 for one
    // outside the table, so loops can test the type of a doubtful number first.
    const node& nd(int32_t j) const { return m.nodes[static_cast<std::size_t>(j - 1)]; }
    int32_t type(int32_t j) const { return j >= 1 && j <= num_nodes() ? nd(j).node_type : 0; }
    const node& me() const { return nd(in.ns); }
    bool hw_reach() const { return in.hw.kind == lw_side_kind::reach; }
    bool tw_reach() const { return in.tw.kind == lw_side_kind::reach; }
    bool hw_area() const { return !hw_reach(); }
    // Picks the wording for a failing tailwater list: reach messages when the headwater is a reach
    // and the tailwater is not a 2D area, face-point messages otherwise.
    bool tw_list_reach() const { return hw_reach() && in.tw.kind != lw_side_kind::area_2d; }
    bool tw_area() const { return in.tw.kind == lw_side_kind::storage_area || in.tw.kind == lw_side_kind::area_2d; }
    std::string area_name(int32_t k) const {
        return k >= 1 && k <= static_cast<int32_t>(m.store_names.size()) ? m.store_names[static_cast<std::size_t>(k - 1)]
                                                                          : std::string();
    }
    int32_t nst() const { return in.is_lat_stage ? in.tw.nst : in.hw.nst; }
    float w1() const { return out.wcrest_sta[0]; }
    // Counted by n_wcrest and not by the vector's size, because insert_crest leaves spare entries
    // of 0 behind the last crest point.
    float wn() const { return out.wcrest_sta[static_cast<std::size_t>(out.n_wcrest - 1)]; }

    // Position 2 is the left overbank, 3 the channel and any other value the right overbank.
    // checks_of_counts lets only 2 to 4 through for a side that is walked.
    float reach_len(int32_t j, int len_pos) const {
        const node& n = nd(j);
        return len_pos == 2 ? n.len_lob : len_pos == 3 ? n.len_ch : n.len_rob;
    }
    // Gives 0 when no reach holds the node. walk then finds its start already past the end and
    // stops with the end-of-reach message on its first step.
    int32_t reach_last(int32_t j) const {
        for (const auto& r : m.reaches)
            if (j >= r.first && j <= r.second) return std::min(r.second, num_nodes());
        return 0;
    }
    void mark_tw_xs(int32_t j) {
        if (j >= 1 && j <= num_nodes()) ctx.tw_xs_nodes.push_back(j);
    }

    // ---- headers and blocks
    std::vector<std::string> h1() const {
        return {"For the Lateral weir at station " + fixed(me().rs_text, 8),
                "in reach " + fixed(me().reach_name, 16) + " in river " + fixed(me().river_name, 16)};
    }
    std::vector<std::string> h2() const {
        return {"For the Hydraulic Structure " + fixed(me().node_name, 16), "in 2D area " + fixed(area_name(nst()), 16)};
    }
    std::vector<std::string> h3() const {
        return {"For the Lateral Structure at",
                fixed(me().river_name, 16) + " " + fixed(me().reach_name, 16) + " " + fixed(me().rs_text, 8)};
    }
    std::vector<std::string> h12() const { return hw_reach() ? h1() : h2(); }
    // Red frame: blank, colour, the header by the headwater's kind.
    std::vector<std::string> red(std::vector<std::string> body) const {
        std::vector<std::string> l{" ", "FONT= RED"};
        if (hw_reach()) {
            auto h = h3();
            l.insert(l.end(), h.begin(), h.end());
        } else if (in.is_2d_internal) {
            auto h = h2();
            l.insert(l.end(), h.begin(), h.end());
        } else {
            l.push_back("For the SA Connection " + fixed(me().node_name, 16));
            l.push_back("between " + fixed(area_name(in.hw.nst), 16) + " and " + fixed(area_name(in.tw.nst), 16));
        }
        l.insert(l.end(), body.begin(), body.end());
        return l;
    }
    // Clears is_lw_ok only, while end_on_error also sets is_lw_error. Either one makes
    // lw_setup_stop_if_failed stop the run, but d1 and d2 look at is_lw_error alone when they
    // decide how much text to send.
    bool end_setup() {
        ctx.is_lw_ok = false;
        return false;
    }
    // The set-up ends on an error of the model data.
    bool end_on_error() {
        ctx.is_lw_error = true;
        return end_setup();
    }
    // A message block under the header by the headwater's kind.
    void send_h12(std::initializer_list<std::string> body) {
        auto l = h12();
        l.insert(l.end(), body);
        send(l);
    }
    // Data the set-up cannot work with: a red-frame block naming the structure and the value.
    bool reject(std::string what, std::string value) {
        send(red({"there is an error with the model data.", std::move(what), "Value: " + std::move(value)}));
        return end_on_error();
    }
    // Sends nothing when ctx already holds an error, yet still ends the set-up as an error.
    bool d1() {
        if (!ctx.is_lw_error)
            send_h12({"the distance to the upstream cross section is less than zero.",
                      "The distance to the upstream cross must be zero or greater"});
        return end_on_error();
    }
    // The full explanation goes out only while no error is recorded in ctx; after that a short
    // block just names this structure.
    bool d2() {
        if (!ctx.is_lw_error) {
            send_h12({"the distance to the upstream cross section is greater than",
                      "cross section length.  The distance to the upstream cross", "should be made shorter"});
        } else {
            send({" ", "Length error also at station " + fixed(me().rs_text, 8),
                  "in reach " + fixed(me().reach_name, 16) + " in river " + fixed(me().river_name, 16)});
        }
        return end_on_error();
    }
    bool d3() {
        send_h12({"the user specified intersection for weir stationing versus river station",
                  "is not in numerical order.  Please check your data."});
        return end_setup();
    }
    std::vector<std::string> d4_head() const {
        return {"In reach " + fixed(me().reach_name, 16) + " in river " + fixed(me().river_name, 16),
                "Lateral Weir at station " + fixed(me().rs_text, 8)};
    }
    bool d6() {
        send_h12({"the user specified intersection for weir stationing must go to, or past,",
                  "the end of the lateral weir.  Please check your data."});
        return end_setup();
    }
    // Does not end anything itself and leaves is_lw_ok alone. It is used by the final checks, when
    // all results are already built, and relies on is_lw_error to stop the run afterwards.
    void order_block(const char* side, const char* l2, const char* l3) {
        send(h1());
        send({std::string("the ") + side + " cross section weir stations are not correct.", l2, l3, " "});
        ctx.is_lw_error = true;
    }
    bool m1() {
        auto l = red({"There is a mismatch between the start of the headwater/tailwater connection data",
                      "and the river station of the lateral structure.  This is not allowed."});
        send(l);
        // The flag lives in ctx, so the long explanation is sent once for all structures set up
        // with the same ctx, and later ones only refer back to it.
        if (ctx.is_message_first) {
            ctx.is_message_first = false;
            send({"The WEP GUI is sending connection data that is putting the start of the",
                  "lateral structure either upstream or downstream of the cross section that is",
                  "supposed to be upstream of the lateral structure."});
            send({"If the lateral structure should actually start further upstream on the HW side,",
                  "then the lateral structure river station may need to be renamed.",
                  "If the lateral structure should actually start further upstream on the TW side,",
                  "then the Tailwater Connection may need changing.",
                  "If you are using \"User Defined Weir Stationing\",",
                  "then you may have entered this data incorrectly.",
                  "If the weir elevation stationing starts at zero, then the first cross section",
                  "must have a zero or negative weir station and the second cross section",
                  "must have a positive (greater than zero) weir station."});
            send({"If you have a geospatially referenced lateral structure, then the",
                  "spatial location of the upstream start of the lateral structure",
                  "and the spatial location of the starting (or ending) point",
                  "of the upstream cross section, may be causing WEP",
                  "to compute a bad starting weir station. Try moving the most upstream",
                  "point of the lateral structure spatial data",
                  "or the start/end spatial location of the upstream cross section.", "FONT= RED BOLD",
                  "See Release Notes for more info"});
        } else {
            send({"See previous message"});
        }
        send({"FONT= RED", " "});
        return end_setup();
    }
    // The intersection checks of a structure on a reach report the reach messages, except
    // when the failing list is the face points of a 2D tailwater: then the face-point
    // messages name the side that failed (the header still names the structure by its
    // headwater).
    bool first_int_fail(bool reach_side) {
        if (reach_side) return m1();
        send(red({"there is an error with the model data.", "The weir station/elevation starts before",
                  "the first face point (face intersection).", "Shorten the weir stationing or adjust the cell mesh"}));
        return end_setup();
    }
    bool last_int_fail(bool reach_side) {
        if (reach_side)
            send(red({"there is an error with the model data.",
                      "If the LS extends past the last cross section in the reach,",
                      "Shorten the LS or adjust the User Specified Intersections.", " "}));
        else
            send(red({"there is an error with the model data.", "The weir station/elevation extends too far beyond",
                      "the last face point (face intersection).",
                      "Shorten the weir stationing or adjust the cell mesh"}));
        return end_setup();
    }
    bool count_fail(const char* side) {
        send(red({"there is an error with the model data.", "There are too many 2D face (or 1D XS) intersections",
                  std::string("on the ") + side + " side.  Try adjusting the weir length so that",
                  "the Weir Length is exactly equal to the Centerline Length."}));
        return end_setup();
    }

    // ---- steps
    bool checks_of_counts();
    void scratch(int hw_n, int tw_n);
    bool pre_check_given();
    void working_crest();
    bool given_checks();
    bool walk(bool is_hw);
    bool tailwater_pre_step();
    bool tailwater_by_kind();
    void insert_crest(float s);
    bool merge();
    void crest_on_bed();
    void interval_maps();
    void crest_segments();
    void lowest_opening();
    void blocked();
    void final_checks();
};

// Counts and indices the set-up and the hydraulics rely on, checked before anything is sized
// or walked by them.
bool Setup::checks_of_counts() {
    // Two points are the least that later steps can work with: pre_check_given reads the first,
    // wn() the last, and walk writes the first two for a point outlet.
    if (in.crest_sta.size() < 2 || in.crest_el.size() != in.crest_sta.size())
        return reject("The weir crest needs at least two station/elevation points.",
                      std::to_string(in.crest_sta.size()));
    if (in.gates.size() > gate_grp_max)
        return reject("Too many gate groups (at most 20).", std::to_string(in.gates.size()));
    if (in.culverts.size() > clv_grp_max)
        return reject("Too many culvert groups (at most 10).", std::to_string(in.culverts.size()));
    // Both station lists of a group must have the same length, because lowest_opening tests only
    // the headwater list for being empty before it reads the ends of both.
    for (const auto& g : in.gates)
        if (g.sta_hw.size() > per_group_max || g.sta_tw.size() != g.sta_hw.size())
            return reject("A gate group has more than 25 gates.", std::to_string(g.sta_hw.size()));
    for (const auto& c : in.culverts)
        if (c.sta_hw.size() > per_group_max || c.sta_tw.size() != c.sta_hw.size())
            return reject("A culvert group has more than 25 barrels.", std::to_string(c.sta_hw.size()));
    // The length position matters only on a side that is walked along the reach. A given list
    // needs two entries instead, as pre_check_given reads its first two stations without a further
    // test.
    for (const auto* s : {&in.hw, &in.tw}) {
        const bool walked = s->kind == lw_side_kind::reach && !s->is_user_int;
        if (walked && (s->len_pos < 2 || s->len_pos > 4))
            return reject("The reach length position must be 2, 3 or 4.", std::to_string(s->len_pos));
        if (s->is_user_int && (s->sta.size() < 2 || s->node.size() != s->sta.size()))
            return reject("A user specified intersection list needs at least two sections.",
                          std::to_string(s->sta.size()));
        // Node numbers are compared with the node table on a reach only; for a 2D side the list
        // holds face points, which are numbered separately.
        if (s->is_user_int && s->kind == lw_side_kind::reach)
            for (int32_t j : s->node)
                if (j > num_nodes()) return reject("An intersection names a node that does not exist.", std::to_string(j));
    }
    // The tailwater walk starts from this node and takes its reach length for the first step, so
    // it has to be a section.
    if (tw_reach() && !in.tw.is_user_int && type(in.ns_tw_us) != node_kind::cross_section)
        return reject("The tailwater upstream node is not a cross section.", std::to_string(in.ns_tw_us));
    for (int32_t k : {in.is_2d_internal ? in.hw.nst : 0, in.is_lat_stage ? in.tw.nst : 0})
        if (k != 0 && (k < 1 || k > static_cast<int32_t>(ctx.lw_hw_list.size()) ||
                       k > static_cast<int32_t>(ctx.lw_tw_list.size())))
            return reject("The structure names a 2D area that does not exist.", std::to_string(k));
    return true;
}

// The size is at least 20000 and grows with the sections: 12000 headwater sections give 25000, and
// 3000 on the tailwater side raise that to 31000. lw_setup calls this for the given lists and
// again after the headwater walk, when the section count may have grown. ctx.scratch_n keeps the
// largest size asked for.
void Setup::scratch(int hw_n, int tw_n) {
    int num = std::max(2 * hw_n + 1000, 20000);
    if (in.tw.kind != lw_side_kind::none) num = std::max(num, 2 * hw_n + 2 * tw_n + 1000);
    mod_qvx::mqvx_init_r1(num);
    mod_qvx::mqvx_init_r1b(num);
    mod_qvx::mqvx_init_i1(num);
    ctx.scratch_n = std::max(ctx.scratch_n, num);
}

// Runs before working_crest, so lists and crest are both still in the user's stationing and can be
// compared directly. The first section must lie at or before the crest start, with 0.1 allowed:
// for a crest starting at 100, a section at 100.05 is moved to 100, while one at 100.2 fails.
bool Setup::pre_check_given() {
    const float c1 = in.crest_sta[0];
    if (in.hw.is_user_int) {
        auto& s = out.hw.sta;
        if (s[0] - 0.1f > c1) return first_int_fail(hw_reach());
        s[0] = std::min(s[0], c1);
        // With the second section at or before the crest start, the first interval would hold no
        // part of the weir.
        if (c1 >= s[1]) return first_int_fail(hw_reach());
    }
    if (in.tw.is_user_int) {
        auto& s = out.tw.sta;
        if (s[0] - 0.1f > c1) return first_int_fail(tw_list_reach());
        s[0] = std::min(s[0], c1);
        // The tailwater test is looser than the headwater one: it applies only with is_tw_dist
        // set, and a second section exactly at the crest start passes.
        if (in.is_tw_dist && c1 > s[1]) return first_int_fail(tw_list_reach());
    }
    return true;
}

// Shifts the crest so that its first station is 0 and keeps the shift in adj. A crest from 50 to
// 250 becomes 0 to 200, and an outlet at 80 moves to 30. Later steps compare section stations with
// this working crest, so whatever is still in user stationing needs the same shift first;
// crest_sta keeps the given values.
void Setup::working_crest() {
    out.crest_sta = in.crest_sta;
    out.wcrest_sta = in.crest_sta;
    out.wcrest_el = in.crest_el;
    out.n_wcrest = out.n_wcrest_alloc = static_cast<int32_t>(in.crest_sta.size());
    out.adj = in.crest_sta[0];
    for (float& s : out.wcrest_sta) s -= out.adj;
    out.lrc_sta = in.lrc_sta - out.adj;
    out.ts_sta = in.ts_sta - out.adj;
    if (in.brch_coef_on) {
        out.is_on = true;
        // A breach coefficient counts only when it is positive and below the undefined range;
        // otherwise the weir coefficient is used, though is_on stays set.
        out.is_brch_coef = in.brch_coef > 0.0f && in.brch_coef < 1e38f;
        out.coef = out.is_brch_coef ? in.brch_coef : in.weir_coef;
    } else {
        out.coef = in.weir_coef;
        out.is_on = out.is_brch_coef = false;
    }
}

bool Setup::given_checks() {
    // As the working crest starts at 0, this is also the length of the weir.
    const float w = wn();
    // The given stations shifted by the adjustment, in order; false at the first one below
    // the one before it (those before it shifted already).
    const auto shift_in_order = [&](std::vector<float>& s) {
        float st_old = -3.2e38f;
        for (float& v : s) {
            if (v < st_old) return false;
            st_old = v;
            v -= out.adj;
        }
        return true;
    };
    if (in.hw.is_user_int) {
        auto& s = out.hw.sta;
        if (!shift_in_order(s)) return d3();
        // A headwater list that ends less than 1 short of the weir is stretched to its end. For a
        // weir of 200, a last station of 199.5 becomes 200, while 199 is rejected.
        if (w > s.back()) {
            if (s.back() + 1.0f <= w) return last_int_fail(hw_reach());
            s.back() = w;
            // The tailwater list has not been shifted yet at this point. It gets the weir end in
            // user stationing, and the shift further down brings it back to w.
            if (in.is_2d_internal && !out.tw.sta.empty()) out.tw.sta.back() = w + out.adj;
        }
        // If the section before the last already reaches the weir end, the last interval holds no
        // weir, which means the list has too many entries.
        if (s.size() >= 3 && s[s.size() - 2] >= w) return count_fail("HW");
    }
    if ((tw_reach() && !in.is_tw_avg && in.tw.is_user_int) || in.tw.kind == lw_side_kind::area_2d) {
        auto& s = out.tw.sta;
        // A 2D tailwater comes here even when no list was given, a case checks_of_counts does not
        // cover, so the size is tested before back() is read.
        if (s.size() < 2) return reject("A user specified intersection list needs at least two sections.",
                                        std::to_string(s.size()));
        if (!shift_in_order(s)) return d3();
        if (tw_reach()) mark_tw_xs(out.tw.node[1]);
        if (s.back() < w) {
            // The allowance is 0.5 here against 1 on the headwater side: for a weir of 200, a last
            // station of 199.6 is stretched and 199.5 fails.
            if (s.back() + 0.5f <= w) return last_int_fail(tw_list_reach());
            s.back() = w;
        }
        if (in.tw.kind != lw_side_kind::none && s.size() >= 3 && s[s.size() - 2] >= w) return count_fail("TW");
    }
    return true;
}

// Forms the weight of the upstream tailwater section from the position of the weir start between
// two sections. With a reach length of 100 and a distance of 25 the weight is 0.75; a distance of
// 120 gives -0.2 and ends as a length error.
bool Setup::tailwater_pre_step() {
    const float l = reach_len(in.ns_tw_us, in.tw.len_pos);
    if (!in.is_tw_avg) {
        const float d = in.tw.dist_us;
        if (d < 0.0f) return d1();
        // A section without length gives no weight; a weir start past it is a length error.
        out.tw.frac = l > 0.0f ? (l - d) / l : (d > 0.0f ? -1.0f : 1.0f);
    } else {
        // With the tailwater taken as one level, both sections count half and the distance is not
        // looked at.
        out.tw.frac = 0.5f;
    }
    if (out.tw.frac < 0.0f) return d2();
    // Takes the first section after the upstream one in node order. When none follows, ns_tw_ds
    // keeps the value it had.
    for (int32_t j = in.ns_tw_us + 1; j <= num_nodes(); ++j)
        if (type(j) == node_kind::cross_section) {
            out.ns_tw_ds = j;
            mark_tw_xs(j);
            break;
        }
    return true;
}

// Walks down the reach from the side's upstream cross section, adding up reach lengths, until a
// cross section reaches the weir end within 0.1.
bool Setup::walk(bool is_hw) {
    // Example: with the upstream section 20 before the weir start, reach lengths of 100 and a weir
    // of 150, the stations become -20, 80 and 180, and the walk stops at 180.
    const lw_setup_side_in& si = is_hw ? in.hw : in.tw;
    lw_setup_side_out& so = is_hw ? out.hw : out.tw;
    // An outlet without a weir line of its own: it needs only the two sections around it, not a
    // walk along the crest.
    const bool point = in.is_simple || (in.is_lrc && !in.is_lrc_weir);
    int32_t us = 0;
    if (is_hw) {
        // Searches upward in node order for the nearest section. The structure's own node is left
        // out, and the start is kept inside the node table.
        for (int32_t j = std::min(in.ns - 1, num_nodes()); j >= 1; --j)
            if (type(j) == node_kind::cross_section) {
                us = j;
                break;
            }
        if (us == 0) return reject("No cross section lies upstream of the structure in node order.", std::to_string(in.ns));
        if (point) {
            const float l = reach_len(us, si.len_pos);
            // A point outlet gets a crest as long as the reach stretch it sits in, from 0 to l.
            // This has to happen before the weir end is read below.
            out.crest_sta[0] = out.wcrest_sta[0] = 0.0f;
            out.crest_sta[1] = out.wcrest_sta[1] = l;
        }
    } else {
        us = in.ns_tw_us;
    }
    const int32_t start = is_hw ? in.ns + 1 : in.ns_tw_us + 1;
    std::string rr_name;
    if (!is_hw && start <= num_nodes())
        rr_name = trimmed(nd(start).river_name) + " " + trimmed(nd(start).reach_name);
    // Read only now, since the point outlet above may just have replaced the crest stations.
    const float end = wn();
    const int32_t us1 = us;
    // The upstream section lies dist_us before the weir start, which is station 0, so its own
    // station is negative or 0.
    float length = -si.dist_us;
    std::vector<float> st{length};
    std::vector<int32_t> nodes{us};
    bool first = true;
    const int32_t last = reach_last(start);
    for (int32_t j = start;; ++j) {
        if (j > last) {
            auto l = d4_head();
            if (is_hw) {
                l.push_back("extends past the end of the reach  ");
            } else {
                l.push_back("extends past the end of the tailwater reach  ");
                l.push_back(rr_name);
            }
            send(l);
            return end_setup();
        }
        // Other nodes are passed over without adding length: each step uses the length stored at
        // the last section passed, which covers the whole way to the next section.
        if (type(j) != node_kind::cross_section) continue;
        length += reach_len(us, si.len_pos);
        const std::size_t k = st.size() + 1;
        // If the second section still lies before the weir start, the given distance is longer
        // than the stretch it is measured in. A tailwater taken as one level is exempt, as its
        // sections are not placed along the weir.
        if (k == 2 && length < 0.0f && (is_hw || !in.is_tw_avg)) return d2();
        st.push_back(length);
        nodes.push_back(j);
        bool done = false;
        // A section that falls up to 0.1 short counts as reaching the end and is moved onto it:
        // 149.95 becomes 150 for a weir of 150. The last interval then covers the crest fully.
        if (length + 0.1f >= end) {
            done = true;
            st.back() = std::max(length, end);
        }
        // The headwater weight is formed for rating-curve and simple outlets only, on the first
        // step, when the stretch holding the outlet is known.
        if (is_hw && first && (in.is_lrc || in.is_simple)) {
            first = false;
            const float d = si.dist_us, l = reach_len(us1, si.len_pos);
            // Weight of the upstream section: 1 at the section, falling linearly to 0 at the
            // next one, as the tailwater weight is formed.
            if (d <= 0.0f || d >= 1.0e38f)
                so.frac = 1.0f;
            else
                so.frac = l > 0.0f ? (l - d) / l : -1.0f;
            if (so.frac < 0.0f) return d2();
            if (point) done = true;
        }
        // One tailwater level, or a point outlet, needs only the two sections around it, whether
        // or not they reach the weir end.
        if (!is_hw && (in.is_tw_avg || point)) done = true;
        us = j;
        if (done) break;
    }
    so.sta = std::move(st);
    so.node = std::move(nodes);
    return true;
}

// Given lists and 2D face points were already checked and shifted in given_checks, so they pass
// through unchanged; the other kinds get their stations here.
bool Setup::tailwater_by_kind() {
    const bool tw_2d = in.tw.kind == lw_side_kind::area_2d;
    if (tw_reach() && !in.tw.is_user_int && !tw_2d) return walk(false);
    if (in.tw.is_user_int || tw_2d) return true;
    if (in.tw.kind == lw_side_kind::storage_area) {
        // A storage area has one level, so two points at the weir ends are enough, both carrying
        // the area's number.
        out.tw.sta = {w1(), wn()};
        out.tw.node = {in.tw.nst, in.tw.nst};
        out.tw.frac = 1.0f;
        return true;
    }
    // With no tailwater kind the side borrows the headwater's stations, so the headwater has to be
    // complete first. Only the lowest-opening fields survive the copy, and the node numbers are
    // replaced by the tailwater's own number.
    const lw_setup_side_out keep = out.tw;
    out.tw = out.hw;
    out.tw.sta_low = keep.sta_low;
    out.tw.is_low_gate = keep.is_low_gate;
    for (int32_t& n : out.tw.node) n = in.tw.nst;
    return true;
}

// Station s into the working crest with the elevation interpolated between its neighbours; the
// arrays grow by 120 entries when fewer than 21 are free. Stations outside the crest are left
// out (the order checks report them).
void Setup::insert_crest(float s) {
    auto& ws = out.wcrest_sta;
    auto& we = out.wcrest_el;
    const std::size_t n = static_cast<std::size_t>(out.n_wcrest);
    // The search stops at n_wcrest: the spare entries behind it are 0 and would break the
    // increasing order it relies on.
    const auto it = std::lower_bound(ws.begin(), ws.begin() + static_cast<long>(n), s);
    const std::size_t p = static_cast<std::size_t>(it - ws.begin());
    // Position 0 covers stations at or before the crest start, and n those past its end. A station
    // already on the crest is not entered twice, which would make a segment of zero length.
    if (p == 0 || p >= n || ws[p] == s) return;
    // Growing comes before the shift below, which writes one entry past the last point. With 2
    // points and no spare room, 122 entries are allocated. Resizing makes the iterator invalid, so
    // only the index p is used from here on.
    if (out.n_wcrest_alloc < out.n_wcrest + 21) {
        out.n_wcrest_alloc += 120;
        ws.resize(static_cast<std::size_t>(out.n_wcrest_alloc), 0.0f);
        we.resize(static_cast<std::size_t>(out.n_wcrest_alloc), 0.0f);
    }
    // Moves from the back so that no entry is overwritten before it has been copied.
    for (std::size_t i = n; i > p; --i) {
        ws[i] = ws[i - 1];
        we[i] = we[i - 1];
    }
    const float s0 = ws[p - 1], s2 = ws[p + 1], e0 = we[p - 1], e2 = we[p + 1];
    ws[p] = s;
    // Between station 0 at elevation 10 and station 100 at 20, a new point at 25 gets 12.5, so the
    // crest line keeps its shape.
    we[p] = s2 > s0 ? e0 + (e2 - e0) * (s - s0) / (s2 - s0) : 0.5f * (e0 + e2);
    ++out.n_wcrest;
}

// A crest below the bed of the river it draws from passes water only over that bed: the river
// drains to its bed and no lower, and water from the other side enters it over its bed. The
// crest points below a headwater reach's bed at their stations (the merged crest has a point at
// every interior headwater section station; the bed runs straight between the sections' inverts
// and level beyond the end ones) stand on it, as a breach opening does. A tailwater reach keeps
// the crest as given for the water that comes to it; its sections' inverts are kept so that the
// water drawn back out of it passes over its bed (lw_weir_data::is_tw_bed).
void Setup::crest_on_bed() {
    auto xs = std::make_unique<xs_i>();
    auto inverts = [&](const lw_setup_side_out& side, std::vector<float>& el) {
        el.clear();
        for (std::size_t i = 0; i < side.node.size() && i < side.sta.size(); ++i) {
            const int32_t ns = side.node[i];
            // One node without section data empties the whole list. A partial list would no longer
            // match the stations by position.
            if (ns < 1 || ns > num_nodes() || nd(ns).nxs < 1) {
                el.clear();
                return;
            }
            md_xs_i(ns, *xs);
            el.push_back(xs->elmin.w(elpos::el_min));
        }
    };
    if (tw_reach()) inverts(out.tw, out.tw.bed);
    if (!hw_reach()) return;
    lw_breach_ground bed;
    inverts(out.hw, bed.el);
    // Without a complete bed the crest stays as given.
    if (bed.el.empty()) return;
    bed.sta.assign(out.hw.sta.begin(), out.hw.sta.begin() + static_cast<std::ptrdiff_t>(bed.el.size()));
    for (int32_t i = 0; i < out.n_wcrest; ++i) {
        float& el = out.wcrest_el[static_cast<std::size_t>(i)];
        // Only raises: over a bed at 12 a crest point at 10 becomes 12 and one at 15 stays. Points
        // with an undefined elevation are left as they are.
        if (el < defined_limit) el = std::max(el, bed.at(out.wcrest_sta[static_cast<std::size_t>(i)]));
    }
}

bool Setup::merge() {
    if (in.is_2d_internal) {
        // The face-point stations go into the working crest; the face-point list itself is
        // the merged stationing.
        const std::vector<float> sta_hw = out.hw.sta;
        // Only interior face points are entered; the first and last stand for the weir ends, where
        // the crest already has points.
        for (std::size_t i = 1; i + 1 < sta_hw.size(); ++i) insert_crest(sta_hw[i]);
        lw_setup_2d_internal(out);
        return true;
    }
    const bool hw_2d = in.hw.kind == lw_side_kind::area_2d, tw_2d = in.tw.kind == lw_side_kind::area_2d;
    // Section lists may begin before the weir or end past it, so the merged list is built from the
    // working crest's ends and takes only interior stations from either side. Headwater stations
    // 0, 40, 100 and tailwater stations 0, 40, 70, 100 merge to 0, 40, 70, 100.
    const std::vector<float> sta_hw = out.hw.sta, sta_tw = out.tw.sta;
    std::vector<float> list{w1()};
    if (hw_reach() || hw_2d) {
        for (std::size_t i = 1; i + 1 < sta_hw.size(); ++i) {
            list.push_back(sta_hw[i]);
            insert_crest(sta_hw[i]);
        }
        list.push_back(wn());
    } else {
        if (in.hw.kind == lw_side_kind::storage_area) {
            // A storage-area headwater has no sections of its own. It takes over the tailwater's
            // stations, puts its own area number on them and keeps its own lowest-opening fields.
            const float sl = out.hw.sta_low;
            const bool lg = out.hw.is_low_gate;
            out.hw = out.tw;
            out.hw.sta_low = sl;
            out.hw.is_low_gate = lg;
            for (int32_t& n : out.hw.node) n = in.hw.nst;
        }
        list.push_back(wn());
    }
    if (tw_reach() || tw_2d) {
        for (std::size_t i = 1; i + 1 < sta_tw.size(); ++i) {
            const float s = sta_tw[i];
            const auto cn = out.wcrest_sta.begin() + out.n_wcrest;
            if (std::find(out.wcrest_sta.begin(), cn, s) == cn) {
                // An interior tailwater section before the weir start means the distance to the
                // upstream section is too long for the stretch.
                if (s < w1()) return d2();
                insert_crest(s);
            }
            // Compared exactly, so a station shared by both sides appears once. Entering it at its
            // sorted place keeps the list increasing, which the segment walk depends on.
            if (std::find(list.begin(), list.end(), s) == list.end())
                list.insert(std::lower_bound(list.begin(), list.end(), s), s);
        }
    }
    out.sta_new = std::move(list);
    interval_maps();
    return true;
}

// Assigns each merged segment to the section interval that holds its midpoint. With sections at
// -20, 80, 180 and merged stations 0, 50, 80, 150, the midpoints 25, 65 and 115 fall in intervals
// 1, 1 and 2. The numbers count from 1 here; lw_setup_layout turns them into 0-based cells.
void Setup::interval_maps() {
    const int ns = out.n_sta();
    const bool hw_2d = in.hw.kind == lw_side_kind::area_2d, tw_2d = in.tw.kind == lw_side_kind::area_2d;
    out.sta_new_hw_int.assign(static_cast<std::size_t>(ns - 1), 1);
    out.sta_new_tw_int.assign(static_cast<std::size_t>(ns - 1), 1);
    out.sta_new_hw_node.clear();
    out.sta_new_tw_node.clear();
    // Node lists exist only for a side that is not a 2D area and stay empty otherwise, so test for
    // that before reading them.
    if (!hw_2d) out.sta_new_hw_node.assign(static_cast<std::size_t>(ns), out.hw.node.front());
    if (!tw_2d) out.sta_new_tw_node.assign(static_cast<std::size_t>(ns), out.tw.node.front());
    // Section interval k (1-based) with sta(k) < mid < sta(k+1), searched from the last down; 0 if none.
    auto holding = [&](const std::vector<float>& sta, double mid) {
        for (int k = static_cast<int>(sta.size()) - 1; k >= 1; --k)
            if (static_cast<double>(sta[static_cast<std::size_t>(k - 1)]) < mid &&
                mid < static_cast<double>(sta[static_cast<std::size_t>(k)]))
                return k;
        return 0;
    };
    auto map_side = [&](const lw_setup_side_out& s, std::vector<int32_t>& ints, std::vector<int32_t>* nodes) {
        const int n = s.n();
        // The last station starts no segment, so the loop below does not reach it; it gets the
        // side's last node.
        if (nodes) nodes->back() = s.node.back();
        for (int i = 0; i + 1 < ns; ++i) {
            // Halved in double so that the midpoint of two neighbouring float stations still lies
            // strictly between them, as the search requires.
            const double mid = (static_cast<double>(out.sta_new[static_cast<std::size_t>(i)]) +
                                static_cast<double>(out.sta_new[static_cast<std::size_t>(i + 1)])) / 2.0;
            const int k = holding(s.sta, mid);
            // A midpoint outside all intervals gets n, one past the last interval, and the last
            // node.
            ints[static_cast<std::size_t>(i)] = k > 0 ? k : n;
            if (nodes) (*nodes)[static_cast<std::size_t>(i)] = s.node[static_cast<std::size_t>(k > 0 ? k : n - 1)];
        }
    };
    map_side(out.hw, out.sta_new_hw_int, hw_2d ? nullptr : &out.sta_new_hw_node);
    if (tw_2d) {
        map_side(out.tw, out.sta_new_tw_int, nullptr);
    } else {
        out.sta_new_tw_node.back() = out.tw.node.back();
        // With one tailwater level all segments stay in interval 1; the interior stations refer to
        // the downstream section, the ends to the first and last node.
        if (in.is_tw_avg && out.tw.n() >= 2) {
            for (int i = 1; i + 1 < ns; ++i) out.sta_new_tw_node[static_cast<std::size_t>(i)] = out.tw.node[1];
        } else if (tw_reach()) {
            map_side(out.tw, out.sta_new_tw_int, &out.sta_new_tw_node);
        }
        if (in.tw.kind == lw_side_kind::storage_area)
            std::fill(out.sta_new_tw_node.begin(), out.sta_new_tw_node.end(), in.tw.nst);
    }
}

// Stores each crest segment as elevation = crest_a * station + crest_c and finds the lowest crest
// point on the way. From station 10 at 5 to station 20 at 7, the slope is 0.2 and the constant 3.
void Setup::crest_segments() {
    out.elmin_weir = undefined;
    out.crest_a.assign(static_cast<std::size_t>(out.n_wcrest_alloc), 0.0f);
    out.crest_c.assign(static_cast<std::size_t>(out.n_wcrest_alloc), 0.0f);
    for (int i = 0; i + 1 < out.n_wcrest; ++i) {
        const std::size_t a = static_cast<std::size_t>(i);
        const float s1 = out.wcrest_sta[a], s2 = out.wcrest_sta[a + 1], e1 = out.wcrest_el[a], e2 = out.wcrest_el[a + 1];
        out.elmin_weir = std::min({out.elmin_weir, e1, e2});
        // Two points at the same station, or an undefined elevation, have no line. The slope then
        // carries the undefined marker, so test it before the pair is used.
        if (e1 < 1e38f && e2 < 1e38f && s2 > s1) {
            out.crest_a[a] = (e1 - e2) / (s1 - s2);
            out.crest_c[a] = e1 - out.crest_a[a] * s1;
        } else {
            out.crest_a[a] = undefined;
            out.crest_c[a] = 0.0f;
        }
    }
}

// Finds the station that stands for the lowest place water can pass, starting with the crest.
// Stations 0, 10, 20, 30 at elevations 5, 3, 3, 6 have their low stretch from 10 to 20, which
// gives 15.
void Setup::lowest_opening() {
    const std::size_t n = static_cast<std::size_t>(out.n_wcrest);
    const float first = out.wcrest_sta[0], last = out.wcrest_sta[n - 1];
    float x1 = first, x2 = last;
    for (std::size_t i = 0; i < n; ++i)
        if (out.wcrest_el[i] == out.elmin_weir) {
            x1 = out.wcrest_sta[i];
            // The stretch ends at the point before the first higher one. If the crest does not
            // rise again, x2 keeps the crest end.
            for (std::size_t j = i + 1; j < n; ++j)
                if (out.wcrest_el[j] > out.elmin_weir) {
                    x2 = out.wcrest_sta[j - 1];
                    break;
                }
            break;
        }
    out.hw.sta_low = (x1 + x2) / 2.0f;
    // An opening takes over only when it is strictly below the crest; at equal height the crest
    // station stands.
    if (out.elmin_gate < out.elmin_weir || out.elmin_clv < out.elmin_weir) {
        out.hw.is_low_gate = out.tw.is_low_gate = true;
        x1 = undefined;
        float x1_ds = undefined;
        x2 = -undefined;
        float x2_ds = -undefined;
        // Culverts are taken only when strictly lower than the gates, so a tie goes to the gates.
        const bool clv = out.elmin_clv < out.elmin_gate;
        const float el = clv ? out.elmin_clv : out.elmin_gate;
        // The exact comparison is sound because el is the minimum of these same inverts. When
        // several groups share it, the range spans from the smallest first station to the largest
        // last one.
        for (const auto& g : clv ? in.culverts : in.gates)
            if (g.el_inv == el && !g.sta_hw.empty()) {
                x1 = std::min(x1, g.sta_hw.front());
                x2 = std::max(x2, g.sta_hw.back());
                x1_ds = std::min(x1_ds, g.sta_tw.front());
                x2_ds = std::max(x2_ds, g.sta_tw.back());
            }
        // If no matching group has stations, the range falls back to the crest ends instead of the
        // markers.
        if (x1 >= 1e38f) x1 = first;
        if (x2 <= -1e38f) x2 = last;
        if (x1_ds >= 1e38f) x1_ds = first;
        if (x2_ds <= -1e38f) x2_ds = last;
        out.hw.sta_low = (x1 + x2) / 2.0f;
        out.tw.sta_low = (x1_ds + x2_ds) / 2.0f;
    } else {
        out.tw.sta_low = out.hw.sta_low;
    }
}

// Marks the section intervals that hold another structure, then carries the marks over to the
// merged segments through the interval maps, so it can run only after merge().
void Setup::blocked() {
    auto side = [&](lw_setup_side_out& s) {
        s.any_blocked = false;
        std::vector<bool> b(static_cast<std::size_t>(s.n()), false);
        for (int i = 0; i + 1 < s.n(); ++i) {
            const int32_t a = s.node[static_cast<std::size_t>(i)], z = s.node[static_cast<std::size_t>(i + 1)];
            // Sections with consecutive node numbers have nothing between them.
            if (a + 1 >= z) continue;
            for (int32_t j = std::max(a, 1); j <= std::min(z, num_nodes()); ++j)
                if (is_structure_node(type(j))) {
                    b[static_cast<std::size_t>(i)] = true;
                    s.any_blocked = true;
                    break;
                }
        }
        // xs_blocked is filled only when something is blocked; the lookup below treats an interval
        // outside the list as open.
        if (s.any_blocked) s.xs_blocked = std::move(b);
    };
    if (hw_reach()) side(out.hw);
    if (tw_reach() && !in.is_tw_avg) side(out.tw);
    if (!out.hw.any_blocked && !out.tw.any_blocked) return;
    const int ns = out.n_sta();
    // One entry per station, not per segment; the last starts no segment and stays false.
    out.sta_new_blocked.assign(static_cast<std::size_t>(ns), false);
    out.is_blocked = true;
    auto at = [](const lw_setup_side_out& s, int32_t k) {
        return k >= 1 && k <= static_cast<int32_t>(s.xs_blocked.size()) && s.xs_blocked[static_cast<std::size_t>(k - 1)];
    };
    // A block on either side closes the segment, since the flow has to pass both.
    for (int i = 0; i + 1 < ns; ++i)
        out.sta_new_blocked[static_cast<std::size_t>(i)] =
            (out.hw.any_blocked && at(out.hw, out.sta_new_hw_int[static_cast<std::size_t>(i)])) ||
            (out.tw.any_blocked && at(out.tw, out.sta_new_tw_int[static_cast<std::size_t>(i)]));
    if (in.is_lat_stage && out.hw.any_blocked) {
        out.tw.any_blocked = true;
        // Works backward: all tailwater intervals start as blocked, and each one fed by at least
        // one open merged segment is opened again. An interval whose segments are all closed by
        // the headwater thus stays blocked.
        out.tw.xs_blocked.assign(static_cast<std::size_t>(out.tw.n()), true);
        for (int i = 0; i + 1 < ns; ++i) {
            const int32_t k = out.sta_new_tw_int[static_cast<std::size_t>(i)];
            if (!out.sta_new_blocked[static_cast<std::size_t>(i)] && k >= 1 && k <= out.tw.n())
                out.tw.xs_blocked[static_cast<std::size_t>(k - 1)] = false;
        }
    }
}

void Setup::final_checks() {
    static constexpr const char* each = "Each cross section weir station must be greater than the";
    static constexpr const char* prior = "prior cross section weir station";
    if (hw_reach()) {
        // Equal stations fail too, as they would leave an interval without length. The return ends
        // the checks at the first error, so one structure gets one such message.
        for (int i = 0; i + 1 < out.hw.n(); ++i)
            if (out.hw.sta[static_cast<std::size_t>(i + 1)] <= out.hw.sta[static_cast<std::size_t>(i)])
                return order_block("Headwater", each, prior);
        // The section before the last must still lie before the weir end; otherwise the last
        // interval holds no weir.
        if (out.hw.n() >= 2 && wn() <= out.hw.sta[static_cast<std::size_t>(out.hw.n() - 2)])
            return order_block("Headwater", "The next to last cross section is already at, or past", "the end of the weir.");
    }
    if (tw_reach())
        for (int i = 0; i + 1 < out.tw.n(); ++i) {
            // Each section after the first is noted as a tailwater section before its station is
            // compared, so the one that fails is noted as well.
            mark_tw_xs(out.tw.node[static_cast<std::size_t>(i + 1)]);
            if (out.tw.sta[static_cast<std::size_t>(i + 1)] <= out.tw.sta[static_cast<std::size_t>(i)])
                return order_block("Tailwater", each, prior);
        }
}

}  // namespace lw_setup_impl

using lw_setup_impl::Setup;

// The order of steps is fixed: each builds on stations or a crest left by the one before. A step
// that fails returns out before ok is set, with whatever had been filled so far.
lw_setup_out lw_setup(const lw_setup_in& in, const lw_setup_model& m, lw_setup_ctx& ctx) {
    lw_setup_out out;
    Setup s{in, m, ctx, out};
    // Tested before all else because the message headers read the structure's own node.
    if (in.ns < 1 || in.ns > s.num_nodes()) {
        ctx.is_lw_error = true;
        ctx.is_lw_ok = false;
        mod_writ::error_stop({"Lateral structure node " + std::to_string(in.ns) + " is not in the node table."});
    }
    out.hw.sta = in.hw.is_user_int ? in.hw.sta : std::vector<float>{};
    out.hw.node = in.hw.is_user_int ? in.hw.node : std::vector<int32_t>{};
    out.tw.sta = in.tw.is_user_int ? in.tw.sta : std::vector<float>{};
    out.tw.node = in.tw.is_user_int ? in.tw.node : std::vector<int32_t>{};
    // Distances.
    if (in.hw.dist_us < 0.0f || (s.tw_reach() && in.is_tw_dist && in.tw.dist_us < 0.0f)) {
        s.d1();
        return out;
    }
    if (!s.checks_of_counts()) return out;
    // Registration with the 2D areas that must know the structure.
    if (in.is_2d_internal) ctx.lw_hw_list[static_cast<std::size_t>(in.hw.nst - 1)].push_back(in.lw_pt);
    if (in.is_lat_stage) ctx.lw_tw_list[static_cast<std::size_t>(in.tw.nst - 1)].push_back(in.lw_pt);
    s.scratch(out.hw.n(), out.tw.n());
    for (float e : in.crest_el) {
        out.elmin = std::min(out.elmin, e);
        out.elmax = std::max(out.elmax, e);
    }
    const bool is_user_int = in.hw.is_user_int || in.tw.is_user_int;
    // Needs the user's stationing and so comes before working_crest, while given_checks needs the
    // shift and comes after it.
    if (is_user_int && !s.pre_check_given()) return out;
    s.working_crest();
    for (const auto& g : in.gates) out.elmin_gate = std::min(out.elmin_gate, g.el_inv);
    // elmin covers the crest as given, the gates and the culverts; elmin_gate and elmin_clv are
    // also kept apart because lowest_opening compares them with the crest.
    out.elmin = std::min(out.elmin, out.elmin_gate);
    for (const auto& c : in.culverts) out.elmin_clv = std::min(out.elmin_clv, c.el_inv);
    out.elmin = std::min(out.elmin, out.elmin_clv);
    out.is_avg_ws = in.is_wsc_default;
    if (is_user_int && !s.given_checks()) return out;
    // Skipped when lists are in use and the headwater has its own or is an area. The tailwater's
    // weight is worked out first and the headwater walked before the tailwater, which may copy its
    // stations.
    if (!(is_user_int && (in.hw.is_user_int || s.hw_area()))) {
        if (s.tw_reach() && !in.tw.is_user_int && !s.tailwater_pre_step()) return out;
        if (!in.hw.is_user_int && !s.walk(true)) return out;
        s.scratch(out.hw.n(), out.tw.n());
        // The headwater walk may have replaced the crest of a point outlet after given_checks
        // closed this list, so its end is raised to the weir end once more.
        if (is_user_int && ((s.tw_reach() && !in.is_tw_avg && in.tw.is_user_int) || in.tw.kind == lw_side_kind::area_2d))
            out.tw.sta.back() = std::max(out.tw.sta.back(), s.wn());
        if (!s.tailwater_by_kind()) return out;
    } else if (in.tw.kind == lw_side_kind::storage_area && !in.tw.is_user_int) {
        // An area headwater keeps its given sections and skips the stationing by kind; a
        // storage-area tailwater still needs its two sections at the weir ends, as it gets
        // them behind a reach.
        s.tailwater_by_kind();
    }
    // A storage-area headwater takes the tailwater's sections in the merge below.
    const int32_t n_hw = in.hw.kind == lw_side_kind::storage_area ? out.tw.n() : out.hw.n();
    if (n_hw < 2 || out.tw.n() < 2) {
        s.reject("A side of the structure has fewer than two sections.", std::to_string(std::min(n_hw, out.tw.n())));
        return out;
    }
    if (!s.merge()) return out;
    // Needs the crest points that merge() added at the section stations, and must precede
    // crest_segments, which turns the elevations into lines.
    if (m.is_crest_on_bed) s.crest_on_bed();
    out.brch_sta_cl = in.brch_sta_user - out.adj;
    // Copies without the spare entries, taken after merging and after any raising to the bed.
    out.ocrest_sta.assign(out.wcrest_sta.begin(), out.wcrest_sta.begin() + out.n_wcrest);
    out.ocrest_el.assign(out.wcrest_el.begin(), out.wcrest_el.begin() + out.n_wcrest);
    // A negative last node means the tailwater list does not carry through to the weir end.
    if (s.tw_reach() && !in.is_tw_avg && !out.sta_new_tw_node.empty() && out.sta_new_tw_node.back() < 0) {
        s.d6();
        return out;
    }
    // crest_segments sets elmin_weir, which lowest_opening then reads.
    s.crest_segments();
    s.lowest_opening();
    s.blocked();
    s.final_checks();
    // Set even when final_checks reported an error: that shows only in ctx.is_lw_error, so test
    // both, as lw_setup_stop_if_failed does for ctx.
    out.ok = true;
    return out;
}

namespace {
// Entries 1..n of a 1-based array, n limited to one past the capacity `cap`.
template <class A>
auto first_entries(const A& a, int32_t n, int32_t cap) {
    // A count above the capacity yields cap + 1 entries, the last a repeat of entry cap, so
    // nothing is read past the array. With cap 25 and a count of 30 the list has 26 entries, and
    // checks_of_counts rejects it.
    std::vector<std::decay_t<decltype(a(1))>> v;
    const int32_t m = std::clamp(n, 0, cap + 1);
    for (int32_t i = 1; i <= m; ++i) v.push_back(i <= cap ? a(i) : a(cap));
    return v;
}
}  // namespace

// Turns the 1-based structure record into the plain lists the set-up reads. Stations stay in the
// user's stationing; lw_setup shifts them.
lw_setup_in lw_setup_in_from_record(const l_weir_i& r) {
    lw_setup_in in;
    in.ns = r.nsec;
    in.lw_pt = r.nlw;
    const int32_t nc = std::max(r.crest.num_pt, 0);
    for (int32_t i = 1; i <= nc; ++i) {
        in.crest_sta.push_back(r.crest.sta_a(i));
        in.crest_el.push_back(r.crest.elev_a(i));
    }
    // The flags are tested in order, so a river wins over a 2D area, and a storage area is what
    // remains.
    in.hw.kind = r.is_hw_river ? lw_side_kind::reach : r.is_hw_2d ? lw_side_kind::area_2d : lw_side_kind::storage_area;
    in.hw.nst = r.hw_store();
    in.tw.kind = r.is_tw_reach() ? lw_side_kind::reach
                 : r.is_tw_2d    ? lw_side_kind::area_2d
                 : r.is_tw_sa    ? lw_side_kind::storage_area
                                 : lw_side_kind::none;
    in.tw.nst = r.nsa;
    in.ns_tw_us = r.tw_node();
    auto side = [](const lw_side& s, bool is_2d, lw_setup_side_in& o) {
        o.dist_us = s.r_item;
        o.len_pos = s.i_item;
        // A side with at least one stored section counts as given by the user and is not walked.
        o.is_user_int = s.num > 0;
        for (int32_t i = 1; i <= std::max(s.num, 0); ++i) {
            o.sta.push_back(s.sta_a(i));
            // For a 2D area the number stored with each station is a face point, for other sides a
            // node.
            o.node.push_back(is_2d ? s.face_a(i) : s.node_a(i));
        }
    };
    side(r.hw, r.is_hw_2d, in.hw);
    side(r.tw, r.is_tw_2d, in.tw);
    in.is_tw_avg = r.is_tw_half();
    in.is_tw_dist = r.is_tw_ratio;
    in.is_lrc = r.is_rc;
    in.is_lrc_weir = r.is_rc_weir();
    in.is_simple = r.is_weir_line2;
    in.is_lat_stage = r.is_lat_stage;
    in.is_2d_internal = r.is_same_area;
    // Runs to 21 at most, one past the limit of 20, so that an excess is rejected later; the index
    // is held at the last real group.
    for (int32_t g = 1; g <= std::clamp(r.num_gate, 0, 21); ++g) {
        const gate_i& gi = r.gate(std::min(g, gate_groups_max));
        const auto st = first_entries(gi.sta, gi.num_sta, 25);
        // A gate group has one station list, used for both sides; culverts below have one for
        // each.
        in.gates.push_back({gi.invert, st, st});
    }
    for (int32_t g = 1; r.is_clv && g <= std::clamp(r.num_clv, 0, 11); ++g) {
        const clvrt_i& ci = r.clvrt(std::min(g, 10));
        in.culverts.push_back({ci.inv_us, first_entries(ci.sta_us, ci.num_barrel, 25),
                               first_entries(ci.sta_ds, ci.num_barrel, 25)});
    }
    in.lrc_sta = r.rc_sta;
    in.ts_sta = r.ts_sta;
    in.brch_sta_user = r.breach.sta_cl;
    in.weir_coef = r.coef_lw;
    return in;
}

// Converts the result to the 0-based layout of the hydraulic routines. Call it only for a set-up
// whose ok is set, as it reads the interval maps without checking them.
lw_layout lw_setup_layout(const lw_setup_out& s, const lw_setup_in& in) {
    lw_layout l;
    l.sta = s.sta_new;
    const int nseg = s.n_sta() - 1;
    // With 4 sections, intervals 1 to 3 become cells 0 to 2. The value 4, given to a midpoint
    // outside all intervals, is held at cell 2.
    auto cell = [](int32_t k, int n) { return std::clamp(k - 1, 0, std::max(n - 2, 0)); };
    l.hw_cell.resize(static_cast<std::size_t>(std::max(nseg, 0)));
    l.tw_cell.resize(static_cast<std::size_t>(std::max(nseg, 0)));
    for (int i = 0; i < nseg; ++i) {
        l.hw_cell[static_cast<std::size_t>(i)] = cell(s.sta_new_hw_int[static_cast<std::size_t>(i)], s.hw.n());
        l.tw_cell[static_cast<std::size_t>(i)] = cell(s.sta_new_tw_int[static_cast<std::size_t>(i)], s.tw.n());
    }
    l.is_blocked = s.is_blocked;
    // The flags are sized only when something is blocked; an empty list stands for none. The entry
    // for the last station is dropped, as the layout counts segments.
    if (s.is_blocked) {
        l.blocked.assign(static_cast<std::size_t>(nseg), false);
        for (int i = 0; i < nseg; ++i) l.blocked[static_cast<std::size_t>(i)] = s.sta_new_blocked[static_cast<std::size_t>(i)];
    }
    l.hw_sta = s.hw.sta;
    l.tw_sta = s.tw.sta;
    l.is_hw_2d = in.hw.kind == lw_side_kind::area_2d;
    l.is_tw_2d = in.tw.kind == lw_side_kind::area_2d;
    l.is_tw_reach = in.tw.kind == lw_side_kind::reach;
    return l;
}

// Kept apart from lw_setup so that several structures can be set up with one ctx and report their
// errors before the run stops.
void lw_setup_stop_if_failed(const lw_setup_ctx& ctx) {
    if (ctx.is_lw_error || !ctx.is_lw_ok) mod_writ::error_stop({"Lateral structure set-up found errors in the geometry data."});
}

}  // namespace wep
