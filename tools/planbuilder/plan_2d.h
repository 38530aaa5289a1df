// 2D flow areas of a plan description: the area's outline, its mesh, its terrain, the
// sub-grid property tables computed from the terrain, its boundary-condition lines and
// its run parameters; and the run-wide 2D settings.
//
//   parse_area_2d(o, path, metric)    the "area_2d" object of a storage area -> Area2D,
//                                     with the mesh, the tables and the line placement
//                                     built at once, so that a bad outline, terrain file
//                                     or line is refused before anything is written
//   parse_settings_2d(o, path)        the top-level "settings_2d" object
//   build_mesh(points, cells)         connectivity of a mesh of convex counter-clockwise
//                                     cells (point ids); virtual boundary cells after
//                                     the real ones; refuses cells meeting at a corner only
//   square_mesh / triangle_mesh       the lattice meshes of an outline
//   read_esri_grid(text, path)        an elevation grid in the ESRI ASCII layout
//   cell_table / face_table           the sub-grid tables of a cell or a face
//   count_2d_hydrographs(d)           boundary series the 2D areas add to the unsteady
//                                     file's hydrograph count
//   write_plan_2d(d, file, nodes)     the 2D content of the plan HDF5 file
//
// Everything here is in the plan's units (ft or m, cfs or m3/s); ids are 0-based, as the
// plan HDF5 file stores them.
//
// Mesh conventions: a cell lists its face points counter-clockwise and its face k runs
// from its point k to point k+1 (closed); a face runs from its first to its second point
// with its left cell on the left, and its unit normal (dy, -dx)/length points from the
// left to the right cell; a perimeter face has the real cell on its left and its
// virtual cell (one face, points second then first) on its right. Around a face point
// the cells run counter-clockwise and face k separates cell k and cell k+1; at a
// perimeter point the list opens with the virtual cell of the perimeter face leaving the
// point and ends with the virtual cell of the one entering it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace wep::planbuilder {

struct Description;
struct SeriesPoint;

using Pt = std::array<double, 2>;

struct Terrain2D {
    struct Bump {
        double x = 0, y = 0, radius = 0, height = 0;  // cosine bell: height at the centre
    };
    struct Channel {
        Pt from{}, to{};
        double width = 0, depth = 0;                  // rectangular cut below the ground
        std::optional<double> n;                      // Manning's n inside the channel
    };
    struct Step {
        Pt point{}, normal{};                         // the ground rises by height where
        double height = 0;                            // (p - point).normal > 0
    };
    double z0 = 0, sx = 0, sy = 0;                    // plane z0 + sx x + sy y
    std::vector<Bump> bumps;
    std::vector<Channel> channels;
    std::vector<Step> steps;
    // regular grid (ESRI ASCII): rows from the north, values at cell centres
    bool is_grid = false;
    int ncols = 0, nrows = 0;
    double xll = 0, yll = 0, size = 0;                // lower-left corner of the grid
    double nodata = -9999;
    std::vector<double> z;

    // Ground elevation at (x, y); false when the grid has no value there.
    bool elevation(double x, double y, double& z_out) const;
    double mannings(double x, double y, double base) const;
};

struct Mesh2D {
    int n_real = 0;                                   // real cells (virtual cells follow)
    std::vector<Pt> points;
    std::vector<std::vector<int>> cell_points;        // every cell, counter-clockwise
    std::vector<Pt> centers;
    std::vector<double> areas;                        // 0 for virtual cells
    std::vector<std::array<int, 2>> face_points;      // first, second
    std::vector<std::array<int, 2>> face_cells;       // left, right
    std::vector<std::vector<std::pair<int, int>>> cell_faces;   // (face, +1 left / -1 right)
    std::vector<std::vector<int>> point_cells;        // counter-clockwise fan
    std::vector<std::vector<std::pair<int, int>>> point_faces;  // (face, +1 when cell k is left)
    std::vector<int> perimeter_next;                  // next point along the perimeter (domain on the left); -1 inside
    int n_faces() const { return static_cast<int>(face_points.size()); }
    int n_cells() const { return static_cast<int>(cell_points.size()); }
};

// One elevation table of a cell (elevation, volume) or a face (elevation, area, wetted
// perimeter, Manning's n), lowest elevation first.
using CellTable = std::vector<std::array<double, 2>>;
using FaceTable = std::vector<std::array<double, 4>>;

struct BcLine2D {
    enum class Kind { flow, internal_flow, stage, normal_depth, rating_curve };
    std::string name;
    Kind kind = Kind::flow;
    std::vector<Pt> points;                           // ends (boundary line) or polyline (internal line)
    std::vector<std::pair<double, double>> series;    // (hours, flow or stage)
    std::vector<std::pair<double, double>> rating;    // (stage, flow)
    double slope = 0;                                 // normal depth
    std::optional<double> eg_slope;                   // flow lines
    bool check_tw = false;                            // flow lines
    bool use_initial_stage = false;                   // stage lines
    // placement on the mesh
    std::vector<int> face_points;                     // boundary line: perimeter points in order
    std::vector<int> faces;                           // boundary line: its faces
    struct Span {
        int cell = 0;
        double start = 0, end = 0;                    // stations along the line
    };
    std::vector<Span> spans;                          // internal line: cells crossed
    double length = 0;
    bool is_boundary() const { return kind != Kind::internal_flow; }
};

// A reach end joined to the area along a chain of perimeter faces (plan_2d_reach.h).
struct ReachCon2D {
    std::string reach;                                // "river/reach"
    bool is_downstream = false;                       // the reach's last section, else its first
    Pt from{}, to{};
    std::vector<int> face_points, faces;              // placed like a boundary line
    std::vector<double> fractions;                    // per face point: length along the chain / its length
    std::string path;                                 // where it was given, for messages
};

struct Params2D {
    std::string equation_set = "Diffusion Wave";     // or "Momentum"
    int max_iterations = 20;
    double theta = 1.0, theta_warmup = 1.0;
    int time_slices = 1;
    double ws_tolerance = 0.01, volume_tolerance = 0.01;
    std::optional<double> ramp_up_hours;              // absent: written as undefined
    std::optional<double> bc_ramp_up_fraction;
    std::optional<double> mixing;
    std::optional<double> latitude;                   // Coriolis
    bool volume_check = false;
};

struct Area2D {
    std::vector<Pt> outline;                          // counter-clockwise or clockwise
    double cell_size = 0;
    std::string shape = "square";                     // or "triangle"
    Terrain2D terrain;
    double mannings_n = 0.06;
    int samples = 4;                                  // terrain samples per cell side
    Params2D params;
    std::vector<BcLine2D> lines;
    std::vector<ReachCon2D> reach_cons;
    std::vector<std::pair<double, double>> precipitation;  // (hours, depth per interval)
    // built from the above
    Mesh2D mesh;
    std::vector<CellTable> cell_tables;               // real cells
    std::vector<FaceTable> face_tables;
    double min_elevation = 0;
};

struct Settings2D {
    int cores = 0;                                    // "2D Cores"
    int max_iterations_1d2d = 0;                      // "1D2D MaxIter"
    double ws_tolerance_1d2d = 0.01;                  // "1D2D WS Tolerance"
    double flow_tolerance_1d2d = 0.1;                 // percent
    std::optional<double> min_flow_tolerance_1d2d;
    bool face_point_velocities = false;               // "HDF Write Face Node Velocities"
    bool only_2d = false;                             // "2D Only": the reaches are a placeholder
};

// The perimeter faces of a boundary line between its ends `from` and `to`.
void place_boundary(const Area2D& a, BcLine2D& l, const std::string& path);

Mesh2D build_mesh(std::vector<Pt> points, const std::vector<std::vector<int>>& cells);
Mesh2D lattice_mesh(const std::vector<Pt>& outline, double size, bool triangles);
Terrain2D read_esri_grid(const std::string& text, const std::string& path);
CellTable cell_table(const Mesh2D& m, int cell, const Terrain2D& t, int samples);
// A face's ground samples below floor are raised to it: the builder passes the higher of
// its cells' lowest ground, so that a cell standing dry at its lowest ground cannot drain
// through a face sampled lower than that ground.
FaceTable face_table(const Mesh2D& m, int face, const Terrain2D& t, int samples, double n,
                     double floor = -HUGE_VAL);

std::shared_ptr<const Area2D> parse_area_2d(const nlohmann::json& o, const std::string& path);
Settings2D parse_settings_2d(const nlohmann::json& o, const std::string& path);

int count_2d_hydrographs(const Description& d);

struct PlanModel;
void write_plan_2d(const PlanModel& m, int64_t file);

}  // namespace wep::planbuilder
