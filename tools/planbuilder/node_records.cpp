// The node records of the geometry file: one node line per node, the records of its
// type, and after every structure node of types 2, 3, 4 and 11 its family of rating
// curves.
//
//   type 1  cross section: station-elevation sets, n values, levees and banks,
//           blocks, ineffective areas, table line
//   type 2  culvert crossing: table parameters, two internal sections, the deck weir,
//           the culvert opening with its culvert groups
//   type 3  bridge: as type 2 up to the deck weir, then the bridge records (options,
//           methods, lengths, the contracted-opening block when given, piers'
//           coefficients, the two bridge sections with their clipping ranges and deck
//           sets, the pier faces)
//   type 4  multiple openings: the opening counts, then as type 2 with one deck weir per
//           bridge or culvert opening, the openings list, conveyance lengths, the culvert
//           openings and the bridges
//   type 5  inline structure (11: computed from its family): weir, header, gate groups,
//           culvert groups, outlet rating curve, its cross section, table parameters
//   type 9  culvert connection between two storage areas: table parameters, two internal
//           sections (the road), the road weir, the culvert opening with its connection line
//           (the two storage-area nodes) and its culvert groups
//   type 10 storage-area connection (the default): the two storage-area nodes, then as type 5
//           with the connection's own section
//   type 6  lateral structure or a storage-area connection reaching a 2D flow area: weir, two header lines,
//           headwater and tailwater points, crest, per-profile line, gate groups, culvert groups, the
//           outlet rating curve (written with the crest kept)
//   type 8  storage area: header line, elevation-volume table
//   type 12 pump station: header line, pump groups with their curves and pumps
//
// Choices where the layouts leave the writer free: the inline structure's weir crest
// is the second station-elevation set of its cross section, and the internal sections
// of culvert crossings and bridges carry it too (the reader keeps only their ground);
// the ground of a culvert crossing's internal sections is raised to the road crest, and
// that of a multiple-opening node's within its bridge and culvert openings' stagnation
// stations; culvert switches written in real fields are 1. (on) and 0. (off); the station count
// of a gate group is written as a real; structure node lines carry no reach lengths.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "planbuilder/fields.h"
#include "planbuilder/plan_2d_struc.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/section_geometry.h"

namespace wep::planbuilder {

namespace {

void pairs(Lines& g, const std::vector<GroundPoint>& v) {
    std::vector<double> r;
    for (const auto& p : v) {
        r.push_back(p.sta);
        r.push_back(p.elev);
    }
    g.reals(r);
}

// A station-elevation set: its count line and points, ten values to a line.
void se_set(Lines& g, const std::vector<GroundPoint>& v, GeometryTotals& tot) {
    g.add(Line().i(static_cast<int>(v.size())));
    if (!v.empty()) pairs(g, v);
    tot.se += static_cast<int>(v.size());
}

// The records of one cross section; `second` is an extra station-elevation set (a weir
// crest or deck) or null. Only a cross-section node (`own_rating`) carries the section's
// own rating curve; the copies of a section inside a structure node do not.
void xs_records(Lines& g, const CrossSection& x, const TableSettings& table, const std::vector<GroundPoint>* second, GeometryTotals& tot,
                bool own_rating = false) {
    ++tot.xs;
    g.add(Line().i(second ? 2 : 1).l(false));
    se_set(g, x.points, tot);
    if (second) se_set(g, *second, tot);
    // Manning's n regions (start station, n) of positive width only, so that the start
    // stations increase: a bank on an end station drops that overbank's region.
    const double first = x.points.front().sta, last = x.points.back().sta;
    std::vector<double> regions;
    if (x.bank_l > first) regions.insert(regions.end(), {first, x.n_l});
    if (x.bank_r > x.bank_l || regions.empty()) regions.insert(regions.end(), {regions.empty() ? first : x.bank_l, x.n_ch});
    if (last > x.bank_r) regions.insert(regions.end(), {x.bank_r, x.n_r});
    const int nreg = static_cast<int>(regions.size() / 2);
    g.add("MANNING N");
    g.add(Line().i(nreg).l(false).l(false).i(0));
    g.reals(regions);
    tot.mann += nreg;
    // Levees and bank stations; flow-distribution and ice switches off.
    g.add(Line()
              .r(x.levee_l ? x.levee_l->sta : 0)
              .r(x.levee_l ? x.levee_l->elev : 0)
              .r(x.levee_r ? x.levee_r->sta : 0)
              .r(x.levee_r ? x.levee_r->elev : 0)
              .l(x.levee_l.has_value())
              .l(x.levee_r.has_value())
              .r(x.bank_l)
              .r(x.bank_r)
              .l(false)
              .l(x.ice.has_value()));
    // No blocks and no pier debris; the section's own rating curve (stage, flow pairs).
    const bool rated = own_rating && !x.rating.empty();
    g.add(Line().i(0).i(rated ? static_cast<int>(x.rating.size()) : 0).l(false));
    if (rated) {
        g.add(Line().l(x.rating_not_below));
        std::vector<double> r;
        for (const auto& [z, q] : x.rating) {
            r.push_back(z);
            r.push_back(q);
        }
        g.reals(r);
        ++tot.in_rc;
    }
    g.add(Line().i(static_cast<int>(x.ineffective.size())).l(false));
    for (const auto& ia : x.ineffective) g.add(Line().r(ia.sta_l).r(ia.sta_r).r(ia.elev).l(false));
    if (x.ice) {  // thicknesses and ice n; jam parameters and switches
        const IceCover& c = *x.ice;
        g.add(Line().r(c.thick[0]).r(c.thick[1]).r(c.thick[2]).r(c.n[0]).r(c.n[1]).r(c.n[2]));
        g.add(Line().r(c.sg).r(c.phi).r(c.por).r(c.k1).r(c.v_max).l(c.whole_section).l(c.jam).r(0).l(c.fixed_n));
    }
    const PropertyTable pt = property_table(x, table);
    g.add(Line().r(pt.dz).r(0).i(pt.np));
}

// Elevation of a station-elevation line at sta (the lowest where the line is vertical, so
// that a crest's end walls do not raise the ground at their station); nothing outside its
// station range.
std::optional<double> line_at(const std::vector<GroundPoint>& pts, double sta) {
    std::optional<double> z;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        const GroundPoint &a = pts[k], &b = pts[k + 1];
        if (sta < a.sta || sta > b.sta) continue;
        const double e = b.sta > a.sta ? a.elev + (b.elev - a.elev) * (sta - a.sta) / (b.sta - a.sta)
                                       : std::min(a.elev, b.elev);
        z = z ? std::min(*z, e) : e;
    }
    return z;
}

// A culvert crossing's internal section: the section with the road embankment on it, its
// ground raised to the road crest wherever the crest spans (the culvert computations take
// the internal section's ground as the road).
CrossSection road_section(const CrossSection& x, const std::vector<GroundPoint>& crest) {
    CrossSection r = x;
    r.points.clear();
    const double first = x.points.front().sta, last = x.points.back().sta;
    std::vector<GroundPoint> pts = x.points;
    auto on_ground = [&](double sta) {
        return std::any_of(x.points.begin(), x.points.end(), [sta](const GroundPoint& g) { return g.sta == sta; });
    };
    for (const GroundPoint& c : crest)
        if (c.sta > first && c.sta < last && !on_ground(c.sta))
            pts.push_back({c.sta, -std::numeric_limits<double>::infinity()});
    std::stable_sort(pts.begin(), pts.end(), [](const GroundPoint& a, const GroundPoint& b) { return a.sta < b.sta; });
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const GroundPoint& p = pts[i];
        const double ground = std::isinf(p.elev) ? *line_at(x.points, p.sta) : p.elev;
        std::optional<double> top = line_at(crest, p.sta);
        // A vertical wall at an end of the crest: the road covers the wall's top on the
        // crest's side only, the ground on the far side keeps its elevation.
        if (top && crest.front().sta < crest.back().sta) {
            const bool far_left = p.sta == crest.front().sta && i + 1 < pts.size() && pts[i + 1].sta == p.sta;
            const bool far_right = p.sta == crest.back().sta && i > 0 && pts[i - 1].sta == p.sta;
            if (far_left || far_right) top.reset();
        }
        const GroundPoint q{p.sta, top ? std::max(ground, *top) : ground};
        // A wall the road buries, or a crest point on a ground point, gives one point.
        if (!r.points.empty() && r.points.back().sta == q.sta && r.points.back().elev == q.elev) continue;
        r.points.push_back(q);
    }
    return r;
}

// The piece of a crest between two stations, with interpolated end points (empty where the
// crest does not reach).
std::vector<GroundPoint> crest_piece(const std::vector<GroundPoint>& crest, double l, double r) {
    std::vector<GroundPoint> piece;
    const std::optional<double> zl = line_at(crest, l), zr = line_at(crest, r);
    if (zl) piece.push_back({l, *zl});
    for (const GroundPoint& c : crest)
        if (c.sta > l && c.sta < r) piece.push_back(c);
    if (zr && r > l) piece.push_back({r, *zr});
    return piece;
}

void weir_record(Lines& g, const Weir& w, GeometryTotals& tot) {
    ++tot.weir;
    g.add(Line().l(w.ogee).r(w.coefficient).r(0).l(false).r(0).r(w.design_head).l(w.simple).l(w.sharp).l(false).l(false));
    if (w.simple) g.add(Line().r(w.simple_positive).r(w.simple_negative).r(w.simple_min_elevation));
}

// Two records of hydraulic-table parameters (three integers and four reals; four logicals).
void table_parameters(Lines& g) {
    g.add(Line().i(0).i(0).i(0).r(0).r(0).r(0).r(0));
    g.add(Line().l(false).l(false).l(false).l(false));
}

void gate_group(Lines& g, const GateGroup& gt, GeometryTotals& tot) {
    ++tot.gate;
    g.add(Line().t(gt.name, 12).blank(4).r(gt.height).r(gt.width).r(gt.sill).r(gt.orifice_coefficient).l(false).i(gt.openings).l(gt.has_rating()));
    if (gt.has_rating()) {
        ++tot.gate_rc;
        g.add("GATE RATING CURVE");
        g.add(Line().i(static_cast<int>(gt.rc_openings.size())).i(static_cast<int>(gt.rc_rows.size())));
        g.reals(gt.rc_openings);
        for (const auto& [z, q] : gt.rc_rows) {
            g.add(Line().r(z));
            g.reals(q);
        }
    } else {
        g.add("GATE COEFFICIENTS");
        g.add(Line()
                  .r(gt.trunnion_height)
                  .r(gt.coefficient)
                  .r(gt.trunnion_exponent)
                  .r(gt.opening_exponent)
                  .r(gt.head_exponent)
                  .r(gt.weir_coefficient)
                  .r(0)
                  .l(false)
                  .l(gt.overflow)    // lowered from its top as it opens: weir flow only
                  .l(gt.overflow));  // open at zero opening, its bays cut from the crest
        g.add(Line().l(false).l(false).l(false).i(0).r(0));
    }
    g.add("GATE OPENINGS");
    g.add(Line().i(gt.openings).r(gt.initial_opening));  // the one profile
    g.add("GATE STATIONS");
    g.add(Line().r(static_cast<double>(gt.stations.size())));
    g.reals(gt.stations);
}

void culvert_group(Lines& g, const CulvertGroup& c, GeometryTotals& tot) {
    const bool filled = c.fill > 0, bottom = c.bottom_n > 0;
    g.add(Line().i(c.shape).i(c.barrels).t(c.name, 12).blank(4).l(filled).r(c.fill).r(c.bottom_depth).l(bottom).r(c.bottom_n));
    g.add(Line().i(c.chart).i(c.scale).i(0).i(c.control));
    g.add(Line().r(c.n).r(c.entrance_loss).r(c.exit_loss).r(c.rise).r(c.span).r(c.length).r(c.invert_us).r(c.invert_ds).r(c.tolerance).r(0).r(0));
    std::vector<double> st;
    for (const auto& [a, b] : c.stations) {
        st.push_back(a);
        st.push_back(b);
    }
    g.reals(st);
    if (c.shape == 9) {
        ++tot.clvrt_tab;
        g.add(Line().i(static_cast<int>(c.table.size())));
        if (c.table.empty()) g.add("");
        for (const auto& row : c.table) g.add(Line().r(row[0]).r(row[1]).r(row[2]).r(row[3]).r(row[4]));
    }
}

// The points of one side of a lateral structure: node (or storage area) and crest station,
// five to a line.
void side_points(Lines& g, const std::vector<int>& node, const std::vector<double>& sta) {
    for (std::size_t j = 0; j < node.size(); j += 5) {
        Line ln;
        for (std::size_t k = j; k < node.size() && k < j + 5; ++k) ln.i(node[k]).r(sta[k]);
        g.add(ln);
    }
}

// The culvert-count line of inline and lateral structures: the count, the two switches
// as real fields, and the rest of its layout (a real and three logicals) empty. The
// switches close the culverts to flow from headwater to tailwater and to reverse flow
// (flap gates): 1. on, 0. off.
void culvert_count(Lines& g, const Structure& s) {
    g.add(Line()
              .i(static_cast<int>(s.culverts.size()))
              .r(s.culvert_flap_pos ? 1.0 : 0.0)
              .r(s.culvert_flap_neg ? 1.0 : 0.0)
              .r(0)
              .l(false)
              .l(false)
              .l(false));
}

void family_block(Lines& g, const RatingFamily& f, GeometryTotals& tot) {
    ++tot.frc;
    g.add(Line().l(true));
    g.add(Line().r(0).r(0).r(0).r(0).r(0).r(0));
    g.add(Line().i(static_cast<int>(f.free.size())).i(static_cast<int>(f.curves.size())));
    g.add(Line().i(f.flow_dir).i(0).r(0, 16).r(0, 16));
    auto curve = [&](const std::vector<std::pair<double, double>>& v) {
        std::vector<double> r;
        for (const auto& [h, q] : v) {
            r.push_back(h);
            r.push_back(q);
        }
        g.reals(r, 10, 16);
    };
    curve(f.free);
    for (const auto& c : f.curves) {
        g.add(Line().i(static_cast<int>(c.points.size())).r(c.tw, 16));
        curve(c.points);
    }
}

// A pier face: its count of widths and centre station, then (width, elevation) pairs.
void pier_face(Lines& g, const Pier& p) {
    g.add(Line().i(static_cast<int>(p.widths.size())).r(p.centerline));
    std::vector<double> v;
    for (const auto& [w, z] : p.widths) {
        v.push_back(w);
        v.push_back(z);
    }
    g.reals(v);
}

double lowest(const std::vector<GroundPoint>& v) {
    double z = v.front().elev;
    for (const auto& p : v) z = std::min(z, p.elev);
    return z;
}


// The cross section of an inline structure between two storage areas (it has no reach
// section): a flat bottom at its lowest opening (crest, gate sill, culvert invert) across
// the crest's width, walled 20 ft above the crest's highest point.
CrossSection connection_section(const Structure& s) {
    const auto& c = s.weir.crest;
    double bottom = lowest(c), top = bottom;
    for (const auto& p : c) top = std::max(top, p.elev);
    for (const auto& gt : s.gates) bottom = std::min(bottom, gt.sill);
    for (const auto& cv : s.culverts) bottom = std::min({bottom, cv.invert_us, cv.invert_ds});
    top += 20.0;
    CrossSection x;
    x.station = s.station;
    const double l = c.front().sta, r = c.back().sta;
    x.points = {{l, top}, {l, bottom}, {r, bottom}, {r, top}};
    x.bank_l = l;
    x.bank_r = r;
    x.n_l = x.n_ch = x.n_r = 0.03;
    return x;
}

// The road of a culvert connection between two storage areas (it has no reach section):
// the weir crest as ground, walled 20 ft above its highest point. Both internal sections
// of the node are this road; the engine takes the second one as the road weir's profile.
CrossSection connection_road(const Structure& s) {
    const auto& c = s.weir.crest;
    double top = c.front().elev;
    for (const auto& p : c) top = std::max(top, p.elev);
    top += 20.0;
    CrossSection x;
    x.station = s.station;
    x.points.push_back({c.front().sta, top});
    x.points.insert(x.points.end(), c.begin(), c.end());
    x.points.push_back({c.back().sta, top});
    x.bank_l = c.front().sta;
    x.bank_r = c.back().sta;
    x.n_l = x.n_ch = x.n_r = 0.03;
    return x;
}

// The storage-area nodes a culvert connection joins, from the upstream side.
struct ConnectionEnds {
    int node_us = 0, node_ds = 0;
};

// A culvert opening: its record (groups, three deck lengths, the connection switch) and, for
// a connection between storage areas, the connection line (its two nodes, no first-guess
// flows, the relative flow tolerance of its search, no 2D cells), then the groups.
void culvert_opening(Lines& g, const std::vector<CulvertGroup>& groups, double deck, GeometryTotals& tot,
                     const std::optional<ConnectionEnds>& ends = std::nullopt) {
    g.add(Line().i(static_cast<int>(groups.size())).r(deck).r(deck).r(deck).l(ends.has_value()).l(false).l(false).r(0).r(0));
    if (ends) g.add(Line().i(ends->node_us).i(ends->node_ds).l(false).r(0.01).r(0).i(0).i(0));
    for (const auto& c : groups) {
        ++tot.clvrt;
        culvert_group(g, c, tot);
    }
}

// The top of road over a bridge section: its ground left of the deck weir's crest, the
// crest, its ground right of the crest.
CrossSection bridge_road_section(const CrossSection& x, const std::vector<GroundPoint>& crest) {
    CrossSection r = x;
    r.points.clear();
    for (const auto& p : x.points)
        if (p.sta < crest.front().sta) r.points.push_back(p);
    r.points.insert(r.points.end(), crest.begin(), crest.end());
    for (const auto& p : x.points)
        if (p.sta > crest.back().sta) r.points.push_back(p);
    r.ineffective.clear();
    return r;
}

// Ground elevation of a line at station x (the first segment that spans x; the end
// points' elevations beyond the line).
double ground_at(const std::vector<GroundPoint>& line, double x) {
    if (x <= line.front().sta) return line.front().elev;
    for (std::size_t k = 1; k < line.size(); ++k) {
        const GroundPoint &a = line[k - 1], &b = line[k];
        if (x <= b.sta && b.sta > a.sta) return a.elev + (b.elev - a.elev) * (x - a.sta) / (b.sta - a.sta);
    }
    return line.back().elev;
}

// The ground of a bridge's pier section: the section's ground with each pier a block of its
// widest width about its centre, standing up to its highest elevation.
std::vector<GroundPoint> pier_ground(std::vector<GroundPoint> line, const std::vector<Pier>& piers) {
    for (const Pier& p : piers) {
        double w = 0, top = -std::numeric_limits<double>::infinity();
        for (const auto& [width, elev] : p.widths) w = std::max(w, width), top = std::max(top, elev);
        const double l = p.centerline - 0.5 * w, r = p.centerline + 0.5 * w;
        if (!(w > 0) || line.empty()) continue;
        std::vector<GroundPoint> out;
        for (const auto& q : line)
            if (q.sta < l) out.push_back(q);
        out.push_back({l, ground_at(line, l)});
        out.push_back({l, std::max(top, ground_at(line, l))});
        out.push_back({r, std::max(top, ground_at(line, r))});
        out.push_back({r, ground_at(line, r)});
        for (const auto& q : line)
            if (q.sta > r) out.push_back(q);
        line = std::move(out);
    }
    return line;
}

// A bridge: options, methods, lengths, pier coefficients, the two bridge sections with
// their clipping ranges, pier sections and deck sets, then the pier faces.
void bridge_records(Lines& g, const CrossSection& up, const CrossSection& dn, const TableSettings& table, const std::vector<GroundPoint>& low_chord,
                    const std::vector<Pier>& pier_list, double bridge_width, int method, const std::optional<ContractedOpening>& co,
                    const BridgeHydraulics& h, GeometryTotals& tot) {
    ++tot.br;
    const bool piers = !pier_list.empty();
    const double lb = bridge_width, lu = std::max(0.0, 0.5 * (up.len_ch - lb));
    // Header: the method number, the lowest energy of pressure flow, the orifice (both faces
    // submerged) and sluice (upstream face only) coefficients, the sluice-curve switch, the
    // elevation and flow tolerances.
    g.add(Line()
              .l(piers)
              .i(method)
              .r(h.pressure_elevation.value_or(lowest(low_chord)))
              .r(h.orifice_coefficient)
              .r(h.sluice_coefficient)
              .l(h.sluice_curve)
              .r(h.tolerance)
              .r(h.flow_tolerance)
              .i(0));
    // Methods: energy with road weir, Yarnell (with piers), contracted opening, high flow by
    // energy (else pressure and weir flow), momentum; the velocity-head share of the pressure test.
    g.add(Line().l(true).l(piers).l(co.has_value()).l(h.high_energy).l(true).r(h.pressure_head_share));
    g.add(Line().r(lu).r(lb).r(lu).l(true).l(true).l(false));
    if (co) {
        // The parameter block is 19 reals, 2 integers and 12 switches (words 22-33);
        // the records hold them in another order: the second record ends with word 33,
        // the third holds words 19-25 then 31, the fourth words 29, 30, 26-28, 32.
        const auto& r = co->reals;
        const auto& f = co->flags;
        Line r1, r2;
        for (int k = 0; k < 10; ++k) r1.r(r[k]);
        for (int k = 10; k < 18; ++k) r2.r(r[k]);
        g.add(r1);
        g.add(r2.l(f[11]));
        g.add(Line().r(r[18]).i(co->ints[0]).i(co->ints[1]).l(f[0]).l(f[1]).l(f[2]).l(f[3]).l(f[9]));
        g.add(Line().l(f[7]).l(f[8]).l(f[4]).l(f[5]).l(f[6]).l(f[10]));
    }
    if (piers) g.add(Line().r(h.pier_coefficient).r(h.drag_coefficient).l(false).l(false));
    for (const CrossSection* x : {&up, &dn}) {
        xs_records(g, *x, table, nullptr, tot);
        g.add(Line().i(0));  // no clipping ranges
        if (piers) {
            ++tot.xs_pier;
            se_set(g, pier_ground(x->points, pier_list), tot);  // the pier section's ground
            g.add(Line().i(0));         // its clipping ranges: none
        }
        se_set(g, low_chord, tot);      // the deck set
    }
    g.add(Line().i(static_cast<int>(pier_list.size())));
    for (const auto& p : pier_list) {
        pier_face(g, p);  // upstream face
        pier_face(g, p);  // downstream face
    }
}

// The trigger rules of a pump station: a label line, the count, then per rule its flow
// line (cap, floor, their switches and transition minutes), its trigger line (always,
// node, stage and flow thresholds with their switches, window switch) and, with a window,
// the window line (start date, start time, end date, end time in fixed columns).
void write_pump_trigger_rules(Lines& g, const Structure& s, const ModelStructure& ms, GeometryTotals& tot) {
    ++tot.rule_pump_con;
    g.add("PUMP RULES");
    g.add(Line().i(static_cast<int>(s.trigger_rules.size())));
    for (std::size_t k = 0; k < s.trigger_rules.size(); ++k) {
        const PumpTriggerRule& r = s.trigger_rules[k];
        ++tot.rule_pump;
        g.add(Line().r(r.q_max.value_or(0)).r(r.q_min.value_or(0)).l(r.q_max.has_value()).l(r.q_min.has_value())
                  .r(r.ramp_max_minutes).r(r.ramp_min_minutes));
        g.add(Line().l(r.always).i(ms.trigger_nodes[k])
                  .r(r.ws_above.value_or(0)).r(r.ws_below.value_or(0)).l(r.ws_above.has_value()).l(r.ws_below.has_value())
                  .r(r.q_above.value_or(0)).r(r.q_below.value_or(0)).l(r.q_above.has_value()).l(r.q_below.has_value())
                  .l(r.window));
        if (r.window)
            g.add(Line().t(r.window_start, 9).blank(7).t(r.start_time, 4).t(r.window_end, 9).blank(7).t(r.end_time, 4));
    }
}

}  // namespace

Lines node_records(const PlanModel& m, GeometryTotals& tot) {
    const Description& d = m.d;
    Lines g;
    for (std::size_t n = 0; n < m.nodes.size(); ++n) {
        const ModelNode& nd = m.nodes[n];
        if (nd.type == node_type_storage) {
            const auto& sa = d.storage_areas[nd.storage - 1];
            g.add(Line().blank(4).i(node_type_storage, 4).blank(16).blank(8).r(0).r(0).r(0).blank(8).t(sa.name, 16));
            const bool table = !sa.curve.empty();
            g.add(Line().r(table ? 0.0 : sa.area).r(table ? sa.curve.front().first : sa.min_elev).i(static_cast<int>(sa.curve.size())).i(0).l(sa.area_2d != nullptr));
            if (table) {
                std::vector<double> v;
                for (const auto& [e, vol] : sa.curve) {
                    v.push_back(e);
                    v.push_back(vol);
                }
                g.reals(v);
            }
            continue;
        }
        if (nd.type == node_type_xs) {
            const auto& rc = d.reaches[nd.reach - 1];
            const auto& x = section(m, nd.xs);
            g.add(Line().blank(4).i(node_type_xs, 4).t(rc.name, 16).t(x.station, 8).r(x.len_l).r(x.len_ch).r(x.len_r));
            xs_records(g, x, d.table, nullptr, tot, true);
            continue;
        }

        if (nd.type == node_type_gage) {
            // No records of its own; its river station lies halfway to the next section.
            const auto& rc = d.reaches[nd.reach - 1];
            const int xs = m.nodes[n - 1].xs;
            const double mid = 0.5 * (section(m, xs).station_value + section(m, xs + 1).station_value);
            char text[32];
            std::snprintf(text, sizeof text, "%.7g", mid);
            g.add(Line().blank(4).i(node_type_gage, 4).t(rc.name, 16).t(text, 8).r(0).r(0).r(0).blank(8).t("Gage", 16));
            continue;
        }

        // Structures.
        const Structure& s = d.structures[static_cast<std::size_t>(nd.structure - 1)];
        const ModelStructure& ms = m.structures[static_cast<std::size_t>(nd.structure - 1)];
        // An inline structure on tables is written as type 5 with its table switch set;
        // the reader turns it into type 11 (a type 11 in the file reads no records).
        const int file_type = nd.type == node_type_inline_tables ? node_type_inline : nd.type;
        if (nd.reach) {
            const auto& rc = d.reaches[nd.reach - 1];
            g.add(Line().blank(4).i(file_type, 4).t(rc.name, 16).t(s.station, 8).r(0).r(0).r(0).blank(8).t(s.name, 16));
        } else {
            g.add(Line().blank(4).i(file_type, 4).blank(16).blank(8).r(0).r(0).r(0).blank(8).t(s.name, 16));
        }
        switch (nd.type) {
            case node_type_multiple: {
                // Counts of bridges, culvert openings and conveyance sections; table
                // parameters; the two internal sections; one deck weir per bridge or
                // culvert opening; the openings with their stagnation stations; the
                // conveyance sections' lengths; the culvert openings; the bridges.
                ++tot.ib;
                int nb = 0, nc = 0, nk = 0;
                for (const auto& on : s.openings) (on.type == 1 ? nk : on.type == 2 ? nc : nb) += 1;
                g.add(Line().i(nb).i(nc).i(nk));
                table_parameters(g);
                const CrossSection& up = section(m, ms.xs_up);
                const CrossSection& dn = section(m, ms.xs_down);
                // The internal sections carry the road over the bridge and culvert openings
                // (their top of road) and the open ground through the conveyance openings.
                CrossSection in_up = up, in_dn = dn;
                for (const auto& on : s.openings) {
                    if (on.type == 1) continue;
                    in_up = road_section(in_up, crest_piece(s.weir.crest, on.stagnation[0], on.stagnation[1]));
                    in_dn = road_section(in_dn, crest_piece(s.weir.crest, on.stagnation[2], on.stagnation[3]));
                }
                xs_records(g, in_up, d.table, &s.weir.crest, tot);
                xs_records(g, in_dn, d.table, &s.weir.crest, tot);
                for (int k = 0; k < nb + nc; ++k) weir_record(g, s.weir, tot);
                for (const auto& on : s.openings)
                    g.add(Line().i(on.type).r(on.stagnation[0]).r(on.stagnation[1]).r(on.stagnation[2]).r(on.stagnation[3]));
                for (const auto& on : s.openings)
                    if (on.type == 1) g.add(Line().r(on.lengths[0]).r(on.lengths[1]).r(on.lengths[2]));
                const double deck = s.weir.crest.back().sta - s.weir.crest.front().sta;
                for (const auto& on : s.openings)
                    if (on.type == 2) culvert_opening(g, on.culverts, deck, tot);
                for (const auto& on : s.openings)
                    if (on.type == 3) bridge_records(g, up, dn, d.table, on.low_chord, on.piers, on.bridge_width, on.low_flow_method, on.contracted, on.hydraulics, tot);
                break;
            }
            case node_type_culvert:
            case node_type_bridge: {
                ++tot.ib;
                table_parameters(g);
                const CrossSection& up = section(m, ms.xs_up);
                const CrossSection& dn = section(m, ms.xs_down);
                if (nd.type == node_type_bridge) {
                    // A bridge's internal sections are its top of road (the deck weir's
                    // profile): the bridge computation takes their ground as the high chord.
                    xs_records(g, bridge_road_section(up, s.weir.crest), d.table, &s.weir.crest, tot);
                    xs_records(g, bridge_road_section(dn, s.weir.crest), d.table, &s.weir.crest, tot);
                } else if (nd.type == node_type_culvert) {
                    xs_records(g, road_section(up, s.weir.crest), d.table, &s.weir.crest, tot);
                    xs_records(g, road_section(dn, s.weir.crest), d.table, &s.weir.crest, tot);
                } else {
                    xs_records(g, up, d.table, &s.weir.crest, tot);
                    xs_records(g, dn, d.table, &s.weir.crest, tot);
                }
                weir_record(g, s.weir, tot);  // the deck/roadway weir
                const double deck = s.weir.crest.back().sta - s.weir.crest.front().sta;
                if (nd.type == node_type_culvert) {
                    culvert_opening(g, s.culverts, deck, tot);
                } else {
                    bridge_records(g, up, dn, d.table, s.low_chord, s.piers, s.bridge_width, s.low_flow_method, s.contracted, s.hydraulics, tot);
                }
                break;
            }
            case node_type_storage_culvert: {
                // Table parameters, the two internal sections (the road), the road weir, the
                // culvert opening with its connection line.
                ++tot.ib;
                table_parameters(g);
                const CrossSection road = connection_road(s);
                xs_records(g, road, d.table, &s.weir.crest, tot);
                xs_records(g, road, d.table, &s.weir.crest, tot);
                weir_record(g, s.weir, tot);
                const double deck = s.weir.crest.back().sta - s.weir.crest.front().sta;
                culvert_opening(g, s.culverts, deck, tot,
                                ConnectionEnds{m.storages[static_cast<std::size_t>(ms.from_storage - 1)].node,
                                               m.storages[static_cast<std::size_t>(ms.to_storage - 1)].node});
                break;
            }
            case node_type_inline:
            case node_type_inline_tables:
            case node_type_storage_inline: {
                ++tot.i_weir;
                if (nd.type == node_type_storage_inline)  // the storage-area nodes it joins
                    g.add(Line().i(m.storages[static_cast<std::size_t>(ms.from_storage - 1)].node)
                              .i(m.storages[static_cast<std::size_t>(ms.to_storage - 1)].node));
                weir_record(g, s.weir, tot);
                const bool gates = !s.gates.empty(), culverts = !s.culverts.empty(), rating = !s.rating.empty();
                g.add(Line()
                          .l(gates)
                          .i(static_cast<int>(s.gates.size()))
                          .r(0)
                          .r(0)
                          .r(0)
                          .l(false)
                          .r(0)
                          .l(s.hydraulic_tables)
                          .l(s.navigation.has_value())
                          .l(culverts)
                          .l(rating)
                          .l(false));
                g.add("INLINE STRUCTURE");
                for (const auto& gt : s.gates) gate_group(g, gt, tot);
                if (culverts) {
                    g.add("CULVERTS");
                    culvert_count(g, s);
                    for (const auto& c : s.culverts) culvert_group(g, c, tot);
                }
                if (rating) {
                    g.add("OUTLET RATING CURVE");
                    g.add(Line().i(static_cast<int>(s.rating.size())).l(false));
                    std::vector<double> v;
                    for (const auto& [z, q] : s.rating) {
                        v.push_back(z);
                        v.push_back(q);
                    }
                    g.reals(v);
                }
                if (s.navigation) {
                    g.add(Line().i(0).r(0));             // the navigation-dam record
                    g.reals({s.navigation->pool});        // water surface at the dam, the one profile
                }
                if (nd.type == node_type_storage_inline)
                    xs_records(g, connection_section(s), d.table, &s.weir.crest, tot);
                else
                    xs_records(g, section(m, ms.xs_up), d.table, &s.weir.crest, tot);
                if (s.hydraulic_tables) table_parameters(g);
                break;
            }
            case node_type_lateral: {
                ++tot.l_weir;
                weir_record(g, s.weir, tot);
                const bool lateral = s.kind == StructureKind::lateral;
                const int hw_store = lateral ? 0 : ms.from_storage, tw_store = ms.to_storage;
                const int nhw = s.headwater_2d ? static_cast<int>(s.headwater_2d->face_points.size())
                                : !lateral || s.walk_sections ? 0
                                : s.headwater_stations.empty() ? 2
                                                               : static_cast<int>(s.headwater_stations.size());
                const bool gates = !s.gates.empty(), culverts = !s.culverts.empty();
                const bool internal = s.headwater_2d && s.headwater_2d->internal;
                // A 2D tailwater lists the face points of its line, a structure inside one area
                // its crest line again, a connection's storage-area tailwater none; else the
                // tailwater takes the headwater's stations.
                const int ntw = s.tailwater_2d         ? static_cast<int>(s.tailwater_2d->face_points.size())
                                : lateral || internal ? nhw
                                : ms.tw_xs            ? 2  // a connection into a reach: its two sections
                                : tw_store == 0       ? (s.headwater_2d ? nhw : 2)  // out of the model (below)
                                                      : 0;
                g.add(Line()
                          .r(s.weir.coefficient)
                          .i(static_cast<int>(s.weir.crest.size()))
                          .l(true)
                          .i(3)
                          .r(0)
                          .l(gates)
                          .i(static_cast<int>(s.gates.size()))
                          .l(s.split_flow)  // flow taken out of the reach by trials in the starting profile
                          .r(0.01)
                          .l(culverts)
                          .l(s.lateral_coef)  // the weir coefficient from the lateral-weir formula ...
                          .l(s.lateral_coef_has_slope)  // ... with a given bed slope
                          .l(s.lateral_coef_has_angle)
                          .r(s.lateral_coef_height)
                          .r(s.lateral_coef_slope)
                          .r(s.lateral_coef_breadth)
                          .r(s.lateral_coef_angle)
                          .l(false)
                          .l(hw_store != 0)
                          .i(hw_store));
                const int tw_us = ms.tw_xs ? m.xs_node[static_cast<std::size_t>(ms.tw_xs - 1)] : 0;
                g.add(Line()
                          .l(tw_store != 0)
                          .i(tw_store)
                          .l(ms.tw_xs != 0)  // tailwater reach, from its section tw_us
                          .i(tw_us)
                          .l(!s.rating.empty())   // outlet rating curve ...
                          .l(!s.rating.empty())   // ... with the crest kept
                          .l(s.diversion.has_value())  // the plan's diversion rule
                          .r(0)
                          .i(0)
                          .l(false)
                          .i(nhw)
                          .i(ntw)
                          // stage form into the 2D area; inside one area: the crest carried
                          // by the area's own equations
                          .l((s.tailwater_2d && s.tailwater_2d->stage) || (internal && s.headwater_2d->by_2d_equations)));
                if (s.split_flow) g.reals({0.0});  // first-guess flow of the starting profile: none
                // 2D lines: face points (counted from 0) and their crest stations, five a line
                auto face_points = [&](const Tailwater2D& t) {
                    for (std::size_t k = 0; k < t.face_points.size(); k += 5) {
                        Line ln;
                        for (std::size_t j = k; j < std::min(k + 5, t.face_points.size()); ++j)
                            ln.i(t.face_points[j]).r(t.stations[j]);
                        g.add(ln);
                    }
                };
                if (s.headwater_2d) {
                    face_points(*s.headwater_2d);
                    if (internal) {  // the same line for the tailwater; per segment the cell on each side
                        auto cells = [&](const std::vector<int>& c) { g.ints(std::vector<long long>(c.begin(), c.end())); };
                        cells(s.headwater_2d->cells_left);
                        face_points(*s.headwater_2d);
                        cells(s.headwater_2d->cells_right);
                    }
                } else if (nhw) {
                    // Headwater points: the section before the structure and the ones after it at
                    // the given crest stations (by default the crest's two ends).
                    std::vector<double> sta = s.headwater_stations;
                    if (sta.empty()) sta = {s.weir.crest.front().sta, s.weir.crest.back().sta};
                    auto node_of = [&](int xs) { return m.xs_node[static_cast<std::size_t>(xs - 1)]; };
                    std::vector<int> hw(static_cast<std::size_t>(nhw)), tw(static_cast<std::size_t>(nhw));
                    for (int j = 0; j < nhw; ++j) {
                        hw[static_cast<std::size_t>(j)] = node_of(j == 0 ? ms.xs_up : ms.xs_down + j - 1);
                        // The tailwater points at the same stations: a tailwater reach's sections
                        // from the one at the structure, the storage area's number at each (as
                        // the engine's set-up numbers a storage-area side), else the headwater's
                        // sections (a tailwater outside the model copies them).
                        tw[static_cast<std::size_t>(j)] = ms.tw_xs ? node_of(ms.tw_xs + j) : tw_store != 0 ? tw_store : hw[static_cast<std::size_t>(j)];
                    }
                    side_points(g, hw, sta);
                    if (!s.tailwater_2d) side_points(g, tw, sta);
                }
                if (s.tailwater_2d) face_points(*s.tailwater_2d);
                if (!lateral && !ms.tw_xs && tw_store == 0) {
                    // a connection whose flow leaves the model: tailwater points at the
                    // stations of the 2D headwater line's face points, else at the crest's two
                    // ends, each numbered by the headwater area (a storage-area headwater takes
                    // its stationing from these points)
                    const std::vector<double> sta = s.headwater_2d ? s.headwater_2d->stations
                                                                   : std::vector<double>{s.weir.crest.front().sta,
                                                                                         s.weir.crest.back().sta};
                    side_points(g, std::vector<int>(sta.size(), hw_store), sta);
                }
                if (!lateral && ms.tw_xs) {
                    // a connection into a reach: its section at the structure at the crest's
                    // first station, the next one at its last
                    auto node_of = [&](int xs) { return m.xs_node[static_cast<std::size_t>(xs - 1)]; };
                    side_points(g, {node_of(ms.tw_xs), node_of(ms.tw_xs + 1)},
                                {s.weir.crest.front().sta, s.weir.crest.back().sta});
                }
                pairs(g, s.weir.crest);
                g.reals({0.0});  // per-profile values, read and not kept
                g.add("LATERAL STRUCTURE");
                for (const auto& gt : s.gates) gate_group(g, gt, tot);
                if (culverts) {
                    culvert_count(g, s);
                    for (const auto& c : s.culverts) culvert_group(g, c, tot);
                }
                if (!s.rating.empty()) {  // stages of the structure's headwater, then flows
                    // the switch: the curve gives the outflow by the headwater stage
                    g.add(Line().i(static_cast<int>(s.rating.size())).l(!s.rating_by_flow).r(0));
                    std::vector<double> v;
                    for (const auto& [z, q] : s.rating) {
                        v.push_back(z);
                        v.push_back(q);
                    }
                    g.reals(v);
                }
                if (s.diversion) {  // main-stem nodes around the structure, outlet segment's nodes
                    const int o = m.ibcs[static_cast<std::size_t>(ms.ibc - 1)].n_other;
                    auto node_of = [&](int xs) { return m.xs_node[static_cast<std::size_t>(xs - 1)]; };
                    g.add(Line()
                              .i(node_of(ms.xs_up))
                              .i(node_of(ms.xs_down))
                              .i(node_of(o))
                              .i(node_of(o + 1))
                              .r(s.diversion->fraction));
                }
                break;
            }
            case node_type_pump: {
                ++tot.pump;
                g.add(Line()
                          .i(static_cast<int>(s.pump_groups.size()))
                          .i(ms.in_node)
                          .i(ms.out_node)
                          .i(0)
                          .r(0)
                          .r(0)
                          .r(0)
                          .l(false)
                          .r(0.01)
                          .r(1e38)
                          .l(!s.trigger_rules.empty())
                          .i(0)
                          .i(0)
                          .i(0));
                if (!s.trigger_rules.empty()) write_pump_trigger_rules(g, s, ms, tot);
                g.add("PUMP GROUPS");
                for (const auto& pg : s.pump_groups) {
                    ++tot.pump_grp;
                    g.add(Line().t(pg.name, 16).i(static_cast<int>(pg.pumps.size())).i(static_cast<int>(pg.curve.size())).l(false).l(false).r(pg.start_minutes).r(pg.stop_minutes));
                    std::vector<double> v;
                    for (const auto& [q, h] : pg.curve) {
                        v.push_back(q);
                        v.push_back(h);
                    }
                    g.reals(v);
                    for (const auto& u : pg.pumps) g.add(Line().t(u.name, 16).r(u.on).r(u.off));
                }
                break;
            }
            default: break;
        }
        if (ms.family) family_block(g, m.families[static_cast<std::size_t>(ms.family - 1)], tot);
    }
    return g;
}

}  // namespace wep::planbuilder
