// Numbering and unit conversion of a plan.
//
// Node order in the geometry run file: the storage areas first (so that the last
// reach's last node is the highest node number), then the cross sections reach by
// reach, upstream to downstream. Computation points and cross-section numbers are the
// cross sections in the same order (this builder writes no interior structures).
//
// Reach order: the description's, or the network order of tributaries_first
// (reach_order.cpp) when that gives the network matrix a skyline store of at most
// half the size; every
// file follows the chosen order, and every place is still found by its names.
//
// Matrix rows: reach r with m points owns 2m consecutive rows: the upstream boundary
// row, then per segment a continuity and a momentum row, then the downstream boundary
// row; irowz of its k-th point is row_base + 2k. Storage areas with a connection get
// one row each after all reach rows.
//
// Junction connections: at a junction with one downstream reach, that reach's
// upstream end carries the flow balance (its connections are the ends of the upstream
// reaches, sign +1) and every upstream reach's downstream end equates its stage with
// the downstream reach's first point. At a junction with several downstream reaches,
// the first upstream reach's downstream end carries the balance Q + sum(sign Q) = 0
// (other upstream ends sign +1, downstream starts sign -1) and every other end equates
// its stage with that reach's last point.
#include "planbuilder/plan_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "planbuilder/fields.h"
#include "planbuilder/plan_2d_struc.h"

namespace wep::planbuilder {

namespace {

// A bridge's lengths among its high-flow values: the pressure-flow elevation and the
// elevation tolerance.
void scale_bridge_hydraulics(BridgeHydraulics& h, double L) {
    if (h.pressure_elevation) *h.pressure_elevation *= L;
    h.tolerance *= L;
}

// A culvert group's lengths: its barrel sizes, inverts and centre stations, the fill and
// bottom depths, the water-surface tolerance and the lengths and areas of a shape table.
void scale_culvert(CulvertGroup& c, double L) {
    c.rise *= L, c.span *= L, c.length *= L, c.invert_us *= L, c.invert_ds *= L;
    c.fill *= L, c.bottom_depth *= L, c.tolerance *= L;
    for (auto& [a, b] : c.stations) a *= L, b *= L;
    for (auto& row : c.table) row[0] *= L, row[1] *= L * L, row[2] *= L, row[3] *= L, row[4] *= L;
}

// The crest stations of a structure's 2D line. The line is shared with the description the
// model was copied from, so the model takes a converted copy of its own.
void scale_line_2d(std::shared_ptr<Tailwater2D>& t, double L) {
    if (!t) return;
    t = std::make_shared<Tailwater2D>(*t);
    for (double& s : t->stations) s *= L;
}

// Converts a metric description to feet, cfs and acre-feet in place.
void to_internal_units(Description& d) {
    if (!d.metric) return;
    const double L = feet_per_metre, Q = cfs_per_cms;
    // Storage volumes: description gives 1000 m3 in metric plans; 1 acre-ft = 1233.48184 m3.
    const double V = 1000.0 / 1233.48183754752;
    // Storage plan areas: m2 -> acres.
    const double A = 1.0 / 4046.8564224;
    for (auto& r : d.reaches) {
        for (auto& x : r.sections) {
            for (auto& p : x.points) {
                p.sta *= L;
                p.elev *= L;
            }
            x.bank_l *= L;
            x.bank_r *= L;
            x.len_l *= L;
            x.len_ch *= L;
            x.len_r *= L;
            if (x.levee_l) x.levee_l->sta *= L, x.levee_l->elev *= L;
            if (x.levee_r) x.levee_r->sta *= L, x.levee_r->elev *= L;
            for (auto& ia : x.ineffective) ia.sta_l *= L, ia.sta_r *= L, ia.elev *= L;
            if (x.ice) {
                for (double& t : x.ice->thick) t *= L;
                x.ice->v_max *= L;
            }
        }
        for (auto* e : {&r.upstream, &r.downstream}) {
            for (auto& p : e->series) p.v *= (e->kind == EndKind::stage_hydrograph || e->kind == EndKind::stage_and_flow ? L : Q);
            for (auto& q : e->flows) q *= Q;
            e->max_flow_change *= Q;
            for (auto& p : e->rating) p.first *= L, p.second *= Q;
        }
        r.initial_flow *= Q;
    }
    // Run-header limits and tolerances: stage change and tolerances in feet, flow
    // tolerance in cfs (a value of 1e38 or more stays the "no limit" marker).
    auto scale = [](double& v, double f) {
        if (v < 1e38) v *= f;
    };
    scale(d.sim.dz_max_abort, L);
    scale(d.sim.tol_wsel, L);
    scale(d.sim.tol_storage, L);
    scale(d.sim.tol_flow, Q);
    for (auto& j : d.junctions) {
        j.length *= L;
        for (auto& b : j.branch_lengths) b.second *= L;
    }
    for (auto& s : d.storage_areas) {
        for (auto& p : s.curve) p.first *= L, p.second *= V;
        s.area *= A;
        s.min_elev *= L;
        if (s.initial_elev) *s.initial_elev *= L;
    }
    for (auto& li : d.laterals) {
        for (auto& p : li.series) p.v *= Q;
        li.max_flow_change *= Q;
    }
    // Structures: weir coefficients carry sqrt(length) (Q = C L H^1.5).
    const double W = std::sqrt(L);
    for (auto& st : d.structures) {
        st.weir.coefficient *= W;
        st.weir.design_head *= L;
        st.lateral_coef_height *= L;
        st.lateral_coef_breadth *= L;
        st.weir.simple_min_elevation *= L;
        for (auto& p : st.weir.crest) p.sta *= L, p.elev *= L;
        for (auto& p : st.low_chord) p.sta *= L, p.elev *= L;
        st.bridge_width *= L;
        scale_bridge_hydraulics(st.hydraulics, L);
        for (auto& pr : st.piers) {
            pr.centerline *= L;
            for (auto& w : pr.widths) w.first *= L, w.second *= L;
        }
        for (auto& g : st.gates) {
            g.width *= L, g.height *= L, g.sill *= L, g.trunnion_height *= L, g.initial_opening *= L;
            for (auto& p : g.opening_series) p.v *= L;
            if (g.elevation) {
                auto& e = *g.elevation;
                e.open_elev *= L, e.close_elev *= L, e.rate_open *= L, e.rate_close *= L, e.min_open *= L, e.initial *= L;
                e.diff_open *= L, e.diff_close *= L;
                if (e.max_open < 1e38) e.max_open *= L;
            }
            if (g.rule) {
                auto& r = *g.rule;
                for (double* v : {&r.rate_open, &r.rate_close, &r.max_open})
                    if (*v < 1e38) *v *= L;
                r.min_open *= L, r.initial *= L;
            }
            g.weir_coefficient *= W;
            for (auto& x : g.stations) x *= L;
            for (auto& o : g.rc_openings) o *= L;
            for (auto& [z, q] : g.rc_rows) {
                z *= L;
                for (auto& v : q) v *= Q;
            }
        }
        for (auto& c : st.culverts) scale_culvert(c, L);
        for (auto& [z, q] : st.rating) z *= L, q *= Q;
        for (auto& on : st.openings) {
            for (auto& v : on.stagnation) v *= L;
            for (auto& v : on.lengths) v *= L;
            for (auto& c : on.culverts) scale_culvert(c, L);
            for (auto& p : on.low_chord) p.sta *= L, p.elev *= L;
            on.bridge_width *= L;
            scale_bridge_hydraulics(on.hydraulics, L);
            for (auto& pr : on.piers) {
                pr.centerline *= L;
                for (auto& w : pr.widths) w.first *= L, w.second *= L;
            }
        }
        for (auto& g : st.pump_groups)
            for (auto& [q, h] : g.curve) q *= Q, h *= L;
        for (auto& g : st.pump_groups)
            for (auto& u : g.pumps) u.on *= L, u.off *= L;
        for (auto& r : st.trigger_rules) {
            for (auto* q : {&r.q_max, &r.q_min, &r.q_above, &r.q_below})
                if (*q) **q *= Q;
            for (auto* z : {&r.ws_above, &r.ws_below})
                if (*z) **z *= L;
        }
        // A lateral structure's given headwater stations and the face-point stations of its 2D
        // lines are crest stations like the crest's own.
        for (double& x : st.headwater_stations) x *= L;
        scale_line_2d(st.tailwater_2d, L);
        scale_line_2d(st.headwater_2d, L);
    }
    for (auto& st : d.structures) {
        for (auto& p : st.flow_series) p.v *= Q;
        st.max_flow_change *= Q;
        if (st.breach) {
            auto& b = *st.breach;
            for (double* v : {&b.center, &b.final_width, &b.final_bottom, &b.trigger_elev, &b.pipe_elev, &b.repair_elev, &b.pipe_initial_size,
                              &b.initial_width, &b.initial_bottom})
                *v *= L;
            b.weir_coefficient *= W;
            for (auto* t : {&b.downcutting, &b.widening})
                for (auto& [vel, rate] : *t) vel *= L, rate *= L;  // length per second, length per hour
        }
        if (st.diversion)
            for (auto& p : st.diversion->series) p[1] *= Q;  // (time, flow, fraction)
        if (st.navigation) {
            auto& n = *st.navigation;
            for (auto& c : n.control_points) {
                for (auto& v : c.levels) v *= L;
                for (auto& v : c.flows) v *= Q;
            }
            for (auto& h : n.hinge) h[0] *= Q, h[1] *= L, h[2] *= L;
            n.min_opening *= L, n.max_opening *= L, n.rate_open *= L, n.rate_close *= L, n.pool *= L;
        }
    }
    for (auto& h : d.interior_hydrographs)
        for (auto& p : h.points) {
            if (h.kind == InteriorKind::flow) p[1] *= Q;
            else p[1] *= L;
            p[2] *= Q;
        }
    for (auto& ob : d.observed)
        for (auto& p : ob.series) p.v *= ob.flow ? Q : L;
    for (auto& ip : d.interior_points)
        for (auto& ul : ip.laterals)
            for (double* v : {&ul.max_flow, &ul.min_flow})
                if (*v < 1e38) *v *= Q;
    for (auto& o : d.observed_water_surfaces) {
        o.wsel *= L;
        for (auto& [z, q] : o.rating) z *= L, q *= Q;
    }
    for (auto* tables : {&d.roughness_geometry, &d.roughness_plan})
        for (auto& t : *tables)
            for (auto& [q, f] : t.by_flow) q *= Q;
    d.ungaged.tolerance *= Q;
    for (auto& gw : d.groundwater) {
        gw.seepage_length *= L;
        gw.conductivity *= L;
        for (auto& p : gw.series) p.v *= L;
    }
    // Stream and table settings keep their meaning; the table height is a length.
    d.table.height *= L;
}

// Rounds v to what its 8-column field in the text files holds, so that every file
// (text, table and HDF5) is built from the same numbers.
void q8(double& v) { v = std::stod(real_field(v, 8)); }

void q8_bridge_hydraulics(BridgeHydraulics& h) {
    if (h.pressure_elevation) q8(*h.pressure_elevation);
    for (double* v : {&h.orifice_coefficient, &h.sluice_coefficient, &h.pressure_head_share, &h.tolerance, &h.flow_tolerance,
                      &h.pier_coefficient, &h.drag_coefficient})
        q8(*v);
}

void round_to_fields(Description& d) {
    for (auto& j : d.junctions) {
        q8(j.length);
        for (auto& b : j.branch_lengths) q8(b.second);
    }
    for (auto& r : d.reaches) {
        for (auto& x : r.sections) {
            for (auto& p : x.points) q8(p.sta), q8(p.elev);
            q8(x.bank_l), q8(x.bank_r), q8(x.n_l), q8(x.n_ch), q8(x.n_r);
            q8(x.len_l), q8(x.len_ch), q8(x.len_r), q8(x.contraction), q8(x.expansion), q8(x.minor_loss);
            if (x.levee_l) q8(x.levee_l->sta), q8(x.levee_l->elev);
            if (x.levee_r) q8(x.levee_r->sta), q8(x.levee_r->elev);
            for (auto& ia : x.ineffective) q8(ia.sta_l), q8(ia.sta_r), q8(ia.elev);
            if (x.ice) {
                for (int k = 0; k < 3; ++k) q8(x.ice->thick[k]), q8(x.ice->n[k]);
                q8(x.ice->sg), q8(x.ice->phi), q8(x.ice->por), q8(x.ice->k1), q8(x.ice->v_max);
            }
        }
        // Points that only differ beyond the field's digits would become the same point.
        for (std::size_t k = 0; k < r.sections.size(); ++k)
            for (std::size_t i = 1; i < r.sections[k].points.size(); ++i) {
                const auto& p = r.sections[k].points[i - 1];
                const auto& q = r.sections[k].points[i];
                if (p.sta == q.sta && p.elev == q.elev)
                    throw DescriptionError("rivers: reach " + r.river + "/" + r.name + ", cross section " + r.sections[k].station +
                                               ", point " + std::to_string(i),
                                           "the same point twice once written to 8 columns");
            }
        for (auto* e : {&r.upstream, &r.downstream}) {
            for (auto& p : e->series) q8(p.t), q8(p.v);
            for (auto& q : e->flows) q8(q);
            q8(e->switch_time);
            q8(e->max_flow_change), q8(e->slope);
            for (auto& p : e->rating) q8(p.first), q8(p.second);
        }
        q8(r.initial_flow);
    }
    for (auto& s : d.storage_areas) {
        for (auto& p : s.curve) q8(p.first), q8(p.second);
        q8(s.area), q8(s.min_elev);
        if (s.initial_elev) q8(*s.initial_elev);
    }
    for (auto& li : d.laterals) {
        for (auto& p : li.series) q8(p.t), q8(p.v);
        q8(li.max_flow_change);
    }
    for (auto& e : d.encroachments) q8(e.value_a), q8(e.value_b), q8(e.value_1), q8(e.value_2);
    for (auto& o : d.observed_water_surfaces) {
        q8(o.value), q8(o.wsel);
        for (auto& [z, q] : o.rating) q8(z), q8(q);
    }
    for (auto* tables : {&d.roughness_geometry, &d.roughness_plan})
        for (auto& t : *tables) {
            for (auto& [q, f] : t.by_flow) q8(q), q8(f);
            for (auto& p : t.by_date) q8(p[2]);
        }
    if (d.calibration) {
        auto& c = *d.calibration;
        for (double* v : {&c.adjustment_limit, &c.max_value, &c.min_value, &c.tolerance, &c.start, &c.end}) q8(*v);
    }
    for (auto& ip : d.interior_points) {
        q8(ip.averaging_window);
        for (auto& ul : ip.laterals)
            for (double* v : {&ul.fraction, &ul.lag, &ul.max_flow, &ul.min_flow}) q8(*v);
    }
    q8(d.ungaged.tolerance);
    if (d.sim.time_slicing) {
        auto& ts = *d.sim.time_slicing;
        q8(ts.min_step), q8(ts.window_start), q8(ts.window_end), q8(ts.window_step);
    }
    for (auto& h : d.interior_hydrographs) {
        for (auto& p : h.points)
            for (auto& v : p) q8(v);
        q8(h.switch_time);
    }
    for (auto& ob : d.observed)
        for (auto& p : ob.series) q8(p.t), q8(p.v);
    for (auto& gw : d.groundwater) {
        q8(gw.seepage_length), q8(gw.conductivity);
        for (auto& p : gw.series) q8(p.t), q8(p.v);
    }
    for (auto& st : d.structures) {
        for (auto& p : st.flow_series) q8(p.t), q8(p.v);
        q8(st.max_flow_change);
        if (st.breach) {
            auto& b = *st.breach;
            for (double* v : {&b.center, &b.final_width, &b.final_bottom, &b.side_slope_l, &b.side_slope_r, &b.form_time, &b.trigger_elev, &b.start_time,
                              &b.duration, &b.pipe_coefficient, &b.pipe_elev, &b.weir_coefficient, &b.repair_delay, &b.repair_time, &b.repair_elev})
                q8(*v);
            for (auto& [a, c] : b.curve) q8(a), q8(c);
            for (double* v : {&b.pipe_initial_size, &b.initial_width, &b.initial_time, &b.initial_bottom}) q8(*v);
            for (auto* t : {&b.downcutting, &b.widening})
                for (auto& [vel, rate] : *t) q8(vel), q8(rate);
        }
        if (st.navigation) {
            auto& n = *st.navigation;
            for (auto& c : n.control_points) {
                for (auto& v : c.levels) q8(v);
                for (auto& v : c.flows) q8(v);
            }
            for (auto& h : n.hinge)
                for (auto& v : h) q8(v);
            for (double* v : {&n.time_inc, &n.time_lag, &n.min_opening, &n.max_opening, &n.rate_open, &n.rate_close, &n.pool}) q8(*v);
        }
        q8(st.weir.coefficient), q8(st.weir.design_head);
        q8(st.lateral_coef_height), q8(st.lateral_coef_breadth), q8(st.lateral_coef_slope), q8(st.lateral_coef_angle);
        q8(st.weir.simple_positive), q8(st.weir.simple_negative), q8(st.weir.simple_min_elevation);
        for (auto& p : st.weir.crest) q8(p.sta), q8(p.elev);
        for (auto& p : st.low_chord) q8(p.sta), q8(p.elev);
        q8(st.bridge_width);
        q8_bridge_hydraulics(st.hydraulics);
        if (st.contracted)
            for (auto& v : st.contracted->reals) q8(v);
        for (auto& pr : st.piers) {
            q8(pr.centerline);
            for (auto& w : pr.widths) q8(w.first), q8(w.second);
        }
        for (auto& g : st.gates) {
            for (double* v : {&g.width, &g.height, &g.sill, &g.coefficient, &g.orifice_coefficient, &g.weir_coefficient, &g.trunnion_height,
                              &g.trunnion_exponent, &g.opening_exponent, &g.head_exponent, &g.initial_opening})
                q8(*v);
            for (auto& x : g.stations) q8(x);
            for (auto& p : g.opening_series) q8(p.t), q8(p.v);
            if (g.elevation) {
                auto& e = *g.elevation;
                for (double* v : {&e.open_elev, &e.close_elev, &e.rate_open, &e.rate_close, &e.max_open, &e.min_open, &e.initial, &e.diff_open, &e.diff_close}) q8(*v);
            }
            if (g.rule) {
                auto& r = *g.rule;
                for (double* v : {&r.rate_open, &r.rate_close, &r.max_open, &r.min_open, &r.initial}) q8(*v);
            }
            for (auto& o : g.rc_openings) q8(o);
            for (auto& [z, q] : g.rc_rows) {
                q8(z);
                for (auto& v : q) q8(v);
            }
        }
        for (auto& c : st.culverts) {
            for (double* v : {&c.rise, &c.span, &c.length, &c.n, &c.entrance_loss, &c.exit_loss, &c.invert_us, &c.invert_ds}) q8(*v);
            for (auto& [a, b] : c.stations) q8(a), q8(b);
            for (auto& row : c.table)
                for (auto& v : row) q8(v);
        }
        for (auto& [z, q] : st.rating) q8(z), q8(q);
        for (auto& on : st.openings) {
            for (auto& v : on.stagnation) q8(v);
            for (auto& v : on.lengths) q8(v);
            for (auto& c : on.culverts) {
                for (double* v : {&c.rise, &c.span, &c.length, &c.n, &c.entrance_loss, &c.exit_loss, &c.invert_us, &c.invert_ds}) q8(*v);
                for (auto& [a, b] : c.stations) q8(a), q8(b);
                for (auto& row : c.table)
                    for (auto& v : row) q8(v);
            }
            for (auto& p : on.low_chord) q8(p.sta), q8(p.elev);
            q8(on.bridge_width);
            q8_bridge_hydraulics(on.hydraulics);
            if (on.contracted)
                for (auto& v : on.contracted->reals) q8(v);
            for (auto& pr : on.piers) {
                q8(pr.centerline);
                for (auto& w : pr.widths) q8(w.first), q8(w.second);
            }
        }
        for (auto& g : st.pump_groups) {
            for (auto& [q, h] : g.curve) q8(q), q8(h);
            for (auto& u : g.pumps) q8(u.on), q8(u.off);
            q8(g.start_minutes), q8(g.stop_minutes);
        }
    }
}

}  // namespace

int storage_index(const Description& d, const std::string& name) {
    for (std::size_t i = 0; i < d.storage_areas.size(); ++i)
        if (d.storage_areas[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

namespace {
int junction_index(const Description& d, const std::string& name) {
    for (std::size_t i = 0; i < d.junctions.size(); ++i)
        if (d.junctions[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace

SkylineProfile skyline_from_positions(int nrow, const std::set<std::pair<int, int>>& pos) {
    SkylineProfile s;
    s.nrow = nrow;
    s.ileft.assign(nrow, 0);
    s.ihigh.assign(nrow, 0);
    for (const auto& [i, j] : pos) {
        if (j < i) s.ileft[i - 1] = std::max(s.ileft[i - 1], i - j);
        if (j > i) s.ihigh[j - 1] = std::max(s.ihigh[j - 1], j - i);
    }
    s.idia.assign(nrow, 0);
    long long next = 1;  // first position of the current block
    for (int k = 1; k <= nrow; ++k) {
        s.idia[k - 1] = static_cast<int>(next + s.ihigh[k - 1]);
        next = s.idia[k - 1] + s.ileft[k - 1] + 1;
    }
    s.nsky = nrow > 0 ? static_cast<long long>(s.idia[nrow - 1]) + s.ileft[nrow - 1] : 0;
    // Columns right of the diagonal that row k holds: every column c whose envelope
    // comes up to row k (c - k <= ihigh(c)). The first unbroken run of them is the
    // row's band (iright); the columns beyond a gap form the row's far-column group.
    // Eliminating column m from a row below it adds row m's right part into that row;
    // every such column's envelope also reaches the lower row, so the set is closed
    // under fill-in.
    s.iright.assign(nrow, 0);
    s.icsprw.assign(nrow, 1);
    s.icidx = {1, 1};  // group 1: the empty group of rows without far columns
    s.icsp.clear();
    // One sweep down the rows keeps the columns whose envelope reaches the current row:
    // column c joins at its top row c - ihigh(c) and leaves at its diagonal, so the work
    // is that of the columns written, not rows times the widest envelope.
    std::vector<std::vector<int>> joining(static_cast<std::size_t>(nrow) + 1);
    for (int c = 1; c <= nrow; ++c)
        if (s.ihigh[c - 1] > 0) joining[static_cast<std::size_t>(c - s.ihigh[c - 1])].push_back(c);
    std::set<int> reaching;  // columns right of the diagonal whose envelope comes up to row k
    for (int k = 1; k <= nrow; ++k) {
        reaching.erase(k);
        reaching.insert(joining[static_cast<std::size_t>(k)].begin(), joining[static_cast<std::size_t>(k)].end());
        auto it = reaching.begin();
        int c = k + 1;
        for (; it != reaching.end() && *it == c; ++it) ++c;
        s.iright[k - 1] = c - 1 - k;
        if (it == reaching.end()) continue;
        s.icsp.insert(s.icsp.end(), it, reaching.end());
        s.icidx.push_back(static_cast<int>(s.icsp.size()) + 1);
        s.icsprw[k - 1] = static_cast<int>(s.icidx.size()) - 1;
    }
    return s;
}

// The internal-boundary node of an interior point marked as a gage at section i of
// reach r, pushed right after that section's node.
static void gage_node(PlanModel& m, std::size_t r, std::size_t i) {
    const Description& d = m.d;
    const Reach& rc = d.reaches[r];
    m.gage_nodes.resize(d.interior_points.size(), 0);
    for (std::size_t k = 0; k < d.interior_points.size(); ++k) {
        const InteriorPoint& ip = d.interior_points[k];
        if (!ip.gage || ip.river != rc.river || ip.reach != rc.name || ip.station != rc.sections[i].station) continue;
        const std::string p = "interior_points[" + std::to_string(k) + "].station";
        if (i + 1 >= rc.sections.size()) throw DescriptionError(p, "a gage needs a cross section downstream of it");
        for (const Structure& st : d.structures)
            if (st.river == rc.river && st.reach == rc.name && st.kind != StructureKind::lateral &&
                st.station_value < rc.sections[i].station_value && st.station_value > rc.sections[i + 1].station_value)
                throw DescriptionError(p, "a gage and structure \"" + st.name + "\" between the same two cross sections");
        ModelNode n;
        n.type = node_type_gage;
        n.reach = static_cast<int>(r) + 1;
        n.point = static_cast<int>(k) + 1;
        m.nodes.push_back(n);
        m.gage_nodes[k] = static_cast<int>(m.nodes.size());
    }
}

namespace {

PlanModel number_in_given_order(const Description& desc) {
    PlanModel m;
    m.d = desc;
    to_internal_units(m.d);
    round_to_fields(m.d);
    Description& d = m.d;

    // Nodes: storage areas first, then cross sections reach by reach.
    for (std::size_t s = 0; s < d.storage_areas.size(); ++s) {
        ModelNode n;
        n.type = node_type_storage;
        n.storage = static_cast<int>(s) + 1;
        m.nodes.push_back(n);
        ModelStorage st;
        st.node = static_cast<int>(m.nodes.size());
        const auto& sa = d.storage_areas[s];
        const double lowest = sa.curve.empty() ? sa.min_elev : sa.curve.front().first;
        st.initial_elev = sa.initial_elev ? *sa.initial_elev : lowest;
        // A 2D area given no starting water surface is written without one: its cells start at
        // their own bottoms. Its lowest ground stored in single precision could lie above a
        // cell's bottom and leave a film of water on every cell.
        st.starting_ws = sa.initial_elev || sa.area_2d == nullptr ? st.initial_elev : double{undefined_value};
        m.storages.push_back(st);
    }
    // Stand-alone structures (storage-area connections, pump stations) after the
    // storage areas, so that the areas they name are read before them.
    m.structures.resize(d.structures.size());
    for (std::size_t k = 0; k < d.structures.size(); ++k) {
        const Structure& st = d.structures[k];
        if (st.kind != StructureKind::connection && st.kind != StructureKind::pump) continue;
        ModelNode n;
        n.type = st.kind == StructureKind::pump ? node_type_pump
                 : st.culvert_record              ? node_type_storage_culvert
                 : st.inline_record               ? node_type_storage_inline
                                                  : node_type_lateral;
        n.structure = static_cast<int>(k) + 1;
        m.nodes.push_back(n);
        m.structures[k].node = static_cast<int>(m.nodes.size());
        m.structures[k].type = n.type;
    }
    int row = 0;
    for (std::size_t r = 0; r < d.reaches.size(); ++r) {
        ModelReach mr;
        const Reach& rc = d.reaches[r];
        mr.first_node = static_cast<int>(m.nodes.size()) + 1;
        mr.first_xs = static_cast<int>(m.xs.size()) + 1;
        mr.row_base = row;
        // The reach's structures, each between the two cross sections around its station.
        std::vector<std::vector<int>> between(rc.sections.size());
        for (std::size_t k = 0; k < d.structures.size(); ++k) {
            const Structure& st = d.structures[k];
            if (st.river != rc.river || st.reach != rc.name) continue;
            const std::string p = "structures[" + std::to_string(k) + "].station";
            std::size_t at = rc.sections.size();
            for (std::size_t i = 0; i + 1 < rc.sections.size(); ++i)
                if (st.station_value < rc.sections[i].station_value && st.station_value > rc.sections[i + 1].station_value) at = i;
            if (at == rc.sections.size())
                throw DescriptionError(p, "must lie strictly between two cross sections of reach " + rc.river + "/" + rc.name +
                                              " (its cross sections run " + reach_station_range(d, rc.river, rc.name) + ")");
            between[at].push_back(static_cast<int>(k) + 1);
        }
        for (std::size_t i = 0; i < rc.sections.size(); ++i) {
            ModelNode n;
            n.type = node_type_xs;
            n.reach = static_cast<int>(r) + 1;
            m.xs.push_back({static_cast<int>(r), static_cast<int>(i)});
            n.xs = static_cast<int>(m.xs.size());
            m.nodes.push_back(n);
            m.xs_node.push_back(static_cast<int>(m.nodes.size()));
            m.xs_reach.push_back(static_cast<int>(r) + 1);
            row += 2;
            m.irowz.push_back(row);
            gage_node(m, r, i);
            // Structures of the segment by falling station; at most one that closes the
            // segment's equations (inline structure, bridge, culvert crossing).
            auto& list = between[i];
            std::sort(list.begin(), list.end(), [&](int a, int b) {
                return d.structures[a - 1].station_value > d.structures[b - 1].station_value;
            });
            int closing = 0;
            for (int k : list) {
                const Structure& st = d.structures[k - 1];
                const std::string p = "structures[" + std::to_string(k - 1) + "].station";
                for (int o : list)
                    if (o != k && d.structures[o - 1].station == st.station) throw DescriptionError(p, "two structures at one river station");
                if (st.kind != StructureKind::lateral && closing)
                    throw DescriptionError(p, "a second inline structure, bridge or culvert crossing between the same two cross sections");
                if (st.kind != StructureKind::lateral) closing = k;
                ModelNode sn;
                sn.reach = static_cast<int>(r) + 1;
                sn.structure = k;
                switch (st.kind) {
                    case StructureKind::inline_structure: sn.type = st.hydraulic_tables ? node_type_inline_tables : node_type_inline; break;
                    case StructureKind::bridge: sn.type = node_type_bridge; break;
                    case StructureKind::culvert: sn.type = node_type_culvert; break;
                    case StructureKind::multiple_opening: sn.type = node_type_multiple; break;
                    default: sn.type = node_type_lateral; break;
                }
                m.nodes.push_back(sn);
                ModelStructure& ms = m.structures[static_cast<std::size_t>(k - 1)];
                ms.node = static_cast<int>(m.nodes.size());
                ms.type = sn.type;
                ms.xs_up = n.xs;
                ms.xs_down = n.xs + 1;
                if (st.kind == StructureKind::lateral && !st.to_storage.empty()) ms.to_storage = storage_index(d, st.to_storage);
            }
        }
        mr.last_node = static_cast<int>(m.nodes.size());
        mr.last_xs = static_cast<int>(m.xs.size());
        m.reaches.push_back(mr);
    }
    const int nrow_reaches = row;

    // Junction membership, in reach order.
    m.junctions.resize(d.junctions.size());
    for (std::size_t j = 0; j < d.junctions.size(); ++j) m.junctions[j].length = d.junctions[j].length;
    for (std::size_t r = 0; r < d.reaches.size(); ++r) {
        const auto& rc = d.reaches[r];
        auto& mr = m.reaches[r];
        if (rc.downstream.kind == EndKind::junction) {
            mr.ds_junction = junction_index(d, rc.downstream.target);
            m.junctions[mr.ds_junction - 1].us_reaches.push_back(static_cast<int>(r) + 1);
        }
        if (rc.upstream.kind == EndKind::junction) {
            mr.us_junction = junction_index(d, rc.upstream.target);
            m.junctions[mr.us_junction - 1].ds_reaches.push_back(static_cast<int>(r) + 1);
        }
        if (rc.upstream.kind == EndKind::storage_area) mr.us_storage = storage_index(d, rc.upstream.target);
        if (rc.downstream.kind == EndKind::storage_area) mr.ds_storage = storage_index(d, rc.downstream.target);
    }
    // Branch lengths: row i belongs to the i-th reach of each side with several reaches
    // (or to the one reach of either side); a row no branch length names gets the
    // junction's length.
    for (std::size_t j = 0; j < d.junctions.size(); ++j) {
        ModelJunction& jn = m.junctions[j];
        const std::size_t nu = jn.us_reaches.size(), nd = jn.ds_reaches.size();
        jn.lengths.assign(std::max(nu, nd), jn.length);
        for (const auto& [name, len] : d.junctions[j].branch_lengths)
            for (std::size_t i = 0; i < jn.lengths.size(); ++i) {
                auto is = [&](const std::vector<int>& side) {
                    if (i >= side.size() || (side.size() < 2 && (nu > 1 || nd > 1))) return false;
                    const Reach& rc = d.reaches[static_cast<std::size_t>(side[i] - 1)];
                    return rc.river + "/" + rc.name == name;
                };
                if (is(jn.us_reaches) || is(jn.ds_reaches)) jn.lengths[i] = len;
            }
    }

    // Storage-area connections and rows.
    for (std::size_t r = 0; r < m.reaches.size(); ++r) {
        const auto& mr = m.reaches[r];
        if (mr.ds_storage) m.storages[mr.ds_storage - 1].connections.push_back(mr.last_xs);
        if (mr.us_storage) m.storages[mr.us_storage - 1].connections.push_back(-mr.first_xs);
    }
    // Structure ends: storage areas of connections, pump inlets and outlets.
    for (std::size_t k = 0; k < d.structures.size(); ++k) {
        const Structure& st = d.structures[k];
        ModelStructure& ms = m.structures[k];
        const std::string p = "structures[" + std::to_string(k) + "]";
        if (st.kind == StructureKind::connection) {
            ms.from_storage = storage_index(d, st.from_storage);
            ms.to_storage = storage_index(d, st.to_storage);
        }
        if (st.kind == StructureKind::pump) {
            auto place_node = [&](const Place& pl, const std::string& pp) {
                if (pl.none()) return 0;
                if (!pl.storage_area.empty()) return m.storages[static_cast<std::size_t>(storage_index(d, pl.storage_area) - 1)].node;
                const int n = find_xs_node(m, pl.river, pl.reach, pl.station);
                if (!n) throw DescriptionError(section_field(d, pl.river, pl.reach, pp, "station"), missing_section(d, pl.river, pl.reach, pl.station));
                return n;
            };
            ms.in_node = place_node(st.inlet, p + ".inlet");
            ms.out_node = place_node(st.outlet, p + ".outlet");
            if (ms.in_node == ms.out_node) throw DescriptionError(p + ".outlet", "the outlet is the inlet");
            for (std::size_t r = 0; r < st.trigger_rules.size(); ++r)
                ms.trigger_nodes.push_back(place_node(st.trigger_rules[r].at, p + ".trigger_rules[" + std::to_string(r) + "].at"));
        }
    }
    // References of elevation-controlled gates: nodes of cross sections or storage areas.
    for (std::size_t k = 0; k < d.structures.size(); ++k) {
        const Structure& st = d.structures[k];
        for (std::size_t j = 0; j < st.gates.size(); ++j) {
            std::pair<int, int> refs{0, 0};
            if (const auto& e = st.gates[j].elevation) {
                const std::string p = "structures[" + std::to_string(k) + "].gates[" + std::to_string(j) + "].elevation_control";
                auto ref_node = [&](const Place& pl, const std::string& pp) {
                    if (pl.none()) return 0;
                    if (!pl.storage_area.empty()) return m.storages[static_cast<std::size_t>(storage_index(d, pl.storage_area) - 1)].node;
                    const int n = find_xs_node(m, pl.river, pl.reach, pl.station);
                    if (!n) throw DescriptionError(section_field(d, pl.river, pl.reach, pp, "station"), missing_section(d, pl.river, pl.reach, pl.station));
                    return n;
                };
                refs = {ref_node(e->reference, p + ".reference"), ref_node(e->difference_reference, p + ".difference_reference")};
                if (refs.second && !refs.first) throw DescriptionError(p + ".reference", "a stage-difference control needs reference 1 too");
            }
            m.structures[k].gate_refs.push_back(refs);
        }
        if (st.navigation) {
            const std::string p = "structures[" + std::to_string(k) + "].navigation";
            auto xs_node = [&](const Place& pl, const std::string& pp) {
                const int n = find_xs_node(m, pl.river, pl.reach, pl.station);
                if (!n) throw DescriptionError(section_field(d, pl.river, pl.reach, pp, "station"), missing_section(d, pl.river, pl.reach, pl.station));
                return n;
            };
            for (std::size_t i = 0; i < st.navigation->control_points.size(); ++i)
                m.structures[k].nav_control_nodes.push_back(xs_node(st.navigation->control_points[i].at, p + ".control_points[" + std::to_string(i) + "]"));
            for (std::size_t i = 0; i < st.navigation->flow_locations.size(); ++i) {
                const std::string fp = p + ".flow_locations[" + std::to_string(i) + "]";
                if (!st.navigation->flow_locations[i].storage_area.empty()) throw DescriptionError(fp + ".storage_area", "a flow location is a cross section");
                m.structures[k].nav_flow_nodes.push_back(xs_node(st.navigation->flow_locations[i], fp));
            }
        }
    }
    auto storage_of_node = [&](int node) { return m.nodes[static_cast<std::size_t>(node - 1)].storage; };
    std::vector<bool> sa_used(m.storages.size(), false);
    for (const auto& ms : m.structures) {
        for (int sa : {ms.from_storage, ms.to_storage})
            if (sa) sa_used[static_cast<std::size_t>(sa - 1)] = true;
        for (int n : {ms.in_node, ms.out_node})
            if (n && storage_of_node(n)) sa_used[static_cast<std::size_t>(storage_of_node(n) - 1)] = true;
    }
    row = nrow_reaches;
    for (std::size_t j = 0; j < m.storages.size(); ++j) {
        auto& st = m.storages[j];
        if (!st.connections.empty() || sa_used[j]) st.row = ++row;
        m.irowzsa.push_back(st.row);
    }
    const int nrow = row;

    // End types and connection lists of the table file.
    // Type codes: 1 external boundary, 2 junction, 7 storage area (upstream 7 is the
    // code the solver interprets; the others are recorded for completeness).
    for (std::size_t r = 0; r < m.reaches.size(); ++r) {
        auto& mr = m.reaches[r];
        const int rn = static_cast<int>(r) + 1;
        if (mr.us_storage) {
            mr.us_type = 7;
            mr.us_con = {{0, mr.us_storage}};
            mr.us_sign = {1.0f};
        } else if (mr.us_junction) {
            mr.us_type = 2;
            const auto& jn = m.junctions[mr.us_junction - 1];
            if (jn.ds_reaches.size() == 1) {
                for (int u : jn.us_reaches) {
                    mr.us_con.push_back({u, m.reaches[u - 1].last_xs});
                    mr.us_sign.push_back(1.0f);
                }
            } else {
                const int u = jn.us_reaches.front();
                mr.us_con = {{u, m.reaches[u - 1].last_xs}};
                mr.us_sign = {1.0f};
            }
        } else {
            mr.us_type = 1;
        }
        if (mr.ds_storage) {
            mr.ds_type = 7;
            mr.ds_con = {{0, mr.ds_storage}};
            mr.ds_sign = {1.0f};
        } else if (mr.ds_junction) {
            mr.ds_type = 2;
            const auto& jn = m.junctions[mr.ds_junction - 1];
            if (jn.ds_reaches.size() == 1) {
                const int dn = jn.ds_reaches.front();
                mr.ds_con = {{dn, m.reaches[dn - 1].first_xs}};
                mr.ds_sign = {1.0f};
            } else if (jn.us_reaches.front() == rn) {
                for (int u : jn.us_reaches)
                    if (u != rn) {
                        mr.ds_con.push_back({u, m.reaches[u - 1].last_xs});
                        mr.ds_sign.push_back(1.0f);
                    }
                for (int dn : jn.ds_reaches) {
                    mr.ds_con.push_back({dn, m.reaches[dn - 1].first_xs});
                    mr.ds_sign.push_back(-1.0f);
                }
            } else {
                const int u = jn.us_reaches.front();
                mr.ds_con = {{u, m.reaches[u - 1].last_xs}};
                mr.ds_sign = {1.0f};
            }
        } else {
            mr.ds_type = 1;
        }
    }

    // Positions the row builders write, per reach.
    auto qcol = [&](int point) { return m.irowz[point - 1] - 1; };
    auto zcol = [&](int point) { return m.irowz[point - 1]; };
    std::set<std::pair<int, int>>& w = m.written;
    auto put = [&](int i, int j) { w.insert({i, j}); };
    for (const auto& mr : m.reaches) {
        // Segment rows: continuity (i) and momentum (i+1) in columns i-1 .. i+2.
        for (int p = mr.first_xs; p < mr.last_xs; ++p) {
            const int i = m.irowz[p - 1];
            for (int c = i - 1; c <= i + 2; ++c) {
                put(i, c);
                put(i + 1, c);
            }
        }
        // Upstream boundary row: own flow and stage, every connected point's flow and
        // stage (or the storage-area column), and the first continuity row merged into it.
        const int ru = qcol(mr.first_xs);
        put(ru, ru);
        put(ru, ru + 1);
        if (mr.first_xs < mr.last_xs)
            for (int c = ru; c <= ru + 3; ++c) put(ru, c);
        for (const auto& [rch, pt] : mr.us_con) {
            if (mr.us_storage) {
                const int sr = m.irowzsa[mr.us_storage - 1];
                put(ru, sr);
            } else {
                put(ru, qcol(pt));
                put(ru, zcol(pt));
            }
        }
        // Downstream boundary row.
        const int rd = zcol(mr.last_xs);
        put(rd, rd - 1);
        put(rd, rd);
        for (const auto& [rch, pt] : mr.ds_con) {
            if (mr.ds_storage) {
                put(rd, m.irowzsa[mr.ds_storage - 1]);
            } else {
                put(rd, qcol(pt));
                put(rd, zcol(pt));
            }
        }
    }
    // Storage-area rows: own stage, the flow and stage of every connected point. A
    // reach that starts at a storage area has that row merged into its upstream row.
    for (std::size_t s = 0; s < m.storages.size(); ++s) {
        const auto& st = m.storages[s];
        if (!st.row) continue;
        std::vector<int> cols{st.row};
        for (int c : st.connections) {
            const int p = c > 0 ? c : -c;
            cols.push_back(qcol(p));
            cols.push_back(zcol(p));
        }
        for (int c : cols) put(st.row, c);
        for (const auto& mr : m.reaches)
            if (mr.us_storage == static_cast<int>(s) + 1)
                for (int c : cols) put(qcol(mr.first_xs), c);
    }
    number_structures(m);
    // Couplings of the structures that join separate places: the rows of each end take
    // the unknowns of the other end (a reach point: its flow and stage and the rows of
    // the segments around it; a storage area: its stage row).
    for (const auto& ib : m.ibcs) {
        if (ib.method == 18) {
            // Fraction diversion: the main-stem continuity row takes the tributary's flow,
            // the outlet's continuity row the flows of both.
            const int row_main = zcol(ib.n_up), row_out = zcol(ib.n_other);
            put(row_main, qcol(ib.n_river));
            put(row_out, qcol(ib.n_up));
            put(row_out, qcol(ib.n_river));
            continue;
        }
        if (ib.method != 3 && ib.method != 7 && ib.method != 8 && ib.method != 9) continue;
        std::vector<int> rows_a, cols_a, rows_b, cols_b;
        auto end_of = [&](bool storage, int v, std::vector<int>& rows, std::vector<int>& cols) {
            if (v == 0) return;
            if (storage) {
                const int sr = m.irowzsa[static_cast<std::size_t>(v - 1)];
                rows.push_back(sr);
                cols.push_back(sr);
                return;
            }
            const int z = zcol(v);
            for (int c : {z - 1, z}) cols.push_back(c);
            for (int r2 : {z - 1, z, z + 1})
                if (r2 >= 1 && r2 <= nrow_reaches) rows.push_back(r2);
        };
        if (ib.method == 8 || ib.method == 9) {  // between two storage areas
            end_of(true, ib.n_up, rows_a, cols_a);
            end_of(true, ib.n_other, rows_b, cols_b);
        } else if (ib.method == 3) {
            const ModelStructure& ms = m.structures[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(ib.node - 1)].structure - 1)];
            const bool from_plain_storage = ms.from_storage && !desc.storage_areas[static_cast<std::size_t>(ms.from_storage - 1)].area_2d &&
                                            m.storages[static_cast<std::size_t>(ms.from_storage - 1)].row;
            // From a storage area into a reach the structure's rows hold the storage area's
            // diagonal alone, which its own row has already put: the host couples neither end
            // to the other (the engine's rows keep to that, eliminating the storage area's
            // stage into the segment's rows). Where the storage area also heads a reach, its
            // row is merged into that reach's upstream row and its stage cannot be eliminated:
            // the segment's rows would take the storage area's correction of the iteration
            // before, and every step would creep to its iteration limit as the pond drains.
            // The rows of the segment the structure enters, the storage area's row and the
            // upstream rows of the reaches it heads then take each other's unknowns.
            if (ms.tw_xs && from_plain_storage) {
                const int sr = m.irowzsa[static_cast<std::size_t>(ms.from_storage - 1)];
                const int r = zcol(ms.tw_xs);
                bool heads = false;
                for (const auto& mr : m.reaches)
                    if (mr.us_storage == ms.from_storage) {
                        heads = true;
                        put(qcol(mr.first_xs), r);
                        put(qcol(mr.first_xs), r + 2);
                    }
                if (heads) {
                    put(r, sr);
                    put(sr, r);
                    put(sr, r + 2);
                }
                continue;
            }
            for (int p = ib.n_up; p <= ib.n_river; ++p) end_of(false, p, rows_a, cols_a);
            if (ms.tw_xs) {  // a tailwater reach: its two sections at the structure
                for (int p : {ms.tw_xs, ms.tw_xs + 1}) end_of(false, p, rows_b, cols_b);
            } else {
                end_of(true, ib.n_other, rows_b, cols_b);
            }
        } else {
            const ModelStructure& ms = m.structures[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(ib.node - 1)].structure - 1)];
            auto pump_end = [&](int node, std::vector<int>& rows, std::vector<int>& cols) {
                if (!node) return;
                const ModelNode& nd = m.nodes[static_cast<std::size_t>(node - 1)];
                if (nd.storage) end_of(true, nd.storage, rows, cols);
                else end_of(false, nd.xs, rows, cols);
            };
            pump_end(ms.in_node, rows_a, cols_a);
            pump_end(ms.out_node, rows_b, cols_b);
        }
        for (int r2 : rows_a)
            for (int c : cols_b) put(r2, c);
        for (int r2 : rows_b)
            for (int c : cols_a) put(r2, c);
        for (int r2 : rows_b)
            for (int c : cols_b) put(r2, c);
    }
    m.sky = skyline_from_positions(nrow, m.written);

    // External rating curves of the steady boundaries (one per rating-curve end).
    for (const auto& rc : d.reaches)
        if (rc.downstream.kind == EndKind::rating_curve) ++m.num_ext_rating;

    // Lateral inflow targets and output locations must name cross sections of the plan.
    for (std::size_t i = 0; i < d.laterals.size(); ++i) {
        const auto& li = d.laterals[i];
        if (!li.storage_area.empty()) continue;
        const std::string p = "lateral_inflows[" + std::to_string(i) + "]";
        const int n1 = find_xs_node(m, li.river, li.reach, li.station);
        if (!n1) throw DescriptionError(section_field(d, li.river, li.reach, p, "station"), missing_section(d, li.river, li.reach, li.station));
        if (!li.to_station.empty()) {
            const int n2 = find_xs_node(m, li.river, li.reach, li.to_station);
            if (!n2) throw DescriptionError(section_field(d, li.river, li.reach, p, "to_station"), missing_section(d, li.river, li.reach, li.to_station));
            if (n2 <= n1) throw DescriptionError(p + ".to_station", "must lie downstream of station " + li.station);
        }
    }
    auto place_node = [&](const Place& pl, const std::string& pp) {
        if (!pl.storage_area.empty()) return m.storages[static_cast<std::size_t>(storage_index(d, pl.storage_area) - 1)].node;
        const int n = find_xs_node(m, pl.river, pl.reach, pl.station);
        if (!n) throw DescriptionError(section_field(d, pl.river, pl.reach, pp, "station"), missing_section(d, pl.river, pl.reach, pl.station));
        return n;
    };
    for (std::size_t i = 0; i < d.interior_hydrographs.size(); ++i) {
        const auto& h = d.interior_hydrographs[i];
        m.interior_nodes.push_back(place_node(Place{h.river, h.reach, h.station, ""}, "interior_hydrographs[" + std::to_string(i) + "]"));
    }
    for (std::size_t i = 0; i < d.observed.size(); ++i) m.observed_nodes.push_back(place_node(d.observed[i].at, "observed[" + std::to_string(i) + "]"));
    for (std::size_t i = 0; i < d.groundwater.size(); ++i) {
        const auto& gw = d.groundwater[i];
        const std::string p = "groundwater[" + std::to_string(i) + "]";
        const int a = place_node(gw.from, p);
        int b = 0;
        if (gw.from.storage_area.empty()) {
            b = find_xs_node(m, gw.from.river, gw.from.reach, gw.to_station);
            if (!b) throw DescriptionError(section_field(d, gw.from.river, gw.from.reach, p, "to_station"), missing_section(d, gw.from.river, gw.from.reach, gw.to_station));
            if (b < a) throw DescriptionError(p + ".to_station", "must not lie upstream of station " + gw.from.station);
        }
        m.groundwater_nodes.push_back({a, b});
    }
    for (std::size_t i = 0; i < d.modified_puls.size(); ++i) {
        const auto& mp = d.modified_puls[i];
        const std::string p = "modified_puls.routings[" + std::to_string(i) + "]";
        const int a = place_node(Place{mp.river, mp.reach, mp.from_station, ""}, p);
        const int b = find_xs_node(m, mp.river, mp.reach, mp.to_station);
        if (!b || b < a) throw DescriptionError(p + ".to_station", "no cross section \"" + mp.to_station + "\" below the first one");
        int n_xs = 0;
        for (int n = a; n <= b; ++n) n_xs += m.nodes[static_cast<std::size_t>(n - 1)].type == node_type_xs ? 1 : 0;
        if (n_xs != static_cast<int>(mp.tables.size()))
            throw DescriptionError(p + ".tables", "needs one table per cross section (" + std::to_string(n_xs) + ")");
        m.modified_puls_nodes.push_back({a, b});
    }
    for (std::size_t i = 0; i < d.encroachments.size(); ++i) {
        const auto& e = d.encroachments[i];
        m.encroachment_nodes.push_back(place_node(Place{e.river, e.reach, e.station, ""}, "encroachments[" + std::to_string(i) + "]"));
    }
    for (std::size_t i = 0; i < d.observed_water_surfaces.size(); ++i) {
        const auto& o = d.observed_water_surfaces[i];
        m.wsel_obs_nodes.push_back(place_node(Place{o.river, o.reach, o.station, ""}, "observed_water_surfaces[" + std::to_string(i) + "]"));
    }
    for (int which = 0; which < 2; ++which) {
        const auto& tables = which == 0 ? d.roughness_geometry : d.roughness_plan;
        auto& nodes = which == 0 ? m.roughness_geometry_nodes : m.roughness_plan_nodes;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const auto& t = tables[i];
            const std::string p = std::string("roughness_tables.") + (which == 0 ? "geometry" : "plan") + "[" + std::to_string(i) + "]";
            const int a = find_xs_node(m, t.river, t.reach, t.from_station);
            if (!a) throw DescriptionError(section_field(d, t.river, t.reach, p, "from_station"), missing_section(d, t.river, t.reach, t.from_station));
            const int b = find_xs_node(m, t.river, t.reach, t.to_station);
            if (!b) throw DescriptionError(section_field(d, t.river, t.reach, p, "to_station"), missing_section(d, t.river, t.reach, t.to_station));
            if (b < a) throw DescriptionError(p + ".to_station", "must not lie upstream of station " + t.from_station);
            nodes.push_back({a, b});
        }
    }
    for (std::size_t i = 0; i < d.interior_points.size(); ++i) {
        const auto& ip = d.interior_points[i];
        const std::string p = "interior_points[" + std::to_string(i) + "]";
        const int n = ip.gage ? m.gage_nodes[i] : place_node(Place{ip.river, ip.reach, ip.station, ""}, p);
        // The series the point follows: an observed series within two nodes of it, or an
        // interior hydrograph at it or one or two nodes upstream.
        bool found = false;
        if (ip.observed) {
            for (int o : m.observed_nodes) found = found || std::abs(o - n) <= 2;
        } else {
            for (int h : m.interior_nodes) found = found || (n - h >= 0 && n - h <= 2);
        }
        if (!found) throw DescriptionError(p + ".station", ip.observed ? "no observed series at this point" : "no interior hydrograph at this point");
        m.point_nodes.push_back(n);
        std::vector<std::pair<int, int>> lats;
        for (std::size_t k = 0; k < ip.laterals.size(); ++k) {
            const auto& ul = ip.laterals[k];
            const std::string lp = p + ".ungaged.laterals[" + std::to_string(k) + "]";
            const int a = place_node(Place{ul.river, ul.reach, ul.station, ""}, lp);
            int b = 0;
            if (!ul.to_station.empty()) {
                b = find_xs_node(m, ul.river, ul.reach, ul.to_station);
                if (!b) throw DescriptionError(section_field(d, ul.river, ul.reach, lp, "to_station"), missing_section(d, ul.river, ul.reach, ul.to_station));
                if (b <= a) throw DescriptionError(lp + ".to_station", "must lie downstream of station " + ul.station);
            }
            lats.push_back({a, b});
        }
        m.ungaged_nodes.push_back(lats);
    }
    for (std::size_t i = 0; i < d.sim.output_locations.size(); ++i) {
        const std::string& s = d.sim.output_locations[i];
        const std::string p = "simulation.output_locations[" + std::to_string(i) + "]";
        const auto a = s.find('/');
        const auto b = a == std::string::npos ? a : s.find('/', a + 1);
        if (b == std::string::npos) throw DescriptionError(p, "must be river/reach/station");
        const int n = find_xs_node(m, s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1));
        if (!n)
            throw DescriptionError(p, "\"" + s + "\": " + missing_section(d, s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)));
        m.output_nodes.push_back(n);
    }
    return m;
}

}  // namespace

PlanModel build_model(const Description& desc) {
    PlanModel m = number_in_given_order(desc);
    const std::vector<int> order = tributaries_first(desc);
    bool same = true;
    for (std::size_t k = 0; k < order.size(); ++k) same = same && order[k] == static_cast<int>(k);
    if (same) return m;
    Description reordered = desc;
    for (std::size_t k = 0; k < order.size(); ++k) reordered.reaches[k] = desc.reaches[static_cast<std::size_t>(order[k])];
    PlanModel t = number_in_given_order(reordered);
    // A description is kept as written unless its order at least doubles the store:
    // small hand-written plans keep their files, large networks listed in an
    // unfavourable order get the network order.
    return 2 * t.sky.nsky <= m.sky.nsky ? t : m;
}

int find_xs_node(const PlanModel& m, const std::string& river, const std::string& reach, const std::string& station) {
    for (std::size_t r = 0; r < m.d.reaches.size(); ++r) {
        const auto& rc = m.d.reaches[r];
        if (rc.river != river || rc.name != reach) continue;
        for (std::size_t k = 0; k < rc.sections.size(); ++k)
            if (rc.sections[k].station == station) return m.xs_node[static_cast<std::size_t>(m.reaches[r].first_xs - 1) + k];
    }
    return 0;
}

std::string reach_station_range(const Description& d, const std::string& river, const std::string& reach) {
    for (const Reach& rc : d.reaches)
        if (rc.river == river && rc.name == reach && !rc.sections.empty())
            return "from " + rc.sections.front().station + " to " + rc.sections.back().station;
    return {};
}

std::string section_field(const Description& d, const std::string& river, const std::string& reach,
                          const std::string& path, const std::string& station_key) {
    for (const Reach& rc : d.reaches)
        if (rc.river == river && rc.name == reach) return path + "." + station_key;
    return path + ".reach";
}

std::string missing_section(const Description& d, const std::string& river, const std::string& reach,
                            const std::string& station) {
    const std::string named = river + "/" + reach;
    for (const Reach& rc : d.reaches)
        if (rc.river == river && rc.name == reach)
            return "no cross section \"" + station + "\" in reach " + named + " (its cross sections run " +
                   reach_station_range(d, river, reach) + ")";
    std::string near;
    for (const Reach& rc : d.reaches) {
        const std::string other = rc.river + "/" + rc.name;
        if (near.empty() && near_key(named, other)) near = other;
    }
    std::string why = "no reach \"" + named + "\"";
    if (!near.empty()) return why + " (did you mean \"" + near + "\"?)";
    why += " (the reaches are";
    for (std::size_t r = 0; r < d.reaches.size(); ++r)
        why += (r ? ", \"" : " \"") + d.reaches[r].river + "/" + d.reaches[r].name + "\"";
    return why + ")";
}

PlanFileNames file_names(const Description& d) {
    PlanFileNames f;
    f.table = d.stem + ".c" + d.plan_number;
    f.geometry = d.stem + ".x" + d.plan_number;
    f.run_arg = "b" + d.run_number;
    f.unsteady = d.stem + "." + f.run_arg;
    f.hdf = d.stem + ".p" + d.run_number + ".tmp.hdf";
    return f;
}

}  // namespace wep::planbuilder
