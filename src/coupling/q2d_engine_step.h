// What the start and end of a 2D step take from the engine after a step, and the cross
// section of a reach end split into slices.
//
//   q2d_engine_step            face and face-point velocity vectors, the shallow-water
//                              Laplacians, and the engine's post-processing calls after a
//                              step (velocities, boundary-cell flows, face bed shear);
//                              an empty call does nothing. A run's areas (q2d_run) install
//                              the engine's velocity post-processing (which also fills the
//                              vectors when an output reads them, and the Laplacians of a
//                              shallow-water area under "LAPLACE"), the boundary-cell flows
//                              and the face bed shear (solver/q2d_bed_shear.h)
//   q2d_section_slices         a reach end's cross section: its end stations, and the
//                              share and mean velocity of the flow in each slice between
//                              given stations (undefined above 1e38);
//                              q2d_section_slices_from_model() takes them from the node's
//                              cross-section record and its flow distribution
//
// Units: ft, s, ft^3/s.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/array.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"

namespace wep {

struct q2d_engine_step {
    Array2<double> face_vx2, face_vy2;  // (2, faces): face velocity built from each side (ft/s)
    Array2<double> node_vx8, node_vy8;  // (8, face points): face-point velocity per adjacent face (ft/s)
    Array1<double> lap_u, lap_v;        // per face: the shallow-water Laplacians of u and v
    std::function<void(solverregion2d::SolverRegion2D&)> postprocessvelocities;
    // flow through every boundary and internal-flow cell, positive out of the area
    std::function<void(solverregion2d::SolverRegion2D&, Array1<double>&)> postprocessbcflow;
    // bed shear of every face by the region's equation set
    std::function<void(solverregion2d::SolverRegion2D&, Array1<double>&)> facebedshear;
};

struct q2d_section_slices {
    // first and last ground station of the node's section
    std::function<void(int32_t node, float& sta_left, float& sta_right)> ends;
    // share of q and mean velocity in each slice between the stations sta (slices + 1 of
    // them) at water surface ws; one entry per slice
    std::function<void(int32_t node, float ws, float q, const std::vector<float>& sta, std::vector<float>& frac,
                       std::vector<float>& vel)>
        split;
};
q2d_section_slices q2d_section_slices_from_model();

}  // namespace wep
