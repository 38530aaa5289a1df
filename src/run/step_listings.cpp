// Step listings of the text output file (unit 16, cio.unit_out()).

#include "run/step_listings.h"

#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/text.h"
#include "network/change_report.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

namespace {

using fmt::F;
using fmt::I;

// Survives between calls so that wscreen can compare each message with the one before it; the
// state reset puts it back to 0.
int32_t wscreen_len = 0;        // length of the last message passed by wscreen

// A negative count gives an empty string; without the clamp the cast to size_t would turn it into
// a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// Tests only for unit 0. Unlike text_output_unit it looks neither at is_bco_print nor at whether
// the file is open, so both listing functions return on is_bco_print before they first call it.
void out(const std::string& line) {
    const int32_t unit = cio.unit_out();
    if (unit != 0) units::write_line(unit, line);
}

}  // namespace

int32_t text_output_unit() {
    if (!mod_un_con::is_bco_print) return 0;
    const int32_t unit = cio.unit_out();
    return unit > 0 && units::is_open(unit) ? unit : 0;
}

namespace {

// No bounds check: k must be a valid cross-section index.
const node& node_of_xs(int32_t k) { return mod_data::node_a(mod_tepo::ics2node(k)); }

// "WARNING! at" m/d/yyyy " at Time  " hh:mm:ss and the message.
std::string warning_line(const std::string& message) {
    std::string time_text;
    hours_to_ch_h_m_s(c_job_cont.hour, time_text);
    return "WARNING! at" + I(c_job_cont.month, 2) + "/" + I(c_job_cont.day, 2) + "/" + I(c_job_cont.year, 4) +
           " at Time  " + time_text + message;
}

// Pads or cuts to the column (1-based) before which the text must end (Tn).
std::string tab(std::string s, int column) {
    // The text ends one character short of the column, so tab("", 7) gives six blanks and what
    // follows starts in column 7. The column must be at least 1.
    s.resize(static_cast<std::size_t>(column - 1), ' ');
    return s;
}

}  // namespace

void step_listings_reset() { wscreen_len = 0; }

void wscreen(int32_t n_blank, std::string_view message) {
    mod_writ::line_a(1) = "";
    for (int32_t i = 0; i < n_blank; ++i) mod_writ::mwr_line(1);
    // Trailing blanks and NULs don't count towards the length, but at least one character does: an
    // empty message is sent as a bare "+" and remembered with length 1.
    std::size_t m = message.size();
    while (m > 1 && (message[m - 1] == ' ' || message[m - 1] == '\0')) --m;
    m = std::max<std::size_t>(m, 1);
    const int32_t len = static_cast<int32_t>(m);
    // Line 1 is blank unless a shorter message follows a longer one.
    if (len < wscreen_len) mod_writ::line_a(1) = "+" + blanks(72);
    mod_writ::line_a(2) = "+" + std::string(message.substr(0, std::min(m, message.size())));
    mod_writ::mwr_line(2);
    // Stored only after the comparison above. With messages of 40, 12 and 40 characters, only the
    // second is preceded by the "+" line of blanks.
    wscreen_len = len;
}

// Walks each reach from its first to its last section and joins neighbouring marked sections into
// one line. A run stops at the reach's end even if the next reach starts with a marked section.
std::vector<std::string> xs_list_lines(const Array1<float>& wsel) {
    std::vector<std::string> lines;
    const float sf = mod_data::si_feet;
    // Sections beyond the array count as unmarked, so a short array is never read out of range.
    const auto marked = [&](int32_t k) { return k >= 1 && k <= wsel.ubound() && wsel(k) < 1.0e38f; };
    for (int32_t r = 1; r <= mod_data::job_c_sav.num_reach; ++r) {
        const int32_t k1 = mod_tepo::node2ics(mod_data::reach(r).node_first);
        const int32_t k2 = mod_tepo::node2ics(mod_data::reach(r).node_last);
        for (int32_t k = k1; k <= k2; ++k) {
            if (!marked(k)) continue;
            // e moves to the last section of the run. If 6, 7 and 8 are marked in a reach of
            // sections 5 to 9, k = 6 and e = 8 give one "From ... to" line.
            int32_t e = k;
            while (e < k2 && marked(e + 1)) ++e;
            const node& ne = node_of_xs(e);
            const std::string where = "  in River/Reach " + fit(ne.river_name, 16) + fit(ne.reach_name, 16);
            if (e > k)
                lines.push_back("From R.S. " + fit(node_of_xs(k).rs_text, 8) + " W.S. =" + F(wsel(k) * sf, 10, 2) +
                                "  to R.S. " + fit(ne.rs_text, 8) + " W.S. =" + F(wsel(e) * sf, 10, 2) + where);
            else
                lines.push_back("At   R.S. " + fit(ne.rs_text, 8) + " W.S. =" + F(wsel(k) * sf, 10, 2) + blanks(35) + where);
            // Continues behind the run; the loop's own increment then steps to e + 1.
            k = e;
        }
    }
    return lines;
}

void write_extension_warnings(int32_t nibc) {
    namespace mm = mod_misc;
    // Done ahead of the print test, so the run-long record also grows in runs without text output.
    if (mm::is_xsec_extrapolated_best && !mm::is_unstable) {
        mm::is_xsec_extrapolated_ever = true;
        const int32_t n = std::min(mm::wsel_ext_ever_a.ubound(), mm::wsel_ext_best_a.ubound());
        // The minimum merges the marks: an unmarked value, 1e38 or more, cannot displace a marked
        // one, and of two marked stages the lower stays.
        for (int32_t k = 1; k <= n; ++k) mm::wsel_ext_ever_a(k) = std::min(mm::wsel_ext_ever_a(k), mm::wsel_ext_best_a(k));
    }
    if (!mod_un_con::is_bco_print) return;
    if (mm::is_xsec_extrapolated_best && !mm::is_unstable) {
        out("");
        out(warning_line("    Extrapolated above the top of the property table at XSEC(S): "));
        for (const std::string& l : xs_list_lines(mm::wsel_ext_best_a)) out(l);
        out("");
    }
    if (mm::is_wsel_below_invert && !mm::is_unstable && !mod_data::is_q1d) {
        // Counts only with text output on, because of the return above; solve sets it back to 0
        // for each step.
        ++mm::n_is_wsel_below_invert;
        out("");
        out("WARNING!  Water surface during matrix solution returned lower than cross invert at XSEC(S):");
        out("(Adding a pilot channel or increasing the minimum flow might help)");
        for (const std::string& l : xs_list_lines(mm::wsel_below_a)) out(l);
        out("");
    }
    const Array1<ibc_qvx>& ib = mod_qvx_best::ibc_qvx_best_a;
    const int32_t n = std::min<int32_t>(nibc, static_cast<int32_t>(ib.ubound()));
    bool any = false;
    // A full scan first, so that the heading is written only when some structure is flagged.
    for (int32_t i = 1; i <= n; ++i) any = any || ib(i).is_extrapolated;
    if (!any) return;
    out("");
    out(warning_line("    Extrapolated above rating curves at: "));
    for (int32_t i = 1; i <= n; ++i) {
        if (!ib(i).is_extrapolated || ib(i).node < 1 || ib(i).node > mod_data::node_a.ubound()) continue;
        const node& nd = mod_data::node_a(ib(i).node);
        out(blanks(4) + fit(nd.river_name, 16) + fit(nd.reach_name, 16) + fit(nd.rs_text, 8));
    }
}

void w_diagnostics(listing_switches& sw, float t, int32_t /*iter*/, float dt_sec) {
    if (!mod_un_con::is_bco_print || mod_misc::is_unstable) return;
    // One hundredth of the step, in hours: a 60 s step gives 0.6 / 3600, about 0.00017 h. It
    // absorbs rounding in t when the listing time is tested.
    const float tol = dt_sec * 0.01f / 3600.0f;
    if (!c_job_cont.is_detail_step && !lriclose(t, c_job_cont.dt_diag, tol)) return;
    const float sf = mod_data::si_feet, sq = mod_data::si_cfs;

    // Time text of the step's end; a step ending at 24:00 is listed at 0:00:00 of the next day.
    int32_t year = mod_time::year_end, month = mod_time::month_end, day = mod_time::day_of_month_end;
    int32_t doy = mod_time::day_of_year_end;
    double hour = mod_time::d_hour_of_day_end;
    std::string time_text = " 0:00:00";
    if (t > 0.0f) {
        std::string date_text;
        ddate(6.94e-5, day, hour, month, year, doy, date_text);
    }
    if (t >= 0.0f) hours_to_ch_h_m_s(hour, time_text);
    out("");
    out(tab("", 7) + "COMPUTED STAGES AND DISCHARGES AT T = " + F(t, 11, 4) + " HOURS - " + I(month, 2) + "/" +
        I(day, 2) + "/" + I(year, 4) + " AT TIME  " + time_text);

    // Hydrograph output locations, in groups of a river and reach.
    const int32_t num = std::min<int32_t>(hy_tepo::num_hy, static_cast<int32_t>(hy_tepo::hy_tepo_a.ubound()));
    const auto node_at = [](int32_t c) -> const node& { return mod_data::node_a(hy_tepo::hy_tepo_a(c)); };
    int32_t c = 1;
    // Each pass writes the headings of one river and reach, and the inner loop then lists its
    // locations in blocks of up to 30. The first block holds at least the location at c, so c
    // always advances.
    while (c <= num) {
        const std::string river = fit(node_at(c).river_name, 16), reach = fit(node_at(c).reach_name, 16);
        out("");
        out(blanks(15) + river + " " + reach);
        out("");
        std::string head;
        for (int i = 0; i < 3; ++i) head += "Riv. Station" + blanks(5) + "Z" + blanks(8) + "Q" + blanks(6) + "V" + blanks(8);
        out(head);
        bool note_date = true;
        for (;;) {
            int32_t k = 0;
            for (int32_t j = 0; j < 30 && c + j <= num; ++j) {
                const node& nd = node_at(c + j);
                // k is the offset of the last match in the window, not a count of matches, so the
                // locations of a reach must stand next to each other in hy_tepo_a.
                if (fit(nd.river_name, 16) == river && fit(nd.reach_name, 16) == reach) k = j + 1;
            }
            // The next location belongs to another reach: back to the outer loop for new headings.
            if (k == 0) break;
            float q_max = 0.0f;
            for (int32_t j = 0; j < k; ++j) {
                const int32_t ics = mod_tepo::node2ics(hy_tepo::hy_tepo_a(c + j));
                q_max = std::max(q_max, std::fabs(mod_ccomp::q(ics) * sq));
            }
            // One switch serves the whole block and carries over to the next block or reach.
            // Blocks peaking at 12000, 5000 and 900 in turn print with 0, 0 and 2 decimals.
            if (q_max >= 10000.0f)
                sw.is_high_flow = true;
            else if (sw.is_high_flow && q_max < 1000.0f)
                sw.is_high_flow = false;
            std::vector<std::string> entry;
            for (int32_t j = 0; j < k; ++j) {
                const node& nd = node_at(c + j);
                const int32_t ics = mod_tepo::node2ics(hy_tepo::hy_tepo_a(c + j));
                const std::string rs = fmt::A(rtrim(fit(nd.rs_text, 8)), 8);
                // A 36-character entry: 34 characters of values and two trailing blanks.
                entry.push_back(fit(rs + F(mod_ccomp::z(ics) * sf, 10, 2) +
                                        F(mod_ccomp::q(ics) * sq, 9, sw.is_high_flow ? 0 : 2) +
                                        F(mod_ccomp::vavg(ics) * sf, 7, 2),
                                    36));
            }
            // Entries run down three columns. For k = 14 there are (14 + 2) / 3 = 5 rows: the
            // first holds entries 0, 5 and 10, the last 4, 9 and a blank, since index 14 is past
            // the end. Up to four entries fill a single column.
            const int32_t rows = k <= 4 ? k : k <= 12 ? 4 : k <= 27 ? (k + 2) / 3 : 10;
            const auto at = [&](int32_t i) { return i < k ? entry[static_cast<std::size_t>(i)] : blanks(36); };
            for (int32_t i = 0; i < rows; ++i) out(at(i) + blanks(6) + at(rows + i) + blanks(6) + at(2 * rows + i));
            c += k;
            // Only a full block gets a side note, by turns the date and time or the river and
            // reach. Three entries of 36 and two gaps of 6 make 120 characters, hence the indent.
            if (k == 30) {
                if (note_date) {
                    out(blanks(120) + I(c_job_cont.month, 2) + "/" + I(c_job_cont.day, 2) + "/" + I(c_job_cont.year, 4));
                    out(blanks(116) + time_text);
                } else {
                    out(blanks(120) + river);
                    out(blanks(120) + reach);
                }
                note_date = !note_date;
            }
            if (c > num) break;
        }
    }

    // Storage areas, three to a line.
    const int32_t nsa = mod_storage::nsa;
    if (nsa < 1) return;
    out("");
    out("");
    out(tab("", 20) + "Storage Areas");
    out("");
    std::string head;
    // Each heading group is 39 characters wide, the width of one storage-area entry below; fewer
    // than three areas get fewer groups.
    for (int32_t i = 0; i < std::min(nsa, 3); ++i) head += "NAME" + blanks(11) + "ELEVATION" + blanks(6) + "NET Q" + blanks(4);
    out(head);
    float q_max = 0.0f;
    // The largest net flow of all areas sets one format for the whole table. A flow of 120000.00
    // needs nine characters, one more than the two-decimal field has.
    for (int32_t s = 1; s <= nsa; ++s) q_max = std::max(q_max, std::fabs(mod_qvx_best::store_qvx_best_a(s).flow_net * sq));
    if (q_max > 99990.0f)
        sw.is_high_flow_sa = true;
    else if (sw.is_high_flow_sa && q_max < 10000.0f)
        sw.is_high_flow_sa = false;
    std::string l;
    for (int32_t s = 1; s <= nsa; ++s) {
        const float qn = mod_qvx_best::store_qvx_best_a(s).flow_net * sq;
        // Both flow formats take 11 characters (2 + 9 or 3 + 8), so the columns stay under their
        // headings whichever is on.
        l += fit(mod_data::store_a(s).name, 16) + F(mod_storage::zsa(s) * sf, 8, 2) +
             (sw.is_high_flow_sa ? blanks(2) + F(qn, 9, 0) : blanks(3) + F(qn, 8, 2)) + blanks(4);
        // The last area also flushes the line: seven areas give lines of 3, 3 and 1.
        if (s % 3 == 0 || s == nsa) {
            out(l);
            l.clear();
        }
    }
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(wscreen_len);
}  // namespace wep
