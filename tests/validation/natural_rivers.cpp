// The generator of natural-river plans and the run of one plan. See natural_rivers.h.
#include "validation/natural_rivers.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "core/text.h"
#include "planbuilder/description.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "validation/child_run.h"
#include "validation/validation_fixture.h"

namespace wep::test::validation::rivers {

using nlohmann::json;

// A value other than tree or split comes out as "loop". parse_record_line reads these same words
// back, so a word changed here must change there too, where an unknown one turns into tree.
const char* layout_name(Layout l) {
    return l == Layout::tree ? "tree" : l == Layout::split ? "split" : "loop";
}

// Written comma-separated into the ends field of a record line and turned back into EndKind by
// parse_record_line, which takes a word it does not know as normal_depth.
const char* end_name(EndKind e) {
    return e == EndKind::normal_depth ? "normal_depth" : e == EndKind::rating_curve ? "rating_curve" : "tide";
}

bool Features::has_end(EndKind e) const { return std::find(ends.begin(), ends.end(), e) != ends.end(); }

namespace {

// ---------------------------------------------------------------- drawing
class Draw {
public:
    // The unsigned product wraps modulo 2^32, so neighbouring seeds start the engine far apart:
    // seed 0 gives 12345, seed 1 gives 2654448106. One engine serves the whole plan, so adding,
    // dropping or moving a single draw changes what a seed yields from that point on. The standard
    // distributions may also differ between library implementations.
    explicit Draw(int seed) : gen_(static_cast<std::uint32_t>(seed) * 2654435761u + 12345u) {}
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen_); }
    // Uniform in the logarithm, so equal ratios are equally likely: between 0.0002 and 0.003 half
    // the draws fall below about 0.00077. Both bounds must be above zero.
    double log_real(double lo, double hi) { return std::exp(real(std::log(lo), std::log(hi))); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    bool chance(double p) { return real(0.0, 1.0) < p; }
    // A drop of a reach end into its junction: none in a plan without drops, else none in a
    // third of the ends and up to 3 ft in the others.
    double drop() { return !drops || chance(1.0 / 3.0) ? 0.0 : real(0.1, 3.0); }
    // natural_river sets this before the first call of drop(). When it is false, drop() returns
    // before it draws, so the engine does not advance.
    bool drops = true;

private:
    std::mt19937 gen_;
};

// v rounded to a whole number of units (0.1, 0.01, ...): the double nearest the decimal.
double round_to(double v, double unit) {
    // Dividing by a whole number gives the double nearest the decimal, where multiplying by 0.1 or
    // 0.01 would leave a rounding tail. The unit therefore needs a whole-number inverse: 0.25
    // gives 4, and 12.34 at unit 0.1 becomes 123 / 10 = 12.3.
    const double per = std::round(1.0 / unit);
    return std::round(v * per) / per;
}

// ---------------------------------------------------------------- section hydraulics
// The wetted area, top width and conveyance of a section at stage z (left overbank, channel,
// right overbank apart; vertical walls above its end points).
struct Wet {
    double area = 0.0, top = 0.0, conveyance = 0.0;
};

// Sums the section segment by segment into three parts, then adds up a Manning conveyance taken
// part by part. Keeping the parts apart stops a wide shallow floodplain from pulling down the
// hydraulic radius of the channel.
Wet wet(const DrawnSection& s, double z) {
    double a[3] = {0, 0, 0}, p[3] = {0, 0, 0};
    Wet w;
    for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
        const auto [x1, z1] = s.points[i];
        const auto [x2, z2] = s.points[i + 1];
        const double dx = x2 - x1;
        // A vertical step adds neither area nor wetted perimeter here, and neither do the walls
        // above the end points.
        if (dx <= 0.0) continue;
        const double mid = 0.5 * (x1 + x2);
        // The midpoint decides the part for the whole segment. That is exact as long as both banks
        // are points of the section, which draw_section sees to by rounding them the way it rounds
        // the points.
        const int part = mid < s.bank_left ? 0 : mid > s.bank_right ? 2 : 1;
        const double d1 = z - z1, d2 = z - z2;
        if (d1 <= 0.0 && d2 <= 0.0) continue;
        if (d1 >= 0.0 && d2 >= 0.0) {
            a[part] += 0.5 * (d1 + d2) * dx;
            p[part] += std::sqrt(dx * dx + (z2 - z1) * (z2 - z1));
            w.top += dx;
        } else {
            // One end is above the water and the other below, so hi > 0 > lo and the divisor
            // cannot be zero. The wet piece is a triangle: depths 2 and -2 over dx = 10 give wdx =
            // 10 * 2 / 4 = 5 and an area of 0.5 * 2 * 5 = 5.
            const double hi = std::max(d1, d2), lo = std::min(d1, d2), wdx = dx * hi / (hi - lo);
            a[part] += 0.5 * hi * wdx;
            p[part] += std::sqrt(wdx * wdx + hi * hi);
            w.top += wdx;
        }
    }
    const double n[3] = {s.n_left, s.n_channel, s.n_right};
    for (int k = 0; k < 3; ++k) {
        w.area += a[k];
        // A dry part has no area and no perimeter; without the test its radius would be 0 / 0 and
        // turn the sum into NaN.
        if (a[k] > 0.0 && p[k] > 0.0) w.conveyance += manning_us / n[k] * a[k] * std::pow(a[k] / p[k], 2.0 / 3.0);
    }
    return w;
}

// Returns 1e30 for a section without points.
double invert_of(const DrawnSection& s) {
    double z = 1e30;
    for (const auto& pt : s.points) z = std::min(z, pt.second);
    return z;
}

// The stage at which the section carries q at normal depth on slope s.
double normal_stage(const DrawnSection& sec, double q, double s) {
    // Bisection on a conveyance taken to grow with stage. After 28 halvings the 300 ft bracket is
    // about 0.000001 ft wide, far finer than the 0.01 ft that elevations are rounded to. A flow
    // that needs more than 300 ft of depth ends at the top of the bracket instead of failing.
    double lo = invert_of(sec), hi = lo + 300.0;
    for (int i = 0; i < 28; ++i) {
        const double mid = 0.5 * (lo + hi);
        (wet(sec, mid).conveyance * std::sqrt(s) < q ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The stage at which q flows at critical depth (Q^2 T = g A^3 over the whole section).
double critical_stage(const DrawnSection& sec, double q) {
    // The bracket starts just above the invert, where area and top width are both zero and the
    // condition says nothing. Below critical stage q^2 T exceeds g A^3, which moves the lower
    // bound up.
    double lo = invert_of(sec) + 1e-3, hi = lo + 300.0;
    for (int i = 0; i < 28; ++i) {
        const double mid = 0.5 * (lo + hi);
        const Wet w = wet(sec, mid);
        (q * q * w.top > g_us * w.area * w.area * w.area ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// ---------------------------------------------------------------- sections and reaches
// The look of a reach: its sections vary about these.
struct Style {
    double width = 60.0;             // channel between the banks, ft
    double depth = 8.0;              // banks above the bed of the notch, ft
    double plain_left = 500.0, plain_right = 400.0;  // floodplains, ft
    double rise_left = 3.0, rise_right = 3.0;        // the floodplains' rise to their outer edges, ft
    double n_channel = 0.035, n_left = 0.08, n_right = 0.07;
    double slope = 0.001;            // the mild slope
    // The range of the channel distance between neighbouring sections, ft; a reach of count
    // sections has count - 1 such intervals.
    double spacing_lo = 300.0, spacing_hi = 2000.0;
    int count = 20;
};

// Draws the look of one reach in a fixed order. The width comes from the caller, who lets the main
// river widen downstream, and is held to 30-150 ft here.
Style draw_style(Draw& d, const Size& size, double width) {
    Style s;
    s.width = std::clamp(width, 30.0, 150.0);
    s.depth = d.real(4.0, 11.0);
    s.plain_left = d.real(200.0, 1480.0);
    s.plain_right = d.real(200.0, 1480.0);
    s.rise_left = d.real(1.5, 6.0);
    s.rise_right = d.real(1.5, 6.0);
    s.n_channel = d.real(0.032, 0.048);
    s.n_left = d.real(0.065, 0.095);
    s.n_right = d.real(0.065, 0.095);
    s.slope = d.log_real(0.0002, 0.003);
    s.spacing_lo = d.real(200.0, 800.0);
    // The upper spacing is at least twice the lower: a lower one of 800 ft draws from 1600-2500
    // ft. The logarithm of their ratio, by which natural_river divides for a loop's second branch,
    // therefore stays well above zero.
    s.spacing_hi = d.real(std::max(1000.0, 2.0 * s.spacing_lo), 2500.0);
    s.count = d.pick(size.least_sections, size.most_sections);
    return s;
}

// A section of the style at invert z0 (its points from the left floodplain's outer edge), whose
// walls hold peak_stage_depth above the invert with 2 ft to spare.
DrawnSection draw_section(Draw& d, const Style& st, double z0, double peak_q, double slope) {
    // Stations are first measured from the left bank at 0, so the left floodplain is negative;
    // they are moved to start at the left edge once the points are complete. Elevations are
    // absolute from the start.
    DrawnSection s;
    const double w = std::clamp(st.width * d.real(0.9, 1.1), 30.0, 150.0);
    const double depth = st.depth * d.real(0.85, 1.15);
    const double fl = std::clamp(st.plain_left * d.real(0.85, 1.15), 200.0, 1480.0);
    const double fr = std::clamp(st.plain_right * d.real(0.85, 1.15), 200.0, 1480.0);
    // The bank stays clear of the bed even in the smallest case: a depth of 4 * 0.85 = 3.4 ft less
    // a notch of 1.5 ft leaves 1.9 ft, or 1.6 ft after the bank's own variation of 0.3 ft.
    const double notch_depth = d.real(0.5, 1.5), bed = z0 + notch_depth, bank = z0 + depth;
    const double zbl = bank + d.real(-0.3, 0.3), zbr = bank + d.real(-0.3, 0.3);
    std::vector<std::pair<double, double>> pts;
    auto add = [&pts](double x, double z) { pts.emplace_back(round_to(x, 0.1), round_to(z, 0.01)); };
    // the left floodplain, from its outer edge to the bank: a natural levee at the bank, a
    // hollow behind it, the ground rising to the valley side
    auto plain = [&d](double dist, double width, double rise, double levee, double dip) {
        // The hollow is deepest at the distance levee from the bank and fades on both sides; at
        // the bank itself exp(-1), about 0.37 of it, remains. The rise follows a power of 1.5, so
        // halfway out the ground has gained about 0.35 of it.
        const double b = (dist - levee) / levee;
        return rise * std::pow(dist / width, 1.5) - dip * std::exp(-b * b) + d.real(-0.12, 0.12);
    };
    const double levee_l = d.real(25.0, 80.0), dip_l = d.real(0.0, 0.8);
    const int nl = d.pick(7, 11);
    for (int j = 0; j < nl; ++j) {
        // Points are spaced fl / nl apart and moved by at most 0.3 of that, so two neighbours stay
        // at least 0.4 of a spacing apart and cannot change order. With fl = 1000 and nl = 10 the
        // point next to the bank lies 70 to 130 ft from it. The outer edge, j = 0, is not moved.
        const double dist = j == 0 ? fl : fl * (nl - j) / nl + d.real(-0.3, 0.3) * fl / nl;
        add(-dist, zbl + (j == 0 ? st.rise_left : plain(dist, fl, st.rise_left, levee_l, dip_l)));
    }
    // the channel: the banks' slopes to their toes, the bed, the notch
    const double a1 = d.real(0.08, 0.14), a2 = d.real(0.16, 0.22), b1 = d.real(0.08, 0.14), b2 = d.real(0.16, 0.22);
    // These ranges keep the channel points in order across the width: the notch spans at most 0.38
    // - 0.125 = 0.255 to 0.62 + 0.125 = 0.745 of w, between toes at no more than 0.22 and no less
    // than 0.78.
    const double c = d.real(0.38, 0.62), wn = d.real(0.1, 0.25);
    s.bank_left = 0.0;
    add(0.0, zbl);
    add(a1 * w, bed + 0.55 * (zbl - bed) + d.real(-0.2, 0.2));
    add(a2 * w, bed + 0.15 * (zbl - bed) + d.real(0.0, 0.15));
    add((c - wn / 2) * w, bed + d.real(0.0, 0.15));
    add((c - wn / 4) * w, z0 + 0.4 * notch_depth);
    // The lowest point of the section. The others stay above z0 for all the ranges drawn, so
    // invert_of() returns z0 rounded to 0.01, on which reach ends and junction drops rely.
    add(c * w, z0);
    add((c + wn / 4) * w, z0 + 0.3 * notch_depth);
    add((c + wn / 2) * w, bed + d.real(0.0, 0.15));
    add((1.0 - b2) * w, bed + 0.15 * (zbr - bed) + d.real(0.0, 0.15));
    add((1.0 - b1) * w, bed + 0.55 * (zbr - bed) + d.real(-0.2, 0.2));
    add(w, zbr);
    // Banks and notch edges go through the same rounding as the points at those places, here and
    // again after the move to the left edge, so that they coincide with stations of the section
    // exactly.
    s.notch_left = round_to((c - wn / 2) * w, 0.1);
    s.notch_right = round_to((c + wn / 2) * w, 0.1);
    s.bank_right = round_to(w, 0.1);
    const double levee_r = d.real(25.0, 80.0), dip_r = d.real(0.0, 0.8);
    const int nr = d.pick(7, 11);
    // Counts down so that the stations keep rising from the bank outward; j = 0, the outer edge,
    // comes last.
    for (int j = nr - 1; j >= 0; --j) {
        const double dist = j == 0 ? fr : fr * (nr - j) / nr + d.real(-0.3, 0.3) * fr / nr;
        add(w + dist, zbr + (j == 0 ? st.rise_right : plain(dist, fr, st.rise_right, levee_r, dip_r)));
    }
    // stations from the left edge
    const double x0 = pts.front().first;
    // The first point becomes station 0. Rounding again removes the tail that the subtraction
    // leaves.
    for (auto& p : pts) p.first = round_to(p.first - x0, 0.1);
    s.bank_left = round_to(s.bank_left - x0, 0.1);
    s.bank_right = round_to(s.bank_right - x0, 0.1);
    s.notch_left = round_to(s.notch_left - x0, 0.1);
    s.notch_right = round_to(s.notch_right - x0, 0.1);
    s.points = pts;
    // The clamps apply after the section's own variation: a reach at 0.048 times 1.08 would give
    // 0.052 and is held at 0.05.
    s.n_channel = round_to(std::clamp(st.n_channel * d.real(0.92, 1.08), 0.03, 0.05), 0.001);
    s.n_left = round_to(std::clamp(st.n_left * d.real(0.95, 1.05), 0.06, 0.1), 0.001);
    s.n_right = round_to(std::clamp(st.n_right * d.real(0.95, 1.05), 0.06, 0.1), 0.001);
    // valley walls 20 ft beyond the floodplains where these would not hold half again the
    // peak on a milder slope
    const double need = round_to(normal_stage(s, 1.5 * peak_q, 0.4 * slope) + 2.0, 0.01);
    if (s.points.front().second < need) {
        // A new point on the left needs the whole section moved right by 20 ft, banks and notch
        // included, so that stations still begin at 0. The wall on the right is simply appended.
        // The two sides are tested separately, and one may get a wall without the other.
        for (auto& p : s.points) p.first = round_to(p.first + 20.0, 0.1);
        s.bank_left = round_to(s.bank_left + 20.0, 0.1);
        s.bank_right = round_to(s.bank_right + 20.0, 0.1);
        s.notch_left = round_to(s.notch_left + 20.0, 0.1);
        s.notch_right = round_to(s.notch_right + 20.0, 0.1);
        s.points.insert(s.points.begin(), {0.0, need});
    }
    if (s.points.back().second < need) s.points.emplace_back(round_to(s.points.back().first + 20.0, 0.1), need);
    return s;
}

// A reach of the style; its first section's invert at z_top. A steep stretch of 2-6 intervals
// at 0.005-0.012 when steep and the reach has room for one with a mild interval on either side.
// With fall > 0 (a loop's second branch) the mild slopes are set so that the bed falls by that
// much, at a mean slope within 0.0002-0.003.
DrawnReach draw_reach(Draw& d, const Style& st, double z_top, double peak_q, bool steep, double* z_end,
                      double fall = -1.0) {
    // Lengths and slopes of all intervals are drawn first, because a prescribed fall and the place
    // of a steep stretch need the whole reach; the sections follow from the top down. The style
    // must ask for at least two sections, as slope.back() is read for the last one.
    DrawnReach r;
    const int n = st.count;
    std::vector<double> len(static_cast<std::size_t>(n - 1)), slope(static_cast<std::size_t>(n - 1));
    double length = 0.0, weighted = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        len[static_cast<std::size_t>(i)] = std::round(d.log_real(st.spacing_lo, st.spacing_hi));
        const double shape = fall > 0.0 ? d.real(0.8, 1.2) : d.real(0.5, 1.5);
        // With a prescribed fall these are only relative shapes for now; they become slopes once
        // the total length is known.
        slope[static_cast<std::size_t>(i)] = fall > 0.0 ? shape : std::clamp(st.slope * shape, 0.0002, 0.0045);
        length += len[static_cast<std::size_t>(i)];
        weighted += shape * len[static_cast<std::size_t>(i)];
    }
    if (fall > 0.0) {
        const double mean = std::clamp(fall / length, 0.0002, 0.003);
        // Scales the shapes so that the sum of slope times length equals mean * length. A fall of
        // 5 ft over 10000 ft gives a mean of 0.0005 and is met; 100 ft over the same length is
        // held at 0.003 and the bed falls 30 ft instead.
        for (double& s : slope) s *= mean * length / weighted;
        steep = false;
    }
    if (steep && n - 1 >= 4) {
        // The intervals are numbered 0 to n - 2, and the stretch covers at to at + k - 1, at most
        // n - 3, so the first and last stay mild. The least case is n = 5, where k = 2 and at = 1.
        // In shorter reaches the request lapses and has_steep is left as it was.
        const int k = std::min(d.pick(2, 6), n - 3), at = d.pick(1, n - 2 - k);
        for (int i = at; i < at + k; ++i) slope[static_cast<std::size_t>(i)] = d.real(0.005, 0.012);
        r.has_steep = true;
    }
    double z = z_top;
    for (int i = 0; i < n; ++i) {
        const double s_here = i + 1 < n ? slope[static_cast<std::size_t>(i)] : slope.back();
        // The unrounded z runs on down the reach, so roundings do not add up. The walls are sized
        // on the milder of the local and the style's slope, since on a steep stretch the local
        // slope alone would give a low stage and low walls.
        DrawnSection sec = draw_section(d, st, round_to(z, 0.01), peak_q, std::min(s_here, st.slope));
        if (i + 1 < n) {
            const double lc = len[static_cast<std::size_t>(i)];
            double ll = std::round(lc * d.real(0.7, 1.3)), lr = std::round(lc * d.real(0.7, 1.3));
            // Keeps the two overbank lengths distinct: both are whole feet, so a difference of 4
            // or less becomes one of 6 to 14 ft.
            if (std::fabs(ll - lr) < 5.0) lr += 10.0;
            sec.length_left = ll;
            sec.length_channel = lc;
            sec.length_right = lr;
            z -= slope[static_cast<std::size_t>(i)] * lc;
        }
        r.sections.push_back(std::move(sec));
    }
    *z_end = invert_of(r.sections.back());
    return r;
}

double reach_length(const DrawnReach& r) {
    double l = 0.0;
    for (const auto& s : r.sections) l += s.length_channel;
    return l;
}

// The reach's mean slope from its first to its last invert.
double mean_slope(const DrawnReach& r) {
    // The floor of 1 ft keeps the division defined for a reach without length.
    return (invert_of(r.sections.front()) - invert_of(r.sections.back())) / std::max(1.0, reach_length(r));
}

// ---------------------------------------------------------------- flows
struct Flood {
    double base = 10.0, ratio = 50.0, start = 2.0, rise = 6.0, sharpness = 3.0;
    // With s the time since the start in units of the rise, s * exp(1 - s) is 1 at s = 1, so the
    // flow there is ratio * base. For base 20, ratio 50 and sharpness 3 the peak is 1000, and at s
    // = 2 the flow is back to about 410. A greater sharpness narrows the wave.
    double at(double t) const {
        if (t <= start) return base;
        const double s = (t - start) / rise;
        return base + (ratio - 1.0) * base * std::pow(s * std::exp(1.0 - s), sharpness);
    }
    double peak() const { return ratio * base; }
};

json flood_series(const Flood& f, double window) {
    json s = json::array({json::array({0.0, f.base})});
    // Left out when the flood starts at once, which would repeat time 0.
    if (f.start > 0.0) s.push_back({f.start, f.base});
    // About ten steps to the rise, in quarter hours and no finer: a rise of 6 h gives 0.5 h, one
    // of 24 h gives 2.5 h. The points may step over the exact peak, so the largest value of the
    // series can lie a little below peak().
    const double dt = std::max(0.25, round_to(f.rise / 10.0, 0.25));
    // Stops short of the window's end, where the closing point is added, so that two points do not
    // fall on the same time.
    for (double t = f.start + dt; round_to(t, 0.01) < window - 0.05; t += dt) s.push_back({round_to(t, 0.01), round_to(f.at(t), 0.1)});
    s.push_back({window, round_to(f.at(window), 0.1)});
    return s;
}

// Applies shift to the elevations itself and leaves the section as it is; it must get the sections
// before natural_river shifts them in place.
json section_json(const DrawnSection& s, const std::string& station, double shift) {
    json pts = json::array();
    for (const auto& [x, z] : s.points) pts.push_back({x, round_to(z + shift, 0.01)});
    return json{{"station", station},
                {"points", pts},
                {"banks", {s.bank_left, s.bank_right}},
                {"n", {s.n_left, s.n_channel, s.n_right}},
                {"lengths", {s.length_left, s.length_channel, s.length_right}}};
}

// A reach of the network being drawn, with what its description needs besides its sections.
struct NetReach {
    DrawnReach drawn;
    json upstream, downstream;
    double initial_flow = 0.0;
};

// Hours are counted from the start of the simulation on day 1: 30 h gives day 02 at 0600, and 24 h
// gives day 02 at 0000 rather than 2400. The month does not roll over, so it holds up to 29 days.
std::string sim_time(double hours) {
    const int h = static_cast<int>(std::lround(hours));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02dJUN2026,%02d00", 1 + h / 24, h % 24);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- the plan
Plan natural_river(int seed, const Size& size) {
    // Works in four passes: the floods and the list of events, the network from the main river's
    // head at elevation 0 downward, the downstream ends, and last the shift to final elevations
    // with the station names and the description. The order is also the order of the draws, on
    // which the plan of a seed depends.
    Draw d(seed);
    Plan plan;
    plan.seed = seed;
    Features& f = plan.features;
    f.tributaries = d.pick(1, 3);
    const double u = d.real(0.0, 1.0);
    f.layout = u < 0.5 ? Layout::tree : u < 0.75 ? Layout::split : Layout::loop;
    f.froude_reduction = d.chance(0.5);
    const int steps[] = {30, 60, 120};
    f.step_seconds = steps[d.pick(0, 2)];
    const bool steep_plan = d.chance(0.5);
    d.drops = d.chance(0.6);

    // the floods: one storm over the main river's head and the tributaries' heads
    const double rise = d.real(3.0, 24.0), start = d.real(1.0, 4.0);
    // Index 0 is the main river's own flood; the tributaries take theirs in the order in which
    // they join.
    std::vector<Flood> floods(static_cast<std::size_t>(f.tributaries + 1));
    for (std::size_t i = 0; i < floods.size(); ++i) {
        Flood& fl = floods[i];
        fl.base = round_to(d.real(5.0, 100.0), 0.1);
        fl.ratio = d.real(20.0, 200.0);
        fl.rise = i == 0 ? rise : std::clamp(rise * d.real(0.6, 1.2), 3.0, 24.0);
        fl.start = i == 0 ? start : std::max(0.5, start + d.real(-1.0, 4.0));
        fl.sharpness = d.real(2.0, 4.0);
        f.largest_ratio = std::max(f.largest_ratio, fl.ratio);
        f.total_peak += fl.peak();
        f.longest_rise = std::max(f.longest_rise, fl.rise);
    }
    double window = 0.0;
    // Leaves 1.5 rises after the latest peak for the falling limb: a start of 2 h and a rise of 10
    // h ask for 27 h. The limits in size have the last word.
    for (const Flood& fl : floods) window = std::max(window, fl.start + 2.5 * fl.rise);
    window = std::clamp(std::ceil(window), size.shortest_window, size.longest_window);
    f.window_hours = window;

    // the events along the main river: tributaries joining, a loop, a split at its end
    std::vector<char> events(static_cast<std::size_t>(f.tributaries), 'T');
    // The loop may come before, between or after the tributaries. A split can only come last, as
    // the main river ends in its two branches.
    if (f.layout == Layout::loop) events.insert(events.begin() + d.pick(0, f.tributaries), 'L');
    if (f.layout == Layout::split) events.push_back('S');
    // a steep stretch in one or two reaches of the plans that have one
    int steep_left = steep_plan ? d.pick(1, 2) : 0;
    auto steep_here = [&d, &steep_left](int reaches_left) {
        if (steep_left <= 0) return false;
        // Once no more reaches are left than stretches still to place, the reach takes one without
        // a draw. reaches_left counts the reach about to be drawn.
        if (reaches_left <= steep_left || d.chance(0.4)) {
            --steep_left;
            return true;
        }
        return false;
    };

    std::vector<NetReach> net;
    json junctions = json::array();
    double base_q = floods[0].base, peak_q = floods[0].peak();
    double width = d.real(30.0, 100.0), z = 0.0;
    int main_count = 0, trib_count = 0, junction_count = 0;
    // One main reach at the head and one after each event, one reach per tributary, and the
    // branches; a split counts one less than a loop because no main reach follows it. Two
    // tributaries give 5 reaches in a tree, 7 with a split and 8 with a loop.
    const int reaches_planned = static_cast<int>(events.size()) + 1 + f.tributaries +
                                (f.layout == Layout::loop ? 2 : f.layout == Layout::split ? 1 : 0);
    int reaches_drawn = 0;
    // The returned reference points into net and holds only until the next reach is pushed, which
    // may move the elements. Finish with one reach before drawing the next, or keep its index, as
    // the branches do.
    auto new_reach = [&](const std::string& river, const std::string& name, const Style& st, double z_top,
                         double peak, double q0, double* z_end) -> NetReach& {
        NetReach r;
        r.drawn = draw_reach(d, st, z_top, peak, steep_here(reaches_planned - reaches_drawn), z_end);
        ++reaches_drawn;
        r.drawn.river = river;
        r.drawn.reach = name;
        r.initial_flow = round_to(q0, 0.1);
        net.push_back(std::move(r));
        return net.back();
    };
    auto junction_end = [](const std::string& j) { return json{{"type", "junction"}, {"name", j}}; };
    auto new_junction = [&]() {
        const std::string name = "J" + std::to_string(++junction_count);
        junctions.push_back({{"name", name}, {"length", std::round(d.real(50.0, 300.0))}});
        return name;
    };
    auto flow_end = [&](const Flood& fl) { return json{{"type", "flow_hydrograph"}, {"series", flood_series(fl, window)}}; };

    // the main river's first reach
    {
        Style st = draw_style(d, size, width);
        // z can be both the start and the target of the end elevation, because draw_reach takes
        // the start by value and writes the end when the reach is complete.
        NetReach& r = new_reach("Main", "M" + std::to_string(++main_count), st, z, peak_q, base_q, &z);
        r.upstream = flow_end(floods[0]);
    }
    std::size_t open_end = 0;  // the main reach whose downstream end is still open
    int flood_next = 1;
    std::vector<std::size_t> outlets;
    for (char e : events) {
        const std::string j = new_junction();
        net[open_end].downstream = junction_end(j);
        const double drop_main = d.drop();
        f.largest_drop = std::max(f.largest_drop, drop_main);
        // z is the end of the reach above and z_below the start of the one below; the bed falls by
        // drop_main across the junction.
        double z_below = z - drop_main;
        if (e == 'T') {
            const Flood& fl = floods[static_cast<std::size_t>(flood_next++)];
            // the tributary ends drop_t above the start of the reach below
            const double drop_t = d.drop();
            f.largest_drop = std::max(f.largest_drop, drop_t);
            Style st = draw_style(d, size, d.real(30.0, 0.8 * width + 30.0));
            double z_end_t = 0.0;
            const std::string river = "Trib " + std::to_string(++trib_count);
            // Drawn from elevation 0, because the fall of the reach is known only afterwards; its
            // place at the junction is set by the lift below.
            NetReach& t = new_reach(river, "T", st, 0.0, fl.peak(), fl.base, &z_end_t);
            // raise the tributary so that its end lies drop_t above the reach below
            const double lift = (z_below + drop_t) - z_end_t;
            for (auto& s : t.drawn.sections)
                for (auto& p : s.points) p.second = round_to(p.second + lift, 0.01);
            t.upstream = flow_end(fl);
            t.downstream = junction_end(j);
            // From here on the main river is drawn for the sum of the floods, as if their peaks
            // met, which puts its walls on the high side.
            base_q += fl.base;
            peak_q += fl.peak();
            width = std::min(150.0, width * d.real(1.0, 1.3));
            Style sm = draw_style(d, size, width);
            NetReach& m = new_reach("Main", "M" + std::to_string(++main_count), sm, z_below, peak_q, base_q, &z);
            m.upstream = junction_end(j);
            open_end = net.size() - 1;
        } else {
            // two branches from j; at a loop they join again at a second junction
            const double share = d.real(0.3, 0.7);
            const double drop_b = d.drop();
            f.largest_drop = std::max(f.largest_drop, drop_b);
            Style sa = draw_style(d, size, std::max(30.0, width * d.real(0.55, 0.85)));
            Style sb = draw_style(d, size, std::max(30.0, width * d.real(0.55, 0.85)));
            double z_a = 0.0, z_b = 0.0;
            const std::size_t ia = net.size();
            const int steep_save = steep_left;
            // new_reach asks steep_here itself; with none left it gets false without a draw. The
            // count is restored right after, so that reaches below the loop can still take a steep
            // stretch.
            if (e == 'L') steep_left = 0;  // the loop's branches keep their mild slopes
            new_reach("Main", "A", sa, z_below, peak_q * share * 1.3, base_q * share, &z_a);
            steep_left = steep_save;
            const std::size_t ib = net.size();
            // Branch B has its own drop, measured from the end of the reach above and not from the
            // start of branch A.
            const double top_b = z - drop_b;
            double fall_b = -1.0;
            if (e == 'L') {
                // branch B falls to within 1 ft of branch A's end, over about as many sections
                // as that fall takes at a mild slope
                fall_b = std::max(0.5, top_b - (z_a + (d.drops ? d.real(-1.0, 1.0) : 0.0)));
                // The mean of a logarithmic draw between the two spacings: 400 and 1600 ft give
                // 1200 / ln 4, about 866 ft. A fall of 7.5 ft at a slope of 0.001 then takes 8.7
                // intervals, rounded to 9, hence 10 sections.
                const double spacing = (sb.spacing_hi - sb.spacing_lo) / std::log(sb.spacing_hi / sb.spacing_lo);
                sb.count = std::clamp(static_cast<int>(std::lround(fall_b / (d.real(0.0005, 0.002) * spacing))) + 1,
                                      size.least_sections, size.most_sections);
            }
            {
                NetReach r;
                // Branch B is drawn here and not by new_reach because it may need a prescribed
                // fall. For a loop the test stops before steep_here, so no draw and no stretch is
                // used up.
                const bool steep_b = e == 'S' && steep_here(reaches_planned - reaches_drawn);
                r.drawn = draw_reach(d, sb, top_b, peak_q * (1.0 - share) * 1.3, steep_b, &z_b, fall_b);
                r.drawn.river = "Side";
                r.drawn.reach = "B";
                r.initial_flow = round_to(base_q * (1.0 - share), 0.1);
                net.push_back(std::move(r));
                ++reaches_drawn;
            }
            net[ia].upstream = junction_end(j);
            net[ib].upstream = junction_end(j);
            if (e == 'S') {
                // Both branches run to their own downstream end, and nothing follows a split.
                outlets = {ia, ib};
                open_end = net.size();
                break;
            }
            const std::string j2 = new_junction();
            net[ia].downstream = junction_end(j2);
            net[ib].downstream = junction_end(j2);
            // The two branches need not end level, as the fall of branch B is approximate. The
            // reach below starts under the lower one, and the extra drop shrinks with the gap: a
            // gap of 0.8 ft leaves at most 2.2 ft, so the higher branch drops no more than 3 ft
            // unless the gap alone is larger.
            const double lowest = std::min(z_a, z_b), gap = std::fabs(z_a - z_b);
            const double drop_r = d.drops ? d.real(0.0, std::max(0.0, 3.0 - gap)) : 0.0;
            f.largest_drop = std::max(f.largest_drop, gap + drop_r);
            width = std::min(150.0, width * d.real(1.0, 1.1));
            Style sm = draw_style(d, size, width);
            // Flow and peak are those above the loop, since the branches only divide the water and
            // join it again.
            NetReach& m = new_reach("Main", "M" + std::to_string(++main_count), sm, lowest - drop_r, peak_q, base_q, &z);
            m.upstream = junction_end(j2);
            open_end = net.size() - 1;
        }
    }
    // A tree or a loop has a single outlet, the last main reach.
    if (outlets.empty()) outlets = {open_end};

    // the downstream ends
    bool tidal = false;
    for (std::size_t o : outlets) {
        NetReach& r = net[o];
        const DrawnSection& last = r.drawn.sections.back();
        // The bed slope of the whole reach, held to the mild range, stands in for the friction
        // slope at the outlet; a steep stretch would otherwise raise it.
        const double s_end = std::clamp(mean_slope(r.drawn), 0.0002, 0.003);
        const double q_base = r.initial_flow, q_peak = peak_q * (outlets.size() > 1 ? 1.0 : 1.0);
        const double kind = d.real(0.0, 1.0);
        if (kind < 1.0 / 3.0) {
            f.ends.push_back(EndKind::normal_depth);
            r.downstream = {{"type", "normal_depth"}, {"slope", round_to(s_end * d.real(0.8, 1.25), 0.00001)}};
        } else if (kind < 2.0 / 3.0) {
            f.ends.push_back(EndKind::rating_curve);
            const double s_c = s_end * d.real(0.5, 2.0), z_inv = invert_of(last);
            // The curve reaches 1.5 times the peak flow, to leave room above the flood.
            const double top = normal_stage(last, 1.5 * q_peak, s_c) - z_inv;
            json pts = json::array({json::array({z_inv, 0.0})});
            double q_prev = 0.0;
            for (int k = 1; k <= 14; ++k) {
                // The power 1.6 packs the points near the bed, where flow changes fastest in
                // proportion: with top = 20 ft the first point is about 0.3 ft up and the seventh,
                // halfway in number, about 6.6 ft.
                const double zk = round_to(z_inv + top * std::pow(k / 14.0, 1.6), 0.01);
                // Holds the flow at the previous value where the computed conveyance dips, which
                // can happen as water first spreads over a flat floodplain, so the curve does not
                // turn back.
                const double qk = std::max(q_prev, std::round(wet(last, zk).conveyance * std::sqrt(s_c)));
                // Close to the bed two stages can round to the same 0.01 ft; such a point is left
                // out so that stages strictly rise.
                if (zk <= pts.back()[0].get<double>()) continue;
                pts.push_back({zk, qk});
                q_prev = qk;
            }
            r.downstream = {{"type", "rating_curve"}, {"points", pts}};
        } else {
            f.ends.push_back(EndKind::tide);
            tidal = true;
            const double amp = d.real(0.5, 2.5), phase = d.real(0.0, 2.0 * M_PI);
            // Adding the amplitude puts low water, not the mean, 0.3 to 2 ft above the normal
            // stage of the starting flow.
            double mean = normal_stage(last, q_base, s_end) + amp + d.real(0.3, 2.0);
            // Low water also stays 0.3 ft or more above critical stage at the peak. With an
            // amplitude of 1.5 ft and a critical stage of -3 the mean is at least -1.2, so the
            // tide goes no lower than -2.7.
            mean = std::max(mean, critical_stage(last, q_peak) + 0.3 + amp);
            json series = json::array();
            for (double t = 0.0; t <= window + 1e-9; t += 0.5)
                series.push_back({t, round_to(mean + amp * std::sin(2.0 * M_PI * t / 12.42 + phase), 0.01)});
            r.downstream = {{"type", "stage_hydrograph"}, {"series", series}};
        }
    }

    // The water only runs down a reach of a network without a loop or a tide whose end is a
    // normal depth, a rating curve or a split: a reach ending where another joins it takes the
    // other's flood back up its lower part when that rises first (the water then flows upstream
    // into its floodplains).
    std::map<std::string, int> joining;
    // Counts the reaches that end at each junction: two at a confluence and where a loop closes,
    // one where a river divides.
    for (const NetReach& r : net)
        if (r.downstream["type"] == "junction") ++joining[r.downstream["name"].get<std::string>()];
    const bool network_runs_down = f.layout != Layout::loop && !tidal;
    // run_river uses this to count the first hour of such a plan among the flows that are not
    // checked.
    plan.split_start_skipped = network_runs_down && f.layout == Layout::split;

    // elevations: the lowest invert at 100 ft
    double lowest = 1e30;
    for (const NetReach& r : net)
        for (const auto& s : r.drawn.sections) lowest = std::min(lowest, invert_of(s));
    // The network was drawn downward from 0, so its inverts are mostly negative; this one offset
    // brings the lowest to 100.00 and is applied alike to sections and stages.
    const double shift = 100.0 - round_to(lowest, 0.01);
    // The stage stands first in a rating curve's pairs and second in a stage hydrograph's. A
    // normal depth or a junction holds no elevation and passes through unchanged.
    auto shift_stages = [shift](json& end) {
        if (end["type"] == "rating_curve")
            for (auto& p : end["points"]) p[0] = round_to(p[0].get<double>() + shift, 0.01);
        if (end["type"] == "stage_hydrograph")
            for (auto& p : end["series"]) p[1] = round_to(p[1].get<double>() + shift, 0.01);
    };

    // river stations: the channel distance above the river's last section, per river
    std::map<std::string, double> river_length;
    // Allows 200 ft between consecutive reaches of a river. Reaches of 5000 and 7000 ft give
    // 12400, so the river starts at station 13400 and its second reach at 13400 - 5000 - 200 =
    // 8200. net holds the reaches of a river from upstream to downstream, which makes the stations
    // fall along it.
    for (const NetReach& r : net) river_length[r.drawn.river] += reach_length(r.drawn) + 200.0;
    std::map<std::string, double> at;
    for (auto& [name, l] : river_length) at[name] = std::round(l) + 1000.0;

    json rivers = json::array();
    std::map<std::string, std::size_t> river_index;
    for (NetReach& r : net) {
        json xs = json::array();
        double st = at[r.drawn.river];
        for (const DrawnSection& s : r.drawn.sections) {
            // Channel lengths are whole feet, so the stations are too, and distinct within a
            // river. The name is kept with the reach so that run_river can report where a flow was
            // found.
            const std::string name = std::to_string(static_cast<long>(std::lround(st)));
            r.drawn.stations.push_back(name);
            xs.push_back(section_json(s, name, shift));
            st -= s.length_channel;
        }
        at[r.drawn.river] = st - 200.0;
        // Has to come after section_json, which adds the shift on its own; the other way round the
        // described sections would be shifted twice.
        for (auto& s : r.drawn.sections)
            for (auto& p : s.points) p.second = round_to(p.second + shift, 0.01);
        shift_stages(r.downstream);
        // A reach that ends at a junction still counts when it is the only one to end there, as
        // above a split.
        r.drawn.runs_down = network_runs_down && (r.downstream["type"] != "junction" ||
                                                  joining[r.downstream["name"].get<std::string>()] == 1);
        json reach{{"name", r.drawn.reach},
                   {"initial_flow", r.initial_flow},
                   {"cross_sections", xs},
                   {"upstream", r.upstream},
                   {"downstream", r.downstream}};
        auto it = river_index.find(r.drawn.river);
        // The reaches of one river do not follow each other in net, as tributaries come between
        // them; the index gathers them under a single entry.
        if (it == river_index.end()) {
            river_index[r.drawn.river] = rivers.size();
            rivers.push_back({{"name", r.drawn.river}, {"reaches", json::array()}});
            it = river_index.find(r.drawn.river);
        }
        rivers[it->second]["reaches"].push_back(std::move(reach));
        f.sections += static_cast<int>(r.drawn.sections.size());
        plan.reaches.push_back(r.drawn);
    }
    f.reaches = static_cast<int>(net.size());
    // Counts the stretches really drawn, not those asked for, since a short reach has no room for
    // one.
    f.steep_stretches = static_cast<int>(
        std::count_if(plan.reaches.begin(), plan.reaches.end(), [](const DrawnReach& r) { return r.has_steep; }));

    const char* interval = f.step_seconds == 30 ? "30SEC" : f.step_seconds == 60 ? "1MIN" : "2MIN";
    json sim{{"start", "01JUN2026,0000"},
             {"end", sim_time(window)},
             {"interval", interval},
             {"hydrograph_output", "15MIN"},
             {"mapping_output", "1HOUR"},
             {"warmup_steps", 20}};
    if (f.froude_reduction) sim["froude_reduction"] = {{"power", 4}, {"max_froude", 1.0}};
    plan.desc = json{{"title", "Natural river " + std::to_string(seed)},
                     {"units", "us"},
                     {"stem", "river"},
                     {"rivers", rivers},
                     {"simulation", sim}};
    if (!junctions.empty()) plan.desc["junctions"] = junctions;
    return plan;
}

// ---------------------------------------------------------------- the run
namespace {

// Record lines keep texts between double quotes on a single line, so a line break or a double
// quote inside a text would cut the record off when it is read back.
std::string one_line(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = '/';
        else if (c == '"') c = '\'';
    return s;
}

// The last non-blank host lines of a run, for the record of a run that stopped.
std::string last_lines(const std::string& text, int count) {
    // Blank lines are dropped before counting, so count lines with text are kept when there are
    // that many, otherwise all of them.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        const std::string t = rtrim(l);
        if (t.find_first_not_of(' ') != std::string::npos) lines.push_back(t.substr(t.find_first_not_of(' ')));
    }
    std::string out;
    for (std::size_t i = lines.size() > static_cast<std::size_t>(count) ? lines.size() - count : 0; i < lines.size(); ++i)
        out += (out.empty() ? "" : " / ") + lines[i];
    return one_line(out);
}

}  // namespace

// Builds the plan in a temporary folder, runs it in a child process and gathers the outcome from
// three sources: the results file, the host text and the report the child writes. A failed build
// or run is told by status and note and not thrown from here.
Record run_river(const Plan& plan, int timeout_seconds, const std::string& keep) {
    Record rec;
    rec.seed = plan.seed;
    rec.features = plan.features;
    rec.flow_checked = std::any_of(plan.reaches.begin(), plan.reaches.end(), [](const DrawnReach& r) { return r.runs_down; });
    // The planned number of steps, replaced below when the run states its own.
    rec.steps = static_cast<int>(std::lround(plan.features.window_hours * 3600.0 / plan.features.step_seconds));
    TempDir dir;
    planbuilder::PlanFileNames files;
    try {
        files = planbuilder::build_plan(planbuilder::parse_description(plan.desc), dir.path().string());
    } catch (const std::exception& e) {
        // Status -2 marks a plan that could not be built; the child is not started and the other
        // results keep their defaults.
        rec.status = -2;
        rec.note = one_line(e.what());
        return rec;
    }
    // in the child: the least flow over the reaches whose water only runs down ("least") and
    // over the others ("least_other"), written to the report at each new least value below zero
    std::ostream* report = nullptr;
    std::vector<int> drawn;  // index into plan.reaches of each reach of the run (-1: none)
    double least[2] = {1e30, 1e30};
    run_ops ops;
    // Wraps the engine's own step: a copy of the original runs first, so the values looked at are
    // those just updated. The lambda holds references to locals of this function, so ops must not
    // outlive it.
    ops.update_unknowns = [original = ops.update_unknowns, &report, &drawn, &least, &plan](
                              network_work& net, const q1d_step_state& fv, const step_clock& clock) {
        original(net, fv, clock);
        if (report == nullptr) return;
        // The names of the run are matched to the drawn reaches on the first call and kept. The
        // key is river and reach together, and a reach without a match is passed over from then
        // on.
        if (drawn.empty()) {
            for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
                const std::string river = rtrim(mod_cbnd::river_name(r)), reach = rtrim(mod_cbnd::reach_name(r));
                int found = -1;
                for (std::size_t k = 0; k < plan.reaches.size(); ++k)
                    if (plan.reaches[k].river == river && plan.reaches[k].reach == reach) found = static_cast<int>(k);
                drawn.push_back(found);
            }
        }
        const double t = mod_ccomp::t;
        if (t <= 0.0) return;
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
            const int k = drawn[static_cast<std::size_t>(r - 1)];
            if (k < 0) continue;
            const DrawnReach& dr = plan.reaches[static_cast<std::size_t>(k)];
            // Index 0 gathers what the flow norm is held to, index 1 the rest. In a plan with a
            // split a reach moves from 1 to 0 after the first hour.
            const int which = dr.runs_down && !(plan.split_start_skipped && t <= 1.0) ? 0 : 1;
            for (int32_t p = mod_cbnd::nodeu(r); p <= mod_cbnd::noded(r); ++p) {
                const double q = mod_ccomp::q(p);
                if (q >= least[which]) continue;
                // Positive minima are remembered too and reach the report at the end through
                // least_end; a line is written only when a new minimum is below zero, which keeps
                // the report short.
                least[which] = q;
                if (q >= 0.0) continue;
                // Position within the reach, counted from its first node; past the list of
                // stations the node number is reported in place of a name.
                const std::size_t i = static_cast<std::size_t>(p - mod_cbnd::nodeu(r));
                // The line below ends with a flush, so the minima found so far are in the report
                // even when the run stops abruptly.
                char buf[64];
                std::snprintf(buf, sizeof buf, " at %.2f h", t);
                *report << (which == 0 ? "least " : "least_other ") << q << " " << dr.river << "/" << dr.reach << " "
                        << (i < dr.stations.size() ? dr.stations[i] : "point " + std::to_string(p)) << buf << std::endl;
            }
        }
    };
    const auto t0 = std::chrono::steady_clock::now();
    const ChildRun run = run_child_built(
        dir, files,
        [&report, timeout_seconds](std::ostream& out) {
            report = &out;
            // The default action of the alarm signal ends the process, which puts a bound on a run
            // that hangs. A timeout of 0 sets no alarm and so no bound.
            alarm(static_cast<unsigned>(timeout_seconds));
        },
        [&least](std::ostream& out) { out << "least_end " << least[0] << " " << least[1] << std::endl; }, ops);
    rec.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rec.status = run.status;
    rec.volume_error = h5_attr_float(dir.file(files.hdf), "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
    std::smatch m;
    static const std::regex cap(R"((\d+) of (\d+) time steps ended at the iteration limit)");
    // Both patterns follow the wording and spacing of the run's host text; when that changes they
    // stop matching without an error, and at_limit and most_at keep their defaults. A text with
    // "12 of 2880 time steps ended at the iteration limit" sets at_limit to 12 and steps to 2880.
    static const std::regex most(R"(Most of them at  (.*)  \((\d+) time steps\))");
    if (std::regex_search(run.text, m, cap)) {
        rec.at_limit = std::stoi(m[1]);
        rec.steps = std::stoi(m[2]);
    }
    if (std::regex_search(run.text, m, most)) rec.most_at = std::string(m[1]) + " (" + std::string(m[2]) + ")";
    // the least flows: the last line of each kind, else the least values at the end (not below zero)
    std::istringstream in(run.report);
    // The minima are taken from the report text, since least belongs to the child while it runs.
    // Later lines overwrite earlier ones, and as each is written at a new minimum the last is the
    // lowest.
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        std::string key, where;
        double v = 0.0, v2 = 0.0;
        w >> key >> v;
        if (key == "least" || key == "least_other") {
            // The rest of the line begins with the blank after the number; taking at most one
            // character off also works on an empty rest.
            std::getline(w, where);
            where = rtrim(where.substr(std::min<std::size_t>(1, where.size())));
            (key == "least" ? rec.least_flow : rec.least_other) = v;
            (key == "least" ? rec.least_flow_at : rec.least_other_at) = where;
        } else if (key == "least_end" && (w >> v2)) {
            // Used only when no line below zero was seen, which the empty place shows. A kind
            // without reaches still has its starting value of 1e30 and is left out: "least_end
            // 35.2 1e+30" sets least_flow to 35.2 and leaves least_other alone.
            if (rec.least_flow_at.empty() && v < 1e29) rec.least_flow = v;
            if (rec.least_other_at.empty() && v2 < 1e29) rec.least_other = v2;
        }
    }
    if (!keep.empty()) {
        // the plan's folder with its results and the run's host lines, for a closer look
        const std::filesystem::path to = std::filesystem::path(keep) / ("river_" + std::to_string(plan.seed));
        std::error_code ec;
        // Clears what an earlier run of the same seed left. Errors go into ec and are ignored, so
        // a folder that cannot be written does not cost the record.
        std::filesystem::remove_all(to, ec);
        std::filesystem::create_directories(to, ec);
        std::filesystem::copy(dir.path(), to, std::filesystem::copy_options::recursive, ec);
        std::ofstream(to / "description.json") << plan.desc.dump(1) << "\n";
    }
    if (run.status == -1) rec.note = "killed by a signal (a crash, or past the timeout of " + std::to_string(timeout_seconds) + " s)";
    if (run.status != 0) rec.note += (rec.note.empty() ? "" : ": ") + last_lines(run.text, 3);
    return rec;
}

// The words returned here are looked up by river_summary as its columns, so they must match on
// both sides. An empty list means the plan passed.
std::vector<std::string> Record::failures(const RiverNorms& n) const {
    std::vector<std::string> f;
    if (status != 0) f.push_back("exit");
    // Written as a negated comparison so that a NaN fails; the limit and flow norms follow the
    // same pattern.
    if (!(std::fabs(volume_error) < n.volume_percent)) f.push_back("volume");
    // A run without steps fails outright. With a limit_share of 0.01 and 2880 steps the bound is
    // 28.8, so 28 steps at the limit pass and 29 fail.
    if (steps <= 0 || !(at_limit < n.limit_share * steps)) f.push_back("limit");
    if (flow_checked && !(least_flow >= n.least_flow)) f.push_back("flow");
    return f;
}

// ---------------------------------------------------------------- records as lines
std::string record_line(const Record& r) {
    const Features& f = r.features;
    std::string ends;
    for (EndKind e : f.ends) ends += (ends.empty() ? "" : ",") + std::string(end_name(e));
    std::string fails;
    // The result uses the default norms. It is for the reader of the line: parse_record_line
    // ignores it, and a summary judges the record again by the norms it is given.
    for (const std::string& s : r.failures()) fails += (fails.empty() ? "" : ",") + s;
    // A longer line is cut by snprintf. The note stands last so that it is what gets lost, and
    // parse_record_line accepts a note without its closing quote.
    char buf[2048];
    std::snprintf(buf, sizeof buf,
                  "RIVER seed=%d result=%s status=%d volume=%.6g limit=%d/%d most=\"%s\" least=%.4g least_at=\"%s\" "
                  "least_other=%.4g least_other_at=\"%s\" "
                  "checked=%d tribs=%d layout=%s steep=%d drop=%.2f froude=%d ends=%s step=%d reaches=%d sections=%d "
                  "window=%g ratio=%.1f peak=%.0f rise=%.1f seconds=%.1f note=\"%s\"",
                  r.seed, fails.empty() ? "pass" : ("FAIL:" + fails).c_str(), r.status, r.volume_error, r.at_limit,
                  r.steps, one_line(r.most_at).c_str(), r.least_flow, one_line(r.least_flow_at).c_str(), r.least_other,
                  one_line(r.least_other_at).c_str(),
                  r.flow_checked ? 1 : 0, f.tributaries, layout_name(f.layout), f.steep_stretches, f.largest_drop,
                  f.froude_reduction ? 1 : 0, ends.c_str(), f.step_seconds, f.reaches, f.sections, f.window_hours,
                  f.largest_ratio, f.total_peak, f.longest_rise, r.seconds, one_line(r.note).c_str());
    return buf;
}

// Splits the line into key=value pairs, then converts them. The record may start anywhere in the
// line, so a prefix does no harm. r is reset before the conversion, so after a false return it can
// be partly filled and should not be used.
bool parse_record_line(const std::string& line, Record& r) {
    const std::size_t at = line.find("RIVER seed=");
    if (at == std::string::npos) return false;
    std::map<std::string, std::string> kv;
    // Skips the word RIVER and its blank, so that seed is read as the first key.
    std::size_t i = at + 6;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        const std::string key = line.substr(i, eq - i);
        std::string value;
        // A quoted value runs to the next quote and may hold blanks and equal signs; a bare one
        // ends at the next blank.
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            const std::size_t close = line.find('"', eq + 2);
            value = line.substr(eq + 2, close == std::string::npos ? std::string::npos : close - eq - 2);
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            const std::size_t sp = line.find(' ', eq);
            value = line.substr(eq + 1, sp == std::string::npos ? std::string::npos : sp - eq - 1);
            i = sp == std::string::npos ? line.size() : sp;
        }
        kv[key] = value;
    }
    try {
        // Fields read with at() are required, and a missing one throws and makes the line invalid.
        // The places, the note, least_other and peak may be absent and become empty or 0.
        r = Record();
        Features& f = r.features;
        r.seed = std::stoi(kv.at("seed"));
        r.status = std::stoi(kv.at("status"));
        r.volume_error = std::stod(kv.at("volume"));
        const std::string lim = kv.at("limit");
        r.at_limit = std::stoi(lim.substr(0, lim.find('/')));
        r.steps = std::stoi(lim.substr(lim.find('/') + 1));
        r.most_at = kv["most"];
        r.least_flow = std::stod(kv.at("least"));
        r.least_flow_at = kv["least_at"];
        r.least_other = kv.count("least_other") ? std::stod(kv["least_other"]) : 0.0;
        r.least_other_at = kv["least_other_at"];
        r.flow_checked = kv.at("checked") == "1";
        f.tributaries = std::stoi(kv.at("tribs"));
        const std::string lay = kv.at("layout");
        f.layout = lay == "split" ? Layout::split : lay == "loop" ? Layout::loop : Layout::tree;
        f.steep_stretches = std::stoi(kv.at("steep"));
        f.largest_drop = std::stod(kv.at("drop"));
        f.froude_reduction = kv.at("froude") == "1";
        std::istringstream ends(kv.at("ends"));
        for (std::string e; std::getline(ends, e, ',');)
            f.ends.push_back(e == "tide" ? EndKind::tide : e == "rating_curve" ? EndKind::rating_curve : EndKind::normal_depth);
        f.step_seconds = std::stoi(kv.at("step"));
        f.reaches = std::stoi(kv.at("reaches"));
        f.sections = std::stoi(kv.at("sections"));
        f.window_hours = std::stod(kv.at("window"));
        f.largest_ratio = std::stod(kv.at("ratio"));
        f.total_peak = kv.count("peak") ? std::stod(kv["peak"]) : 0.0;
        f.longest_rise = std::stod(kv.at("rise"));
        r.seconds = std::stod(kv.at("seconds"));
        r.note = kv["note"];
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the summary
std::string river_summary(const std::vector<Record>& records, const RiverNorms& n) {
    struct Group {
        std::string name;
        std::function<bool(const Record&)> in;
    };
    // The groups overlap, and a plan counts in all whose test it meets: a split plan can be under
    // both "normal-depth end" and "tidal end", so the rows do not add up to the first.
    const std::vector<Group> groups = {
        {"all", [](const Record&) { return true; }},
        {"1 tributary", [](const Record& r) { return r.features.tributaries == 1; }},
        {"2 tributaries", [](const Record& r) { return r.features.tributaries == 2; }},
        {"3 tributaries", [](const Record& r) { return r.features.tributaries == 3; }},
        {"tree", [](const Record& r) { return r.features.layout == Layout::tree; }},
        {"split", [](const Record& r) { return r.features.layout == Layout::split; }},
        {"loop", [](const Record& r) { return r.features.layout == Layout::loop; }},
        {"steep stretch", [](const Record& r) { return r.features.steep_stretches > 0; }},
        {"no steep stretch", [](const Record& r) { return r.features.steep_stretches == 0; }},
        {"no junction drop", [](const Record& r) { return r.features.largest_drop < 0.05; }},
        {"drop up to 1.5 ft", [](const Record& r) { return r.features.largest_drop >= 0.05 && r.features.largest_drop <= 1.5; }},
        {"drop 1.5-3 ft", [](const Record& r) { return r.features.largest_drop > 1.5; }},
        {"Froude reduction", [](const Record& r) { return r.features.froude_reduction; }},
        {"no Froude reduction", [](const Record& r) { return !r.features.froude_reduction; }},
        {"normal-depth end", [](const Record& r) { return r.features.has_end(EndKind::normal_depth); }},
        {"rating-curve end", [](const Record& r) { return r.features.has_end(EndKind::rating_curve); }},
        {"tidal end", [](const Record& r) { return r.features.has_end(EndKind::tide); }},
        {"30 s steps", [](const Record& r) { return r.features.step_seconds == 30; }},
        {"1 min steps", [](const Record& r) { return r.features.step_seconds == 60; }},
        {"2 min steps", [](const Record& r) { return r.features.step_seconds == 120; }},
    };
    std::ostringstream out;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%-22s %6s %6s %6s   %s\n", "feature", "plans", "pass", "rate",
                  "failing: exit volume limit flow | median % of steps at the limit");
    out << buf;
    for (const Group& g : groups) {
        int count = 0, pass = 0;
        std::map<std::string, int> fails;
        std::vector<double> share;
        for (const Record& r : records) {
            if (!g.in(r)) continue;
            ++count;
            const auto f = r.failures(n);
            if (f.empty()) ++pass;
            // A plan that misses two norms counts in two columns, so these can sum to more than
            // the plans that failed.
            for (const std::string& s : f) ++fails[s];
            share.push_back(r.limit_percent());
        }
        // An empty group prints no row; past this point the rate and the median have at least one
        // value to work with.
        if (count == 0) continue;
        std::sort(share.begin(), share.end());
        // For an even number the mean of the two middle values: 1, 2, 4, 9 gives 3.
        const double median = share.size() % 2 ? share[share.size() / 2]
                                               : 0.5 * (share[share.size() / 2 - 1] + share[share.size() / 2]);
        std::snprintf(buf, sizeof buf, "%-22s %6d %6d %5.0f%%   %4d %6d %5d %4d | %.2f\n", g.name.c_str(), count, pass,
                      100.0 * pass / count, fails["exit"], fails["volume"], fails["limit"], fails["flow"], median);
        out << buf;
    }
    // flows upstream larger than all the plan's peak inflows together, in a plan without a tide:
    // no backwater carries that much (not a norm, as the reaches it is found in are not held to
    // the flow norm)
    std::string gross;
    int gross_count = 0;
    for (const Record& r : records)
        if (!r.features.has_end(EndKind::tide) && r.features.total_peak > 0.0 &&
            std::min(r.least_flow, r.least_other) < -r.features.total_peak) {
            // The test on total_peak above leaves out records read from lines without a peak,
            // where it is 0 and any upstream flow would count. With peaks of 3000 cfs together, a
            // least flow of -3500 is listed and one of -2500 is not.
            ++gross_count;
            std::snprintf(buf, sizeof buf, " %d (%.3g cfs)", r.seed, std::min(r.least_flow, r.least_other));
            gross += buf;
        }
    if (gross_count > 0)
        out << gross_count << " plans without a tide with a flow upstream larger than their peak inflows:" << gross << "\n";
    // the worst seeds: stopped runs first, then by the share of steps at the limit
    std::vector<const Record*> worst;
    // Pointers into records, which stays unchanged while the list is in use; sorting them moves no
    // record.
    for (const Record& r : records)
        if (!r.passed(n)) worst.push_back(&r);
    std::sort(worst.begin(), worst.end(), [](const Record* a, const Record* b) {
        // Each criterion decides only when the two differ, and equal values fall through to the
        // next, as std::sort needs a consistent strict order. The volume error, by size and not
        // sign, settles the remaining ties.
        if ((a->status != 0) != (b->status != 0)) return a->status != 0;
        if (a->limit_percent() != b->limit_percent()) return a->limit_percent() > b->limit_percent();
        return std::fabs(a->volume_error) > std::fabs(b->volume_error);
    });
    if (!worst.empty()) out << "worst seeds:\n";
    for (std::size_t i = 0; i < worst.size() && i < 15; ++i) {
        const Record& r = *worst[i];
        std::string fails;
        for (const std::string& s : r.failures(n)) fails += (fails.empty() ? "" : ",") + s;
        std::snprintf(buf, sizeof buf, "  seed %d [%s] exit %d, volume %.4g %%, %d of %d steps at the limit (%.1f %%)%s%s",
                      r.seed, fails.c_str(), r.status, r.volume_error, r.at_limit, r.steps, r.limit_percent(),
                      r.most_at.empty() ? "" : ", most at ", r.most_at.c_str());
        out << buf;
        // The flow is shown here only where the norm applies to it; flows from the other reaches
        // follow in brackets, and only from more than 1 cfs upstream, to keep small reversals out
        // of the list.
        if (r.flow_checked && r.least_flow < 0.0) {
            std::snprintf(buf, sizeof buf, ", least flow %.4g cfs at %s", r.least_flow, r.least_flow_at.c_str());
            out << buf;
        }
        if (r.least_other < -1.0) {
            std::snprintf(buf, sizeof buf, " (elsewhere %.4g cfs at %s)", r.least_other, r.least_other_at.c_str());
            out << buf;
        }
        if (!r.note.empty()) out << " -- " << r.note.substr(0, 200);
        out << "\n";
    }
    return out.str();
}

}  // namespace wep::test::validation::rivers
