// Numbering of the structures of a plan and what the table file needs of them: the
// interior-boundary connections, the structure records of their stability factors and
// the families of rating curves.
//
//   number_structures(m)      walks the nodes in order: families, connections and
//                             structure records are numbered in node order
//   structure_family(m, s, i) a family of rating curves from weir and orifice formulas
//
// Family formulas (feet, cfs): an opening of width B from the invert z0 to its top zt
// passes critical weir flow Q = 3.0 B (h - z0)^1.5 below the top and orifice flow
// Q = 0.6 B (zt - z0) sqrt(2 g (h - (z0 + zt)/2)) above it (never less than the flow at
// the top); a deck or crest at zd over a length Ld adds C Ld (h - zd)^1.5 with the
// structure's weir coefficient C. A submerged curve for tailwater zw scales the free
// flow by (1 - ((zw - z0)/(h - z0))^1.5)^0.385.
#include <algorithm>
#include <cmath>
#include <limits>

#include "planbuilder/fields.h"
#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

namespace {

double q16(double v) { return std::stod(real_field(v, 16)); }

struct Control {
    double z0 = 0;                                            // invert of the opening
    double width = 0;                                         // width of the opening
    double top = std::numeric_limits<double>::infinity();    // top of the opening
    double deck = std::numeric_limits<double>::infinity();   // lowest deck or crest elevation
    double deck_len = 0;                                      // length of the deck or crest
    double c_deck = 2.6;                                      // weir coefficient of the deck
};

double free_flow(const Control& c, double h) {
    const double g = 32.174;
    double q = 0;
    if (h > c.z0 && c.width > 0) {
        const double hw = std::min(h, c.top) - c.z0;
        q = 3.0 * c.width * std::pow(hw, 1.5);
        if (h > c.top) {
            const double a = c.width * (c.top - c.z0);
            q = std::max(q, 0.6 * a * std::sqrt(2 * g * (h - 0.5 * (c.z0 + c.top))));
        }
    }
    if (h > c.deck) q += c.c_deck * c.deck_len * std::pow(h - c.deck, 1.5);
    return q;
}

double lowest(const std::vector<GroundPoint>& v) {
    double z = std::numeric_limits<double>::infinity();
    for (const auto& p : v) z = std::min(z, p.elev);
    return z;
}

}  // namespace

RatingFamily structure_family(const PlanModel& m, const Structure& s, int xs_up) {
    // The section before the structure (reach structures only).
    auto up = [&]() -> const CrossSection& { return section(m, xs_up); };
    Control c;
    c.c_deck = s.weir.coefficient;
    c.deck = lowest(s.weir.crest);
    c.deck_len = s.weir.crest.back().sta - s.weir.crest.front().sta;
    if (s.kind == StructureKind::culvert || s.culvert_record) {
        c.z0 = std::numeric_limits<double>::infinity();
        double top = std::numeric_limits<double>::infinity();
        for (const auto& g : s.culverts) {
            c.z0 = std::min(c.z0, g.invert_us);
            top = std::min(top, g.invert_us + g.rise);
            c.width += g.barrels * g.span;
        }
        c.top = top;
    } else if (s.kind == StructureKind::bridge) {
        c.z0 = lowest(up().points);
        c.width = up().bank_r - up().bank_l;
        c.top = lowest(s.low_chord);
    } else if (s.kind == StructureKind::multiple_opening) {
        // The openings side by side: the lowest invert, the summed widths, the lowest top.
        c.z0 = std::numeric_limits<double>::infinity();
        for (const auto& on : s.openings) {
            if (on.type == 2) {
                for (const auto& g : on.culverts) {
                    c.z0 = std::min(c.z0, g.invert_us);
                    c.top = std::min(c.top, g.invert_us + g.rise);
                    c.width += g.barrels * g.span;
                }
            } else {
                c.z0 = std::min(c.z0, lowest(up().points));
                c.width += on.stagnation[1] - on.stagnation[0];
                if (on.type == 3) c.top = std::min(c.top, lowest(on.low_chord));
            }
        }
    } else {  // inline structure on tables: its crest is the control
        c.z0 = c.deck;
        c.width = 0;
    }
    double span = 0;
    for (double z : {c.top, c.deck})
        if (std::isfinite(z)) span = std::max(span, z - c.z0);
    if (span <= 0) span = 10;
    const double zhi = c.z0 + 2 * span;

    RatingFamily f;
    const int nfree = 21;
    for (int k = 0; k < nfree; ++k) {
        const double h = q16(c.z0 + k * (zhi - c.z0) / (nfree - 1));
        f.free.push_back({h, q16(free_flow(c, h))});
    }
    for (int j = 1; j <= 6; ++j) {
        RatingFamily::Curve cv;
        cv.tw = q16(c.z0 + j * (zhi - c.z0) / 7);
        for (int i = 0; i <= 10; ++i) {
            const double h = q16(cv.tw + i * (zhi - cv.tw) / 10);
            const double r = h > c.z0 ? (cv.tw - c.z0) / (h - c.z0) : 1.0;
            const double factor = r >= 1 ? 0.0 : std::pow(1 - std::pow(r, 1.5), 0.385);
            cv.points.push_back({h, q16(free_flow(c, h) * factor)});
        }
        f.curves.push_back(cv);
    }
    return f;
}

namespace {

// Network cross section of a place of a lateral structure (its diversion's places, its
// tailwater reach), named by the path p; a place that starts a segment (a diversion's outlet,
// a tailwater) must not be the last cross section of its reach.
int section_point(const PlanModel& m, const std::string& p, const Place& pl, bool starts_segment) {
    const int n = find_xs_node(m, pl.river, pl.reach, pl.station);
    if (!n) throw DescriptionError(section_field(m.d, pl.river, pl.reach, p, "station"), missing_section(m.d, pl.river, pl.reach, pl.station));
    const int xs = m.nodes[static_cast<std::size_t>(n - 1)].xs;
    const int reach = m.xs_reach[static_cast<std::size_t>(xs - 1)];
    if (starts_segment && xs == m.reaches[static_cast<std::size_t>(reach - 1)].last_xs)
        throw DescriptionError(p + ".station", "must not be the last cross section of its reach");
    return xs;
}

}  // namespace

void number_structures(PlanModel& m) {
    const Description& d = m.d;
    int num_inline = 0, num_pump = 0, num_culvert_records = 0;
    for (std::size_t n = 0; n < m.nodes.size(); ++n) {
        const ModelNode& nd = m.nodes[n];
        if (nd.point) {
            // A gage: the observed-data connection of the interior point (its series record).
            const Reach& rc = d.reaches[static_cast<std::size_t>(nd.reach - 1)];
            const int xs = m.nodes[n - 1].xs;  // the section just upstream
            InteriorBoundary ib;
            ib.method = 10;
            ib.kind = nd.type;
            ib.node = static_cast<int>(n) + 1;
            ib.con_type = "OBS";
            ib.name = "Gage";
            ib.river = rc.river;
            ib.reach = rc.name;
            ib.station = section(m, xs).station;
            ib.i_up = ib.n_up = xs;
            ib.istruc = nd.point;
            m.ibcs.push_back(ib);
            m.nodes[n].ibc = static_cast<int>(m.ibcs.size());
            continue;
        }
        if (!nd.structure) continue;
        const Structure& s = d.structures[static_cast<std::size_t>(nd.structure - 1)];
        ModelStructure& ms = m.structures[static_cast<std::size_t>(nd.structure - 1)];
        // Culvert records in the order the engine reads them: one per culvert crossing or
        // culvert connection, one per culvert opening of a multiple-opening node.
        if (nd.type == node_type_culvert || nd.type == node_type_storage_culvert) ++num_culvert_records;
        if (nd.type == node_type_multiple)
            for (const auto& on : s.openings) num_culvert_records += on.type == 2 ? 1 : 0;
        InteriorBoundary ib;
        ib.kind = nd.type;
        ib.node = static_cast<int>(n) + 1;
        ib.name = s.name;
        if (nd.reach) {
            const Reach& rc = d.reaches[static_cast<std::size_t>(nd.reach - 1)];
            ib.river = rc.river;
            ib.reach = rc.name;
            ib.station = s.station;
            ib.i_up = ms.xs_up;
            ib.n_up = ms.xs_up;
        }
        switch (nd.type) {
            case node_type_culvert:
            case node_type_bridge:
            case node_type_multiple:
            case node_type_inline_tables:
                m.families.push_back(structure_family(m, s, ms.xs_up));
                ms.family = static_cast<int>(m.families.size());
                ib.method = 5;
                ib.itab = ms.family;
                ib.con_type = nd.type == node_type_culvert ? "CUL" : nd.type == node_type_bridge ? "BRG" : nd.type == node_type_multiple ? "MOP" : "IST";
                if (nd.type == node_type_inline_tables) ib.istruc = ++num_inline;
                break;
            case node_type_inline:
                ib.method = 2;
                ib.con_type = "ISW";
                ib.istruc = ++num_inline;
                break;
            case node_type_lateral:
                if (s.kind == StructureKind::lateral && s.diversion) {
                    // The plan's fraction diversion: main stem at the structure's segment.
                    ib.method = 18;
                    ib.con_type = "LAT";
                    ib.n_river = section_point(m, "structure \"" + s.name + "\".diversion.tributary", s.diversion->tributary, false);
                    ib.n_other = section_point(m, "structure \"" + s.name + "\".diversion.outlet", s.diversion->outlet, true);
                    ib.frac = s.diversion->fraction;
                } else if (s.kind == StructureKind::lateral) {
                    ib.method = 3;
                    ib.con_type = "LAT";
                    ib.n_river = ms.xs_down;
                    ib.n_other = ms.to_storage;
                    if (s.tailwater) {
                        // The tailwater reach's section at the structure and the next one.
                        ms.tw_xs = section_point(m, "structure \"" + s.name + "\".tailwater", *s.tailwater, true);
                        ib.n_other = ms.tw_xs;
                    }
                } else {
                    // Between a storage area and a 2D flow area, or from an area into a reach, the
                    // connection is a lateral structure of the network; between two 2D flow
                    // areas the areas compute it.
                    auto is_2d = [&](int sa) { return sa >= 1 && d.storage_areas[static_cast<std::size_t>(sa - 1)].area_2d; };
                    ib.method = s.tailwater || ms.to_storage == 0 || is_2d(ms.from_storage) != is_2d(ms.to_storage) ? 3 : 8;
                    ib.con_type = "SAC";
                    ib.n_up = ms.from_storage;
                    ib.n_other = ms.to_storage;
                    if (s.tailwater) {
                        // From a 2D flow area into a reach: the reach's section at the structure
                        // and the next one.
                        ms.tw_xs = section_point(m, "structure \"" + s.name + "\".tailwater", *s.tailwater, true);
                        ib.n_other = ms.tw_xs;
                    }
                }
                if (s.kind == StructureKind::lateral && !s.headwater_stations.empty()) {
                    // The given headwater sections (and a tailwater reach's) follow one another
                    // down their reaches.
                    const int n = static_cast<int>(s.headwater_stations.size());
                    auto last_of = [&](int xs) {
                        return m.reaches[static_cast<std::size_t>(m.xs_reach[static_cast<std::size_t>(xs - 1)] - 1)].last_xs;
                    };
                    const std::string hp = "structure \"" + s.name + "\".headwater_stations";
                    if (ms.xs_up + n - 1 > last_of(ms.xs_up))
                        throw DescriptionError(hp, std::to_string(n) + " sections from the one before the structure pass the end of its reach");
                    if (ms.tw_xs && ms.tw_xs + n - 1 > last_of(ms.tw_xs))
                        throw DescriptionError(hp, std::to_string(n) + " tailwater sections pass the end of the tailwater reach");
                }
                break;
            case node_type_storage_culvert:
                // A family between the two storage areas (computed later from the engine's
                // culvert connection hydraulics); the structure is the node's culvert record.
                m.families.push_back(structure_family(m, s, 0));
                ms.family = static_cast<int>(m.families.size());
                ib.method = 9;
                ib.con_type = "SAC";
                ib.n_up = ms.from_storage;
                ib.n_other = ms.to_storage;
                ib.itab = ms.family;
                ib.istruc = num_culvert_records;
                break;
            case node_type_storage_inline:
                // Storage-area spillway rows computed by the inline structure's hydraulics.
                ib.method = 8;
                ib.con_type = "SAC";
                ib.n_up = ms.from_storage;
                ib.n_other = ms.to_storage;
                ib.istruc = ++num_inline;
                break;
            case node_type_pump: {
                ib.method = 7;
                ib.con_type = "PMP";
                ib.istruc = ++num_pump;
                auto point = [&](int node) { return node ? m.nodes[static_cast<std::size_t>(node - 1)].xs : 0; };
                ib.n_up = point(ms.in_node);
                ib.n_other = point(ms.out_node);
                break;
            }
            default: break;
        }
        if (ib.method == 2 || ib.method == 3 || ib.method == 8) {
            m.sps.push_back({static_cast<float>(d.sim.weir_stability), static_cast<float>(d.sim.spill_stability), 0.0f});
            ms.sp = static_cast<int>(m.sps.size());
            ib.itab = ms.sp;
        }
        m.ibcs.push_back(ib);
        ms.ibc = static_cast<int>(m.ibcs.size());
    }
}

}  // namespace wep::planbuilder
