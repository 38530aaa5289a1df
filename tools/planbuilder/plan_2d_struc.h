// Links of the culverts, gates and outlets of lateral structures and storage-area
// connections to the cells of the 2D flow areas on their two sides, and the structure
// tables of the plan HDF5 file that carry them ("/Geometry/Structures").
//
//   parse_links_2d(o, path)   the "links_2d" object of a lateral structure or connection:
//                             per culvert group and gate group a list of elements (barrels,
//                             openings), per outlet one element; each element lists its
//                             cells on the upstream and the downstream side as
//                             [cell, station start, station end] (cells counted from 0)
//   check_links_2d(d)         the links against the rest of the description: the
//                             structure's groups, elements and outlets, a 2D flow area on
//                             each side that has cells, cells of that area, stretches that
//                             run forward without overlapping
//   parse_tailwater_2d(o, path)  the "tailwater_2d" object of a lateral structure whose
//                             tailwater is a 2D flow area: the two ends of its line of
//                             perimeter faces, and whether it gives the area a stage
//   place_tailwaters_2d(d)    each such line placed on the area's mesh like a boundary line
//                             (area on the left): its face points in order, stationed along
//                             the crest in proportion to the length along the line (the first
//                             point at the crest's first station, the last at its last)
//                             a connection inside one area ("internal_2d"): the face points on
//                             the straight line between its ends, in order, stationed the same
//                             way, with the cells on the line's left and right
//   write_plan_2d_struc(m, geometry)
//                             "Structures" under "Geometry" when a structure has links: the
//                             structure table (one row per structure, its node number and
//                             the velocity-into-2D switch), and for each kind with links the
//                             group table, the element table (culverts, gates) and the
//                             "Upstream Cells" / "Downstream Cells" tables; every row
//                             reference 0-based
//
// Elements listed with no cells on a side (or not listed at all) get no rows on that side:
// the engine decides what a side without cells means.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace wep::planbuilder {

struct Description;
struct PlanModel;

struct Links2D {
    struct Cell {
        int cell = 0;             // counted from 0 in the area's mesh
        double start = 0, end = 0;  // stretch of the element's line in the cell (plan length unit)
    };
    struct Element {
        std::vector<Cell> side[2];  // 0 upstream, 1 downstream
    };
    struct Outlet {
        bool given = false;
        double station = 0, width = 0;  // along the structure (plan length unit)
        Element element;
    };
    bool velocity_into_2d = false;                   // "LW Velocity Into 2D"
    std::vector<std::vector<Element>> culverts;      // per culvert group, per barrel
    std::vector<std::vector<Element>> gates;         // per gate group, per opening
    Outlet rating_curve, flow_series;                // the two outlets
};

// The tailwater line of a lateral structure into a 2D flow area.
struct Tailwater2D {
    std::array<double, 2> from{}, to{};  // ends of the line (plan coordinates)
    bool stage = false;                  // the structure gives the area a stage (else a flow)
    std::vector<int> face_points;        // perimeter face points in order (counted from 0)
    std::vector<double> stations;        // crest station of each face point
    // A line inside one area (a connection from an area to itself): its face points lie on
    // the straight line through the area's interior faces; per segment the cell on its left
    // (headwater) and on its right (tailwater), counted from 0.
    bool internal = false;
    std::vector<int> cells_left, cells_right;
    bool by_2d_equations = false;        // inside one area: the crest faces stay open and the
                                         // area's own equations carry the flow across them
};

std::shared_ptr<Tailwater2D> parse_tailwater_2d(const nlohmann::json& o, const std::string& path);
void place_tailwaters_2d(const Description& d);

std::shared_ptr<const Links2D> parse_links_2d(const nlohmann::json& o, const std::string& path);
void check_links_2d(const Description& d);
void write_plan_2d_struc(const PlanModel& m, int64_t geometry);

}  // namespace wep::planbuilder
