// 2D flow areas of the plan HDF5 file: run parameters, solver controls, and the
// boundary-condition lines with their placement on the meshes and the overlap test.
//
//   read_un_q2d(job, file)        numbers the 2D areas, reads the run-wide and per-area
//                                 attributes of "Plan Data"/"Plan Parameters" into
//                                 mod_q2d::q2d_area_a and mod_redo (each checked against the
//                                 range the run can use: counts of threads, iterations and
//                                 time slices bounded above, 0 or less keeping its meaning;
//                                 time weights 0.5 to 1; tolerances numbers from 0), opens
//                                 "Geometry"/"2D Flow Areas" (mod_hdf::q2d_id), then
//                                 read_un_solver2d and read_un_q2d_bc
//   read_un_solver2d(job)         area names, each area's mesh (through the mesh reader of the
//                                 job's reading calls, job.reading->q2d_line_mesh_of; without
//                                 it an unavailable mesh; an area without a group stops the
//                                 run), the solver controls
//                                 (mod_q2d::solver_control_a), the joints of reach ends with
//                                 the area (read_un_solver2d_reach); returns the meshes
//   read_un_q2d_bc(file, meshes)  flow, stage, normal-depth, rating-curve and
//                                 precipitation boundaries of the 2D areas into the areas'
//                                 line arrays and mod_un_data::hydro_a; then the overlap test
//                                 of every area. Without meshes (none available) the lines are
//                                 read but not placed and the overlap test is not made.
//   place_line_faces(...)         the faces, boundary cells and bottom elevations of a line
//                                 of boundary faces
//   place_internal_line(...)      the cells and length shares of an internal line (each
//                                 cell checked against the mesh before it is used)
//   read_un_q2d_bc_check(area)    stops the run when two boundaries of the area share an end
//                                 face
//   q2d_thread_count(asked, max)  threads of one area: asked when above 0, else max (halved
//                                 when even)
//
// Units: plan values in metric plans are brought to ft and cfs; times days -> hours.
#pragma once

#include <hdf5.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/node.h"
#include "state/q2d_area.h"

namespace wep {

// What the boundary-line placement takes from the mesh of one area (1-based ids, the
// mesh's units after any metric rescale).
struct q2d_line_mesh {
    bool is_available = false;
    std::vector<std::array<int32_t, 2>> face_points;  // face f at [f-1]: first and second point
    std::vector<std::array<int32_t, 2>> face_cells;   // face f at [f-1]: left and right cell
    std::vector<std::vector<int32_t>> point_cells;    // cells around point p at [p-1]
    std::vector<double> cell_z;                       // bottom elevation of cell c at [c-1]
    std::vector<double> face_z;                       // bottom elevation of face f at [f-1]
};

void read_un_q2d(job_c& job, hid_t file);
std::vector<q2d_line_mesh> read_un_solver2d(job_c& job);
void read_un_q2d_bc(hid_t file, const std::vector<q2d_line_mesh>& meshes);
void read_un_q2d_bc_check(const q2d_area& area);
int32_t q2d_thread_count(int32_t asked, int32_t max_threads);

// Placement on the mesh. `what` names the line in a failure.
enum class q2d_line_kind { flow, stage, normal_depth, rating_curve };
struct q2d_placed {
    std::vector<int32_t> face, cell;
    std::vector<float> cell_z;
    double min_cell_z = undefined_d;
};
q2d_placed place_line_faces(const q2d_line_mesh& m, const std::vector<int32_t>& points, q2d_line_kind kind,
                            const std::string& what);
struct q2d_internal_row {
    int32_t line = 0, cell = 0;  // 1-based
    float start = 0.0f, end = 0.0f;
};
struct q2d_internal {
    std::vector<int32_t> cell;
    std::vector<float> share, cell_z;
    double min_cell_z = undefined_d;
};
// The cells of line `line` (1-based) in rows; a cell outside the mesh stops the run with a
// message beginning with `what`.
q2d_internal place_internal_line(const q2d_line_mesh& m, const std::vector<q2d_internal_row>& rows, int32_t line,
                                 const std::string& what);

}  // namespace wep
