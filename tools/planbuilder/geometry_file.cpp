// The geometry/plan run file: version and size records, the plan header, and one
// node line per node followed by the records of its type.
//
// Record order (the unsteady-flow file's opening records interleave with these; see
// unsteady_file.cpp for the other half):
//   G1 version line, G2 a line, G3 plan name, G4..G8 sizes
//   plan header: run options; steady settings; coefficient changes (one per cross
//   section: contraction, expansion, node); unsteady contraction/expansion per cross
//   section; minor-loss coefficients per cross section (when a section has one);
//   friction-slope method and submergence exponents; junctions; reaches with
//   their end lines; encroachments; observed water surfaces; the geometry's
//   roughness-adjustment tables; the label line of levee breaches
//   node lines: storage areas (header line, elevation-volume table), then cross
//   sections (one station-elevation set, three n values, levee/bank line, blocks
//   line, ineffective areas, table line)
//   the sediment records after the node lines (sediment_records.cpp)
#include <algorithm>

#include "planbuilder/fields.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/section_geometry.h"
#include "planbuilder/sediment.h"

namespace wep::planbuilder {

std::string station_text(const CrossSection& xs) { return text_field(xs.station, 8); }

int steady_boundary_type(const ReachEnd& e) {
    switch (e.kind) {
        case EndKind::stage_hydrograph:
        case EndKind::stage_and_flow: return 1;    // known water surface: the first stage
        case EndKind::normal_depth: return 3;
        case EndKind::rating_curve: return 4;
        default: return 2;                         // critical depth
    }
}

double first_stage(const ReachEnd& e) {
    return e.kind == EndKind::stage_hydrograph || e.kind == EndKind::stage_and_flow ? e.series.front().v : 0.0;
}

std::pair<int, int> roughness_counts(const std::vector<RoughnessTable>& t) {
    int flow = 0, season = 0;
    for (const auto& x : t) (x.seasonal ? season : flow) += 1;
    return {flow, season};
}

void roughness_tables(Lines& g, const std::vector<RoughnessTable>& t, const std::vector<std::pair<int, int>>& nodes) {
    g.add("ROUGHNESS ADJUSTMENT");
    for (int pass = 0; pass < 2; ++pass)  // flow tables first, then seasonal tables
        for (std::size_t k = 0; k < t.size(); ++k) {
            const RoughnessTable& x = t[k];
            if (x.seasonal != (pass == 1)) continue;
            const int n = static_cast<int>(x.seasonal ? x.by_date.size() : x.by_flow.size());
            g.add(Line().i(nodes[k].first).i(nodes[k].second).i(n));
            if (x.seasonal) {
                for (const auto& p : x.by_date) g.add(Line().i(static_cast<int>(p[0])).i(static_cast<int>(p[1])).r(p[2]));
            } else {
                std::vector<double> v;
                for (const auto& [q, f] : x.by_flow) {
                    v.push_back(q);
                    v.push_back(f);
                }
                g.reals(v);
            }
        }
}

std::string geometry_file_text(const PlanModel& m) {
    const Description& d = m.d;
    Lines g;
    const int nxs = static_cast<int>(m.xs.size());
    GeometryTotals tot;
    const Lines nodes = node_records(m, tot);
    const int npts = tot.se;

    // Version and sizes.
    g.add("WepUnsteady geometry/plan run file");
    g.add("written by planbuilder");
    g.add(text_field(d.plan_title, 64));
    g.add(Line()
              .i(static_cast<int>(d.reaches.size()))
              .i(nxs)                                      // coefficient changes: one per cross section
              .i(static_cast<int>(d.junctions.size()))
              .i(tot.mann)                                 // n values: three per cross section written
              .i(npts)
              .l(false));
    g.add(Line().i(static_cast<int>(m.nodes.size())).i(tot.xs).i(tot.xs_pier).i(tot.ib).i(tot.br).i(tot.clvrt).i(tot.weir).i(0).i(0));
    const auto [flow_geo, season_geo] = roughness_counts(d.roughness_geometry);
    int wsel_rating = 0;
    for (const auto& o : d.observed_water_surfaces) wsel_rating += o.rating.empty() ? 0 : 1;
    g.add(Line()
              .i(static_cast<int>(d.encroachments.size()))
              .i(tot.i_weir)
              .i(static_cast<int>(d.observed_water_surfaces.size()))
              .l(d.log_file)                               // the run writes a log file
              .l(false)
              .i(tot.l_weir)
              .i(tot.in_rc)
              .i(tot.gate_rc)
              .i(static_cast<int>(d.storage_areas.size()))
              .i(0)
              .i(tot.rule_pump_con)
              .i(tot.rule_pump));
    // Specified-flow entries: one per inline structure or culvert connection between storage areas.
    int num_sp = 0;
    for (const auto& nd : m.nodes) num_sp += nd.type == node_type_storage_inline || nd.type == node_type_storage_culvert ? 1 : 0;
    const bool sed = sediment_selected(d);  // sediment sets (one per reach) and the sediment switches
    g.add(Line().i(num_sp).i(0).l(false).l(d.metric).i(tot.clvrt_tab).i(tot.pump).i(sed ? static_cast<int>(d.reaches.size()) : 0).l(sed).i(flow_geo).i(season_geo).l(sed));
    g.add(Line().i(wsel_rating));

    // Section 1: run options. Minor losses are switched on when a section has a coefficient.
    bool minor = false;
    for (int i = 1; i <= nxs; ++i) minor = minor || section(m, i).minor_loss > 0;
    g.add(Line()
              .i(static_cast<int>(d.reaches.size()))
              .i(nxs)
              .i(static_cast<int>(d.junctions.size()))
              .l(false)                                    // hydraulic tables
              .l(true)                                     // subcritical
              .l(false)                                    // mixed (the unsteady file decides)
              .i(0)                                        // log level
              .i(static_cast<int>(m.nodes.size()))
              .i(0)
              .l(true)                                     // unsteady contraction/expansion losses
              .l(minor)                                    // minor losses
              .l(!d.modified_puls.empty())                 // Modified Puls
              .i(d.calibration ? static_cast<int>(d.calibration->sets.size()) : 0));  // calibration sets
    // Section 4: steady settings.
    g.add(Line().r(0).r(0).l(false).r(0.01).i(20).r(0.3).l(false).r(0).r(0).l(false).l(false));
    // Section 5: coefficient changes, three entries per line.
    g.add("COEFFICIENT CHANGES");
    {
        Line l;
        int k = 0;
        for (int i = 1; i <= nxs; ++i) {
            const auto& x = section(m, i);
            l.r(x.contraction).r(x.expansion).i(m.xs_node[i - 1]);
            if (++k == 3) {
                g.add(l);
                l = Line();
                k = 0;
            }
        }
        if (k > 0 || nxs == 0) g.add(l);
    }
    // Section 6: unsteady contraction and expansion coefficients per cross section.
    g.add("UNSTEADY CONTRACTION/EXPANSION");
    g.add(Line().i(nxs));
    {
        std::vector<double> v;
        for (int i = 1; i <= nxs; ++i) {
            v.push_back(section(m, i).contraction);
            v.push_back(section(m, i).expansion);
        }
        g.reals(v);
    }
    // Section 7: minor-loss coefficients per cross section.
    if (minor) {
        g.add("MINOR LOSSES");
        g.add(Line().i(nxs));
        std::vector<double> v;
        for (int i = 1; i <= nxs; ++i) v.push_back(section(m, i).minor_loss);
        g.reals(v);
    }
    // Section 8: Modified Puls routings and the table of each of their cross sections.
    if (!d.modified_puls.empty()) {
        g.add("MODIFIED PULS");
        int ntab = 0;
        for (const auto& mp : d.modified_puls) ntab += static_cast<int>(mp.tables.size());
        g.add(Line().i(static_cast<int>(d.modified_puls.size())).i(ntab).l(d.modified_puls_tailwater));
        for (std::size_t k = 0; k < d.modified_puls.size(); ++k) {
            const auto& mp = d.modified_puls[k];
            g.add(Line().i(m.modified_puls_nodes[k].first).i(m.modified_puls_nodes[k].second).i(static_cast<int>(mp.tables.size())));
            for (const auto& tab : mp.tables) {
                g.add(Line().i(static_cast<int>(tab.size())));
                std::vector<double> v;
                for (const auto& [q, ws] : tab) v.insert(v.end(), {q, ws});
                g.reals(v);
            }
        }
    }
    // Section 9: friction slope method and the submergence exponents of weirs and gates
    // (lateral, then the same for inline structures, which the reader replaces by them).
    g.add("FRICTION SLOPE METHOD");
    g.add(Line()
              .i(d.sim.friction_slope_method)
              .r(d.sim.weir_submergence_exponent)
              .r(d.sim.gate_submergence_exponent)
              .l(flow_geo > 0)
              .l(season_geo > 0)
              .r(1.0)
              .r(d.sim.weir_submergence_exponent)
              .r(d.sim.gate_submergence_exponent));

    // Section 12: junctions.
    g.add("JUNCTIONS");
    for (const auto& jn : m.junctions) {
        const int nu = static_cast<int>(jn.us_reaches.size()), nd = static_cast<int>(jn.ds_reaches.size());
        g.add(Line().l(false).i(nu).i(nd).l(false).r(0).l(false));
        for (const auto* list : {&jn.us_reaches, &jn.ds_reaches}) {
            if (list->size() < 2) {
                g.add(Line().i(list->front()));
            } else {
                Line l;
                int k = 0;
                for (int r : *list) {
                    l.i(r).r(0);  // reach number, branch angle (degrees)
                    if (++k == 5) {
                        g.add(l);
                        l = Line();
                        k = 0;
                    }
                }
                if (k > 0) g.add(l);
            }
        }
        std::vector<double> len;  // one row of three (the same value) per branch
        for (double l : jn.lengths) len.insert(len.end(), {l, l, l});
        g.reals(len, 9);
    }

    // Section 13: reaches; the per-profile boundary lines of external ends are in the
    // unsteady-flow file.
    g.add("REACHES");
    for (std::size_t r = 0; r < d.reaches.size(); ++r) {
        const auto& rc = d.reaches[r];
        const auto& mr = m.reaches[r];
        const bool us_ext = !mr.us_junction && !mr.us_storage, ds_ext = !mr.ds_junction && !mr.ds_storage;
        g.add(Line().l(us_ext).l(ds_ext).i(mr.first_node).i(mr.last_node).blank(8).t(rc.river, 16).l(mr.us_storage != 0).l(mr.ds_storage != 0));
        if (mr.us_storage) g.add(Line().i(mr.us_storage).l(false).i(0));
        else if (mr.us_junction) g.add(Line().i(mr.us_junction));
        if (mr.ds_storage) g.add(Line().i(mr.ds_storage));
        else if (mr.ds_junction) g.add(Line().i(mr.ds_junction));
    }
    // Section 15: encroachments, each with its line and one entry per profile.
    g.add("ENCROACHMENTS");
    for (std::size_t k = 0; k < d.encroachments.size(); ++k) {
        const Encroachment& e = d.encroachments[k];
        g.add(Line().i(m.encroachment_nodes[k]).l(e.option).r(e.value_a).r(e.value_b));
        g.add(Line().i(e.method).r(e.value_1).r(e.value_2));
    }
    // Section 16: observed water surfaces, per profile or as a rating curve.
    g.add("OBSERVED WATER SURFACES");
    for (std::size_t k = 0; k < d.observed_water_surfaces.size(); ++k) {
        const ObservedWaterSurface& o = d.observed_water_surfaces[k];
        g.add(Line().i(m.wsel_obs_nodes[k]).r(o.value).l(!o.rating.empty()));
        if (!o.rating.empty()) {
            g.add(Line().i(static_cast<int>(o.rating.size())));
            std::vector<double> v;
            for (const auto& [z, q] : o.rating) {
                v.push_back(z);
                v.push_back(q);
            }
            g.reals(v);
        } else {
            g.reals({o.wsel});
        }
    }
    // Section 17: the geometry's roughness tables (the plan's are in the unsteady file).
    g.add("ROUGHNESS TABLES");
    if (flow_geo + season_geo > 0) roughness_tables(g, d.roughness_geometry, m.roughness_geometry_nodes);
    g.add("LEVEE BREACHES");

    for (const auto& l : nodes.lines()) g.add(l);
    sediment_run_records(m, g, false);
    return g.text();
}

}  // namespace wep::planbuilder
