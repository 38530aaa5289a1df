// The time steps that ended at the iteration limit. See iteration_cap.h.
#include "run/iteration_cap.h"

#include <algorithm>

#include "core/text.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/shared_blocks.h"
#include "state/topology.h"

namespace wep {

namespace {

void add_at(std::vector<int32_t>& counts, int32_t index) {
    if (index < 1) return;
    if (counts.size() < static_cast<std::size_t>(index)) counts.resize(static_cast<std::size_t>(index), 0);
    ++counts[static_cast<std::size_t>(index) - 1];
}

// The first index (from 1) of the largest count, 0 when every count is 0.
int32_t most_at(const std::vector<int32_t>& counts) {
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

}  // namespace

std::string section_place_text(int32_t ics) {
    const int32_t n = ics >= 1 && ics <= mod_ibc::ics2node.ubound() ? mod_ibc::ics2node(ics) : 0;
    if (n < 1 || n > mod_data::node_a.ubound()) return {};
    const node& nd = mod_data::node_a(n);
    return rtrim(fit(nd.river_name, 16)) + "  " + rtrim(fit(nd.reach_name, 16)) + "  " + rtrim(fit(nd.rs_text, 8));
}

void iteration_cap_count(iteration_cap_tally& tally, const cap_verdict& v) {
    if (!v.is_counted) return;
    ++tally.steps;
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
    const int32_t ics = most_at(tally.by_section), sa = most_at(tally.by_store);
    const int32_t n_ics = ics > 0 ? tally.by_section[static_cast<std::size_t>(ics) - 1] : 0;
    const int32_t n_sa = sa > 0 ? tally.by_store[static_cast<std::size_t>(sa) - 1] : 0;
    if (n_sa > n_ics) {
        s.place = store_place_text(sa);
        s.at_place = n_sa;
    } else if (n_ics > 0) {
        s.place = section_place_text(ics);
        s.at_place = n_ics;
    }
    return s;
}

std::vector<std::string> iteration_cap_lines(const iteration_limit_summary& s) {
    if (s.at_limit <= 0) return {};
    std::vector<std::string> lines{std::to_string(s.at_limit) + " of " + std::to_string(s.steps) +
                                   " time steps ended at the iteration limit without converging"};
    if (s.at_place > 0)
        lines.push_back("Most of them at  " + s.place + "  (" + std::to_string(s.at_place) + " time steps)");
    return lines;
}

void iteration_cap_report(const iteration_limit_summary& s) {
    const std::vector<std::string> lines = iteration_cap_lines(s);
    if (lines.empty()) return;
    mod_writ::send_block({"FONT= BLUE BOLD"});
    mod_writ::send_block({"", lines[0]});
    if (lines.size() > 1) {
        mod_writ::send_block({"FONT= BLUE"});
        mod_writ::send_block({lines[1]});
    }
    mod_writ::send_block({"FONT= NORMAL"});
    // the text output file, as the volume accounting tables before them
    const int32_t unit = cio.unit_out();
    if (unit > 0 && units::is_open(unit)) {
        units::write_line(unit, "");
        for (const std::string& l : lines) units::write_line(unit, " " + l);
    }
}

}  // namespace wep
