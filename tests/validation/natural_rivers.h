// A seeded generator of natural-river plans for the plan builder, and the run of one plan
// with the norms a river plan is held to.
//
// A plan of seed k (natural_river(k)) is a main river with 1-3 tributaries joining it and, in
// some plans, a split of the main river into two branches that each reach their own end, or a
// loop (two branches that divide and join again). Every reach has 10-60 irregular sections
// (a channel 30-150 ft wide between its banks with a low-flow notch in its bed, floodplains of
// 200-1,500 ft on either side rising to the valley walls, channel n 0.03-0.05, overbank n
// 0.06-0.1, left and right overbank lengths unequal), 200-2,500 ft apart, on a mild slope of
// 0.0002-0.003 with, in some plans, a steep stretch of 2-6 intervals at 0.005-0.012; the
// reaches entering a junction end 0-3 ft above the start of the reach leaving it. Each
// upstream end carries a base flow of 5-100 cfs and a flood of 20-200 times it rising over
// 3-24 h; steps of 30 s, 1 or 2 minutes over a window of 24-48 h; each downstream end is normal
// depth, a rating curve or a tide (a stage hydrograph); half the plans take the Froude
// reduction of the inertia (power 4, max_froude 1).
//
// The norms of a river plan (RiverNorms): the run finishes with exit status 0; its volume
// accounting error is under 0.1 %; under 1 % of its time steps end at the iteration limit;
// and no flow at any section and accepted step falls below -1 cfs in a reach whose water only
// runs down: in a network without a loop or a tidal end, a reach that ends at a normal depth, a
// rating curve or a split (a reach that another joins at its end takes the other's flood back
// up its lower part where that rises first, and its flow there runs upstream in nature too;
// the least flow of those reaches is recorded beside, not held to a norm). In a plan with a
// split the norm starts at the end of the first hour: the starting profile divides the flow by
// the reaches' starting flows, not as the network does.
//
//   natural_river(seed, size)   the plan of a seed: its description and its features
//   run_river(plan, timeout, keep)   builds and runs the plan in a child process (a crash or
//                               a run past timeout seconds ends the child, not the caller),
//                               returns the record of the run (keeps the plan's folder in keep)
//   record_line / parse_record_line   one record as a line of key=value words, and back
//   river_summary(records)      pass rates by feature, the failures by norm, the worst seeds
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace wep::test::validation::rivers {

enum class Layout { tree, split, loop };
enum class EndKind { normal_depth, rating_curve, tide };

const char* layout_name(Layout l);
const char* end_name(EndKind e);

// What the generator drew for a plan.
struct Features {
    int tributaries = 0;
    Layout layout = Layout::tree;
    int steep_stretches = 0;      // reaches with a steep stretch
    double largest_drop = 0.0;    // ft, the largest drop of a reach end into its junction
    bool froude_reduction = false;
    std::vector<EndKind> ends;    // the downstream ends
    int step_seconds = 60;
    int reaches = 0, sections = 0;
    double window_hours = 0.0;
    double largest_ratio = 0.0;   // the largest flood peak over its base flow
    double total_peak = 0.0;      // cfs, the inflows' peaks added up
    double longest_rise = 0.0;    // h
    bool has_end(EndKind e) const;
};

// The sizes the generator draws from (the CI subset takes smaller plans).
struct Size {
    int least_sections = 10, most_sections = 60;    // a reach
    double shortest_window = 24.0, longest_window = 48.0;  // h
};

// One generated section, as the generator drew it (for the checks of its shape).
struct DrawnSection {
    std::vector<std::pair<double, double>> points;  // station, elevation
    double bank_left = 0.0, bank_right = 0.0;
    double n_left = 0.0, n_channel = 0.0, n_right = 0.0;
    double notch_left = 0.0, notch_right = 0.0;  // stations of the low-flow notch's edges
    double length_left = 0.0, length_channel = 0.0, length_right = 0.0;
};

struct DrawnReach {
    std::string river, reach;
    std::vector<std::string> stations;
    std::vector<DrawnSection> sections;
    bool runs_down = true;   // its water only runs down (the flow norm holds in it)
    bool has_steep = false;  // a steep stretch lies in it
};

struct Plan {
    int seed = 0;
    nlohmann::json desc;
    Features features;
    std::vector<DrawnReach> reaches;
    bool split_start_skipped = false;  // the flow norm starts after the first hour
};

Plan natural_river(int seed, const Size& size = Size());

// The norms of a river plan.
struct RiverNorms {
    double volume_percent = 0.1;   // |volume accounting error| below, %
    double limit_share = 0.01;     // steps at the iteration limit below this share
    double least_flow = -1.0;      // cfs, in reaches whose water only runs down
};

struct Record {
    int seed = -1;
    Features features;
    int status = -1;               // exit status; -1 the child was killed (crash or timeout), -2 refused by the builder
    double volume_error = 0.0;     // %, NaN when not written
    int at_limit = 0, steps = 0;
    std::string most_at;           // the place with most steps at the limit (the run's message)
    bool flow_checked = false;
    double least_flow = 0.0;       // cfs, over the reaches whose water only runs down
    std::string least_flow_at;     // "river/reach station at t h"
    double least_other = 0.0;      // cfs, over the other reaches (not a norm)
    std::string least_other_at;
    double seconds = 0.0;          // wall time of the run
    std::string note;              // the builder's refusal, or the run's last host lines when it stopped
    // The norms it misses: "exit", "volume", "limit", "flow" (empty when it passes).
    std::vector<std::string> failures(const RiverNorms& n = RiverNorms()) const;
    bool passed(const RiverNorms& n = RiverNorms()) const { return failures(n).empty(); }
    double limit_percent() const { return steps > 0 ? 100.0 * at_limit / steps : 0.0; }
};

// With keep, the plan's folder (its files, results and the run's host lines, host.txt) and its
// description are kept as keep/river_<seed>.
Record run_river(const Plan& plan, int timeout_seconds = 900, const std::string& keep = "");

std::string record_line(const Record& r);
bool parse_record_line(const std::string& line, Record& r);

std::string river_summary(const std::vector<Record>& records, const RiverNorms& n = RiverNorms());

}  // namespace wep::test::validation::rivers
