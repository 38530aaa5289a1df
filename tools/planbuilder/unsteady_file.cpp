// The unsteady-flow run file.
//
// Opening records, read by the geometry input interleaved with the geometry file:
//   U1 version line; U2 profiles, flow locations, external rating curves, water-surface
//   changes; U3 plan roughness-table counts; mixed-flow switch; profile count;
//   profile names and discharges (the first profile: the initial flow of every reach at
//   its first node; a quasi-unsteady sediment run has one profile per sediment profile,
//   the later ones with their own reach flows) with the plan roughness switches; for
//   every external reach end, in reach order, its steady boundary line once per profile
//   (and a rating curve after the first type-4 line); the plan's roughness-adjustment
//   tables when there are any; the starting
//   water surface of every storage area, in node order.
// Then the sections of the unsteady data input: run header (labels, titles, computation
// and output intervals, iteration controls, switches, time window), gate operations (a
// block per structure with gates), breaches (a record per breaching structure),
// boundary conditions (reach ends; interior hydrographs; groundwater interflow; the
// diversion switch; lateral inflows with the flow series of structures and the
// observed series), interior points with their ungaged areas, the calibration of
// Manning's n when the geometry declares calibration sets, time slicing (its settings when on), output
// locations, operation-rule sets (kind line, node, and their operations) and
// custom flags (keyword, comment and value lines as the
// description gives them).
#include <algorithm>
#include <cstdio>
#include <functional>

#include "planbuilder/fields.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/sediment.h"

namespace wep::planbuilder {

namespace {

void series_pairs(Lines& u, const std::vector<SeriesPoint>& s) {
    std::vector<double> v;
    for (const auto& p : s) {
        v.push_back(p.t);
        v.push_back(p.v);
    }
    u.reals(v);
}

Line labelled(const std::string& label) { return Line::labelled(label); }

// A stage-and-flow series: (time, stage, flow) triples, three to a line.
void series_triples(Lines& u, const ReachEnd& e) {
    std::vector<double> v;
    for (std::size_t k = 0; k < e.series.size(); ++k) {
        v.push_back(e.series[k].t);
        v.push_back(e.series[k].v);
        v.push_back(e.flows[k]);
    }
    u.reals(v, 9);
}

// The breach section: the count, then per breaching structure (node order) three lines
// (node, centre, piping, repair, weir coefficient and methods; the pilot phase's bottom
// when it has one; final shape and piping; triggers and formation time), then its
// velocity-rate tables or its progression curve. Thresholds of triggers not in
// use are written undefined (3.4E38); the top elevation is derived by the reader, the
// crest's lowest point is written in its place.
void breach_section(Lines& u, const PlanModel& m) {
    const Description& d = m.d;
    std::vector<int> order;
    for (const auto& nd : m.nodes)
        if (nd.structure && d.structures[static_cast<std::size_t>(nd.structure - 1)].breach) order.push_back(nd.structure);
    u.add("BREACHES");
    u.add(Line().i(static_cast<int>(order.size())));
    const double undef = 3.4e38;
    for (int k : order) {
        const Structure& s = d.structures[static_cast<std::size_t>(k - 1)];
        const Breach& b = *s.breach;
        double top = s.weir.crest.front().elev;
        for (const auto& p : s.weir.crest) top = std::min(top, p.elev);
        const bool user = !b.curve.empty();
        u.add(Line()
                  .i(m.structures[static_cast<std::size_t>(k - 1)].node)
                  .r(b.center)
                  .r(b.pipe_coefficient)
                  .l(user)
                  .l(b.repair)
                  .r(b.repair_delay)
                  .r(b.repair_time)
                  .r(b.repair ? b.repair_elev : undef)
                  .r(b.weir_coefficient)
                  .i(b.method)
                  .l(false)
                  .l(false)
                  .r(b.pipe_initial_size)
                  .i(b.initial_phase ? 1 : 0)
                  .r(b.initial_width)
                  .r(b.initial_time));
        if (b.initial_phase) u.add(Line().r(b.initial_bottom));
        u.add(Line().r(b.final_width).r(b.final_bottom).r(top).r(b.side_slope_l).r(b.side_slope_r).l(b.piping).l(false).r(1.0));
        const bool by_elev = b.trigger == Breach::Trigger::elevation, by_time = b.trigger == Breach::Trigger::time,
                   by_dur = b.trigger == Breach::Trigger::duration;
        u.add(Line()
                  .r(by_elev ? b.trigger_elev : undef)
                  .r(by_time ? b.start_time : undef)
                  .r(b.form_time)
                  .r(b.pipe_elev)
                  .l(by_elev)
                  .l(by_dur)
                  .l(by_time)
                  .r(by_dur ? b.trigger_elev : undef)
                  .r(by_dur ? b.duration : 0)
                  .l(b.velocity_rates)
                  .l(false));
        if (b.velocity_rates) {
            for (const auto* t : {&b.downcutting, &b.widening}) {
                u.add(Line().i(static_cast<int>(t->size())));
                std::vector<double> v;
                for (const auto& [vel, rate] : *t) {
                    v.push_back(vel);
                    v.push_back(rate);
                }
                u.reals(v);
            }
        } else if (user) {
            u.add(Line().i(static_cast<int>(b.curve.size())));
            std::vector<double> v;
            for (const auto& [a, c] : b.curve) {
                v.push_back(a);
                v.push_back(c);
            }
            u.reals(v);
        }
    }
}

// The gate section: counts, then per structure with gates (navigation dams apart) its node, its number of gate
// groups and which kinds of lines follow (series, elevation control, rule limits), and
// those lines group by group, kind by kind. A group with no operation of its own, in a
// structure whose series lines are written, keeps its starting opening (a one-point
// series). The navigation dams' blocks close the section.
void gate_section(Lines& u, const PlanModel& m) {
    const Description& d = m.d;
    int groups = 0, points = 0, blocks = 0;
    std::vector<int> order;  // structures with gates, in node order
    std::vector<int> dams;   // navigation dams, in node order
    for (const auto& nd : m.nodes) {
        if (!nd.structure) continue;
        const Structure& s = d.structures[static_cast<std::size_t>(nd.structure - 1)];
        if (s.gates.empty()) continue;
        groups += static_cast<int>(s.gates.size());
        if (s.navigation) {
            dams.push_back(nd.structure);
            continue;
        }
        order.push_back(nd.structure);
        ++blocks;
    }
    auto own_series = [](const GateGroup& g) { return !g.opening_series.empty(); };
    auto needs_series = [&](const GateGroup& g) { return own_series(g) || (!g.elevation && !g.rule); };
    for (int k : order)
        for (const auto& g : d.structures[static_cast<std::size_t>(k - 1)].gates)
            if (needs_series(g)) points += own_series(g) ? static_cast<int>(g.opening_series.size()) : 1;
    u.add("GATE OPERATIONS");
    u.add(Line().i(groups).i(points).i(blocks).i(static_cast<int>(dams.size())));
    for (int k : order) {
        const Structure& s = d.structures[static_cast<std::size_t>(k - 1)];
        const ModelStructure& ms = m.structures[static_cast<std::size_t>(k - 1)];
        bool ts = false;
        for (const auto& g : s.gates) ts = ts || needs_series(g);
        const bool elv = s.gates.front().elevation.has_value(), rule = s.gates.front().rule.has_value();
        u.add(text_field("GATES " + s.name, 64));
        u.add(Line().i(ms.node).i(static_cast<int>(s.gates.size())).l(ts).l(elv).l(rule));
        if (ts)
            for (const auto& g : s.gates) {
                u.add("GATE OPENING SERIES " + g.name);
                if (own_series(g)) {
                    u.add(Line().i(static_cast<int>(g.opening_series.size())));
                    series_pairs(u, g.opening_series);
                } else {
                    u.add(Line().i(1));
                    series_pairs(u, {{0.0, g.initial_opening}});
                }
            }
        if (elv)
            for (std::size_t j = 0; j < s.gates.size(); ++j) {
                const GateElevationControl& e = *s.gates[j].elevation;
                const auto [r1, r2] = ms.gate_refs[j];
                u.add("ELEVATION CONTROL " + s.gates[j].name);
                u.add(Line().r(e.open_elev).r(e.close_elev).r(e.rate_open).r(e.rate_close).r(e.max_open).r(e.min_open).r(e.initial));
                u.add(Line().l(r1 != 0).l(r2 != 0).i(r1).i(r2).r(e.diff_open).r(e.diff_close));
            }
        if (rule)
            for (const auto& g : s.gates) {
                const GateRule& r = *g.rule;
                u.add("RULE LIMITS " + g.name);
                u.add(Line().r(r.rate_open).r(r.rate_close).r(r.max_open).r(r.min_open).r(r.initial));
            }
    }
    // Navigation dams: node; counts, schedule and opening limits; governing flow nodes;
    // rates; hinge points (three triples to a line); control points.
    for (int k : dams) {
        const Structure& s = d.structures[static_cast<std::size_t>(k - 1)];
        const ModelStructure& ms = m.structures[static_cast<std::size_t>(k - 1)];
        const NavigationDam& n = *s.navigation;
        u.add(text_field("NAVIGATION DAM " + s.name, 64));
        u.add(Line().i(ms.node));
        u.add(Line()
                  .i(static_cast<int>(n.control_points.size()))
                  .i(static_cast<int>(n.hinge.size()))
                  .r(n.time_op)
                  .r(n.time_inc)
                  .r(n.time_lag)
                  .l(n.scheduled)
                  .l(n.extra)
                  .r(n.min_opening)
                  .r(n.max_opening)
                  .i(static_cast<int>(n.flow_locations.size())));
        Line fl;
        for (int node : ms.nav_flow_nodes) fl.i(node);
        u.add(fl);
        u.add(Line().r(n.rate_open).r(n.rate_close));
        if (!n.hinge.empty()) {
            std::vector<double> v;
            for (const auto& h : n.hinge) v.insert(v.end(), h.begin(), h.end());
            u.reals(v, 9);
        }
        for (std::size_t c = 0; c < n.control_points.size(); ++c) {
            u.add(Line().i(ms.nav_control_nodes[c]));
            Line lv, fw;
            for (double v : n.control_points[c].levels) lv.r(v);
            for (double v : n.control_points[c].flows) fw.r(v);
            u.add(lv);
            u.add(fw);
        }
    }
}


// A term line: the coefficient, exponent and constant each behind the switch that says
// it is given; the operations whose values are the term's variable and exponent.
void rule_term(Lines& u, const RuleTerm& t) {
    Line l;
    l.blank(8).l(t.coefficient.has_value()).r(t.coefficient.value_or(1.0));
    l.l(t.operation > 0).i(t.operation).l(t.exponent_operation > 0).i(t.exponent_operation);
    l.l(t.exponent.has_value()).r(t.exponent.value_or(1.0)).l(t.constant.has_value()).r(t.constant.value_or(0.0));
    u.add(l);
}

// The header's store-output switch and, when on, the store file's name on the next line.
void store_output_lines(Lines& u, const Simulation& s) {
    u.add(labelled("Store output").l(!s.store_file.empty()));
    if (!s.store_file.empty()) u.add(s.store_file);
}

}  // namespace

// The operations of one rule set: per operation a header line (number, next operations,
// kind switches, name), then the lines of its kind.
void rule_operations(Lines& u, const std::vector<RuleOperation>& ops,
                     const std::function<int(const RuleVariable&)>& location) {
    using K = RuleOperation::Kind;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const RuleOperation& r = ops[i];
        u.add(Line().blank(4).i(static_cast<long long>(i) + 1, 4).i(r.next_true).i(r.next_false)
                  .l(r.kind == K::declare).l(r.kind == K::get).l(r.kind == K::set).l(r.kind == K::logic).l(r.kind == K::math).l(r.kind == K::table)
                  .t(r.name, 32));
        switch (r.kind) {
            case K::empty:
                break;
            case K::get:
            case K::set: {
                // Reference line, then the Time line, or the look-back line (gets, and
                // every storage-area reference), then the value's term of a set.
                const RuleVariable& v = r.var;
                u.add(Line().t(v.category, 64).t(v.variable, 64).i(v.put).i(location(v)).t(v.name, 64));
                const bool get = r.kind == K::get;
                if (v.category == "Time") {
                    u.add(Line().l(v.step == "begin").l(v.step == "end").l(v.step == "prev"));
                } else if (get || v.category == "Storage Areas") {
                    const std::string& st = v.statistic;
                    u.add(Line().l(v.now).l(v.prev).l(st == "at").l(st == "sum").l(st == "average").l(st == "max")
                              .l(st == "min").l(v.best).r(v.start_hours).r(v.end_hours));
                }
                if (!get) rule_term(u, v.term.value_or(RuleTerm{}));
                break;
            }
            case K::declare: {
                using T = RuleOperation::Type;
                u.add(Line().l(r.type == T::real).r(r.type == T::real ? r.value : 0.0).l(r.type == T::integer)
                          .i(r.type == T::integer ? static_cast<long long>(r.value) : 0).l(r.type == T::logical).l(r.truth));
                break;
            }
            case K::math:
                u.add(Line().i(static_cast<int>(r.terms.size())).i(r.put));
                for (std::size_t j = 0; j < r.terms.size(); ++j) {
                    rule_term(u, r.terms[j]);
                    if (j + 1 < r.terms.size()) {
                        const int op = r.operators[j];
                        u.add(Line().l(op == 1).l(op == 2).l(op == 3).l(op == 4));
                    }
                }
                break;
            case K::logic:
                // Terms 1 and 2 are compared, then (four terms) joined to the comparison of
                // terms 3 and 4; a comparison never passes its value on.
                u.add(Line().i(static_cast<int>(r.terms.size())).i(0));
                for (std::size_t j = 0; j < r.terms.size(); ++j) {
                    rule_term(u, r.terms[j]);
                    if (j + 1 == r.terms.size()) break;
                    if (j == 1) u.add(Line().l(r.join_or));
                    else u.add(Line().blank(8).i(r.comparisons[j / 2]));
                }
                break;
            case K::table: {
                const bool two = !r.y.empty();
                u.add(Line().l(two).i(r.lookup).i(static_cast<int>(r.x.size())).i(two ? static_cast<int>(r.y.size()) : 1).i(r.put));
                u.add("FIRST ARGUMENT");
                u.reals(r.x);
                if (two) {
                    u.add("SECOND ARGUMENT");
                    u.reals(r.y);
                }
                u.add("TABLE VALUES");
                for (const auto& row : r.values) u.reals(row);
                for (const auto& t : r.terms) rule_term(u, t);
                break;
            }
        }
    }
}

std::string unsteady_file_text(const PlanModel& m) {
    const Description& d = m.d;
    Lines u;

    // ---- opening records
    u.add("WepUnsteady unsteady-flow run file");
    // The flow profiles: the starting conditions, and in a quasi-unsteady sediment run one
    // per sediment profile (the second and later with their own reach flows).
    const int num_prof = sediment_profile_count(d);
    u.add(Line().i(num_prof).i(static_cast<int>(d.reaches.size())).i(m.num_ext_rating).i(0));
    const auto [flow_plan, season_plan] = roughness_counts(d.roughness_plan);
    u.add(Line().i(flow_plan).i(season_plan));
    u.add(Line().l(d.sim.mixed_regime));  // mixed flow regime of the starting profile
    u.add(Line().i(num_prof));
    u.add("PROFILES AND DISCHARGES");
    for (int p = 1; p <= num_prof; ++p) {
        const std::string name = p > 1 ? "PF " + std::to_string(p) : sediment_selected(d) ? sediment_profile_name(d) : "PF 1";
        u.add(Line().i(static_cast<int>(d.reaches.size())).i(0).t(name, 16));
        const std::vector<double>* flows =
            p > 1 && !d.sediment->profiles[static_cast<std::size_t>(p - 1)].flows.empty()
                ? &d.sediment->profiles[static_cast<std::size_t>(p - 1)].flows
                : nullptr;
        Line l;
        int k = 0;
        for (std::size_t r = 0; r < d.reaches.size(); ++r) {
            l.r(flows ? (*flows)[r] : d.reaches[r].initial_flow).i(m.reaches[r].first_node);
            if (++k == 5) {
                u.add(l);
                l = Line();
                k = 0;
            }
        }
        if (k > 0) u.add(l);
    }
    u.add("PLAN ROUGHNESS TABLES");
    u.add(Line().l(flow_plan > 0).l(season_plan > 0));
    for (std::size_t r = 0; r < d.reaches.size(); ++r) {
        const auto& rc = d.reaches[r];
        const auto& mr = m.reaches[r];
        const bool us_ext = !mr.us_junction && !mr.us_storage, ds_ext = !mr.ds_junction && !mr.ds_storage;
        // One boundary line per profile (the same in each); a rating curve follows the first.
        if (us_ext)
            for (int p = 1; p <= num_prof; ++p)
                u.add(Line().i(steady_boundary_type(rc.upstream)).r(first_stage(rc.upstream)).r(0));
        if (ds_ext) {
            const ReachEnd& e = rc.downstream;
            const Line bl = Line().i(steady_boundary_type(e)).r(first_stage(e)).r(e.kind == EndKind::normal_depth ? e.slope : 0);
            u.add(bl);
            if (e.kind == EndKind::rating_curve) {
                u.add(Line().i(static_cast<int>(e.rating.size())));
                std::vector<double> q, z;
                for (const auto& [st, fl] : e.rating) {
                    z.push_back(st);
                    q.push_back(fl);
                }
                u.reals(q);
                u.reals(z);
            }
            for (int p = 2; p <= num_prof; ++p) u.add(bl);
        }
    }
    if (flow_plan + season_plan > 0) roughness_tables(u, d.roughness_plan, m.roughness_plan_nodes);
    for (const auto& st : m.storages) u.add(Line().r(st.starting_ws));

    // ---- run header
    u.add("UNSTEADY RUN HEADER");
    u.add("WRITTEN BY PLANBUILDER");
    u.add("PROJECT, PLAN AND SHORT IDENTIFIER FOLLOW");
    u.add("");
    u.add(d.title);
    u.add(d.plan_title);
    u.add(d.short_id);
    u.add("COMPUTATION SETTINGS");
    const Simulation& s = d.sim;
    u.add(labelled("Computation interval").t(s.interval, 16));
    u.add(labelled("Warm-up time step").r(s.warmup_step));
    u.add(labelled("Detailed output interval").t(s.detailed_output, 16));
    u.add(labelled("Hydrograph output interval").t(s.hydrograph_output, 16));
    u.add(labelled("Theta").r(s.theta));
    u.add(labelled("Theta during warm-up").r(s.theta_warmup));
    u.add(labelled("Friction slope method").i(s.friction_slope_method));
    u.add(labelled("Maximum iterations").i(s.max_iterations));
    u.add(labelled("Iteration ratio limit").i(s.iter_ratio_max));
    u.add(labelled("Warm-up time steps").i(s.warmup_steps));
    u.add(labelled("Largest stage change").r(s.dz_max_abort));
    u.add(labelled("Water surface tolerance").r(s.tol_wsel));
    u.add(labelled("Storage area tolerance").r(s.tol_storage));
    u.add(labelled("Flow tolerance").r(s.tol_flow));
    u.add(labelled("Weir stability factor").r(s.weir_stability));
    u.add(labelled("Spillway stability factor").r(s.spill_stability));
    const RestartOptions& rst = s.restart;
    // The second switch (a file at the run's end) stands on its own: the engine writes that
    // file also when no restart time is given.
    u.add(labelled("Restart files").l(rst.write_at.has_value()).l(rst.at_end));
    if (rst.write_at) u.add(labelled("Restart time").r(*rst.write_at).r(rst.every));
    u.add(labelled("Input series listing").l(false));
    u.add(labelled("Parameter listing").l(false));
    u.add(labelled("Table listing").l(false));
    u.add(labelled("Store message level").i(0));
    u.add(labelled("HDF5 output").l(true));
    store_output_lines(u, s);
    u.add("TIME WINDOW");
    u.add(labelled("Start").t(s.start, 14));
    u.add(labelled("End").t(s.end, 14));
    u.add("RESTART");
    u.add(Line().l(!rst.start_from.empty()));
    if (!rst.start_from.empty()) {
        u.add("Restart file name");
        u.add(rst.start_from);
    }
    u.add("DETAILED OUTPUT");
    if (const auto& w = s.detailed_window) u.add(Line().l(true).r(w->first).r(w->second));
    else u.add(Line().l(false).r(0).r(0));
    u.add("EXCHANGE OUTPUT");
    u.add(Line().l(false).r(0).r(0).l(false).l(false).l(false).l(false).l(false).l(false).l(false).l(false).l(false).t(s.mapping_output, 16));
    u.add("FROUDE REDUCTION");
    if (const auto& fr = s.froude_reduction) u.add(Line().l(true).r(fr->power).r(fr->max_froude).r(fr->ratio));
    else u.add(Line().l(false).r(0).r(0).r(0));

    // ---- gate operations: one block per structure with gates, in node order; breaches
    gate_section(u, m);
    breach_section(u, m);

    // ---- boundary conditions
    int num_hydro = 0;
    for (const auto& rc : d.reaches)
        for (const ReachEnd* e : {&rc.upstream, &rc.downstream})
            if (e->kind == EndKind::flow_hydrograph || e->kind == EndKind::stage_hydrograph || e->kind == EndKind::stage_and_flow) ++num_hydro;
    u.add("BOUNDARY CONDITIONS");
    u.add(Line().i(num_hydro + count_2d_hydrographs(d)));
    for (std::size_t r = 0; r < d.reaches.size(); ++r) {
        const auto& rc = d.reaches[r];
        const auto& mr = m.reaches[r];
        if (!mr.us_junction && !mr.us_storage) {
            const ReachEnd& e = rc.upstream;
            const bool stage = e.kind == EndKind::stage_hydrograph, flow = e.kind == EndKind::flow_hydrograph;
            const bool sf = e.kind == EndKind::stage_and_flow;
            u.add(Line().l(sf).l(stage).l(flow));
            u.add(sf ? "STAGE AND FLOW HYDROGRAPH" : stage ? "STAGE HYDROGRAPH" : "FLOW HYDROGRAPH");
            u.add(Line().i(static_cast<int>(e.series.size())));
            if (sf) {
                u.add(Line().r(e.switch_time));
                series_triples(u, e);
            } else {
                series_pairs(u, e.series);
            }
            if (flow) u.add(Line().r(e.max_flow_change));
        }
        if (!mr.ds_junction && !mr.ds_storage) {
            const ReachEnd& e = rc.downstream;
            const bool stage = e.kind == EndKind::stage_hydrograph, flow = e.kind == EndKind::flow_hydrograph;
            const bool normal = e.kind == EndKind::normal_depth, rating = e.kind == EndKind::rating_curve;
            const bool sf = e.kind == EndKind::stage_and_flow;
            u.add(Line().l(sf).l(stage).l(flow).l(normal).l(rating));
            u.add(sf ? "STAGE AND FLOW HYDROGRAPH" : stage ? "STAGE HYDROGRAPH" : flow ? "FLOW HYDROGRAPH" : normal ? "NORMAL DEPTH" : "RATING CURVE");
            if (sf) {
                u.add(Line().i(static_cast<int>(e.series.size())));
                u.add(Line().r(e.switch_time));
                series_triples(u, e);
            } else if (stage || flow) {
                u.add(Line().i(static_cast<int>(e.series.size())));
                series_pairs(u, e.series);
                if (flow) u.add(Line().r(0));  // starting water surface: read and not used
            } else if (normal) {
                u.add(Line().r(e.slope));
            } else {
                u.add(Line().i(static_cast<int>(e.rating.size())));
                std::vector<double> v;
                for (const auto& [st, fl] : e.rating) {
                    v.push_back(st);
                    v.push_back(fl);
                }
                u.reals(v);
            }
        }
    }
    // Interior hydrographs: node, kind switches, count with the two times, the series
    // (triples of time, stage and flow for the stage-and-flow kind).
    u.add("INTERIOR HYDROGRAPHS");
    u.add(Line().i(static_cast<int>(d.interior_hydrographs.size())));
    for (std::size_t k = 0; k < d.interior_hydrographs.size(); ++k) {
        const InteriorHydrograph& h = d.interior_hydrographs[k];
        const bool sf = h.kind == InteriorKind::stage_and_flow;
        u.add(Line().i(m.interior_nodes[k]).l(sf).l(h.kind == InteriorKind::stage).l(h.kind == InteriorKind::flow));
        u.add(Line().i(static_cast<int>(h.points.size())).r(0).r(h.switch_time));
        std::vector<double> v;
        for (const auto& p : h.points) {
            v.push_back(p[0]);
            v.push_back(p[1]);
            if (sf) v.push_back(p[2]);
        }
        u.reals(v, sf ? 9 : 10);
    }
    // Groundwater interflow: the stretch (or the storage area), seepage length and
    // conductivity, then the groundwater elevations.
    u.add("GROUNDWATER INTERFLOW");
    u.add(Line().i(static_cast<int>(d.groundwater.size())));
    for (std::size_t k = 0; k < d.groundwater.size(); ++k) {
        const Groundwater& gw = d.groundwater[k];
        u.add(Line().i(m.groundwater_nodes[k].first).i(m.groundwater_nodes[k].second).r(gw.seepage_length).r(gw.conductivity));
        u.add("GROUNDWATER ELEVATIONS");
        u.add(Line().i(static_cast<int>(gw.series.size())));
        series_pairs(u, gw.series);
    }
    // The diversion series of the plan's diversion: count, the three mode switches (flow
    // then fraction, flow, fraction) and the switch time, then (time, flow, fraction) triples.
    u.add("FLOW DIVERSION");
    const DiversionRule* div = nullptr;
    for (const auto& st : d.structures)
        if (st.diversion && !st.diversion->series.empty()) div = &*st.diversion;
    u.add(Line().l(div != nullptr));
    if (div) {
        using M = DiversionRule::Mode;
        u.add(Line()
                  .i(static_cast<int>(div->series.size()))
                  .l(div->mode == M::flow_then_fraction)
                  .l(div->mode == M::flow)
                  .l(div->mode == M::fraction)
                  .r(div->switch_time));
        std::vector<double> v;
        for (const auto& p : div->series) v.insert(v.end(), p.begin(), p.end());
        u.reals(v, 9);
    }
    // Lateral inflows, then the flow series of inline and lateral structures, then the
    // observed series.
    int structure_series = 0;
    for (const auto& st : d.structures)
        if (!st.flow_series.empty()) ++structure_series;
    u.add("LATERAL INFLOWS");
    int ungaged_laterals = 0;
    for (const auto& ip : d.interior_points) ungaged_laterals += static_cast<int>(ip.laterals.size());
    u.add(Line().i(static_cast<int>(d.laterals.size())).i(ungaged_laterals).i(structure_series).i(static_cast<int>(d.observed.size())));
    for (const auto& li : d.laterals) {
        int node = 0, node_ds = 0;
        if (!li.storage_area.empty()) {
            for (std::size_t k = 0; k < d.storage_areas.size(); ++k)
                if (d.storage_areas[k].name == li.storage_area) node = m.storages[k].node;
        } else {
            node = find_xs_node(m, li.river, li.reach, li.station);
            if (!li.to_station.empty()) node_ds = find_xs_node(m, li.river, li.reach, li.to_station);
        }
        u.add(Line().i(node).i(node_ds).l(node_ds != 0).l(false).t(li.name, 16).l(false));
        u.add(node_ds ? "UNIFORM LATERAL INFLOW" : "LATERAL INFLOW");
        u.add(Line().i(static_cast<int>(li.series.size())));
        series_pairs(u, li.series);
        u.add(Line().r(li.max_flow_change));
    }
    for (const auto& nd : m.nodes) {
        if (!nd.structure) continue;
        const Structure& st = d.structures[static_cast<std::size_t>(nd.structure - 1)];
        if (st.flow_series.empty()) continue;
        u.add(Line().i(m.structures[static_cast<std::size_t>(nd.structure - 1)].node).i(0).l(false).l(true).t(st.name, 16).l(false));
        u.add("STRUCTURE FLOW");
        u.add(Line().i(static_cast<int>(st.flow_series.size())));
        series_pairs(u, st.flow_series);
        u.add(Line().r(st.max_flow_change));
    }
    for (std::size_t k = 0; k < d.observed.size(); ++k) {
        const ObservedSeries& ob = d.observed[k];
        u.add(Line().i(m.observed_nodes[k]).i(0).l(false).l(false).t(ob.name, 16).l(true));
        u.add(ob.flow ? "OBSERVED FLOW" : "OBSERVED STAGE");
        u.add(Line().i(static_cast<int>(ob.series.size())));
        series_pairs(u, ob.series);
    }

    // ---- ungaged areas, time slicing, output locations, rules, custom flags
    // Interior points and their ungaged areas: counts, the estimation settings, then per
    // point its node and switches and, for an ungaged area, its laterals.
    int areas = 0;
    for (const auto& ip : d.interior_points) areas += ip.ungaged ? 1 : 0;
    u.add("UNGAGED AREAS");
    u.add(Line().i(static_cast<int>(d.interior_points.size())).i(areas));
    if (areas > 0) u.add(Line().l(d.ungaged.all_at_once).l(d.ungaged.add_row).i(d.ungaged.max_passes).r(d.ungaged.tolerance));
    for (std::size_t k = 0; k < d.interior_points.size(); ++k) {
        const InteriorPoint& ip = d.interior_points[k];
        u.add("INTERIOR POINT");
        u.add(Line().i(m.point_nodes[k]).l(ip.ungaged).l(ip.observed));
        if (!ip.ungaged) continue;
        u.add(Line().i(static_cast<int>(ip.laterals.size())).r(ip.averaging_window));
        for (std::size_t j = 0; j < ip.laterals.size(); ++j) {
            const UngagedLateral& ul = ip.laterals[j];
            const auto [a, b] = m.ungaged_nodes[k][j];
            u.add(Line().r(ul.fraction).r(ul.lag).r(ul.max_flow).r(ul.min_flow).i(a).i(b).l(b != 0).t(ul.name, 64));
        }
    }
    // Calibration of Manning's n (present when the geometry declares calibration sets):
    // the settings, then per set its flow table, its observed series (numbered among
    // the structure and observed series, structures first) and the table's kind.
    if (d.calibration) {
        const Calibration& c = *d.calibration;
        u.add("MANNING N CALIBRATION");
        u.add(Line()
                  .i(c.max_trials)
                  .r(c.adjustment_limit)
                  .r(c.max_value)
                  .r(c.min_value)
                  .r(c.tolerance)
                  .l(c.average_error)
                  .l(c.squared_error)
                  .l(c.sequential)
                  .r(c.start)
                  .r(c.end));
        for (const CalibrationSet& cs : c.sets) {
            const auto& tables = cs.plan ? d.roughness_plan : d.roughness_geometry;
            int rank = 0;  // the table's number among the flow tables of its kind
            for (int k = 0; k <= cs.table; ++k)
                if (!tables[static_cast<std::size_t>(k)].seasonal) ++rank;
            u.add(Line().i(rank).i(structure_series + cs.observed + 1).l(cs.plan));
        }
    }
    u.add("TIME SLICING");
    u.add(Line().l(s.time_slicing.has_value()));
    if (s.time_slicing) {
        const TimeSlicing& ts = *s.time_slicing;
        u.add("TIME SLICING SETTINGS");
        u.add(Line().r(ts.min_step).i(ts.iteration_limit));
        u.add("TIME SLICING WINDOW");
        u.add(Line().l(ts.window));
        if (ts.window) u.add(Line().r(ts.window_start).r(ts.window_end).r(ts.window_step));
        u.add("CROSS SECTION SLICING");
        u.add(Line().l(false));
    }
    u.add("OUTPUT LOCATIONS");
    u.add(Line().i(static_cast<int>(m.output_nodes.size())));
    if (!m.output_nodes.empty()) {
        std::vector<long long> v(m.output_nodes.begin(), m.output_nodes.end());
        u.ints(v);
    }
    // Operation-rule sets: a kind line ("PUMP" for pump stations), the node and the
    // operation count, then the operations, per structure that asks for a set, in node
    // order. The head counts the look-back variables and the table operations of all sets.
    std::vector<int> rule_nodes;
    int n_tables = 0, n_lookback = 0;
    for (std::size_t n = 0; n < m.nodes.size(); ++n) {
        if (!m.nodes[n].structure) continue;
        const Structure& st = d.structures[static_cast<std::size_t>(m.nodes[n].structure - 1)];
        if (!st.rule_set) continue;
        rule_nodes.push_back(static_cast<int>(n) + 1);
        for (const auto& r : st.rules) {
            n_tables += r.kind == RuleOperation::Kind::table ? 1 : 0;
            const bool is_var = r.kind == RuleOperation::Kind::get || r.kind == RuleOperation::Kind::set;
            n_lookback += is_var && !r.var.statistic.empty() ? 1 : 0;  // a statistic registers a look-back list
        }
    }
    u.add("OPERATION RULES");
    u.add(Line().i(static_cast<int>(rule_nodes.size())).i(n_lookback).i(n_tables));
    for (int n : rule_nodes) {
        const Structure& st = d.structures[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(n - 1)].structure - 1)];
        const int type = m.nodes[static_cast<std::size_t>(n - 1)].type;
        u.add(type == node_type_pump ? "PUMP" : type == node_type_lateral ? "LATERAL STRUCTURE" : "INLINE STRUCTURE");
        u.add(Line().i(n).i(static_cast<int>(st.rules.size())));
        rule_operations(u, st.rules, [&](const RuleVariable& v) {
            if (v.location) return v.location;
            if (!v.structure.empty()) {
                for (std::size_t k = 0; k < d.structures.size(); ++k)
                    if (d.structures[k].name == v.structure) return m.structures[k].node;
                throw DescriptionError("rules", "no structure \"" + v.structure + "\"");
            }
            if (!v.at.storage_area.empty()) {
                const int sa = storage_index(d, v.at.storage_area);
                return v.category == "Storage Areas" ? sa : m.storages[static_cast<std::size_t>(sa - 1)].node;
            }
            if (!v.at.station.empty()) {
                const int nd = find_xs_node(m, v.at.river, v.at.reach, v.at.station);
                if (!nd) throw DescriptionError("rules", missing_section(d, v.at.river, v.at.reach, v.at.station));
                return nd;
            }
            return 0;
        });
    }
    u.add("CUSTOM FLAGS");
    int ncustom = 0;
    for (const auto& f : d.custom_flags) ncustom += 1 + static_cast<int>(f.values.size());
    u.add(Line().i(ncustom));  // keyword, comment and value lines together
    for (const auto& f : d.custom_flags) {
        u.add(f.keyword);
        for (const auto& v : f.values) u.add(v);
    }
    // The unsteady sediment run reads its sediment records after the unsteady-flow data.
    sediment_run_records(m, u, true);
    return u.text();
}

}  // namespace wep::planbuilder
