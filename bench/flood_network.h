// Description of a dendritic river network for the whole-run benchmark: a tree of reaches
// joined at junctions (energy method), natural sections, a flood hydrograph at every
// upstream end and normal depth at the outlet.
//
//   NetworkShape        size of the network and run settings
//   flood_network(s)    the plan description (JSON for tools/planbuilder)
//   section_count(s)    cross sections of the network
//
// Topology: the outlet reach has two tributaries (three when the count of reaches is
// even, so that every reach is used), and reaches get two tributaries each, breadth
// first, until the count is reached. The description lists the reaches in one of two
// orders (NetworkShape::order): tributaries first (depth-first, the smaller subtree
// last, the outlet reach last) or breadth-first (the outlet reach first, then its
// tributaries, then theirs). The plan builder numbers the rows either way.
// Each reach is sized by m, the count of upstream ends it drains: channel width
// 40 sqrt(m) ft, depth 8 m^0.2 ft, bed slope 0.0008 m^-0.35, floodplains 250 m^0.3 ft on
// each side (n 0.08 / 0.035 / 0.07). Upstream ends carry a base flow of 100 cfs rising
// to a peak of 1500-2500 cfs between hours 6 and 10, back to 300 cfs at hour 24; a
// reach starts at 100 m cfs. The widths vary smoothly along a reach (+-10 %).
// With crossings, every reach has a road crossing halfway down (between sections
// sections/2 - 1 and sections/2, counted from 0): box culverts 10 ft wide and 0.75 d high
// side by side over the channel bed (one per 12 ft of bed, at most 25), 60 ft long, and the
// road 1 ft above the banks across the whole valley (weir coefficient 2.6).
// With lateral weirs, every reach has a lateral weir along its left bank halfway down
// (between the same two sections; with a crossing too, between the next two down), 400 ft long with a level crest at 0.6 d above the
// channel invert there (weir coefficient 2.6): dry at the base flow, spilling in the flood
// into a storage area of its own ("Pond NNN": constant plan area 100 sqrt(m) acres, lowest
// elevation and starting water surface at that invert), which drains back as the flood falls.
// With a floodplain (NetworkShape::floodplain_cells > 0), a 2D flow area "Floodplain" lies
// along the left bank of the outlet reach (the trunk): a rectangle x 0 .. W, y 0 .. L with
// L the reach's length and W = L / 10, square cells sized for about the asked count, its
// ground a plane 0.3 d above the reach's channel invert at the same station (y is the
// river station), n 0.06, starting dry, closed all round. Lateral weirs of the trunk
// (floodplain_weirs of them, evenly spread along it, each 400 ft long, level crest 0.6 d
// above the invert, coefficient 2.6, named "Bank NN") spill into it through the area's west
// side (x = 0) over the weir's stations; the area drains back over them as the flood falls.
// The plan's "2D Cores" and "1D2D MaxIter" come from cores_2d and max_iterations_1d2d.
// With cores_1d of 0 or more the network is solved by the finite-volume method ("1D
// Methodology", "1D Cores"), the plan HDF5 file carrying its property tables.
// US units: ft, cfs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wep::bench {

struct NetworkShape {
    int reaches = 100;                // reaches of the tree
    int sections = 100;               // cross sections per reach
    double spacing = 500.0;           // distance between sections (ft)
    double junction_length = 200.0;   // length across every junction (ft)
    bool sparse = false;              // the sparse direct solver instead of the skyline elimination
    bool breadth_first = false;       // reaches described breadth-first from the outlet, not tributaries first
    std::string interval = "1MIN";    // computation step
    int hours = 24;                   // simulated hours
    bool crossings = false;           // a culvert crossing in the middle of every reach
    bool laterals = false;            // a lateral weir to a storage area in the middle of every reach
    int floodplain_cells = 0;         // cells of the 2D floodplain beside the trunk (0: none)
    int floodplain_weirs = 4;         // lateral weirs from the trunk into the floodplain
    int cores_2d = 1;                 // the plan's 2D cores
    int max_iterations_1d2d = 0;      // the plan's 1D/2D iteration limit (0: no redo passes)
    int cores_1d = -1;                // -1: the four-point scheme; 0 or more: the finite-volume
                                      // method with this "1D Cores" (0: the machine's, halved when even)
};

// Cell size of the floodplain (ft): square cells over L x L/10 for about the asked count.
inline double floodplain_cell_size(const NetworkShape& s) {
    const double len = s.spacing * (s.sections - 1);
    return std::max(1.0, std::round(std::sqrt(len * 0.1 * len / std::max(1, s.floodplain_cells)) * 10.0) / 10.0);
}

inline int section_count(const NetworkShape& s) { return s.reaches * s.sections; }

namespace detail {

inline std::string three(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "%03d", i);
    return b;
}
inline std::string river_name(int r) { return "Stream " + three(r + 1); }
inline std::string junction_name(int r) { return "J" + three(r + 1); }  // junction at the upstream end of reach r

// A natural section: valley walls, floodplains rising gently away from the banks, a
// trapezoidal channel with a deeper thalweg. Elevations from the invert z0.
inline nlohmann::json natural_section(double z0, double w, double d, double fl, double fr) {
    using nlohmann::json;
    const double h = 12.0;  // valley walls above the banks (ft)
    std::vector<std::pair<double, double>> p;
    double x = 0.0;
    p.emplace_back(x, d + h);
    x += 20.0;
    p.emplace_back(x, d + 2.0);
    p.emplace_back(x + 0.5 * fl, d + 1.0);
    x += fl;
    const double bank_l = x;
    p.emplace_back(x, d);
    x += 2.0 * d;
    p.emplace_back(x, 0.3);
    p.emplace_back(x + 0.5 * w, 0.0);
    x += w;
    p.emplace_back(x, 0.3);
    x += 2.0 * d;
    const double bank_r = x;
    p.emplace_back(x, d);
    p.emplace_back(x + 0.5 * fr, d + 1.0);
    x += fr;
    p.emplace_back(x, d + 2.0);
    x += 20.0;
    p.emplace_back(x, d + h);
    json pts = json::array();
    for (const auto& [sta, el] : p) pts.push_back({std::round(sta * 10.0) / 10.0, std::round((z0 + el) * 100.0) / 100.0});
    return json{{"points", pts}, {"banks", {std::round(bank_l * 10.0) / 10.0, std::round(bank_r * 10.0) / 10.0}}};
}

}  // namespace detail

inline nlohmann::json flood_network(const NetworkShape& s) {
    using nlohmann::json;
    using namespace detail;
    const int n = std::max(1, s.reaches);

    // Tree: up[r] are the tributaries of reach r (reach 0 is the outlet).
    std::vector<std::vector<int>> up(n);
    {
        std::vector<int> queue{0};
        std::size_t head = 0;
        int count = 1;
        while (count < n && head < queue.size()) {
            const int r = queue[head++];
            int k = (count == 1 && (n - 1) % 2 == 1) ? 3 : 2;
            k = std::min(k, n - count);
            for (int i = 0; i < k; ++i) {
                up[r].push_back(count);
                queue.push_back(count++);
            }
        }
    }
    // Upstream ends drained (m) and subtree sizes; children have higher numbers.
    std::vector<int> m(n, 0), size(n, 1);
    for (int r = n - 1; r >= 0; --r) {
        if (up[r].empty()) m[r] = 1;
        for (int t : up[r]) {
            m[r] += m[t];
            size[r] += size[t];
        }
        std::stable_sort(up[r].begin(), up[r].end(), [&](int a, int b) { return size[a] > size[b]; });
    }
    auto slope_of = [&](int r) { return 0.0008 * std::pow(static_cast<double>(m[r]), -0.35); };
    const double length = s.spacing * (s.sections - 1);

    // Inverts at the downstream end of each reach, from the outlet up.
    std::vector<double> z_down(n, 0.0);
    z_down[0] = 100.0;
    for (int r = 0; r < n; ++r)
        for (int t : up[r]) z_down[t] = z_down[r] + slope_of(r) * length + slope_of(t) * s.junction_length;

    // Description order: depth first, tributaries before the reach they join; or
    // breadth first from the outlet (the numbering of the tree itself).
    std::vector<int> order;
    if (s.breadth_first) {
        for (int r = 0; r < n; ++r) order.push_back(r);
    } else {
        std::function<void(int)> visit = [&](int r) {
            for (int t : up[r]) visit(t);
            order.push_back(r);
        };
        visit(0);
    }

    json rivers = json::array();
    json junctions = json::array();
    json structures = json::array();
    json storage_areas = json::array();
    int leaf = 0;
    for (int r : order) {
        const double mm = m[r];
        const double w = 40.0 * std::sqrt(mm);
        const double d = 8.0 * std::pow(mm, 0.2);
        const double fp = 250.0 * std::pow(mm, 0.3);
        const double slope = slope_of(r);
        json xs = json::array();
        for (int i = 0; i < s.sections; ++i) {
            const double along = static_cast<double>(i) / 25.0 * 2.0 * M_PI;
            const double z0 = z_down[r] + slope * s.spacing * (s.sections - 1 - i);
            json sec = natural_section(z0, w * (1.0 + 0.1 * std::sin(along + r)), d, fp * (1.0 + 0.1 * std::cos(along)),
                                       fp * (1.0 - 0.1 * std::sin(0.7 * along)));
            const double len = i + 1 < s.sections ? s.spacing : 0.0;
            sec["station"] = std::to_string(static_cast<int>(s.spacing * (s.sections - 1 - i)));
            sec["n"] = {0.08, 0.035, 0.07};
            sec["lengths"] = {len, len, len};
            xs.push_back(sec);
        }
        if (s.crossings && s.sections >= 2) {
            // Geometry of the section just upstream of the crossing (its own width factor).
            const int i = s.sections / 2 - 1;
            const double along = static_cast<double>(i) / 25.0 * 2.0 * M_PI;
            const double wi = w * (1.0 + 0.1 * std::sin(along + r));
            const double fl = fp * (1.0 + 0.1 * std::cos(along)), fr = fp * (1.0 - 0.1 * std::sin(0.7 * along));
            const double z_up = z_down[r] + slope * s.spacing * (s.sections - 1 - i);
            const double z_mid = z_up - 0.5 * slope * s.spacing;
            const double bed = 20.0 + fl + 2.0 * d;  // station of the bed's left edge
            const int boxes = std::clamp(static_cast<int>(wi / 12.0), 1, 25);
            json stations = json::array();
            for (int b = 0; b < boxes; ++b) {
                const double c = std::round((bed + wi * (b + 0.5) / boxes) * 10.0) / 10.0;
                stations.push_back({c, c});
            }
            const double valley = 40.0 + fl + fr + 4.0 * d + wi;
            const double road = std::round((z_mid + d + 1.0) * 100.0) / 100.0;
            structures.push_back({{"type", "culvert"},
                                  {"name", "Road " + three(r + 1)},
                                  {"river", river_name(r)},
                                  {"reach", "Reach"},
                                  {"station", std::to_string(static_cast<int>(s.spacing * (s.sections - 1 - i) - 0.5 * s.spacing))},
                                  {"weir", {{"coefficient", 2.6}, {"crest", {{0, road}, {std::round(valley * 10.0) / 10.0, road}}}}},
                                  {"culverts",
                                   {{{"name", "Boxes"},
                                     {"shape", "box"},
                                     {"barrels", boxes},
                                     {"rise", std::round(7.5 * d) / 10.0},
                                     {"span", 10},
                                     {"length", 60},
                                     {"n", 0.013},
                                     {"inverts", {z_mid + 30.0 * slope, z_mid - 30.0 * slope}},
                                     {"stations", stations}}}}});
        }
        if (s.laterals && s.sections >= 2) {
            // With a crossing in the same interval the weir takes the next one down, since two
            // structures cannot stand at one river station.
            const int i = s.sections / 2 - 1 + (s.crossings && s.sections >= 3 ? 1 : 0);
            const double z_up = z_down[r] + slope * s.spacing * (s.sections - 1 - i);
            const double z_mid = z_up - 0.5 * slope * s.spacing;
            const double crest = std::round((z_mid + 0.6 * d) * 100.0) / 100.0;
            const std::string pond = "Pond " + three(r + 1);
            structures.push_back({{"type", "lateral"},
                                  {"name", "Spill " + three(r + 1)},
                                  {"river", river_name(r)},
                                  {"reach", "Reach"},
                                  {"station", std::to_string(static_cast<int>(s.spacing * (s.sections - 1 - i) - 0.5 * s.spacing))},
                                  {"weir", {{"coefficient", 2.6}, {"crest", {{0, crest}, {400, crest}}}}},
                                  {"to", pond}});
            const double z_pond = std::round(z_mid * 100.0) / 100.0;
            storage_areas.push_back({{"name", pond},
                                     {"area", std::round(100.0 * std::sqrt(mm) * 10.0) / 10.0},
                                     {"min_elevation", z_pond},
                                     {"initial_elevation", z_pond}});
        }
        json upstream;
        if (up[r].empty()) {
            const double peak = 1500.0 + 500.0 * (leaf % 3);
            const double t_peak = 6.0 + (leaf % 5);
            upstream = {{"type", "flow_hydrograph"},
                        {"series", {{0, 100}, {2, 100}, {t_peak, peak}, {t_peak + 6.0, 0.5 * peak}, {24, 300}, {48, 100}}}};
            ++leaf;
        } else {
            upstream = {{"type", "junction"}, {"name", junction_name(r)}};
            junctions.push_back({{"name", junction_name(r)}, {"length", s.junction_length}});
        }
        json downstream = r == 0 ? json{{"type", "normal_depth"}, {"slope", slope}}
                                 : json{{"type", "junction"}, {"name", ""}};
        json reach{{"name", "Reach"}, {"initial_flow", 100.0 * mm}, {"cross_sections", xs},
                   {"upstream", upstream}, {"downstream", downstream}};
        rivers.push_back({{"name", river_name(r)}, {"reaches", {reach}}});
    }
    if (s.floodplain_cells > 0 && s.sections >= 2) {
        // The 2D floodplain beside the trunk (reach 0) and the trunk's weirs into it.
        const double d0 = 8.0 * std::pow(static_cast<double>(m[0]), 0.2), slope0 = slope_of(0);
        const double cell = floodplain_cell_size(s);
        const double width = std::max(cell, std::round(0.1 * length / cell) * cell);
        const double top = std::max(cell, std::round(length / cell) * cell);
        const double ground = std::round((z_down[0] + 0.3 * d0) * 100.0) / 100.0;
        const int weirs = std::clamp(s.floodplain_weirs, 1, std::max(1, s.sections - 1));
        for (int k = 0; k < weirs; ++k) {
            const int i = std::clamp(static_cast<int>((k + 0.5) / weirs * (s.sections - 1)), 0, s.sections - 2);
            const double station = s.spacing * (s.sections - 1 - i) - 0.5 * s.spacing;
            const double z_mid = z_down[0] + slope0 * station;
            const double crest = std::round((z_mid + 0.6 * d0) * 100.0) / 100.0;
            // the tailwater line: the west side over the weir's 400 ft, on face points
            const double lo = std::clamp(std::round((station - 200.0) / cell) * cell, 0.0, top - cell);
            const double hi = std::min(top, lo + std::max(1.0, std::round(400.0 / cell)) * cell);
            structures.push_back({{"type", "lateral"},
                                  {"name", "Bank " + three(k + 1).substr(1)},
                                  {"river", river_name(0)},
                                  {"reach", "Reach"},
                                  {"station", std::to_string(static_cast<int>(station))},
                                  {"weir", {{"coefficient", 2.6}, {"crest", {{0, crest}, {400, crest}}}}},
                                  {"to", "Floodplain"},
                                  {"tailwater_2d", {{"from", {0, hi}}, {"to", {0, lo}}}}});
        }
        json area{{"rectangle", {0, 0, width, top}},
                  {"cell_size", cell},
                  {"terrain", {{"plane", {{"elevation", ground}, {"slope_x", 0.0}, {"slope_y", slope0}}}}},
                  {"mannings_n", 0.06},
                  {"samples", 2}};
        storage_areas.push_back({{"name", "Floodplain"}, {"initial_elevation", ground}, {"area_2d", area}});
    }
    // Downstream ends of tributaries: the junction at the start of the reach they join.
    std::vector<int> joins(n, -1);
    for (int r = 0; r < n; ++r)
        for (int t : up[r]) joins[t] = r;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int r = order[k];
        if (r != 0) rivers[k]["reaches"][0]["downstream"]["name"] = junction_name(joins[r]);
    }

    char end[32];
    std::snprintf(end, sizeof end, "%02dJAN2001,%02d00", 1 + s.hours / 24, s.hours % 24);
    json plan_hdf = {{"sparse_solver", s.sparse}};
    if (s.cores_1d >= 0) plan_hdf = {{"methodology", "Finite Volume"}, {"solver_cores", s.cores_1d}};
    json plan{{"title", "Benchmark network"},
                {"stem", "network"},
                {"rivers", rivers},
                {"junctions", junctions},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", end},
                  {"interval", s.interval},
                  {"hydrograph_output", "15MIN"},
                  {"mapping_output", "1HOUR"},
                  {"detailed_output", "1HOUR"},
                  {"warmup_steps", 20},
                  {"plan_hdf", plan_hdf},
                  {"output_locations", {river_name(0) + "/Reach/0"}}}}};
    if (!structures.empty()) plan["structures"] = structures;
    if (!storage_areas.empty()) plan["storage_areas"] = storage_areas;
    if (s.floodplain_cells > 0)
        plan["settings_2d"] = {{"cores", s.cores_2d}, {"max_iterations_1d2d", s.max_iterations_1d2d}};
    return plan;
}

}  // namespace wep::bench
