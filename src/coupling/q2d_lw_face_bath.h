// The faces of a 2D area along a lateral structure's crest.
//
//   q2d_lw_face_bath       lays a structure's working crest onto the 2D faces along it: per face
//                          a property table (elevation, flow area, hydraulic radius, Manning n)
//                          built from the crest points inside the face, the face bottom, and the
//                          cells beside the face lowered to that bottom when they lie at most
//                          0.011 ft above it (always when forced after a breach)
//   q2d_lw_face_bath_area  flow area and wetted crest length under a level, over crest segments
//
// Stations are in the working stationing (first crest point at 0), elevations in ft. Cells and
// faces are the area's 1-based numbers; a cell number of 0 stands for no cell. The crest is
// passed as its stations and elevations (increasing stations, equal neighbours for a vertical
// step); nothing is kept between calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/grid_bathymetry.h"
#include "structures/lateral_weir.h"

namespace wep {

// One face along a structure: its span in the working stationing, the face and the cells
// beside it (0: none).
struct lw_face_span {
    float x1 = 0.0f, x2 = 0.0f;
    int32_t face = 0;
    int32_t cell1 = 0, cell2 = 0;
};

// Lays the crest onto the faces. With build_tables the faces get tables from the crest;
// otherwise only the cells are treated (face bottom = lowest crest point of the span). Returns
// the slope and intercept of every crest segment (a = 3.4e38, c = 0 for a vertical step or an
// undefined elevation).
std::vector<lw_line> q2d_lw_face_bath(std::span<const float> crest_sta, std::span<const float> crest_el,
                                      std::span<const lw_face_span> faces, bool build_tables,
                                      gridbathymetry::GridBathymetry& bath, bool is_breach);

// Flow area between the crest and the level wsel over crest segments p1 .. p2 - 1 (1-based
// points) and the wetted crest length under it (a vertical step adds its wetted height).
void q2d_lw_face_bath_area(std::span<const float> crest_sta, std::span<const float> crest_el, float wsel, int p1,
                           int p2, float& area_w, float& wp_length);

}  // namespace wep
