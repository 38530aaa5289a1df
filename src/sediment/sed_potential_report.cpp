// Transport-potential report (routines listed in sed_potential_report.h).
#include "sediment/sed_potential_report.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/binary_stream.h"
#include "core/fortran_format.h"
#include "core/io_error.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "hydraulics/hyd_records.h"
#include "model_services/file_set.h"
#include "sediment/capacity.h"
#include "sediment/grain_shear.h"
#include "sediment/read_sed.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_section_hydraulics.h"
#include "sediment/sed_words.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/xs_clip.h"
#include "state/xs_record.h"

namespace wep {

namespace {

// Writes the transport potential of each sediment set, profile by profile, to a direct-access file
// of 4-byte words, and lists the capacities as text when the log level asks for it. sed_potential
// drives one profile: it writes the leading table, lets sed_pot append a block for each set that
// wants the profile, and finally stores where the blocks begin. The routines share the state st,
// whose word counter must move only with appended data. sed_ad_hoc stands apart from this path and
// fills one capacity slot from a simple velocity and grain size formula.
constexpr int pot_unit = 49;

struct pot_state {
    // 0 can mean "none" because the words from 1 on belong to the leading table, so no set block
    // starts there.
    Array2<int32_t> loc_a;     // (set, profile) first word of the set block, 0 none
    int32_t word = 1;          // next word to write
    int32_t num_node_all = 0;  // nodes of all sets (progress)
    bool is_first = true;
    sed_o res = undefined_record();  // the report's output record, shared by every section
    // Every capacity starts as undefined, not 0, since sed_op_xsec leaves out undefined values but
    // would write a 0 as a result.
    static sed_o undefined_record() {
        sed_o o;
        for (auto& a : o.capacity_a)
            for (auto& b : a)
                for (float& x : b) x = undefined;
        for (auto& a : o.capacity_total_a)
            for (float& x : a) x = undefined;
        return o;
    }
};
pot_state st;
WEP_KEEP_INITIAL(st);

[[noreturn]] void failed(int unit, const std::string& why) {
    // The unit is asked for its path only when it is open, so a failure on a closed unit still
    // gives a readable message.
    const std::string path = units::is_open(unit) ? units::get(unit).path() : std::string("(unit not open)");
    mod_writ::error_stop({"Error writing the sediment transport potential file", rtrim(path), " " + why});
}

// Words at word w on, one per record; returns the next word.
int32_t put_at(int unit, int32_t w, const std::vector<uint8_t>& bytes) {
    try {
        return static_cast<int32_t>(sed_words::write_words(units::get(unit), w, bytes));
    } catch (const IoError& e) {
        failed(unit, e.what());
    }
}
// Appends at the counter and moves it on. put_at alone leaves the counter where it was, which
// sed_pot_op_end relies on.
void put(int unit, const std::vector<uint8_t>& bytes) { st.word = put_at(unit, st.word, bytes); }

using sed_words::add_i4;
using sed_words::add_r4;
// Appends exactly n bytes. n has to be a multiple of 4, as the 8, 16 and 32 used here are, or the
// values after the text would no longer start on a word.
void add_text(std::vector<uint8_t>& b, const std::string& s, std::size_t n) {
    const std::size_t at = b.size();
    b.resize(at + n);
    encode_text(b.data() + at, s, n);
}

int32_t num_sets(const job_c& job) {
    // Limited to the sets that exist, because callers use the count directly as an index range; a
    // negative job value becomes 0.
    return std::min<int32_t>(std::max(job.w24, 0), static_cast<int32_t>(mod_sed::sed_i_a.size()));
}
int32_t num_profs(const job_c& job) { return std::max(job.num_prof, 0); }

std::string field16(float v) { return fmt::G(v, 16, 7); }

// The functions in report order, with their listing names.
const char* const func_name[7] = {"Ackers-White ", "Engelund-Hansen ", "Laursen (Copeland) ", "MPM ", "Toffaleti ",
                                  "Yang", "Wilcock "};

void text_lines_of(const job_c& job, int slot, const sed_i& set, const sed_o& o) {
    if (job.log_level <= 0) return;
    const int unit = job.unit_out;
    units::write_line(unit, "");
    units::write_line(unit, " " + std::string(func_name[slot - 1]) + " " + field16(o.total(slot, 0)));
    units::write_line(unit, "");
    for (int c = 1; c <= num_class_max; ++c) {
        bool any = false;
        for (int s = 1; s <= 3; ++s) any = any || set.grade.grad_a(s, c) > 0.0f;
        // A class is listed when at least one of the three subsections holds some of it; classes
        // absent from all three are skipped.
        if (!any) continue;
        std::string line = " CLASS " + fmt::I(c, 3);
        for (int s = 1; s <= 3; ++s) line += " " + field16(o.cap(s, c, slot));
        units::write_line(unit, line);
    }
}

}  // namespace

void sed_pot_reset() { st = pot_state{}; }
int32_t sed_pot_word() { return st.word; }
int32_t sed_pot_location(int32_t s, int32_t p) { return st.loc_a.allocated() ? st.loc_a(s, p) : 0; }

void sed_pot_open(const std::string& path) {
    try {
        units::open(pot_unit, path, UnitForm::direct, OpenStatus::replace, 4);
    } catch (const IoError& e) {
        mod_writ::error_stop({"Error opening the sediment transport potential file", rtrim(path),
                              std::string(" ") + e.what()});
    }
}

// The table takes 2 + np*ns + 4*np + 8*ns words: the counts, the locations, the profile names and
// the set names. With 3 profiles and 2 sets that is 2 + 6 + 12 + 16 = 36, so on the first call,
// where the counter starts at 1, the first block begins at word 37.
void sed_pot_op_beg(int unit, const job_c& job) {
    const int32_t np = num_profs(job), ns = num_sets(job);
    std::vector<uint8_t> b;
    add_i4(b, np);
    add_i4(b, ns);
    for (int32_t k = 0; k < np * ns; ++k) add_i4(b, 0);
    for (int32_t p = 1; p <= np; ++p)
        add_text(b, p <= static_cast<int32_t>(mod_profile::prof_name_a.size()) ? mod_profile::prof_name_a(p) : "", 16);
    for (int32_t s = 1; s <= ns; ++s) add_text(b, mod_sed::sed_i_a(s).name, 32);
    put(unit, b);
}

void sed_pot_op_end(int unit, const job_c& job) {
    const int32_t np = num_profs(job), ns = num_sets(job);
    std::vector<uint8_t> b;
    add_i4(b, np);
    add_i4(b, ns);
    for (int32_t p = 1; p <= np; ++p)
        for (int32_t s = 1; s <= ns; ++s) add_i4(b, st.loc_a(s, p));
    put_at(unit, 1, b);  // a rewrite: the counter stays where the blocks end
}

void sed_op_beg(int unit, const sed_i& set) {
    int32_t mask = 0;
    for (int m = 1; m <= 7; ++m)
        if (set.is_pot_a(m)) mask |= 1 << (m - 1);
    std::vector<uint8_t> b;
    add_i4(b, set.num_node);
    add_i4(b, mask);
    put(unit, b);
}

// Appends one section as a record of varying length. Masks say which subsections and classes
// follow, so a reader has to decode it from the front.
void sed_op_xsec(int unit, const node& nd, const sed_i& set, const sed_sta& sta, const sed_c& c, const sed_o& o,
                 float distance) {
    std::vector<uint8_t> b;
    add_text(b, nd.rs_text, 8);
    add_r4(b, distance);
    add_r4(b, c.q);
    const int nsub = std::clamp(sta.num_sub, 0, 3);
    for (int m = 1; m <= 8; ++m) {
        if (!set.is_pot_a(m)) continue;
        const float total = o.total(m, 0);
        add_r4(b, total);
        // An undefined total is written and ends the function's entry: no masks follow it.
        if (!sed_is_set(total)) continue;
        int32_t sub_mask = 0;
        for (int k = 1; k <= nsub; ++k)
            if (sed_is_set(o.total(m, k))) sub_mask |= 1 << (k - 1);
        add_i4(b, sub_mask);
        for (int k = 1; k <= nsub; ++k) {
            if (!sed_is_set(o.total(m, k))) continue;
            int32_t cls_mask = 0;
            // The values are held back because the class mask has to stand before them and is
            // complete only after the loop. Classes 3 and 5 give a mask of 4 + 16 = 20, followed
            // by two values.
            std::vector<float> v;
            for (int cl = 1; cl <= num_class_max; ++cl)
                if (sed_is_set(o.cap(k, cl, m))) {
                    cls_mask |= 1 << (cl - 1);
                    v.push_back(o.cap(k, cl, m));
                }
            add_i4(b, cls_mask);
            for (float x : v) add_r4(b, x);
        }
    }
    put(unit, b);
}

void sed_pot(int unit, const job_c& job, sed_i& set) {
    using namespace mod_sed;
    sed_con_rec& con = sed_con;
    const bool hiding = set.is_hiding_factor;
    // A copy, so the grading used for all nodes stays the same although set itself is passed on as
    // changeable and altered below.
    const sed_grade grade = set.grade;
    sed_op_beg(unit, set);
    xs_ctl xc;
    u_xs_c(xc);
    sed_c c;
    c.shear_vel_grain_a(1) = c.shear_vel_grain_a(2) = undefined;
    set.grain_shear_method = 0;
    // Geometric mean diameter from subsection 2, and the sand fraction.
    float sum = 0.0f;
    // Sums fraction times log10 of the class diameter; the power of ten below turns that into the
    // geometric mean. Half at size 1 and half at size 4 give 0.301, hence a diameter of 2. This
    // holds when the fractions add up to 1.
    for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k)
        if (grade.grad_a(2, k) > 0.0f) sum += grade.grad_a(2, k) * std::log10(class_size_a(k).mean);
    const float d_g = std::pow(10.0f, sum);
    float fs = 0.0f;
    for (int k = std::max(con.class_sand_first, 1); k <= std::min(con.class_sand_last, num_class_max); ++k)
        fs += grade.grad_a(2, k);

    const int32_t last = std::min<int32_t>(set.node_last, static_cast<int32_t>(mod_data::node_a.size()));
    for (int32_t n = std::max(set.node_first, 1); n <= last; ++n) {
        node nd;
        ss_i ss;
        crit_i ci;
        crit_o co;
        xs_i xs;
        md_xs_ss(n, nd, ss, ci, co, xs);
        if (nd.node_type != node_kind::cross_section) continue;
        // nxs indexes sed_sta_a in the next line, so sections without a valid entry are passed
        // over.
        if (nd.nxs < 1 || nd.nxs > static_cast<int32_t>(sed_sta_a.size())) continue;
        sed_sta& sta = sed_sta_a(nd.nxs);
        const float ws = ss.wsel_chg;
        xs_o o;
        // Has to come before the shear and capacity calls, which work with the hydraulics record
        // c.
        sed_q_dist(ws, nd.q, n, xs, xc, o, set, c, sta);
        if (job.log_level > 0) {
            units::write_line(job.unit_out, "");
            units::write_line(job.unit_out, " " + fmt::A(nd.river_name, 16) + " " + fmt::A(nd.reach_name, 16) + " " +
                                                fmt::A(nd.rs_text, 8) + " " + field16(nd.q) + " " + field16(ws));
        }
        if (set.is_toff || set.is_wilcock) sed_toff_shear_get(set, grade, c);
        sed_o& res = st.res;
        const float q2 = nd.q;
        const auto& cs = class_size_a;
        for (int m = 1; m <= num_sed_function; ++m) {
            if (!sed_function_on(set, m)) continue;
            if (m == 7) {
                con.class_sand_first = std::max(con.class_first, 6);
                con.class_sand_last = std::min(con.class_last, 10);
            }
            sed_function(m, con, q2, set, sta, d_g, hiding, grade, grade, fs, c, res, cs);
            text_lines_of(job, m, set, res);
        }
        const float dist = n <= static_cast<int32_t>(sed_cum_length_a.size()) ? sed_cum_length_a(n) : 0.0f;
        sed_op_xsec(unit, nd, set, sta, c, res, dist);
    }
}

void sed_potential(const job_c& job) {
    const int32_t np = num_profs(job), ns = num_sets(job);
    const int32_t p = job.npr;
    if (st.is_first) {
        st.loc_a.allocate(std::max(ns, 1), std::max(np, 1));
        st.loc_a.fill(0);
        st.num_node_all = 0;
        for (int32_t s = 1; s <= ns; ++s)
            st.num_node_all += std::max(mod_sed::sed_i_a(s).node_last - mod_sed::sed_i_a(s).node_first + 1, 0);
        // A unit already opened through sed_pot_open is kept; otherwise the file gets its default
        // name here.
        if (!units::is_open(pot_unit))
            sed_pot_open(file_set::names.prj + "sedpot" + file_set::names.nnb);
        st.is_first = false;
    }
    sed_pot_op_beg(pot_unit, job);
    for (int32_t s = 1; s <= ns; ++s) {
        sed_i& set = mod_sed::sed_i_a(s);
        // The range tests come before prof_a(p), so a profile number outside the list is never
        // used as an index.
        const bool wanted = p >= 1 && p <= static_cast<int32_t>(set.prof_a.size()) && set.prof_a(p);
        if (p < 1 || p > np) continue;
        if (wanted) {
            // The location must be noted before sed_pot runs, because writing the block moves
            // st.word on.
            st.loc_a(s, p) = st.word;
            sed_pot(pot_unit, job, set);
        } else {
            st.loc_a(s, p) = 0;
        }
    }
    sed_pot_op_end(pot_unit, job);
}

float sed_ad_hoc2(float v, float d) {
    // 86400 s/day over 2000 lb/ton turns lb/s into tons/day. With v = 3 and d = 0.01, d^1.5 is
    // 0.001, so the first part is 9 and the result 388.8.
    const float g = 0.001f * v * v / std::pow(d, 1.5f) * 86400.0f / 2000.0f;
    return (g > 0.0f) ? g : 0.0f;  // a NaN fails the comparison too
}

void sed_ad_hoc(const sed_i& set, const sed_sta& sta, const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                const Fixed1<sed_class_size, num_class_max>& class_size) {
    constexpr int slot = 7;
    const int nsub = std::clamp(sta.num_sub, 0, 3);
    // Clears the slot first, so classes skipped below stay undefined and do not keep an earlier
    // value.
    for (int s = 1; s <= nsub; ++s)
        for (int k = 1; k <= num_class_max; ++k) cap.cap(s, k, slot) = undefined;
    const int k_first = set.is_all_classes ? 1 : 7;
    for (int s = 1; s <= nsub; ++s) {
        const float q = hyd.q_sub_a(s);
        // Written as a negated range so that a NaN is skipped too, along with zero, negative and
        // enormous flows.
        if (!(q > 0.0f && q < 1.0e38f)) continue;
        for (int k = k_first; k <= num_class_max; ++k) {
            const float f = grade.grad_a(s, k);
            if (!(f > 0.0f)) continue;
            // The potential for a bed of this class alone is scaled by its share: 0.25 of 388.8
            // gives 97.2.
            cap.cap(s, k, slot) = f * sed_ad_hoc2(hyd.vel_a(s), class_size(k).mean);
        }
    }
    // The totals come last because they are formed from the class capacities just stored.
    sed_slot_totals(cap, slot, nsub);
}

}  // namespace wep
