// The time steps that ended at the iteration limit. See iteration_cap.h.
#include "run/iteration_cap.h"

#include <algorithm>

#include "core/text.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/shared_blocks.h"
#include "state/topology.h"

namespace wep {

namespace {

// Counts are kept from index 1 and grown on demand: index 5 on an empty vector gives 0, 0, 0, 0,
// 1. An index below 1 adds nothing, so the counts of the places can add up to less than the number
// of steps.
void add_at(std::vector<int32_t>& counts, int32_t index) {
    if (index < 1) return;
    if (counts.size() < static_cast<std::size_t>(index)) counts.resize(static_cast<std::size_t>(index), 0);
    ++counts[static_cast<std::size_t>(index) - 1];
}

// The first index (from 1) of the largest count, 0 when every count is 0.
int32_t most_at(const std::vector<int32_t>& counts) {
    // The strict comparison keeps the first of equal counts: 2, 5, 5 gives index 2.
    int32_t best = 0, n = 0;
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > n) {
            n = counts[k];
            best = static_cast<int32_t>(k) + 1;
        }
    return best;
}

std::string store_place_text(int32_t j) {
    if (j < 1 || j > mod_data::store_a.ubound()) return {};
    return "Storage Area  " + rtrim(fit(mod_data::store_a(j).name, 16));
}

// Where most of the counted steps had their largest error (a storage area when more had it
// there than at any cross section), and how many.
void most_place(const std::vector<int32_t>& by_section, const std::vector<int32_t>& by_store, std::string& place,
                int32_t& at_place) {
    // On equal counts the cross section is named, since a storage area needs strictly more. With
    // no place counted on either side, place and at_place keep what the caller put in them.
    const int32_t ics = most_at(by_section), sa = most_at(by_store);
    const int32_t n_ics = ics > 0 ? by_section[static_cast<std::size_t>(ics) - 1] : 0;
    const int32_t n_sa = sa > 0 ? by_store[static_cast<std::size_t>(sa) - 1] : 0;
    if (n_sa > n_ics) {
        place = store_place_text(sa);
        at_place = n_sa;
    } else if (n_ics > 0) {
        place = section_place_text(ics);
        at_place = n_ics;
    }
}

}  // namespace

std::string section_place_text(int32_t ics) {
    // Index 0 stands for no node here, and the next test turns it into an empty text.
    const int32_t n = ics >= 1 && ics <= mod_ibc::ics2node.ubound() ? mod_ibc::ics2node(ics) : 0;
    if (n < 1 || n > mod_data::node_a.ubound()) return {};
    const node& nd = mod_data::node_a(n);
    return rtrim(fit(nd.river_name, 16)) + "  " + rtrim(fit(nd.reach_name, 16)) + "  " + rtrim(fit(nd.rs_text, 8));
}

void iteration_cap_count(iteration_cap_tally& tally, const cap_verdict& v) {
    if (!v.is_counted) return;
    ++tally.steps;
    // A failed step leaves this branch without adding to at_cap, even when is_at_cap is set too,
    // so the two groups of the report do not overlap.
    if (v.is_failed) {
        // The old value is tested before the increment, so the time kept is that of the first
        // failed step alone.
        if (tally.failed++ == 0) tally.failed_first_hours = v.hours;
        // A storage area number takes precedence; the section is used when there is none.
        if (v.store > 0)
            add_at(tally.failed_by_store, v.store);
        else
            add_at(tally.failed_by_section, v.section);
        return;
    }
    if (!v.is_at_cap) return;
    ++tally.at_cap;
    if (v.store > 0)
        add_at(tally.by_store, v.store);
    else
        add_at(tally.by_section, v.section);
}

iteration_limit_summary iteration_cap_summary_of(const iteration_cap_tally& tally) {
    iteration_limit_summary s;
    s.steps = tally.steps;
    s.at_limit = tally.at_cap;
    most_place(tally.by_section, tally.by_store, s.place, s.at_place);
    s.failed = tally.failed;
    // The time of the first failure has a meaning only after a failure; without one the failed
    // texts stay at their defaults.
    if (tally.failed > 0) {
        std::string stamp;
        timestamp_hours_from_org(tally.failed_first_hours, c_job_cont.year_start, c_job_cont.month_start,
                                 c_job_cont.day_start, c_job_cont.hour_win_start, stamp);
        s.failed_first = rtrim(stamp);
        most_place(tally.failed_by_section, tally.failed_by_store, s.failed_place, s.failed_at_place);
    }
    return s;
}

std::vector<std::string> iteration_cap_lines(const iteration_limit_summary& s) {
    std::vector<std::string> lines;
    // iteration_cap_report relies on this order, limit lines before failed lines, and on the place
    // line being left out when at_place is 0. With neither kind of step the result is empty and
    // nothing is reported.
    if (s.at_limit > 0) {
        lines.push_back(std::to_string(s.at_limit) + " of " + std::to_string(s.steps) +
                        " time steps ended at the iteration limit without converging");
        if (s.at_place > 0)
            lines.push_back("Most of them at  " + s.place + "  (" + std::to_string(s.at_place) + " time steps)");
    }
    if (s.failed > 0) {
        lines.push_back(std::to_string(s.failed) + " of " + std::to_string(s.steps) +
                        " time steps ended with a failed solution (the solver went unstable) and were taken from "
                        "their least-error iteration, the first at " + s.failed_first);
        if (s.failed_at_place > 0)
            lines.push_back("Most of them at  " + s.failed_place + "  (" + std::to_string(s.failed_at_place) +
                            " time steps)");
    }
    return lines;
}

void iteration_cap_report(const iteration_limit_summary& s) {
    const std::vector<std::string> lines = iteration_cap_lines(s);
    if (lines.empty()) return;
    // each count in bold with the place of most of its steps below it: the steps at the limit
    // in blue, the failed solutions (an error of the run) in red
    const std::size_t n_limit = s.at_limit > 0 ? (s.at_place > 0 ? 2 : 1) : 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const bool is_failed = k >= n_limit;
        const bool is_count = k == 0 || k == n_limit;
        const std::string colour = is_failed ? "FONT= RED" : "FONT= BLUE";
        mod_writ::send_block({is_count ? colour + " BOLD" : colour});
        mod_writ::send_block(is_count ? std::vector<std::string>{"", lines[k]} : std::vector<std::string>{lines[k]});
    }
    mod_writ::send_block({"FONT= NORMAL"});
    // the text output file, as the volume accounting tables before them
    const int32_t unit = cio.unit_out();
    // Without an open text output the lines still reach the host, as they were sent above.
    if (unit > 0 && units::is_open(unit)) {
        units::write_line(unit, "");
        for (const std::string& l : lines) units::write_line(unit, " " + l);
    }
}

}  // namespace wep
