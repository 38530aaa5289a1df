// Links of lateral structures and storage-area connections to the cells of 2D flow areas:
// their description and the structure tables of the plan HDF5 file.
#include "planbuilder/plan_2d_struc.h"

#include <hdf5.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

using nlohmann::json;
// Helpers in a namespace of their own: the builder's sources are compiled in unity batches.
namespace links2d {

using namespace json_in;

// Connects structures (culverts, gates, outlets) to the cells of 2D flow areas, from the JSON
// description to the tables in the file. Parsing checks shape alone; a later check compares cells
// and counts with the whole description, and a placing step turns tailwater and headwater lines
// into face points with crest stations. The writer then flattens the nested links into tables
// whose rows refer to each other by row number. Index 0 means upstream and 1 downstream
// throughout, in these keys as in the per-side arrays.
const char* const side_key[2] = {"upstream", "downstream"};

Links2D::Element parse_element(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    Links2D::Element e;
    for (int s = 0; s < 2; ++s) {
        // A side that is not mentioned stays empty, and an element with neither side is accepted;
        // it simply has no cells.
        if (!o.contains(side_key[s])) continue;
        const json& a = need_array(o, path, side_key[s], false);
        const std::string sp = key(path, side_key[s]);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string cp = idx(sp, i);
            if (!a[i].is_array() || a[i].size() != 3) fail(cp, "must be [cell, station start, station end]");
            // A number such as 3.0 is refused, as JSON reads it as a real. Whether the cell exists
            // is tested later in check_element, where the mesh is known.
            if (!a[i][0].is_number_integer()) fail(idx(cp, 0), "must be an integer (a cell counted from 0)");
            Links2D::Cell c;
            c.cell = a[i][0].get<int>();
            c.start = num(a[i][1], idx(cp, 1));
            c.end = num(a[i][2], idx(cp, 2));
            e.side[s].push_back(c);
        }
    }
    return e;
}

std::vector<std::vector<Links2D::Element>> parse_groups(const json& o, const std::string& path, const char* k) {
    std::vector<std::vector<Links2D::Element>> groups;
    // A missing key gives no groups. Empty lists inside the array are kept, because a group is
    // matched to the structure's group by position.
    if (!o.contains(k)) return groups;
    const json& a = need_array(o, path, k, false);
    for (std::size_t g = 0; g < a.size(); ++g) {
        const std::string gp = idx(key(path, k), g);
        if (!a[g].is_array()) fail(gp, "must be a list of elements");
        std::vector<Links2D::Element> els;
        for (std::size_t e = 0; e < a[g].size(); ++e) els.push_back(parse_element(a[g][e], idx(gp, e)));
        groups.push_back(std::move(els));
    }
    return groups;
}

Links2D::Outlet parse_outlet(const json& o, const std::string& path, const char* k) {
    Links2D::Outlet out;
    if (!o.contains(k)) return out;
    const json& v = member(o, k);
    const std::string p = key(path, k);
    if (!v.is_object()) fail(p, "must be an object");
    // Marks the outlet as present, so that an outlet without cells can be told from one that was
    // not described.
    out.given = true;
    out.station = num(need(v, p, "station"), key(p, "station"));
    out.width = num(need(v, p, "width"), key(p, "width"));
    if (out.width <= 0) fail(key(p, "width"), "must be greater than 0");
    // The cell lists sit in the same object as station and width, so the object is read a second
    // time as an element.
    const Links2D::Element e = parse_element(v, p);
    out.element = e;
    return out;
}

// The 2D flow area of storage area `name` (nullptr when it is not one).
const Area2D* area_of(const Description& d, const std::string& name) {
    // Null both for an unknown name and for a storage area without a 2D area. The pointer is
    // borrowed from the description.
    for (const StorageArea& sa : d.storage_areas)
        if (sa.name == name) return sa.area_2d.get();
    return nullptr;
}

// One element's cells on one side: cells of the area, stretches forward and apart.
void check_element(const Links2D::Element& e, const std::string& path, const Area2D* const area[2],
                   const std::string area_name[2]) {
    for (int s = 0; s < 2; ++s) {
        const std::vector<Links2D::Cell>& cells = e.side[s];
        // Tested before the area, so a side that is no 2D area is fine as long as it lists no
        // cells.
        if (cells.empty()) continue;
        const std::string sp = key(path, side_key[s]);
        if (!area[s])
            fail(sp, std::string("the ") + side_key[s] + " side of the structure is not a 2D flow area" +
                         (area_name[s].empty() ? std::string() : " (storage area \"" + area_name[s] + "\")"));
        // Virtual cells come after the real ones in the mesh numbering and cannot be linked: the
        // valid ids are 0 to n_real - 1.
        const int n = area[s]->mesh.n_real;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Links2D::Cell& c = cells[i];
            const std::string cp = idx(sp, i);
            if (c.cell < 0 || c.cell >= n)
                fail(idx(cp, 0), "cell " + std::to_string(c.cell) + " is not a cell of 2D flow area \"" + area_name[s] +
                                     "\" (0 to " + std::to_string(n - 1) + ")");
            // Written as a negation so that a comparison with NaN fails the test as well; a
            // stretch of zero length is refused.
            if (!(c.end > c.start)) fail(idx(cp, 2), "the station end must be greater than the station start");
            // Stretches must come in ascending order but may touch: 0 to 5 followed by 5 to 9
            // passes, while 4 to 9 after 0 to 5 is refused.
            if (i > 0 && c.start < cells[i - 1].end)
                fail(idx(cp, 1), "the stretch overlaps the one before it (which ends at " + std::to_string(cells[i - 1].end) + ")");
        }
    }
}

// ---- writing

hid_t ok(hid_t id, const std::string& what) {
    if (id < 0) throw std::runtime_error("HDF5 error while writing " + what);
    return id;
}

struct Column {
    const char* name;
    bool is_int;
    // Held as double for both kinds and converted when the row is packed; 32-bit integers pass
    // through a double exactly.
    std::vector<double> v;
};

// A rank-1 table of compound rows: 4-byte integers and 4-byte reals, in column order.
void table(hid_t loc, const char* name, const std::vector<Column>& cols) {
    // The row count comes from the first column, so there must be at least one column and the
    // others must be at least as long.
    const std::size_t rows = cols.front().v.size();
    const std::size_t size = 4 * cols.size();
    const hid_t t = ok(H5Tcreate(H5T_COMPOUND, size), name);
    for (std::size_t m = 0; m < cols.size(); ++m)
        ok(H5Tinsert(t, cols[m].name, 4 * m, cols[m].is_int ? H5T_STD_I32LE : H5T_IEEE_F32LE), name);
    // Room for at least one row keeps the buffer pointer valid when the table is empty; the
    // dataset then has zero rows and nothing is read from it.
    std::vector<unsigned char> buf(size * std::max<std::size_t>(rows, 1), 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t m = 0; m < cols.size(); ++m) {
            unsigned char* p = buf.data() + r * size + 4 * m;
            if (cols[m].is_int) {
                const int32_t i = static_cast<int32_t>(cols[m].v[r]);
                std::memcpy(p, &i, 4);
            } else {
                const float f = static_cast<float>(cols[m].v[r]);
                std::memcpy(p, &f, 4);
            }
        }
    const hsize_t dims[1] = {rows};
    const hid_t sp = ok(H5Screate_simple(1, dims, nullptr), name);
    const hid_t p = ok(H5Pcreate(H5P_DATASET_CREATE), name);
    H5Pset_obj_track_times(p, false);
    const hid_t d = H5Dcreate2(loc, name, t, sp, H5P_DEFAULT, p, H5P_DEFAULT);
    // The status is kept and tested after the handles are closed, so a failed create or write
    // releases them before the throw.
    herr_t e = d < 0 ? -1 : H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    if (d >= 0) H5Dclose(d);
    H5Pclose(p);
    H5Sclose(sp);
    H5Tclose(t);
    if (e < 0) throw std::runtime_error(std::string("HDF5 error while writing ") + name);
}

hid_t group(hid_t loc, const char* name) {
    const hid_t p = ok(H5Pcreate(H5P_GROUP_CREATE), name);
    H5Pset_obj_track_times(p, false);
    const hid_t g = H5Gcreate2(loc, name, H5P_DEFAULT, p, H5P_DEFAULT);
    // Closed before the result is tested, so the property list is released when the group cannot
    // be created. The group must be new: a name already taken at loc is an error.
    H5Pclose(p);
    return ok(g, name);
}

// Rows of one cells table.
struct CellRows {
    // Parallel lists, one entry per table row; add() is what keeps them equally long.
    std::vector<double> elem, grp, cell, struc, start, end;
    void add(int e, int g, int s, const Links2D::Cell& c) {
        elem.push_back(e);
        grp.push_back(g);
        cell.push_back(c.cell);
        struc.push_back(s);
        start.push_back(c.start);
        end.push_back(c.end);
    }
};

void cells_tables(hid_t loc, const CellRows rows[2], const char* elem_id, const char* group_id) {
    for (int s = 0; s < 2; ++s) {
        const CellRows& r = rows[s];
        // A side without cells gets no table, so its absence in the file means that nothing is
        // linked there.
        if (r.cell.empty()) continue;
        std::vector<Column> cols;
        // Outlets have no level below the outlet itself and pass null here, which drops the
        // element column and leaves its collected values unused.
        if (elem_id) cols.push_back({elem_id, true, r.elem});
        cols.push_back({group_id, true, r.grp});
        cols.push_back({"Cell Index", true, r.cell});
        cols.push_back({"Struct ID", true, r.struc});
        cols.push_back({"Station Start", false, r.start});
        cols.push_back({"Station End", false, r.end});
        table(loc, s == 0 ? "Upstream Cells" : "Downstream Cells", cols);
    }
}

bool links_kind(const Description& d, int k) {
    for (const Structure& s : d.structures) {
        if (!s.links_2d) continue;
        const Links2D& l = *s.links_2d;
        // The codes are 0 culverts, 1 gates, 2 flow series and 3 rating curve. The loops in
        // write_plan_2d_struc count through the same numbers, so the two must change together.
        if ((k == 0 && !l.culverts.empty()) || (k == 1 && !l.gates.empty()) || (k == 2 && l.flow_series.given) ||
            (k == 3 && l.rating_curve.given))
            return true;
    }
    return false;
}

}  // namespace links2d

using namespace json_in;
using namespace links2d;

std::shared_ptr<const Links2D> parse_links_2d(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    auto l = std::make_shared<Links2D>();
    // Absent means false. The conditional yields a temporary, whose life the const reference
    // extends to the end of the function.
    const json& v = o.contains("velocity_into_2d") ? member(o, "velocity_into_2d") : json(false);
    if (!v.is_boolean()) fail(key(path, "velocity_into_2d"), "must be true or false");
    l->velocity_into_2d = v.get<bool>();
    l->culverts = parse_groups(o, path, "culverts");
    l->gates = parse_groups(o, path, "gates");
    l->rating_curve = parse_outlet(o, path, "rating_curve");
    l->flow_series = parse_outlet(o, path, "flow_series");
    return l;
}

void check_links_2d(const Description& d) {
    for (std::size_t i = 0; i < d.structures.size(); ++i) {
        const Structure& s = d.structures[i];
        if (!s.links_2d) continue;
        const Links2D& l = *s.links_2d;
        const std::string path = key(idx("structures", i), "links_2d");
        // Just a connection has a storage area on its upstream side. For other kinds the name
        // stays empty, the area is null, and check_element refuses upstream cells.
        const std::string name[2] = {s.kind == StructureKind::connection ? s.from_storage : std::string(), s.to_storage};
        const Area2D* const area[2] = {name[0].empty() ? nullptr : area_of(d, name[0]), name[1].empty() ? nullptr : area_of(d, name[1])};
        auto groups = [&](const std::vector<std::vector<Links2D::Element>>& links, const char* k, std::size_t have,
                          auto elements, const char* what) {
            // Fewer groups than the structure has are allowed, more are not. The check matters
            // because the writer loops over the structure's own groups and would drop surplus
            // entries silently.
            if (links.size() > have)
                fail(key(path, k), "lists " + std::to_string(links.size()) + " groups; the structure has " +
                                       std::to_string(have) + " " + what + " groups");
            for (std::size_t g = 0; g < links.size(); ++g) {
                const std::string gp = idx(key(path, k), g);
                const std::size_t n = static_cast<std::size_t>(elements(g));
                // Works like the group count: a culvert with 3 barrels may list 2 elements,
                // leaving the third without cells, but not 4.
                if (links[g].size() > n)
                    fail(gp, "lists " + std::to_string(links[g].size()) + " elements; the group has " + std::to_string(n));
                for (std::size_t e = 0; e < links[g].size(); ++e) check_element(links[g][e], idx(gp, e), area, name);
            }
        };
        // The number of elements per group comes from a callback, since culverts count barrels and
        // gates count openings.
        groups(l.culverts, "culverts", s.culverts.size(), [&](std::size_t g) { return s.culverts[g].barrels; }, "culvert");
        groups(l.gates, "gates", s.gates.size(), [&](std::size_t g) { return s.gates[g].openings; }, "gate");
        if (l.rating_curve.given) {
            // Linking an outlet requires the structure to have the matching data; the link says
            // where the water goes and not how much.
            if (s.rating.empty()) fail(key(path, "rating_curve"), "the structure has no outlet rating curve");
            check_element(l.rating_curve.element, key(path, "rating_curve"), area, name);
        }
        if (l.flow_series.given) {
            if (s.flow_series.empty()) fail(key(path, "flow_series"), "the structure has no flow series");
            check_element(l.flow_series.element, key(path, "flow_series"), area, name);
        }
    }
}

std::shared_ptr<Tailwater2D> parse_tailwater_2d(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    auto t = std::make_shared<Tailwater2D>();
    auto point = [&](const char* k) {
        const json& p = need(o, path, k);
        if (!p.is_array() || p.size() != 2) fail(key(path, k), "must be [x, y]");
        return std::array<double, 2>{num(p[0], idx(key(path, k), 0)), num(p[1], idx(key(path, k), 1))};
    };
    t->from = point("from");
    t->to = point("to");
    if (o.contains("stage")) {
        const json& v = member(o, "stage");
        if (!v.is_boolean()) fail(key(path, "stage"), "must be true or false");
        // Left at the default of the type when the key is missing.
        t->stage = v.get<bool>();
    }
    return t;
}

namespace {

// The face points of a straight line inside an area, in order from its first end, the faces
// between them and the cells on either side. Each end must be a face point of the mesh and
// consecutive points on the line must share a face.
void place_internal(const Area2D& a, Tailwater2D& t, BcLine2D& l, const std::string& path) {
    const Mesh2D& m = a.mesh;
    const double dx = t.to[0] - t.from[0], dy = t.to[1] - t.from[1], len = std::hypot(dx, dy);
    // The tolerance grows with the cell size and has a floor of 1e-6: cells of 50 allow 5e-5,
    // cells of 0.5 still 1e-6.
    const double tol = 1e-6 * std::max(a.cell_size, 1.0);
    if (!(len > tol)) fail(path, "the line has no length");
    std::vector<std::pair<double, int>> on;
    for (std::size_t p = 0; p < m.points.size(); ++p) {
        const double px = m.points[p][0] - t.from[0], py = m.points[p][1] - t.from[1];
        // Projects the point on the line: along is the distance from the first end, off the signed
        // distance to the side. For the line (0, 0) to (10, 0) and the point (5, 2) they are 5 and
        // -2, so that point is not on the line.
        const double along = (px * dx + py * dy) / len, off = (px * dy - py * dx) / len;
        if (std::fabs(off) <= tol && along >= -tol && along <= len + tol) on.push_back({along, static_cast<int>(p)});
    }
    // Pairs sort by distance first, which puts the points in order from the first end whatever
    // their numbering in the mesh.
    std::sort(on.begin(), on.end());
    // The outermost points found must coincide with the ends within the tolerance; a line that
    // starts or stops inside a face is refused.
    if (on.size() < 2 || on.front().first > tol || on.back().first < len - tol)
        fail(path, "both ends must be face points of the area's mesh");
    l.face_points.clear();
    t.cells_left.clear();
    t.cells_right.clear();
    for (std::size_t k = 0; k < on.size(); ++k) {
        const int p = on[k].second;
        l.face_points.push_back(p);
        if (k == 0) continue;
        const int q = on[k - 1].second;
        int face = -1;
        // Looks for the face joining the two neighbouring points in either direction, by a scan
        // over the faces that stops at the first match.
        for (int f = 0; f < m.n_faces() && face < 0; ++f)
            if ((m.face_points[f][0] == q && m.face_points[f][1] == p) || (m.face_points[f][0] == p && m.face_points[f][1] == q))
                face = f;
        if (face < 0) fail(path, "the line leaves the faces of the mesh");
        const auto [c1, c2] = m.face_cells[static_cast<std::size_t>(face)];
        // A face with a missing or virtual cell on one side lies on the perimeter. An internal
        // line needs real cells on both sides.
        if (c1 < 0 || c2 < 0 || c1 >= m.n_real || c2 >= m.n_real) fail(path, "the line runs along the area's perimeter");
        // the cell whose centre lies to the left of the line's direction
        const Pt& o = m.centers[static_cast<std::size_t>(c1)];
        // The sign of the cross product tells the side. For a line from (0, 0) to (10, 0) and a
        // centre at (5, 3) it is 10 * 3 - 0 = 30, so c1 is on the left. The cell lists get one
        // entry per face, one fewer than the face points.
        const bool c1_left = dx * (o[1] - t.from[1]) - dy * (o[0] - t.from[0]) > 0.0;
        t.cells_left.push_back(c1_left ? c1 : c2);
        t.cells_right.push_back(c1_left ? c2 : c1);
    }
    l.length = len;
}

}  // namespace

// The description is const, but the line objects are reached through pointers and are filled in
// place. The area meshes must be built first, and the face points and stations are not available
// before this has run.
void place_tailwaters_2d(const Description& d) {
    for (std::size_t i = 0; i < d.structures.size(); ++i) {
        const Structure& s = d.structures[i];
        // A connection written as a lateral record has a side line at each end that is a 2D
        // flow area (between two of them both lines, or none when culverts alone join them).
        if (s.kind == StructureKind::connection && !s.inline_record && !(s.headwater_2d && s.headwater_2d->internal)) {
            const bool hw_2d = area_of(d, s.from_storage) != nullptr, tw_2d = area_of(d, s.to_storage) != nullptr;
            const std::string path = idx("structures", i);
            // The negations turn the pointers into truth values, so the comparison holds when
            // exactly one of the two lines is given.
            if (hw_2d && tw_2d && !s.headwater_2d != !s.tailwater_2d)
                fail(key(path, s.headwater_2d ? "tailwater_2d" : "headwater_2d"), "a connection has both lines or none");
            // Applies when exactly one end is a 2D area: the line at that end must be given.
            if (hw_2d != tw_2d && !(hw_2d ? s.headwater_2d : s.tailwater_2d))
                fail(key(path, hw_2d ? "headwater_2d" : "tailwater_2d"),
                     "a connection between a storage area and a 2D flow area needs the line of its 2D end");
        }
        // a lateral's tailwater line; a connection's headwater (from) and tailwater (to) lines
        for (Tailwater2D* t : {s.headwater_2d.get(), s.tailwater_2d.get()}) {
            if (!t) continue;
            // The role is told by pointer identity, as both lines have the same type; it selects
            // the error path and the storage area to search.
            const bool hw = t == s.headwater_2d.get();
            const std::string path = key(idx("structures", i), t->internal ? "internal_2d" : hw ? "headwater_2d" : "tailwater_2d");
            const std::string& store = hw ? s.from_storage : s.to_storage;
            const Area2D* a = store.empty() ? nullptr : area_of(d, store);
            if (!a) fail(path, hw ? "the structure's headwater (from) must be a 2D flow area"
                                  : "the structure's tailwater (to) must be a 2D flow area");
            BcLine2D l;
            l.points = {t->from, t->to};
            if (t->internal)
                place_internal(*a, *t, l, path);
            else
                place_boundary(*a, l, path);
            // The chain of faces is stretched over the crest from its first to its last station,
            // so the crest must have points. The chain's length need not equal the crest's.
            const double s0 = s.weir.crest.front().sta, s1 = s.weir.crest.back().sta;
            t->face_points = l.face_points;
            t->stations.assign(1, s0);
            double along = 0;
            for (std::size_t k = 1; k < l.face_points.size(); ++k) {
                const Pt& p = a->mesh.points[static_cast<std::size_t>(l.face_points[k - 1])];
                const Pt& q = a->mesh.points[static_cast<std::size_t>(l.face_points[k])];
                along += std::hypot(q[0] - p[0], q[1] - p[1]);
                // Stations follow the share of the chain's length. A crest from 100 to 300 and
                // points at 0, 25 and 100 of 100 give 100, 150 and 300. The last one is set to the
                // crest end directly, so rounding in the sum cannot move it.
                t->stations.push_back(k + 1 == l.face_points.size() ? s1 : s0 + (s1 - s0) * along / l.length);
            }
        }
    }
}

void write_plan_2d_struc(const PlanModel& m, int64_t geometry) {
    const Description& d = m.d;
    bool any = false;
    for (const Structure& s : d.structures) any = any || s.links_2d != nullptr;
    // Without links on a structure nothing is created, not even the group.
    if (!any) return;
    const hid_t geo = static_cast<hid_t>(geometry);
    const hid_t st = group(geo, "Structures");
    try {
        // one row per structure, in description order
        Column snn{"SNN ID", true, {}}, vel{"LW Velocity Into 2D", true, {}};
        for (std::size_t i = 0; i < d.structures.size(); ++i) {
            // Structures without links get a row too, so that the structure's index in the
            // description is its row here; "Struct ID" in the other tables relies on this.
            snn.v.push_back(m.structures[i].node);
            vel.v.push_back(d.structures[i].links_2d && d.structures[i].links_2d->velocity_into_2d ? 1 : 0);
        }
        table(st, "Attributes", {snn, vel});

        // culvert groups and gate groups: every group of a structure with links of the kind
        for (int k = 0; k < 2; ++k) {
            if (!links_kind(d, k)) continue;
            const bool cuv = k == 0;
            const hid_t kg = group(st, cuv ? "Culvert Groups" : "Gate Groups");
            // Both tables grow across structures, and their current size is the id of the next
            // row. A group refers to its structure and an element to its group.
            Column grp_struc{"Struct ID", true, {}}, elem_grp{cuv ? "Culv Group ID" : "Gate Group ID", true, {}};
            CellRows rows[2];
            for (std::size_t i = 0; i < d.structures.size(); ++i) {
                const Structure& s = d.structures[i];
                if (!s.links_2d) continue;
                const auto& links = cuv ? s.links_2d->culverts : s.links_2d->gates;
                // A structure without links of this kind adds no groups. One with links adds its
                // full set, including groups and elements that were not listed.
                if (links.empty()) continue;
                const std::size_t groups = cuv ? s.culverts.size() : s.gates.size();
                for (std::size_t g = 0; g < groups; ++g) {
                    const int grow = static_cast<int>(grp_struc.v.size());
                    grp_struc.v.push_back(static_cast<double>(i));
                    const int n = cuv ? s.culverts[g].barrels : s.gates[g].openings;
                    for (int e = 0; e < n; ++e) {
                        const int erow = static_cast<int>(elem_grp.v.size());
                        elem_grp.v.push_back(grow);
                        // The element already has its row at this point and just gets no cells.
                        // With one group of 3 barrels and 2 listed, the barrel table has rows 0 to
                        // 2, and the cell tables refer to 0 and 1.
                        if (g >= links.size() || static_cast<std::size_t>(e) >= links[g].size()) continue;
                        for (int sd = 0; sd < 2; ++sd)
                            for (const Links2D::Cell& c : links[g][static_cast<std::size_t>(e)].side[sd])
                                rows[sd].add(erow, grow, static_cast<int>(i), c);
                    }
                }
            }
            table(kg, "Attributes", {grp_struc});
            const hid_t eg = group(kg, cuv ? "Barrels" : "Openings");
            table(eg, "Attributes", {elem_grp});
            cells_tables(eg, rows, cuv ? "Barrel ID" : "Opening ID", cuv ? "Culv Group ID" : "Gate Group ID");
            H5Gclose(eg);
            H5Gclose(kg);
        }

        // outlets: one row per linked outlet; its id is its row (every row is a lateral structure's)
        for (int k = 2; k < 4; ++k) {
            if (!links_kind(d, k)) continue;
            const bool ts = k == 2;
            const hid_t kg = group(st, ts ? "Outlet Time Series" : "Outlet Rating Curves");
            Column struc{"Struct ID", true, {}}, sta{"Station", false, {}}, width{"Width", false, {}};
            CellRows rows[2];
            for (std::size_t i = 0; i < d.structures.size(); ++i) {
                const Structure& s = d.structures[i];
                if (!s.links_2d) continue;
                const Links2D::Outlet& o = ts ? s.links_2d->flow_series : s.links_2d->rating_curve;
                if (!o.given) continue;
                // Taken before the row is appended, so it is the outlet's own row number, the
                // value the cell tables carry as "Outlet ID".
                const int row = static_cast<int>(struc.v.size());
                struc.v.push_back(static_cast<double>(i));
                sta.v.push_back(o.station);
                width.v.push_back(o.width);
                for (int sd = 0; sd < 2; ++sd)
                    for (const Links2D::Cell& c : o.element.side[sd]) rows[sd].add(0, row, static_cast<int>(i), c);
            }
            table(kg, "Attributes", {struc, sta, width});
            // The null element name matches the 0 passed to add() above: the outlet tables have no
            // element column.
            cells_tables(kg, rows, nullptr, "Outlet ID");
            H5Gclose(kg);
        }
    } catch (...) {
        // Releases the top group before the error travels on to the caller; rows already written
        // stay in the file.
        H5Gclose(st);
        throw;
    }
    H5Gclose(st);
}

}  // namespace wep::planbuilder
