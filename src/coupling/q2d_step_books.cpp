// The books of one 2D step of an area. See the header.
#include "coupling/q2d_step_books.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text.h"
#include "coupling/q2d_step_end.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"

namespace wep {

using solverregion2d::SolverRegion2D;

namespace {

// The share of the water held and passed that a step may make or lose unreported, and the
// least volume reported, a tenth of an acre-ft: a structure that gives a nearly dry area a
// stage books the step's water a step apart from the cells' change (0.026 acre-ft in a
// step where a breach opened into an area holding 0.034 acre-ft, the run's books closing
// within 0.00003 %).
constexpr double broken_share = 0.25;
constexpr double least_volume = 4356.0;  // ft^3
constexpr double sqft_per_acre = 43560.0;

double passed_in(const q2d_area_state& st) { return st.vol_in + st.vol_reach_in; }
double passed_out(const q2d_area_state& st) { return st.vol_out + st.vol_reach_out; }

std::string fixed(double v, int d) { return trim(fmt::F(v, 16, d)); }

// The interior cell whose water surface moved most in the direction of made over the step
// (0 when none moved that way), with its surfaces at the step's start and end.
long moved_cell(const SolverRegion2D& r, double made, double& from, double& to) {
    const Array1<double>& beg = r.setup.wsel_start;
    const long n = std::min<long>({r.geometry.grid.ncells, r.wsel.size(), beg.size()});
    long c = 0;
    double best = 0.0;
    for (long i = 1; i <= n; ++i) {
        if (!(beg(i) < 1.0e30)) continue;  // no start surface (set-up)
        const double rise = (r.wsel(i) - beg(i)) * (made > 0.0 ? 1.0 : -1.0);
        if (rise > best) {
            best = rise;
            c = i;
            from = beg(i);
            to = r.wsel(i);
        }
    }
    return c;
}

}  // namespace

bool q2d_step_books_broken(double held_beg, double passed, double made) {
    const double bound = broken_share * (std::fabs(held_beg) + std::fabs(passed));
    return std::fabs(made) > std::max(bound, least_volume);
}

void q2d_step_books_begin(SolverRegion2D& r, q2d_area_state& st) {
    if (mod_redo::is_redo_any) return;
    st.books_vol_beg = solverregion2d::getregionvolume(r);
    st.books_in_beg = passed_in(st);
    st.books_out_beg = passed_out(st);
}

void q2d_step_books_check(const q2d_area& a, q2d_area_state& st, SolverRegion2D& r, const q2d_links& links) {
    if (st.is_books_reported || mod_redo::is_redo_any || !(st.books_vol_beg < 1.0e30)) return;
    const double held = solverregion2d::getregionvolume(r);
    const double in = passed_in(st) - st.books_in_beg, out = passed_out(st) - st.books_out_beg;
    const double made = (held - st.books_vol_beg) - (in - out);
    if (!q2d_step_books_broken(st.books_vol_beg, std::fabs(in) + std::fabs(out), made)) return;
    st.is_books_reported = true;
    std::string stamp;
    hours_date_to_timestamp(mod_time::year_beg, mod_time::month_beg, mod_time::day_of_month_beg,
                            mod_time::d_hour_of_day_beg, stamp);
    std::vector<std::string> lines;
    lines.push_back("FONT= RED");
    lines.push_back("2D flow area " + blank_controls(rtrim(a.name)) + "  at " + rtrim(stamp) + ": the step " +
                    (made > 0.0 ? "made " : "lost ") + fixed(std::fabs(made) / sqft_per_acre, 3) +
                    " acre-ft of water that no boundary, reach end or structure passed (the area held " +
                    fixed(st.books_vol_beg / sqft_per_acre, 3) + " acre-ft when the step began)");
    double from = 0.0, to = 0.0;
    const long c = moved_cell(r, made, from, to);
    const std::string said = std::string("its water surface ") + (made > 0.0 ? "rose" : "fell") + " from " +
                             fixed(from, 2) + " to " + fixed(to, 2) + " ft in the step.";
    for (const std::string& l : q2d_cell_cause_lines(a, &r, &links, c, said)) lines.push_back(l);
    const char* conv = st.conv_status == 0 ? "converged" : st.conv_status == 1 ? "ended at their limit"
                                                                               : "ended on their best iterate";
    lines.push_back("The area's books over the step: " + fixed(st.books_vol_beg / sqft_per_acre, 3) + " -> " +
                    fixed(held / sqft_per_acre, 3) + " acre-ft held, " + fixed(in / sqft_per_acre, 3) +
                    " acre-ft passed in, " + fixed(out / sqft_per_acre, 3) + " out; its iterations " + conv + " (" +
                    std::to_string(st.iter_max + 1) + ").");
    lines.push_back("");
    lines.push_back("FONT= NORMAL");
    for (int k = 1; k <= mod_writ::line_a_count; ++k) mod_writ::line_a(k) = "";
    int k = 0;
    for (const std::string& l : lines)
        if (k < mod_writ::line_a_count) mod_writ::line_a(++k) = l;
    mod_writ::mwr_line(k);
}

}  // namespace wep
