// A seeded generator of creek crossings: a small creek on natural sections (a low-flow notch
// in the bed of a channel between banks, floodplains beyond them, every point a little
// irregular), uneven spacing and roughness, a road crossing it on box or pipe culverts of 1 to
// 4 barrels sized for the creek's flood, a base flow of 5 to 60 cfs and a flood of 10 to 150
// times it, steps of 30 s to 2 minutes. The same crossing is written as a culvert family
// (`culvert`) or as an inline structure (`inline`).
//
//   creek_crossing(seed)                  the creek and crossing of a seed (exit loss 1; a variant
//                                         sets Crossing::exit_loss)
//   creek_crossing_plan(c, is_inline)     its plan description for the plan builder
//
// The generator draws from its own portable sequence (a 64-bit linear congruential
// generator), so that a seed gives the same plan on every standard library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wep::test::creek {

class Draw {
public:
    explicit Draw(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) { next(); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1.0p-53); }
    int pick(int lo, int hi) { return std::min(hi, lo + static_cast<int>(uniform(0.0, hi - lo + 1.0))); }

private:
    uint64_t next() {
        s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
        return s_ ^ (s_ >> 29);
    }
    uint64_t s_;
};

struct Section {
    double station = 0;               // river station (ft)
    std::vector<double> x, z;         // ground line
    double bank_left = 0, bank_right = 0;
    double bed = 0;                   // lowest point (the notch)
    double notch_centre = 0;          // station of the notch's centre
    double n_channel = 0.035, n_over = 0.08;
    double length = 0;                // channel length to the next section
};

struct Crossing {
    uint64_t seed = 0;
    std::vector<Section> xs;
    std::size_t before = 0;           // index of the section before the crossing (the next is after it)
    double station = 0;               // river station of the crossing
    bool is_box = true;
    int barrels = 1;
    double rise = 0, span = 0, length = 0;
    double invert_up = 0, invert_down = 0;
    std::vector<double> barrel_stations;
    double road = 0;                  // crest of the road
    double exit_loss = 1.0;           // the barrels' exit loss coefficient (written only when not 1)
    double base = 0, peak = 0;        // cfs
    double t_rise = 0, t_peak = 0, t_fall = 0, t_end = 0;  // hours
    double slope = 0;
    std::string interval;
    int step_s = 60;
};

inline Section natural_section(Draw& d, double station, double bed, double channel_width, double depth) {
    Section s;
    s.station = station;
    s.bed = bed;
    const double fp_left = d.uniform(150.0, 320.0), fp_right = d.uniform(150.0, 320.0);
    const double w = channel_width * d.uniform(0.85, 1.15);
    const double notch_w = std::min(d.uniform(5.0, 15.0), 0.5 * w);
    const double notch_d = d.uniform(0.4, 1.4);
    const double bottom_w = std::max(notch_w + 2.0, w * d.uniform(0.4, 0.6));
    const double side = 0.5 * (w - bottom_w);
    const double bank_l = bed + depth * d.uniform(0.9, 1.1), bank_r = bed + depth * d.uniform(0.9, 1.1);
    const double floor = bed + notch_d;
    const double rise_l = d.uniform(3.0, 6.0), rise_r = d.uniform(3.0, 6.0);
    auto jitter = [&d](double v, double a) { return v + d.uniform(-a, a); };
    // Left floodplain, from its outer edge to the left bank.
    const int nfp = 8;
    for (int k = 0; k < nfp; ++k) {
        const double f = static_cast<double>(k) / nfp;
        s.x.push_back(fp_left * f);
        s.z.push_back(jitter(bank_l + rise_l * std::pow(1.0 - f, 1.5), 0.15));
    }
    const double xl = fp_left;
    s.bank_left = xl;
    s.x.push_back(xl);
    s.z.push_back(bank_l);
    s.x.push_back(xl + 0.45 * side);
    s.z.push_back(jitter(bank_l - 0.6 * (bank_l - floor), 0.2));
    s.x.push_back(xl + side);
    s.z.push_back(jitter(floor, 0.1));
    const double free_w = bottom_w - notch_w;
    const double nl = xl + side + free_w * d.uniform(0.25, 0.75);
    s.x.push_back(nl);
    s.z.push_back(jitter(floor, 0.05));
    s.x.push_back(nl + 0.25 * notch_w);
    s.z.push_back(bed + d.uniform(0.0, 0.1));
    s.x.push_back(nl + 0.5 * notch_w);
    s.z.push_back(bed);
    s.x.push_back(nl + 0.75 * notch_w);
    s.z.push_back(bed + d.uniform(0.0, 0.1));
    s.x.push_back(nl + notch_w);
    s.z.push_back(jitter(floor, 0.05));
    s.notch_centre = nl + 0.5 * notch_w;
    const double xr = xl + w;
    s.x.push_back(xl + side + bottom_w);
    s.z.push_back(jitter(floor, 0.1));
    s.x.push_back(xr - 0.45 * side);
    s.z.push_back(jitter(bank_r - 0.6 * (bank_r - floor), 0.2));
    s.x.push_back(xr);
    s.z.push_back(bank_r);
    s.bank_right = xr;
    for (int k = 1; k <= nfp; ++k) {
        const double f = static_cast<double>(k) / nfp;
        s.x.push_back(xr + fp_right * f);
        s.z.push_back(jitter(bank_r + rise_r * std::pow(f, 1.5), 0.15));
    }
    s.z.back() = std::max(s.z.back(), bank_r + rise_r);
    s.z.front() = std::max(s.z.front(), bank_l + rise_l);
    for (double& z : s.z) z = std::max(z, bed);
    s.n_channel = d.uniform(0.03, 0.045);
    s.n_over = d.uniform(0.06, 0.1);
    return s;
}

inline Crossing creek_crossing(uint64_t seed) {
    Draw d(seed);
    Crossing c;
    c.seed = seed;
    c.base = d.uniform(5.0, 60.0);
    c.peak = c.base * d.uniform(10.0, 150.0);
    c.slope = d.uniform(0.001, 0.004);
    const int steps[] = {30, 60, 120};
    c.step_s = steps[d.pick(0, 2)];
    c.interval = c.step_s == 30 ? "30SEC" : std::to_string(c.step_s / 60) + "MIN";
    // A channel about full at a few times the base flow's share of the flood.
    const double width = d.uniform(18.0, 40.0), depth = d.uniform(4.0, 8.0);
    const int nxs = d.pick(7, 9);
    c.before = static_cast<std::size_t>(d.pick(3, nxs - 4));
    std::vector<double> gaps;
    for (int k = 0; k + 1 < nxs; ++k) gaps.push_back(d.uniform(300.0, 1300.0));
    gaps[c.before] = d.uniform(100.0, 500.0);
    double station = 0;
    for (double g : gaps) station += g;
    double bed = 200.0 + c.slope * station;
    for (int k = 0; k < nxs; ++k) {
        Section s = natural_section(d, std::round(station), bed + d.uniform(-0.3, 0.3), width, depth);
        s.length = k + 1 < nxs ? gaps[static_cast<std::size_t>(k)] : 0.0;
        c.xs.push_back(s);
        if (k + 1 < nxs) {
            station -= gaps[static_cast<std::size_t>(k)];
            bed -= c.slope * gaps[static_cast<std::size_t>(k)];
        }
    }
    // Exact station strings: recompute so that the stations and lengths agree.
    double st = 0;
    for (std::size_t k = c.xs.size(); k-- > 0;) {
        c.xs[k].station = st;
        if (k > 0) {
            c.xs[k - 1].length = std::round(c.xs[k - 1].length);
            st += c.xs[k - 1].length;
        }
    }
    const Section& up = c.xs[c.before];
    const Section& dn = c.xs[c.before + 1];
    c.station = std::round(0.5 * (up.station + dn.station));
    // Culverts sized for the flood: full-barrel velocity of 6 to 12 ft/s at the peak, a rise
    // within the channel's depth.
    c.is_box = d.pick(0, 1) == 1;
    c.barrels = d.pick(1, 4);
    const double area = c.peak / d.uniform(6.0, 12.0);
    const double chan_depth = std::min(up.z[static_cast<std::size_t>(8)], up.z[up.z.size() - 9]) - up.bed;
    const double rise_max = std::max(2.0, 0.95 * chan_depth);
    if (c.is_box) {
        c.rise = std::clamp(std::round(d.uniform(0.5, 0.95) * chan_depth * 2.0) / 2.0, 2.0, rise_max);
        c.span = std::clamp(std::round(area / (c.barrels * c.rise) * 2.0) / 2.0, 2.0, 16.0);
    } else {
        c.rise = std::clamp(std::round(std::sqrt(4.0 * area / (M_PI * c.barrels)) * 2.0) / 2.0, 1.5,
                            std::min(12.0, rise_max));
        c.span = c.rise;
    }
    c.length = std::round(d.uniform(40.0, 100.0));
    c.invert_up = std::round((up.bed + d.uniform(0.0, 0.3)) * 100.0) / 100.0;
    c.invert_down = std::round((c.invert_up - c.slope * c.length) * 100.0) / 100.0;
    const double wall = 1.0;
    const double total = c.barrels * c.span + (c.barrels - 1) * wall;
    for (int b = 0; b < c.barrels; ++b)
        c.barrel_stations.push_back(std::round((up.notch_centre - 0.5 * total + 0.5 * c.span + b * (c.span + wall)) * 10.0) / 10.0);
    c.road = std::round((c.invert_up + c.rise + d.uniform(1.0, 4.0)) * 100.0) / 100.0;
    c.t_rise = d.uniform(1.0, 3.0);
    c.t_peak = c.t_rise + d.uniform(2.0, 8.0);
    c.t_fall = c.t_peak + d.uniform(4.0, 14.0);
    c.t_end = std::ceil(c.t_fall + 2.0);
    return c;
}

inline std::string station_text(double s) { return std::to_string(static_cast<long>(std::lround(s))); }

inline std::string clock_text(double hours) {
    const long h = std::lround(hours);
    const long day = 1 + h / 24, hh = h % 24;
    char b[32];
    std::snprintf(b, sizeof b, "%02ldJAN2001,%02ld00", day, hh);
    return b;
}

inline nlohmann::json creek_crossing_plan(const Crossing& c, bool is_inline) {
    using nlohmann::json;
    json xs = json::array();
    for (const Section& s : c.xs) {
        json pts = json::array();
        for (std::size_t k = 0; k < s.x.size(); ++k)
            pts.push_back({std::round(s.x[k] * 10.0) / 10.0, std::round(s.z[k] * 100.0) / 100.0});
        const double l = s.length;
        xs.push_back(json{{"station", station_text(s.station)},
                          {"points", pts},
                          {"banks", {std::round(s.bank_left * 10.0) / 10.0, std::round(s.bank_right * 10.0) / 10.0}},
                          {"n", {s.n_over, s.n_channel, s.n_over}},
                          {"lengths", {std::round(l * 1.05), l, std::round(l * 0.97)}}});
    }
    const json inflow{{"type", "flow_hydrograph"},
                      {"series", {{0, c.base}, {c.t_rise, c.base}, {c.t_peak, c.peak}, {c.t_fall, c.base}, {c.t_end, c.base}}}};
    const json reach{{"name", "Trib"},
                     {"initial_flow", c.base},
                     {"cross_sections", xs},
                     {"upstream", inflow},
                     {"downstream", {{"type", "normal_depth"}, {"slope", c.slope}}}};
    json stations = json::array();
    for (double b : c.barrel_stations) stations.push_back({b, b});
    json group{{"name", "Barrels"},
               {"shape", c.is_box ? "box" : "circular"},
               {"barrels", c.barrels},
               {"rise", c.rise},
               {"length", c.length},
               {"inverts", {c.invert_up, c.invert_down}},
               {"stations", stations}};
    if (c.is_box) group["span"] = c.span;
    if (c.exit_loss != 1.0) group["exit_loss"] = c.exit_loss;
    const double width = c.xs[c.before].x.back();
    const json structure{{"type", is_inline ? "inline" : "culvert"},
                         {"name", "Road"},
                         {"river", "Creek"},
                         {"reach", "Trib"},
                         {"station", station_text(c.station)},
                         {"weir", {{"coefficient", 2.6}, {"crest", {{0, c.road}, {std::ceil(width), c.road}}}}},
                         {"culverts", {group}}};
    const std::string step = c.interval;
    return json{{"units", "us"},
                {"stem", "creek"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", {structure}},
                {"simulation",
                 {{"start", clock_text(0)}, {"end", clock_text(c.t_end)}, {"interval", step},
                  {"hydrograph_output", step}, {"warmup_steps", 20}}}};
}

}  // namespace wep::test::creek
