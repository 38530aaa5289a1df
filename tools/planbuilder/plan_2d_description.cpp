// The 2D parts of a plan description: "area_2d" of a storage area and the top-level
// "settings_2d" (DESCRIPTION.md lists the keys). The mesh, the sub-grid tables and the
// placement of the boundary-condition lines are built while the description is read.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_2d_reach.h"

namespace wep::planbuilder {

using nlohmann::json;
using namespace json_in;

namespace {

// Relies on pair_of for the checks, so a bad point is reported under the path of the exact array
// entry or key it came from.
Pt point_of(const json& v, const std::string& path) {
    const auto [x, y] = pair_of(v, path);
    return {x, y};
}

// A key that is present must hold a real JSON boolean: 1, "true" and null are refused rather than
// converted. Only an absent key gives the default.
bool opt_bool(const json& o, const std::string& path, const std::string& k, bool dflt) {
    if (!o.contains(k)) return dflt;
    const json& v = member(o, k);
    if (!v.is_boolean()) fail(key(path, k), "must be true or false");
    return v.get<bool>();
}

// An empty result means the key was absent, so callers can tell "not given" from a given 0.
std::optional<double> opt_value(const json& o, const std::string& path, const std::string& k) {
    if (!o.contains(k)) return std::nullopt;
    return num(member(o, k), key(path, k));
}

// The test is written as !(v > 0) so that a NaN fails too. The default goes through the same test,
// which is how callers make a key mandatory: with a default of 0, leaving out "cell_size" or
// "radius" is refused here.
double positive(const json& o, const std::string& path, const std::string& k, double dflt) {
    const double v = opt_num(o, path, k, dflt);
    if (!(v > 0)) fail(key(path, k), "must be positive");
    return v;
}

// A series of (hours, value) pairs with rising times (a time may be given by date and time).
std::vector<std::pair<double, double>> series(const json& o, const std::string& path, const std::string& k) {
    const json& a = need_array(o, path, k, true);
    std::vector<std::pair<double, double>> v;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto p = series_point(a[i], idx(key(path, k), i));
        // Equal times are refused as well as falling ones, so hours 0, 1, 1 fail at the third
        // entry. The first entry has nothing to be compared with, and a series may start at any
        // time.
        if (!v.empty() && p.first <= v.back().first) fail(idx(key(path, k), i), "times out of order (must rise)");
        v.push_back(p);
    }
    return v;
}

// Builds the terrain either from a grid file or from a plane with bumps, channels and steps laid
// on it. The shapes need no order among themselves in the JSON; each kind is collected into its
// own list.
Terrain2D parse_terrain(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    // A grid file decides the whole terrain: this branch returns its grid, and the plane, bumps,
    // channels and steps keys are then not read.
    if (o.contains("grid_file")) {
        const std::string file = opt_str(o, path, "grid_file", "");
        const std::string from = input_path(file);
        std::ifstream in(from);
        if (!in) {
            // The reason is copied before the message is put together, because the string and path
            // work below may change errno.
            const std::string why = std::strerror(errno);
            fail(key(path, "grid_file"),
                 "cannot open \"" + file + "\"" +
                     (from != file ? " (read as \"" + from + "\", from the folder of the description)"
                      : std::filesystem::path(file).is_relative() ? " (read from the working directory)"
                                                                   : "") +
                     ": " + why);
        }
        std::stringstream ss;
        ss << in.rdbuf();
        // The grid reader knows only the file name, so its error is reported again under the
        // description key that named the file.
        try {
            return read_esri_grid(ss.str(), file);
        } catch (const std::runtime_error& e) {
            fail(key(path, "grid_file"), e.what());
        }
    }
    // Without any of the keys below this stays a flat plane at elevation 0, since every
    // coefficient starts at 0 and the lists are empty.
    Terrain2D t;
    if (o.contains("plane")) {
        const json& p = member(o, "plane");
        const std::string pp = key(path, "plane");
        if (!p.is_object()) fail(pp, "must be an object");
        t.z0 = opt_num(p, pp, "elevation", 0);
        t.sx = opt_num(p, pp, "slope_x", 0);
        t.sy = opt_num(p, pp, "slope_y", 0);
    }
    if (o.contains("bumps")) {
        const json& a = need_array(o, path, "bumps", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(key(path, "bumps"), i);
            const Pt c = point_of(need(a[i], p, "center"), key(p, "center"));
            // The values follow the member order of Bump: x, y, radius, height. Only the radius
            // has to be positive; the sign of the height is not tested here.
            t.bumps.push_back({c[0], c[1], positive(a[i], p, "radius", 0), num(need(a[i], p, "height"), key(p, "height"))});
        }
    }
    if (o.contains("channels")) {
        const json& a = need_array(o, path, "channels", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(key(path, "channels"), i);
            Terrain2D::Channel c;
            c.from = point_of(need(a[i], p, "from"), key(p, "from"));
            c.to = point_of(need(a[i], p, "to"), key(p, "to"));
            c.width = positive(a[i], p, "width", 0);
            c.depth = num(need(a[i], p, "depth"), key(p, "depth"));
            // Left empty when not given, so that a channel without its own roughness can be told
            // from one with a value.
            if (a[i].contains("n")) c.n = positive(a[i], p, "n", 0);
            t.channels.push_back(c);
        }
    }
    if (o.contains("steps")) {
        const json& a = need_array(o, path, "steps", false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(key(path, "steps"), i);
            Terrain2D::Step s;
            s.point = point_of(need(a[i], p, "point"), key(p, "point"));
            s.normal = point_of(need(a[i], p, "normal"), key(p, "normal"));
            // The ground rises where (p - point).normal > 0. With a zero normal that product is 0
            // everywhere and the step would never apply. Any other length will do, as only the
            // sign counts.
            if (s.normal[0] == 0 && s.normal[1] == 0) fail(key(p, "normal"), "must not be (0, 0)");
            s.height = num(need(a[i], p, "height"), key(p, "height"));
            t.steps.push_back(s);
        }
    }
    return t;
}

// Each key falls back to the value the Params2D member starts with, so the defaults are kept in
// the struct alone and changing them there is enough.
Params2D parse_params(const json& o, const std::string& path) {
    Params2D q;
    if (!o.is_object()) fail(path, "must be an object");
    q.equation_set = opt_str(o, path, "equation_set", q.equation_set);
    if (q.equation_set != "Diffusion Wave" && q.equation_set != "Momentum")
        fail(key(path, "equation_set"), "must be \"Diffusion Wave\" or \"Momentum\"");
    q.max_iterations = opt_int(o, path, "max_iterations", q.max_iterations);
    if (q.max_iterations < 1) fail(key(path, "max_iterations"), "must be at least 1");
    q.theta = opt_num(o, path, "theta", q.theta);
    q.theta_warmup = opt_num(o, path, "theta_warmup", q.theta_warmup);
    // The first pair is written with its full type so that the element type of the list can be
    // deduced. Both limits are allowed: 0.5 and 1 pass, 0.49 and NaN do not.
    for (const auto& [k, v] : {std::pair<const char*, double>{"theta", q.theta}, {"theta_warmup", q.theta_warmup}})
        if (!(v >= 0.5 && v <= 1)) fail(key(path, k), "must be 0.5 to 1");
    q.time_slices = opt_int(o, path, "time_slices", q.time_slices);
    if (q.time_slices < 1) fail(key(path, "time_slices"), "must be at least 1");
    q.ws_tolerance = positive(o, path, "ws_tolerance", q.ws_tolerance);
    q.volume_tolerance = positive(o, path, "volume_tolerance", q.volume_tolerance);
    // These optional values stay empty when absent instead of taking a number; of the four, only
    // the latitude has its range checked here.
    q.ramp_up_hours = opt_value(o, path, "ramp_up_hours");
    q.bc_ramp_up_fraction = opt_value(o, path, "bc_ramp_up_fraction");
    q.mixing = opt_value(o, path, "mixing_coefficient");
    q.latitude = opt_value(o, path, "latitude");
    if (q.latitude && std::abs(*q.latitude) > 90) fail(key(path, "latitude"), "must be -90 to 90 degrees");
    q.volume_check = opt_bool(o, path, "volume_check", false);
    return q;
}

// Nearest perimeter point of the mesh to p, within one cell size.
int perimeter_point(const Area2D& a, const Pt& p, const std::string& path) {
    int best = -1;
    double dist = 0;
    for (std::size_t k = 0; k < a.mesh.points.size(); ++k) {
        // Points inside the mesh have no next perimeter point and cannot be the end of a line,
        // however near they are.
        if (a.mesh.perimeter_next[k] < 0) continue;
        const double d = std::hypot(a.mesh.points[k][0] - p[0], a.mesh.points[k][1] - p[1]);
        // The strict comparison keeps the lower point id when two points are equally far, so the
        // same description gives the same placement each time.
        if (best < 0 || d < dist) best = static_cast<int>(k), dist = d;
    }
    // best is still -1 if no perimeter point was found. A distance of exactly one cell size is
    // accepted: with cells of 10, an end 10 away passes and one 10.5 away fails.
    if (best < 0 || dist > a.cell_size) fail(path, "is not within one cell size of the area's perimeter");
    return best;
}


// The cells an internal line crosses, with the stations of its part in each.
void place_internal(const Area2D& a, BcLine2D& l, const std::string& path) {
    // Length of the segments already done. It turns stations within a segment into stations along
    // the whole line: after a first segment of 30, a second one of 20 covers 30 to 50.
    double base = 0;
    for (std::size_t s = 0; s + 1 < l.points.size(); ++s) {
        const Pt& A = l.points[s];
        const Pt& B = l.points[s + 1];
        const double len = std::hypot(B[0] - A[0], B[1] - A[1]);
        std::vector<BcLine2D::Span> part;
        for (int c = 0; c < a.mesh.n_real; ++c) {
            // clip A-B against the convex cell: inside is left of every edge
            const auto& cp = a.mesh.cell_points[static_cast<std::size_t>(c)];
            // The part of A-B inside the cell, as fractions of its length; each edge can only
            // narrow it. For A (-5, 5), B (15, 5) and a square cell from 0 to 10, the left edge
            // raises t0 to 0.25 and the right edge lowers t1 to 0.75, giving stations 5 to 15 of
            // 20.
            double t0 = 0, t1 = 1;
            for (std::size_t k = 0; k < cp.size() && t0 < t1; ++k) {
                const Pt& P = a.mesh.points[static_cast<std::size_t>(cp[k])];
                const Pt& Q = a.mesh.points[static_cast<std::size_t>(cp[(k + 1) % cp.size()])];
                const double ex = Q[0] - P[0], ey = Q[1] - P[1];
                // f0 is the cross product of the edge with A - P, positive when A is left of the
                // edge, and df is its change from A to B. The line meets the edge where f0 + t df
                // = 0. This holds only for convex cells listed counter-clockwise.
                const double f0 = ex * (A[1] - P[1]) - ey * (A[0] - P[0]);
                const double df = ex * (B[1] - A[1]) - ey * (B[0] - A[0]);
                // The segment is parallel to the edge, or has no length, so there is no crossing
                // to divide by. If it lies outside, t1 = -1 empties the range and ends the loop;
                // otherwise this edge sets no limit.
                if (df == 0) {
                    if (f0 < 0) t1 = -1;
                } else if (df > 0) {
                    // f rises along the segment, so it enters the inner side of this edge here; in
                    // the other branch it leaves it.
                    t0 = std::max(t0, -f0 / df);
                } else {
                    t1 = std::min(t1, -f0 / df);
                }
            }
            // Drops cells that are merely touched at a corner, where rounding may leave a tiny
            // range. The limit grows with the segment: 5e-7 for a length of 500, but never below
            // 1e-9. A segment of zero length adds no span.
            if ((t1 - t0) * len > 1e-9 * std::max(1.0, len)) part.push_back({c, base + t0 * len, base + t1 * len});
        }
        // Cells were visited by id, not along the line. Sorting within each segment is enough, as
        // the segments themselves are taken in order. A cell holding a bend of the line gets one
        // span from each segment.
        std::sort(part.begin(), part.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
        l.spans.insert(l.spans.end(), part.begin(), part.end());
        base += len;
    }
    // The full length of the polyline, including parts that lie outside the cells. A line may
    // therefore leave the area, and only one without any span is refused.
    l.length = base;
    if (l.spans.empty()) fail(key(path, "points"), "the line crosses no cell of the area");
}

// Reads just the keys that belong to the line's type and leaves the placement fields empty;
// parse_area_2d fills them afterwards with place_boundary or place_internal. A missing type reads
// as an empty string and is refused with the list of types.
BcLine2D parse_line(const json& o, const std::string& path) {
    BcLine2D l;
    l.name = name_field(opt_str(o, path, "name", ""), key(path, "name"), 32);
    const std::string type = opt_str(o, path, "type", "");
    using K = BcLine2D::Kind;
    if (type == "flow") l.kind = K::flow;
    else if (type == "internal_flow") l.kind = K::internal_flow;
    else if (type == "stage") l.kind = K::stage;
    else if (type == "normal_depth") l.kind = K::normal_depth;
    else if (type == "rating_curve") l.kind = K::rating_curve;
    else fail(key(path, "type"), "must be flow, internal_flow, stage, normal_depth or rating_curve");
    if (l.kind == K::internal_flow) {
        const json& pts = need_array(o, path, "points", true);
        if (pts.size() < 2) fail(key(path, "points"), "needs at least 2 points");
        for (std::size_t i = 0; i < pts.size(); ++i) l.points.push_back(point_of(pts[i], idx(key(path, "points"), i)));
    } else {
        // A boundary line holds exactly two points, its ends, which place_boundary takes as
        // points[0] and points[1].
        l.points = {point_of(need(o, path, "from"), key(path, "from")), point_of(need(o, path, "to"), key(path, "to"))};
    }
    if (l.kind == K::flow || l.kind == K::internal_flow || l.kind == K::stage) {
        l.series = series(o, path, "series");
        if (l.series.size() < 2) fail(key(path, "series"), "needs at least 2 points");
    }
    if (l.kind == K::flow || l.kind == K::internal_flow) {
        l.eg_slope = opt_value(o, path, "eg_slope");
        l.check_tw = opt_bool(o, path, "check_tw_stage", false);
    }
    if (l.kind == K::stage) l.use_initial_stage = opt_bool(o, path, "use_initial_stage", false);
    // The default of 0 makes the slope mandatory for this type.
    if (l.kind == K::normal_depth) l.slope = positive(o, path, "slope", 0);
    if (l.kind == K::rating_curve) {
        l.rating = rating_of(o, path, "rating", 500);
        if (l.rating.size() < 2) fail(key(path, "rating"), "needs at least 2 points");
        if (l.rating.front().second != 0) fail(key(path, "rating"), "the first point must have zero flow");
    }
    return l;
}

}  // namespace

// The faces of a boundary line: along the perimeter, domain on the left, between its ends.
void place_boundary(const Area2D& a, BcLine2D& l, const std::string& path) {
    const int from = perimeter_point(a, l.points[0], key(path, "from"));
    const int to = perimeter_point(a, l.points[1], key(path, "to"));
    if (from == to) fail(path, "both ends fall on the same face point; the line needs at least one face");
    // Keyed by direction, first point then second. A perimeter face has its real cell on the left
    // and perimeter_next keeps the domain on the left, so each step p to q of the walk matches the
    // stored order and at() finds it.
    std::map<std::pair<int, int>, int> face_of;
    for (int f = 0; f < a.mesh.n_faces(); ++f)
        face_of[{a.mesh.face_points[static_cast<std::size_t>(f)][0], a.mesh.face_points[static_cast<std::size_t>(f)][1]}] = f;
    // The starting point goes in ahead of the walk, so the list ends up one longer than faces, and
    // face i joins points i and i + 1.
    l.face_points = {from};
    for (int p = from; p != to;) {
        const int q = a.mesh.perimeter_next[static_cast<std::size_t>(p)];
        // Back at the start without having met the other end: that end is on another closed loop.
        // Without this test the walk would go round for ever.
        if (q == from) fail(path, "its ends lie on different perimeters of the area");
        l.faces.push_back(face_of.at({p, q}));
        l.length += std::hypot(a.mesh.points[static_cast<std::size_t>(q)][0] - a.mesh.points[static_cast<std::size_t>(p)][0],
                               a.mesh.points[static_cast<std::size_t>(q)][1] - a.mesh.points[static_cast<std::size_t>(p)][1]);
        l.face_points.push_back(q);
        p = q;
    }
}

// The order of the steps is fixed: the mesh needs the outline and cell size, the cell tables need
// mesh and terrain, the face tables need the cell tables, and the lines need the finished mesh.
// The result is handed out as const, so users of the area share one unchanging copy.
std::shared_ptr<const Area2D> parse_area_2d(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    auto a = std::make_shared<Area2D>();
    if (o.contains("rectangle")) {
        const json& r = member(o, "rectangle");
        if (!r.is_array() || r.size() != 4) fail(key(path, "rectangle"), "must be [x0, y0, x1, y1]");
        double v[4];
        for (std::size_t i = 0; i < 4; ++i) v[i] = num(r[i], idx(key(path, "rectangle"), i));
        // Refuses swapped corners and a rectangle without width or height.
        if (!(v[2] > v[0] && v[3] > v[1])) fail(key(path, "rectangle"), "needs x1 > x0 and y1 > y0");
        // Corners counter-clockwise from the lower left: [0, 0, 100, 50] gives (0, 0), (100, 0),
        // (100, 50), (0, 50).
        a->outline = {{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}};
    } else {
        const json& p = need_array(o, path, "outline", true);
        if (p.size() < 3) fail(key(path, "outline"), "needs at least 3 points");
        for (std::size_t i = 0; i < p.size(); ++i) a->outline.push_back(point_of(p[i], idx(key(path, "outline"), i)));
    }
    a->cell_size = positive(o, path, "cell_size", 0);
    a->shape = opt_str(o, path, "cell_shape", "square");
    if (a->shape != "square" && a->shape != "triangle") fail(key(path, "cell_shape"), "must be square or triangle");
    a->terrain = parse_terrain(need(o, path, "terrain"), key(path, "terrain"));
    a->mannings_n = positive(o, path, "mannings_n", a->mannings_n);
    a->samples = opt_int(o, path, "samples", a->samples);
    if (a->samples < 1 || a->samples > 10) fail(key(path, "samples"), "must be 1 to 10");
    if (o.contains("parameters")) a->params = parse_params(member(o, "parameters"), key(path, "parameters"));
    if (o.contains("precipitation")) {
        a->precipitation = series(o, path, "precipitation");
        if (a->precipitation.size() < 2) fail(key(path, "precipitation"), "needs at least 2 points");
        // Zero depths are allowed, so dry intervals can be given.
        for (std::size_t i = 0; i < a->precipitation.size(); ++i)
            if (a->precipitation[i].second < 0) fail(idx(key(path, "precipitation"), i), "negative depth");
    }

    // The mesh and table builders do not know where in the description the area stands, so their
    // errors are reported again under its path.
    try {
        a->mesh = lattice_mesh(a->outline, a->cell_size, a->shape == "triangle");
        // Tables are added in id order, so cell_tables[c] belongs to cell c. Virtual cells come
        // after the real ones and get no table.
        for (int c = 0; c < a->mesh.n_real; ++c) a->cell_tables.push_back(cell_table(a->mesh, c, a->terrain, a->samples));
        for (int f = 0; f < a->mesh.n_faces(); ++f) {
            // a face lies on the edge of its cells, so no lower than their lowest ground
            double floor = -HUGE_VAL;
            // A perimeter face has a virtual cell on one side, which the id test skips, so its
            // floor comes from the one real cell. Between cells with lowest ground 3.0 and 3.4 the
            // floor is 3.4. front() is the lowest entry of a table.
            for (const int c : a->mesh.face_cells[static_cast<std::size_t>(f)])
                if (c >= 0 && c < a->mesh.n_real) floor = std::max(floor, a->cell_tables[static_cast<std::size_t>(c)].front()[0]);
            a->face_tables.push_back(face_table(a->mesh, f, a->terrain, a->samples, a->mannings_n, floor));
        }
    } catch (const std::runtime_error& e) {
        fail(path, e.what());
    }
    // Starts from the first real cell, so there must be at least one, and each table must have an
    // entry.
    a->min_elevation = a->cell_tables.front().front()[0];
    for (const CellTable& t : a->cell_tables) a->min_elevation = std::min(a->min_elevation, t.front()[0]);

    if (o.contains("boundary_lines")) {
        const json& ls = need_array(o, path, "boundary_lines", false);
        std::set<std::string> names;
        for (std::size_t i = 0; i < ls.size(); ++i) {
            const std::string p = idx(key(path, "boundary_lines"), i);
            BcLine2D l = parse_line(ls[i], p);
            // Names need to differ only within one area, as the set is made anew for each. The
            // comparison is exact, including upper and lower case.
            if (!names.insert(l.name).second) fail(key(p, "name"), "line name given twice in this area");
            if (l.is_boundary()) place_boundary(*a, l, p);
            else place_internal(*a, l, p);
            a->lines.push_back(std::move(l));
        }
    }
    // Done last, so that the area passed on already has its mesh and its placed boundary lines.
    if (o.contains("reach_connections")) parse_reach_connections(o, path, *a);
    return a;
}

Settings2D parse_settings_2d(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    Settings2D s;
    s.cores = opt_int(o, path, "cores", s.cores);
    s.max_iterations_1d2d = opt_int(o, path, "max_iterations_1d2d", s.max_iterations_1d2d);
    // 0 is allowed and is also the default.
    if (s.max_iterations_1d2d < 0) fail(key(path, "max_iterations_1d2d"), "must not be negative");
    s.ws_tolerance_1d2d = positive(o, path, "ws_tolerance_1d2d", s.ws_tolerance_1d2d);
    s.flow_tolerance_1d2d = positive(o, path, "flow_tolerance_1d2d", s.flow_tolerance_1d2d);
    s.min_flow_tolerance_1d2d = opt_value(o, path, "min_flow_tolerance_1d2d");
    s.face_point_velocities = opt_bool(o, path, "face_point_velocities", false);
    s.only_2d = opt_bool(o, path, "only_2d", false);
    return s;
}

// Counts what brings a time series of its own. Normal-depth and rating-curve lines have none and
// add nothing. An area with a flow line, a stage line, a normal-depth line and precipitation
// counts 3.
int count_2d_hydrographs(const Description& d) {
    int n = 0;
    for (const StorageArea& sa : d.storage_areas) {
        if (!sa.area_2d) continue;
        for (const BcLine2D& l : sa.area_2d->lines)
            n += l.kind == BcLine2D::Kind::flow || l.kind == BcLine2D::Kind::internal_flow || l.kind == BcLine2D::Kind::stage;
        // Precipitation counts once per area, however many points its series has.
        n += !sa.area_2d->precipitation.empty();
    }
    return n;
}

}  // namespace wep::planbuilder
