// The sediment records of the geometry run file. They follow the node records, in the
// order the sediment reader takes them, interleaved with what it reads from the plan
// HDF5 file in between (grain classes, transport function, options, cross sections):
//
//   options       1: sorting sub-steps, slope code, volume code (3I8); elevation
//                 tolerance, hydraulics-update change, bed-roughness method, number of
//                 node ranges (4F8); 2: the ranges' first and last nodes (2I8 each, 1000
//                 pairs to a line; only with a method and ranges); 3: specific gravity,
//                 shape factor (2F8), unused, deposition code, unused (3I8); 4: movement
//                 code (I8), unused (F8); 5: three unused reals (3F8), interpolation code
//                 (I8); 6: averaging window and weights (2I8, 3F8); 7, 8: first and last
//                 section codes and weights (I8, 2F8)
//   outputs       13I8 request record; the bed-layer file name (only when read);
//                 one node per store-output location (I8); a label line
//   loads         "Section - Lateral Structures"; structure count; node and class limit
//                 of each (2I8); a label line; load count; one block per load: node and
//                 keyword line (I8, the keyword right-justified in 8 columns, a
//                 threshold I8); per-profile loads (10F8 to a line); class series
//                 (count; class, interval text, count (I8, A8, I8); values); table count
//                 and method (2I8); table rows of 21 or 22 values on one line (F8); the
//                 second table's rows
//   profiles      durations, computation increments, temperatures (10F8 to a line)
//   dredging      event count; per event a flag line ("       T": no dates), a dates
//                 line (start ddMMMyyyy in 1-9, hour 11-12, minute 13-14; end in 15-23,
//                 25-26, 27-28), a label line, method and reintroduction switch (2I8),
//                 reintroduction node, percent, third value (I8, F8, I8), section count,
//                 one line per section (I8, 4F8)
//   banks         a label line; the options record (5I8, F8, 5I8); per bank section a
//                 section line (node, left toe/top/layers, right toe/top/layers, water
//                 table; stop dates in 66-74 and 76-84) followed by the layer lines of
//                 the left bank, then the right bank (values in 9-80, gradation in
//                 89-248, root count in 249-256), each followed by its root rows
//
// Values are in feet, cfs, tons, lb/ft3, lb/ft2 and degrees F (sed_units.h); a 2D-only
// plan has no sediment records.
#include <cmath>
#include <stdexcept>

#include "planbuilder/fields.h"
#include "planbuilder/plan_model.h"
#include "planbuilder/sediment.h"
#include "planbuilder/sediment_units.h"

namespace wep::planbuilder {

namespace {

using namespace sed_units;

std::string right8(const std::string& s) { return std::string(8 - std::min<std::size_t>(8, s.size()), ' ') + s.substr(0, 8); }

int node_of(const PlanModel& m, const SedPlace& p) {
    const int n = find_xs_node(m, p.river, p.reach, p.station);
    if (n <= 0) throw std::logic_error("sediment place without a node: " + p.river + "/" + p.reach + "/" + p.station);
    return n;
}

int structure_node(const PlanModel& m, const std::string& name) {
    for (std::size_t k = 0; k < m.d.structures.size(); ++k)
        if (m.d.structures[k].kind == StructureKind::lateral && m.d.structures[k].name == name) return m.structures[k].node;
    throw std::logic_error("no lateral structure " + name);
}

int junction_number(const PlanModel& m, const std::string& name) {
    for (std::size_t k = 0; k < m.d.junctions.size(); ++k)
        if (m.d.junctions[k].name == name) return static_cast<int>(k) + 1;
    throw std::logic_error("no junction " + name);
}

bool is_junction(SedLoadKind k) { return k == SedLoadKind::j_gc_div || k == SedLoadKind::q_wtd || k == SedLoadKind::j_thresh; }

void option_records(const PlanModel& m, const Sediment& s, Lines& g) {
    const bool mt = m.d.metric;
    const int nr = static_cast<int>(s.roughness_ranges.size());
    g.add(Line().i(s.sorting_substeps).i(s.slope_code).i(s.volume_code).r(feet(mt, s.el_adj_tol)).r(feet(mt, s.dz_hyd_update))
              .r(s.roughness_method).r(nr));
    if (s.roughness_method > 0 && nr > 0) {
        Line l;
        int k = 0;
        for (const auto& [from, to] : s.roughness_ranges) {
            SedPlace last = from;
            last.station = to;
            l.i(node_of(m, from)).i(node_of(m, last));
            if (++k == 1000) {
                g.add(l);
                l = Line();
                k = 0;
            }
        }
        if (k > 0) g.add(l);
    }
    g.add(Line().r(s.specific_gravity).r(s.shape_factor).i(0).i(s.deposition_code).i(0));
    g.add(Line().i(s.movement_code).r(0));
    g.add(Line().r(0).r(0).r(0).i(s.geometric_mean ? 1 : 0));
    g.add(Line().i(s.num_us_ave).i(s.num_ds_ave).r(s.weights[0]).r(s.weights[1]).r(s.weights[2]));
    g.add(Line().i(s.first_code).r(s.first_weights[0]).r(s.first_weights[1]));
    g.add(Line().i(s.last_code).r(s.last_weights[0]).r(s.last_weights[1]));
}

void output_records(const PlanModel& m, const Sediment& s, Lines& g) {
    const SedOutput& o = s.output;
    g.add(Line()
              .i(o.log_level)
              .i(o.volume ? 1 : 0)
              .i(o.timing)
              .i(o.interval)
              .i(o.xs_output)
              .i(o.xs_interval)
              .i(o.write_bed_layers ? 1 : 0)
              .i(o.read_bed_layers ? 1 : 0)
              .i(o.hdf ? 1 : 0)
              .i(o.binary ? 1 : 0)
              .i(0)
              .i(0)
              .i(static_cast<long long>(o.store_locations.size())));
    if (o.read_bed_layers) g.add(*o.read_bed_layers);
    for (const auto& p : o.store_locations) g.add(Line().i(node_of(m, p)));
    g.add("Sediment Grain Classes");
}

void row(Lines& g, const std::vector<double>& v) {
    Line l;
    for (double x : v) l.r(x);
    g.add(l);
}

void load_records(const PlanModel& m, const Sediment& s, Lines& g) {
    const bool mt = m.d.metric;
    g.add("Section - Lateral Structures");
    g.add(Line().i(static_cast<long long>(s.lateral_structures.size())));
    for (const auto& [name, limit] : s.lateral_structures) g.add(Line().i(structure_node(m, name)).i(limit));
    g.add("Sediment Loads");
    g.add(Line().i(static_cast<long long>(s.loads.size())));
    bool any_series = false;
    for (const auto& l : s.loads) any_series = any_series || l.series.has_value();
    for (const auto& l : s.loads) {
        int node = 0;
        if (is_junction(l.kind)) node = junction_number(m, l.junction);
        else if (l.kind == SedLoadKind::lw_div) node = structure_node(m, l.structure);
        else node = node_of(m, l.at);
        Line a;
        a.i(node).t(right8(l.keyword), 8);
        if (l.kind == SedLoadKind::j_thresh) a.i(l.threshold);
        g.add(a);
        const bool per_profile = l.kind == SedLoadKind::ts || l.kind == SedLoadKind::tsgc;
        if (per_profile) {
            std::vector<double> v;
            for (double x : l.profile_loads) v.push_back(tons(mt, x));
            g.reals(v);
        }
        if (l.kind == SedLoadKind::qvx_gc) {
            g.add(Line().i(static_cast<long long>(l.classes.size())));
            // The quasi-unsteady layout: the class, then one load per flow profile; the
            // unsteady sediment run's: the class, the series interval and the value count.
            for (const auto& c : l.classes) {
                if (s.unsteady)
                    g.add(Line().i(c.grain_class).t(right8(c.interval), 8).i(static_cast<long long>(c.values.size())));
                else
                    g.add(Line().i(c.grain_class));
                std::vector<double> v;
                for (double x : c.values) v.push_back(tons(mt, x));
                g.reals(v);
            }
        }
        if (l.table.empty()) continue;  // EQ, QVX_GC, Q_Wtd, J_Thresh
        g.add(Line().i(static_cast<long long>(l.table.size())).i(l.method));
        for (const auto& r : l.table) {
            std::vector<double> v = r;
            if (per_profile) {
                v[0] = tons(mt, v[0]);
            } else {
                v[0] = cfs(mt, v[0]);
                v[1] = tons(mt, v[1]);
            }
            row(g, v);
        }
        const bool second = l.method == 1 && l.kind != SedLoadKind::lw_div && !is_junction(l.kind) &&
                            (!any_series || l.kind == SedLoadKind::rc);
        if (second)
            for (const auto& r : l.second_table) {
                std::vector<double> v = r;
                v[0] = cfs(mt, v[0]);
                v[1] = tons(mt, v[1]);
                row(g, v);
            }
    }
}

// "ddMMMyyyy,hhmm" -> date in 9 columns, a blank, hour and minute in 4.
std::string date_hhmm(const std::string& s) { return s.substr(0, 9) + " " + s.substr(10, 4); }

void profile_and_dredging_records(const PlanModel& m, const Sediment& s, Lines& g) {
    const bool mt = m.d.metric;
    // The unsteady sediment run has no flow-profile records: its flows are the unsteady ones.
    if (!s.unsteady) {
        std::vector<double> dur, inc, tmp;
        for (const auto& p : s.profiles) {
            dur.push_back(p.duration);
            inc.push_back(p.increment);
            tmp.push_back(deg_f(mt, p.temperature));
        }
        g.reals(dur);
        g.reals(inc);
        g.reals(tmp);
    }
    g.add(Line().i(static_cast<long long>(s.dredging.size())));
    for (std::size_t e = 0; e < s.dredging.size(); ++e) {
        const SedDredgeEvent& ev = s.dredging[e];
        g.add(ev.start ? "       F" : "       T");
        if (ev.start) g.add(date_hhmm(*ev.start) + (ev.end ? date_hhmm(*ev.end) : std::string()));
        g.add("Dredging Event " + std::to_string(e + 1));
        g.add(Line().i(ev.method).i(ev.reintro_at ? 1 : 0));
        if (ev.reintro_at) g.add(Line().i(node_of(m, *ev.reintro_at)).r(ev.reintro_percent).i(ev.reintro_third));
        g.add(Line().i(static_cast<long long>(ev.sections.size())));
        for (const auto& x : ev.sections) {
            const double target = ev.method <= 2 ? feet(mt, x.target) : x.target;
            g.add(Line().i(node_of(m, x.at)).r(feet(mt, x.x)).r(feet(mt, x.y)).r(target).r(feet(mt, x.value5)));
        }
    }
}

void bank_records(const PlanModel& m, const Sediment& s, Lines& g) {
    const bool mt = m.d.metric;
    const SedBanks& b = s.banks;
    g.add("Sediment Bank Data");
    g.add(Line()
              .i(static_cast<long long>(b.sections.size()))
              .i(b.method)
              .i(b.groundwater)
              .i(b.points)
              .i(b.time_steps)
              .r(b.threshold)
              .i(b.function)
              .i(b.grain)
              .i(b.erosion)
              .i(b.time_code)
              .i(b.cohesive ? 1 : 0));
    for (const auto& x : b.sections) {
        Line l;
        l.i(node_of(m, x.at))
            .r(feet(mt, x.left.toe))
            .r(feet(mt, x.left.top))
            .i(static_cast<long long>(x.left.layers.size()))
            .r(feet(mt, x.right.toe))
            .r(feet(mt, x.right.top))
            .i(static_cast<long long>(x.right.layers.size()))
            .r(feet(mt, x.water_table))
            .blank(1)
            .t(x.left.stop_date.value_or(""), 9)
            .blank(1)
            .t(x.right.stop_date.value_or(""), 9);
        g.add(l);
        for (const SedBankSide* side : {&x.left, &x.right}) {
            const bool one = side->layers.size() == 1;
            for (std::size_t k = 0; k < side->layers.size(); ++k) {
                const SedBankLayer& y = side->layers[k];
                Line t;
                t.t("Layer " + std::to_string(k + 1), 8)
                    .r(bank_lb_ft3(mt, y.unit_weight))
                    .r(y.phi)
                    .r(bank_lb_ft2(mt, y.cohesion))
                    .r(y.phi_b)
                    .r(bank_lb_ft2(mt, y.tau_c))
                    .r(bank_erod(mt, y.erodibility))
                    .blank(8);
                if (one) t.r(y.water_table_coef).blank(8);
                else t.r(feet(mt, y.bottom)).r(y.water_table_coef);
                t.blank(8);
                for (const SedValue& v : y.gradation) {
                    if (v) t.r(*v);
                    else t.blank(8);
                }
                t.i(static_cast<long long>(y.roots.size()));
                g.add(t);
                for (const auto& r : y.roots) g.add(Line().i(static_cast<long long>(r[0])).r(r[1]).r(r[2]).r(r[3]));
            }
        }
    }
}

}  // namespace

void sediment_run_records(const PlanModel& m, Lines& g, bool is_unsteady_file) {
    if (!m.d.sediment || m.d.sediment->only_2d || m.d.sediment->unsteady != is_unsteady_file) return;
    const Sediment& s = *m.d.sediment;
    option_records(m, s, g);
    output_records(m, s, g);
    load_records(m, s, g);
    profile_and_dredging_records(m, s, g);
    bank_records(m, s, g);
}

}  // namespace wep::planbuilder
