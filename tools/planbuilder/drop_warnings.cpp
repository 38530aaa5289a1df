#include "planbuilder/drop_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "planbuilder/section_geometry.h"

namespace wep::planbuilder {

namespace {

double invert(const CrossSection& xs) {
    double z = std::numeric_limits<double>::infinity();
    for (const GroundPoint& p : xs.points) z = std::min(z, p.elev);
    return z;
}

// Bed slope of a reach's whole length; 0 when its bed does not fall.
double reach_slope(const Reach& r) {
    double length = 0.0;
    for (std::size_t k = 0; k + 1 < r.sections.size(); ++k) length += r.sections[k].len_ch;
    const double s = length > 0.0 ? (invert(r.sections.front()) - invert(r.sections.back())) / length : 0.0;
    return s > 0.0 ? s : 0.0;
}

// Bed slope at a reach's end: that of its last segment, else of the whole reach; 0 when the
// bed does not fall.
double end_slope(const Reach& r) {
    const std::size_t n = r.sections.size();
    if (n < 2) return 0.0;
    const CrossSection& a = r.sections[n - 2];
    if (a.len_ch > 0.0) {
        const double s = (invert(a) - invert(r.sections[n - 1])) / a.len_ch;
        if (s > 0.0) return s;
    }
    return reach_slope(r);
}

std::string number(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

std::string reach_text(const Reach& r) { return r.river + "/" + r.name; }

}  // namespace

double lowest_plan_flow(const PlanModel& m) {
    double q = std::numeric_limits<double>::infinity();
    const auto take = [&q](double v) {
        if (v > 0.0) q = std::min(q, v);
    };
    for (const Reach& r : m.d.reaches) {
        take(r.initial_flow);
        for (const ReachEnd* e : {&r.upstream, &r.downstream}) {
            if (e->kind == EndKind::flow_hydrograph)
                for (const SeriesPoint& p : e->series) take(p.v);
            if (e->kind == EndKind::stage_and_flow)
                for (double v : e->flows) take(v);
        }
    }
    return std::isfinite(q) ? q : 0.0;
}

double normal_depth(const CrossSection& xs, double q, double slope) {
    if (!(q > 0.0) || !(slope > 0.0) || xs.points.empty()) return 0.0;
    const double z0 = invert(xs);
    const auto flow = [&](double depth) { return section_properties(xs, z0 + depth).total_conveyance() * std::sqrt(slope); };
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 60 && flow(hi) < q; ++k) hi *= 2.0;  // the walls carry any flow high enough
    for (int k = 0; k < 80; ++k) {
        const double mid = 0.5 * (lo + hi);
        (flow(mid) < q ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

std::vector<std::string> junction_drop_warnings(const PlanModel& m) {
    std::vector<std::string> lines;
    const double q_low = lowest_plan_flow(m);
    const double fl = m.d.metric ? 1.0 / feet_per_metre : 1.0;
    const double fq = m.d.metric ? 1.0 / cfs_per_cms : 1.0;
    const std::string ul = m.d.metric ? "m" : "ft";
    const std::string uq = m.d.metric ? "m3/s" : "cfs";
    for (std::size_t j = 0; j < m.junctions.size() && j < m.d.junctions.size(); ++j) {
        const ModelJunction& jn = m.junctions[j];
        for (int u : jn.us_reaches) {
            const Reach& up = m.d.reaches[static_cast<std::size_t>(u - 1)];
            if (up.sections.empty()) continue;
            const CrossSection& last = up.sections.back();
            for (int d : jn.ds_reaches) {
                const Reach& down = m.d.reaches[static_cast<std::size_t>(d - 1)];
                if (down.sections.empty()) continue;
                // a reach whose bed does not fall takes the slope of the reach its water goes on in
                double slope = end_slope(up);
                if (!(slope > 0.0)) slope = reach_slope(down);
                if (!(slope > 0.0)) continue;  // no bed falls: no normal depth to measure by
                const double yn = normal_depth(last, q_low, slope);
                const double drop = invert(last) - invert(down.sections.front());
                if (!(drop > 0.5 * yn)) continue;
                lines.push_back("warning: reach " + reach_text(up) + " ends " + number(drop * fl, 2) + " " + ul +
                                " above the start of reach " + reach_text(down) + " at junction " +
                                m.d.junctions[j].name + ", more than half the normal depth of the plan's lowest flow (" +
                                number(q_low * fq, 2) + " " + uq + ": " + number(yn * fl, 2) + " " + ul +
                                " in its last section, station " + last.station +
                                "); where the stage below stays under the critical stage of that section, the engine "
                                "lets the reach end pass critical depth as a free overfall (DESCRIPTION.md, junctions)");
            }
        }
    }
    return lines;
}

// The largest Manning's n of the roughness tables of natural channels and floodplains (the
// densest brush and timber); a larger one is most likely a slip (0.35 for 0.035).
constexpr double n_plausible_max = 0.3;
// The largest ratio of a channel length to the longer of the overbank lengths beside it
// that a meandering channel reaches; a larger one is most likely a slip (15000 for 1500).
constexpr double channel_length_ratio_max = 3.0;
// How far a gate's sill may lie below the lowest ground of the sections beside its structure
// before it is most likely a slip (a sill given as a depth, or in the wrong datum), ft.
constexpr double gate_sill_below_ground_max = 1.0;

std::vector<std::string> plan_value_warnings(const PlanModel& m) {
    std::vector<std::string> lines;
    const double fl = m.d.metric ? 1.0 / feet_per_metre : 1.0;
    const double fq = m.d.metric ? 1.0 / cfs_per_cms : 1.0;
    const std::string ul = m.d.metric ? "m" : "ft";
    const std::string uq = m.d.metric ? "m3/s" : "cfs";
    const auto flow_text = [&](double q) { return number(q * fq, 2) + " " + uq; };
    // The plan's peak inflow: the largest flow of each inflow series, summed.
    double peak = 0.0;
    for (const Reach& r : m.d.reaches) {
        double q = 0.0;
        if (r.upstream.kind == EndKind::flow_hydrograph)
            for (const SeriesPoint& p : r.upstream.series) q = std::max(q, p.v);
        if (r.upstream.kind == EndKind::stage_and_flow)
            for (double v : r.upstream.flows) q = std::max(q, v);
        peak += q;
    }
    for (const LateralInflow& li : m.d.laterals) {
        double q = 0.0;
        for (const SeriesPoint& p : li.series) q = std::max(q, p.v);
        peak += q;
    }
    for (const Reach& r : m.d.reaches) {
        const std::string rt = "reach " + reach_text(r);
        // an upstream flow hydrograph that takes water out of the river
        if (r.upstream.kind == EndKind::flow_hydrograph || r.upstream.kind == EndKind::stage_and_flow) {
            const bool is_flow = r.upstream.kind == EndKind::flow_hydrograph;
            for (std::size_t k = 0; k < r.upstream.series.size(); ++k) {
                const double q = is_flow ? r.upstream.series[k].v : k < r.upstream.flows.size() ? r.upstream.flows[k] : 0.0;
                if (q >= 0.0) continue;
                lines.push_back("warning: the flow hydrograph at the upstream end of " + rt + " falls below zero (" +
                                flow_text(q) + " at " + number(r.upstream.series[k].t, 2) +
                                " h): the boundary then draws water out of the reach");
                break;
            }
        }
        // a downstream rating curve that the plan's floods run beyond
        if (r.downstream.kind == EndKind::rating_curve && !r.downstream.rating.empty() &&
            r.downstream.rating.back().second < peak) {
            lines.push_back("warning: the rating curve at the downstream end of " + rt + " ends at " +
                            flow_text(r.downstream.rating.back().second) + ", below the plan's peak inflow of " +
                            flow_text(peak) + ": above its last point the engine extrapolates it along its last segment");
        }
        for (const CrossSection& xs : r.sections) {
            const std::string at = rt + ", cross section " + xs.station;
            const double n_max = std::max({xs.n_l, xs.n_ch, xs.n_r});
            if (n_max > n_plausible_max)
                lines.push_back("warning: Manning's n of " + number(n_max, 3) + " at " + at + " is above " +
                                number(n_plausible_max, 2) + ", beyond the roughness of natural channels and floodplains");
            const double ob = std::max(xs.len_l, xs.len_r);
            if (ob > 0.0 && xs.len_ch > channel_length_ratio_max * ob)
                lines.push_back("warning: the channel length " + number(xs.len_ch * fl, 1) + " " + ul + " at " + at +
                                " is more than " + number(channel_length_ratio_max, 0) +
                                " times the overbank lengths beside it (" + number(xs.len_l * fl, 1) + " and " +
                                number(xs.len_r * fl, 1) + " " + ul + ")");
        }
    }
    // output intervals that no whole number of fixed computation steps makes: the engine
    // writes those results at the next step after each interval, as often as the steps allow
    if (!m.d.sim.adaptive) {
        const double dt = interval_seconds(m.d.sim.interval);
        const std::pair<const char*, const std::string*> outputs[] = {
            {"hydrograph_output", &m.d.sim.hydrograph_output},
            {"mapping_output", &m.d.sim.mapping_output},
            {"detailed_output", &m.d.sim.detailed_output}};
        for (const auto& [key, text] : outputs) {
            const double out = interval_seconds(*text);
            if (!(dt > 0.0)) break;
            const double steps = out / dt;
            if (std::fabs(steps - std::round(steps)) <= 1.0e-6 * std::max(1.0, steps) && steps >= 1.0 - 1.0e-9) continue;
            const double every = std::ceil(steps - 1.0e-9) * dt;
            const std::string written = every >= 3600.0 && std::fmod(every, 3600.0) == 0.0
                                            ? number(every / 3600.0, 0) + " h"
                                            : every >= 60.0 && std::fmod(every, 60.0) == 0.0 ? number(every / 60.0, 0) + " min"
                                                                                            : number(every, 0) + " s";
            lines.push_back("warning: simulation." + std::string(key) + " of " + *text +
                            (steps < 1.0 ? " is shorter than" : " is not a whole number of") +
                            " the computation interval " + (steps < 1.0 ? "" : "steps (") + m.d.sim.interval +
                            (steps < 1.0 ? "" : ")") + ": the engine writes these results every " + written);
        }
    }
    // a gate whose sill lies below the ground of both cross sections beside its structure: the
    // opening's lower part stands in the ground, where no water reaches it
    for (const Structure& st : m.d.structures) {
        if (st.gates.empty() || st.river.empty()) continue;
        const Reach* r = nullptr;
        for (const Reach& c : m.d.reaches)
            if (c.river == st.river && c.name == st.reach) r = &c;
        if (!r) continue;
        const CrossSection* up = nullptr;
        const CrossSection* down = nullptr;
        for (const CrossSection& xs : r->sections) {
            if (xs.station_value > st.station_value) up = &xs;
            else if (!down && xs.station_value < st.station_value) down = &xs;
        }
        double ground = std::numeric_limits<double>::infinity();
        const CrossSection* at = nullptr;
        for (const CrossSection* xs : {up, down}) {
            if (!xs || xs->points.empty()) continue;
            double lo = xs->points.front().elev;
            for (const GroundPoint& p : xs->points) lo = std::min(lo, p.elev);
            if (lo < ground) ground = lo, at = xs;
        }
        if (!at) continue;
        for (const GateGroup& g : st.gates) {
            const double below = ground - g.sill;
            if (!(below > gate_sill_below_ground_max)) continue;
            lines.push_back("warning: the sill of gate group \"" + g.name + "\" of structure \"" + st.name + "\" at " +
                            number(g.sill * fl, 2) + " " + ul + " lies " + number(below * fl, 2) + " " + ul +
                            " below the lowest ground of the cross sections beside it (" + number(ground * fl, 2) + " " +
                            ul + " at cross section " + at->station + " of reach " + reach_text(*r) +
                            "): that part of the opening stands in the ground");
        }
    }
    return lines;
}

}  // namespace wep::planbuilder
