// The 2D content of the plan HDF5 file, in the plan's units, ids 0-based:
//   /Plan Data/Plan Parameters          run-wide and per-area 2D attributes (per-area
//                                       arrays list the 2D areas in storage-area order)
//   /Geometry/2D Flow Areas/<area>      the mesh and its sub-grid tables
//   /Geometry/Boundary Condition Lines  "Attributes", "External Faces", "Internal Cells"
//   /Event Conditions/Unsteady/Boundary Conditions/
//       Flow Hydrographs, Stage Hydrographs, Normal Depths, Rating Curves,
//       Precipitation Hydrographs       one dataset per line (or area), named
//                                       "SA: <area> BCLine: <line>" ("SA: <area>
//                                       Precipitation"), with its "Node Index"
// Written from the file layout alone; nothing here is shared with the engine's readers.
#include <hdf5.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_2d_reach.h"
#include "planbuilder/plan_writer.h"

namespace wep::planbuilder {

namespace {

// Writes the 2D flow areas of a plan model into an HDF5 file that is already open. The entry point
// at the end collects the storage areas that carry a 2D area into a list, and the parameter, mesh,
// line and series writers walk that list in the same order, which keeps per-area arrays and line
// ids in step. Handles are held by a small scope guard, and a failed identifier raises a runtime
// error that ends the export midway. The plan parameter and boundary condition groups must exist
// beforehand, while the geometry groups are created on demand.
constexpr float undefined_real = 3.4e38f;

// Passes a non-negative id through and throws otherwise. herr_t results go through it as well,
// since HDF5 signals failure there with a negative value too.
hid_t ok(hid_t id, const std::string& what) {
    if (id < 0) throw std::runtime_error("HDF5 error while writing " + what);
    return id;
}

// An identifier closed when it leaves scope.
struct Id {
    hid_t id;
    // The closing function is stored with the id because HDF5 needs a different one for groups,
    // datasets, types, spaces and property lists.
    herr_t (*close)(hid_t);
    Id(hid_t i, herr_t (*c)(hid_t), const std::string& what) : id(ok(i, what)), close(c) {}
    // The moved-from object gets -1 so that its destructor skips the close; otherwise the same id
    // would be closed twice.
    Id(Id&& o) noexcept : id(o.id), close(o.close) { o.id = -1; }
    Id(const Id&) = delete;
    Id& operator=(const Id&) = delete;
    ~Id() {
        if (id >= 0) close(id);
    }
    operator hid_t() const { return id; }
};

// Builds a creation property list with object time tracking off, so the objects made with it carry
// no time stamps that would differ between runs.
Id untimed(hid_t cls) {
    Id p(H5Pcreate(cls), H5Pclose, "a property list");
    ok(H5Pset_obj_track_times(p, false), "a property list");
    return p;
}

Id open_or_create(hid_t loc, const std::string& name) {
    // An existing link is opened as a group. The name must be a single step below loc, because the
    // default link properties create no intermediate groups.
    if (H5Lexists(loc, name.c_str(), H5P_DEFAULT) > 0) return Id(H5Gopen2(loc, name.c_str(), H5P_DEFAULT), H5Gclose, name);
    const Id p = untimed(H5P_GROUP_CREATE);
    return Id(H5Gcreate2(loc, name.c_str(), H5P_DEFAULT, p, H5P_DEFAULT), H5Gclose, name);
}

template <class T>
hid_t file_type() {
    // File types are fixed to little-endian layouts whatever the host, while memory_type gives the
    // host's own layout; HDF5 converts between the two on writing. A type other than double or
    // float is treated as a 32-bit integer.
    if constexpr (std::is_same_v<T, double>) return H5T_IEEE_F64LE;
    else if constexpr (std::is_same_v<T, float>) return H5T_IEEE_F32LE;
    else return H5T_STD_I32LE;
}
template <class T>
hid_t memory_type() {
    if constexpr (std::is_same_v<T, double>) return H5T_NATIVE_DOUBLE;
    else if constexpr (std::is_same_v<T, float>) return H5T_NATIVE_FLOAT;
    else return H5T_NATIVE_INT;
}

// A dataset of rows x cols values (cols 0: rank 1).
template <class T>
void dataset(hid_t loc, const std::string& name, const std::vector<T>& v, std::size_t cols) {
    // With columns, the row count is the number of values divided by cols, so the vector must hold
    // whole rows: 10 values with cols 2 make 5 x 2. With cols 0 the rank is 1 and the second
    // extent is ignored.
    const hsize_t dims[2] = {cols == 0 ? v.size() : v.size() / cols, cols};
    const Id sp(H5Screate_simple(cols == 0 ? 1 : 2, dims, nullptr), H5Sclose, name);
    const Id p = untimed(H5P_DATASET_CREATE);
    const Id d(H5Dcreate2(loc, name.c_str(), file_type<T>(), sp, H5P_DEFAULT, p, H5P_DEFAULT), H5Dclose, name);
    // An empty vector still leaves a dataset with zero rows, so its name is present in the file;
    // there is just nothing to write.
    if (!v.empty()) ok(H5Dwrite(d, memory_type<T>(), H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), name);
}

// An attribute of n values (scalar when n is 0).
template <class T>
void attribute(hid_t obj, const std::string& name, const std::vector<T>& v, bool scalar) {
    const hsize_t n = v.size();
    // The shape follows the flag and not the number of values: one value with the flag off gives
    // an array of length 1. With the flag on, v must hold a value for the scalar.
    const Id sp(scalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr), H5Sclose, name);
    const Id a(H5Acreate2(obj, name.c_str(), file_type<T>(), sp, H5P_DEFAULT, H5P_DEFAULT), H5Aclose, name);
    if (!v.empty()) ok(H5Awrite(a, memory_type<T>(), v.data()), name);
}
template <class T>
void scalar(hid_t obj, const std::string& name, T v) {
    attribute<T>(obj, name, {v}, true);
}

// Fixed-length texts of width `width`, blank-padded; scalar when there is one and `one`.
void texts(hid_t obj, const std::string& name, const std::vector<std::string>& v, std::size_t width, bool one) {
    const Id t(H5Tcopy(H5T_C_S1), H5Tclose, name);
    ok(H5Tset_size(t, width), name);
    ok(H5Tset_strpad(t, H5T_STR_SPACEPAD), name);
    const hsize_t n = v.size();
    const Id sp(one ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr), H5Sclose, name);
    const Id a(H5Acreate2(obj, name.c_str(), t, sp, H5P_DEFAULT, H5P_DEFAULT), H5Aclose, name);
    std::string buf;
    // Longer texts are cut to the width. The min keeps the unsigned subtraction from wrapping in
    // that case. With width 5, "True" becomes "True " and "False" stays as it is, so entry i
    // starts at byte 5 * i.
    for (const std::string& s : v) buf += s.substr(0, width) + std::string(width - std::min(width, s.size()), ' ');
    ok(H5Awrite(a, t, buf.data()), name);
}
// The type is exactly as wide as the text. HDF5 refuses a string size of 0, so an empty text is
// stored as one blank.
void text(hid_t obj, const std::string& name, const std::string& v) { texts(obj, name, {v}, std::max<std::size_t>(1, v.size()), true); }
void switch_text(hid_t obj, const std::string& name, bool v) { text(obj, name, v ? "True" : "False"); }

// For a text of blanks alone the search returns npos, and npos + 1 wraps to 0, which gives an
// empty result.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// ---- the mesh and its tables

void write_mesh(hid_t areas, const std::string& name, const Area2D& a) {
    const Mesh2D& m = a.mesh;
    const Id g(open_or_create(areas, name));
    std::vector<double> xy;
    std::vector<float> area;
    // Runs over the real cells and the virtual ones behind them, so row numbers here are the cell
    // ids used by the other tables of the area.
    for (int c = 0; c < m.n_cells(); ++c) {
        xy.push_back(m.centers[static_cast<std::size_t>(c)][0]);
        xy.push_back(m.centers[static_cast<std::size_t>(c)][1]);
        area.push_back(static_cast<float>(m.areas[static_cast<std::size_t>(c)]));
    }
    dataset(g, "Cells Center Coordinate", xy, 2);
    dataset(g, "Cells Surface Area", area, 0);
    xy.clear();
    for (const Pt& p : m.points) xy.push_back(p[0]), xy.push_back(p[1]);
    dataset(g, "FacePoints Coordinate", xy, 2);

    std::vector<float> normals;
    std::vector<int> ends;
    for (const auto& [p, q] : m.face_points) {
        const Pt& A = m.points[static_cast<std::size_t>(p)];
        const Pt& B = m.points[static_cast<std::size_t>(q)];
        const double dx = B[0] - A[0], dy = B[1] - A[1], len = std::hypot(dx, dy);
        // The normal is the direction from p to q turned a quarter to the right, (dy, -dx) / len.
        // For p = (0, 0) and q = (3, 4) the row is 0.8, -0.6, 5. Swapping the end points would
        // flip the normal, so the order of the pair must match the one written to the face point
        // indexes below.
        normals.push_back(static_cast<float>(dy / len));
        normals.push_back(static_cast<float>(-dx / len));
        normals.push_back(static_cast<float>(len));
        ends.push_back(p);
        ends.push_back(q);
    }
    dataset(g, "Faces NormalUnitVector and Length", normals, 3);
    dataset(g, "Faces FacePoint Indexes", ends, 2);

    // per cell: faces with orientations, and face points padded with -1
    std::size_t width = 2;
    // The table is as wide as the cell with the most points, and at least 2. With cells of 4, 5
    // and 2 points the width is 5, and the last row is its two points followed by three times -1.
    for (const auto& cp : m.cell_points) width = std::max(width, cp.size());
    std::vector<int> info, values, corners;
    for (int c = 0; c < m.n_cells(); ++c) {
        const auto& cf = m.cell_faces[static_cast<std::size_t>(c)];
        // An info row is the first row in the values table and the number of rows. It must be
        // taken before the faces are appended, and the size is halved because a face takes two
        // numbers. Two cells with 4 and 3 faces give (0, 4) and (4, 3).
        info.push_back(static_cast<int>(values.size() / 2));
        info.push_back(static_cast<int>(cf.size()));
        for (const auto& [f, o] : cf) values.push_back(f), values.push_back(o);
        const auto& cp = m.cell_points[static_cast<std::size_t>(c)];
        for (std::size_t k = 0; k < width; ++k) corners.push_back(k < cp.size() ? cp[k] : -1);
    }
    dataset(g, "Cells Face and Orientation Info", info, 2);
    dataset(g, "Cells Face and Orientation Values", values, 2);
    dataset(g, "Cells FacePoint Indexes", corners, width);

    // per face point: faces with orientations, and cells
    std::vector<int> finfo, fvalues, cinfo, cvalues;
    for (std::size_t p = 0; p < m.points.size(); ++p) {
        finfo.push_back(static_cast<int>(fvalues.size() / 2));
        finfo.push_back(static_cast<int>(m.point_faces[p].size()));
        for (const auto& [f, o] : m.point_faces[p]) fvalues.push_back(f), fvalues.push_back(o);
        // The cell list has one number per entry, so the offset is the plain size here, unlike the
        // halved one for the faces above.
        cinfo.push_back(static_cast<int>(cvalues.size()));
        cinfo.push_back(static_cast<int>(m.point_cells[p].size()));
        for (int c : m.point_cells[p]) cvalues.push_back(c);
    }
    dataset(g, "FacePoints Face and Orientation Info", finfo, 2);
    dataset(g, "FacePoints Face and Orientation Values", fvalues, 2);
    dataset(g, "FacePoints Cell Info", cinfo, 2);
    dataset(g, "FacePoints Cell Index Values", cvalues, 0);

    // sub-grid tables; virtual cells have none
    std::vector<int> vinfo;
    std::vector<float> vvalues;
    for (int c = 0; c < m.n_cells(); ++c) {
        vinfo.push_back(static_cast<int>(vvalues.size() / 2));
        // A virtual cell still gets an info row, with count 0, so that row c keeps belonging to
        // cell c. The tables are indexed for real cells alone, hence the skip before the lookup.
        if (c >= m.n_real) {
            vinfo.push_back(0);
            continue;
        }
        const CellTable& t = a.cell_tables[static_cast<std::size_t>(c)];
        vinfo.push_back(static_cast<int>(t.size()));
        for (const auto& r : t) vvalues.push_back(static_cast<float>(r[0])), vvalues.push_back(static_cast<float>(r[1]));
    }
    dataset(g, "Cells Volume Elevation Info", vinfo, 2);
    dataset(g, "Cells Volume Elevation Values", vvalues, 2);
    std::vector<int> ainfo;
    std::vector<float> avalues;
    for (const FaceTable& t : a.face_tables) {
        // A face table row has four values, so the offset is the size over 4. After a first table
        // of 3 rows, 12 values are stored and the next table starts at row 3.
        ainfo.push_back(static_cast<int>(avalues.size() / 4));
        ainfo.push_back(static_cast<int>(t.size()));
        for (const auto& r : t)
            for (double v : r) avalues.push_back(static_cast<float>(v));
    }
    dataset(g, "Faces Area Elevation Info", ainfo, 2);
    dataset(g, "Faces Area Elevation Values", avalues, 4);
}

// ---- compound tables of the boundary-condition lines

struct Field {
    // Borrowed and not copied, so the text must outlive the field list; the lists here use string
    // literals.
    const char* name;
    bool is_text;  // else int (ints) or real
    bool is_int;
    // Counts for texts alone; a number takes 4 bytes whatever is given here.
    std::size_t width;
};

// Rows of a compound table; texts and numbers held per field, row by row.
void compound(hid_t loc, const std::string& name, const std::vector<Field>& fields,
              const std::vector<std::vector<std::string>>& text_cols, const std::vector<std::vector<double>>& num_cols,
              std::size_t rows) {
    std::size_t size = 0;
    std::vector<std::size_t> offs;
    // Fields are packed without gaps. The line attributes with widths 32, 16 and 12 and one real
    // get the offsets 0, 32, 48 and 60, and a row of 64 bytes.
    for (const Field& f : fields) offs.push_back(size), size += f.is_text ? f.width : 4;
    const Id t(H5Tcreate(H5T_COMPOUND, size), H5Tclose, name);
    std::vector<hid_t> strs;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        hid_t ft = fields[k].is_int ? H5T_NATIVE_INT : H5T_NATIVE_FLOAT;
        if (fields[k].is_text) {
            ft = ok(H5Tcopy(H5T_C_S1), name);
            H5Tset_size(ft, fields[k].width);
            H5Tset_strpad(ft, H5T_STR_SPACEPAD);
            // Copied string types are collected for closing at the end; the built-in number types
            // belong to the library and must not be closed.
            strs.push_back(ft);
        }
        ok(H5Tinsert(t, fields[k].name, offs[k], ft), name);
    }
    // Filling with blanks gives the padding for texts shorter than their field. Number fields are
    // overwritten in full.
    std::vector<char> buf(size * rows, ' ');
    // Text and number columns come in separate lists, each in field order, so two counters track
    // the next column of each kind. A text field moves ti on and a number field moves ni.
    std::size_t ti = 0, ni = 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        for (std::size_t r = 0; r < rows; ++r) {
            char* at = buf.data() + r * size + offs[k];
            if (fields[k].is_text) {
                const std::string& s = text_cols[ti][r];
                // Copies no more than the field holds; a longer text would run into the next field
                // of the row.
                std::memcpy(at, s.data(), std::min(s.size(), fields[k].width));
            } else if (fields[k].is_int) {
                // Integers travel as doubles so that one list can hold both kinds of number; a
                // 32-bit integer survives that exactly.
                const int v = static_cast<int>(num_cols[ni][r]);
                std::memcpy(at, &v, 4);
            } else {
                const float v = static_cast<float>(num_cols[ni][r]);
                std::memcpy(at, &v, 4);
            }
        }
        fields[k].is_text ? ++ti : ++ni;
    }
    const hsize_t n = rows;
    const Id sp(H5Screate_simple(1, &n, nullptr), H5Sclose, name);
    const Id p = untimed(H5P_DATASET_CREATE);
    const Id d(H5Dcreate2(loc, name.c_str(), t, sp, H5P_DEFAULT, p, H5P_DEFAULT), H5Dclose, name);
    if (rows > 0) ok(H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()), name);
    for (hid_t s : strs) H5Tclose(s);
}

struct AreaRef {
    // Borrowed from the plan model, which must stay alive while the list is in use.
    const Area2D* a;
    std::string name;  // storage-area name
    int node;
};

void write_line_tables(hid_t geo, const std::vector<AreaRef>& areas) {
    std::vector<std::string> names, sa, type;
    std::vector<double> length;
    std::vector<double> ext_id, ext_face, ext_s0, ext_s1, int_id, int_cell, int_s0, int_s1;
    for (const AreaRef& r : areas)
        for (const BcLine2D& l : r.a->lines) {
            // The id is the row this line is about to take in the attributes, so it runs on across
            // areas: after an area with two lines, the next area starts at 2. Both detail tables
            // refer to it.
            const double id = static_cast<double>(names.size());
            names.push_back(l.name);
            sa.push_back(r.name);
            type.push_back(l.is_boundary() ? "External" : "Internal");
            length.push_back(l.length);
            double s = 0;
            for (int f : l.faces) {
                const auto [p, q] = r.a->mesh.face_points[static_cast<std::size_t>(f)];
                const Pt& A = r.a->mesh.points[static_cast<std::size_t>(p)];
                const Pt& B = r.a->mesh.points[static_cast<std::size_t>(q)];
                const double len = std::hypot(B[0] - A[0], B[1] - A[1]);
                // Stations add up along the chain, so the faces must be in line order. Faces 10
                // and 5 long give 0 to 10 and 10 to 15.
                ext_id.push_back(id), ext_face.push_back(f), ext_s0.push_back(s), ext_s1.push_back(s + len);
                s += len;
            }
            for (const auto& sp : l.spans)
                int_id.push_back(id), int_cell.push_back(sp.cell), int_s0.push_back(sp.start), int_s1.push_back(sp.end);
        }
    // Without lines the group is not created at all. Once there is one, both detail tables are
    // written, even with zero rows.
    if (names.empty()) return;
    const Id g(open_or_create(geo, "Boundary Condition Lines"));
    compound(g, "Attributes", {{"Name", true, false, 32}, {"SA-2D", true, false, 16}, {"Type", true, false, 12}, {"Length", false, false, 4}},
             {names, sa, type}, {length}, names.size());
    const std::vector<Field> rows = {{"BC Line ID", false, true, 4}, {"Face Index", false, true, 4}, {"Station Start", false, false, 4},
                                     {"Station End", false, false, 4}};
    compound(g, "External Faces", rows, {}, {ext_id, ext_face, ext_s0, ext_s1}, ext_id.size());
    // Same layout with the second field renamed, since the detail rows differ just in what that
    // number refers to.
    std::vector<Field> cells = rows;
    cells[1].name = "Cell Index";
    compound(g, "Internal Cells", cells, {}, {int_id, int_cell, int_s0, int_s1}, int_id.size());
}

// ---- boundary series

std::vector<float> pairs(const std::vector<std::pair<double, double>>& v, bool hours) {
    std::vector<float> out;
    // Series times go from hours to days, so 6 h is stored as 0.25. For rating curves the flag is
    // off and the first value stays unchanged.
    for (const auto& [t, x] : v) out.push_back(static_cast<float>(hours ? t / 24.0 : t)), out.push_back(static_cast<float>(x));
    return out;
}

void write_series(hid_t bc, const std::vector<AreaRef>& areas) {
    using K = BcLine2D::Kind;
    for (const AreaRef& r : areas) {
        const std::string sa = "SA: " + trimmed(r.name);
        for (const BcLine2D& l : r.a->lines) {
            // Flow and internal flow lines both reach the last branch and share one group.
            const char* group = l.kind == K::stage ? "Stage Hydrographs"
                                : l.kind == K::normal_depth ? "Normal Depths"
                                : l.kind == K::rating_curve ? "Rating Curves"
                                                           : "Flow Hydrographs";
            const Id g(open_or_create(bc, group));
            // The name is the dataset's key in its group. Two lines with equal names in one area
            // and group would make the second creation fail and end the export with an error.
            const std::string dn = sa + " BCLine: " + l.name;
            if (l.kind == K::normal_depth) dataset(g, dn, std::vector<float>{static_cast<float>(l.slope)}, 0);
            else if (l.kind == K::rating_curve) dataset(g, dn, pairs(l.rating, false), 2);
            else dataset(g, dn, pairs(l.series, true), 2);
            // The dataset writer closes its handle before returning, so the dataset is opened
            // again to attach attributes.
            const Id d(H5Dopen2(g, dn.c_str(), H5P_DEFAULT), H5Dclose, dn);
            scalar<int>(d, "Node Index", r.node);
            text(d, "BC Line", l.name);
            if (l.kind == K::flow || l.kind == K::internal_flow) {
                switch_text(d, "Check TW Stage", l.check_tw);
                if (l.eg_slope) scalar<float>(d, "EG Slope For Distributing Flow", static_cast<float>(*l.eg_slope));
            }
            // A fixed width of 5 gives both answers the same string type, unlike the switch texts,
            // whose type is as wide as the word.
            if (l.kind == K::stage) texts(d, "Use Initial Stage", {l.use_initial_stage ? "True" : "False"}, 5, true);
            if (l.kind == K::normal_depth) scalar<float>(d, "BC Line WS", undefined_real);
            if (l.is_boundary()) attribute<int>(d, "Face Point Indexes", l.face_points, false);
            // One share of 1 per face of the line, so the array is as long as the line's face
            // list.
            if (l.kind == K::flow) attribute<float>(d, "Face Fraction", std::vector<float>(l.faces.size(), 1.0f), false);
        }
        if (!r.a->precipitation.empty()) {
            const Id g(open_or_create(bc, "Precipitation Hydrographs"));
            const std::string dn = sa + " Precipitation";
            dataset(g, dn, pairs(r.a->precipitation, true), 2);
            const Id d(H5Dopen2(g, dn.c_str(), H5P_DEFAULT), H5Dclose, dn);
            scalar<int>(d, "Node Index", r.node);
        }
    }
}

// ---- run parameters

void write_parameters(hid_t par, const Description& d, const std::vector<AreaRef>& areas) {
    // A plan without 2D settings still gets the full set of attributes, from the defaults of the
    // settings type.
    const Settings2D s = d.settings_2d ? *d.settings_2d : Settings2D{};
    scalar<int>(par, "2D Cores", s.cores);
    scalar<int>(par, "1D2D MaxIter", s.max_iterations_1d2d);
    scalar<float>(par, "1D2D WS Tolerance", static_cast<float>(s.ws_tolerance_1d2d));
    scalar<float>(par, "1D2D Flow Tolerance", static_cast<float>(s.flow_tolerance_1d2d));
    scalar<float>(par, "1D2D Minimum Flow Tolerance",
                  s.min_flow_tolerance_1d2d ? static_cast<float>(*s.min_flow_tolerance_1d2d) : undefined_real);
    std::vector<std::string> eq, check;
    std::vector<int> iters, slices;
    std::vector<float> theta, warm, wst, volt, ramp, frac, mix, lat;
    bool coriolis = false, all_checked = true;
    // Optional numbers that were not given are written as the marker value, which keeps the
    // per-area arrays at one entry per area.
    auto opt = [](const std::optional<double>& v) { return v ? static_cast<float>(*v) : undefined_real; };
    for (const AreaRef& r : areas) {
        const Params2D& q = r.a->params;
        eq.push_back(q.equation_set);
        iters.push_back(q.max_iterations);
        theta.push_back(static_cast<float>(q.theta));
        warm.push_back(static_cast<float>(q.theta_warmup));
        slices.push_back(q.time_slices);
        wst.push_back(static_cast<float>(q.ws_tolerance));
        volt.push_back(static_cast<float>(q.volume_tolerance));
        ramp.push_back(opt(q.ramp_up_hours));
        frac.push_back(opt(q.bc_ramp_up_fraction));
        mix.push_back(opt(q.mixing));
        lat.push_back(q.latitude ? static_cast<float>(*q.latitude) : 0.0f);
        // One switch serves the whole run: a single area with a latitude turns it on, and areas
        // without one are listed with latitude 0.
        coriolis = coriolis || q.latitude.has_value();
        check.push_back(q.volume_check ? "True" : "False");
        all_checked = all_checked && q.volume_check;
    }
    texts(par, "2D Equation Set", eq, 12, false);
    attribute(par, "2D Maximum Iterations", iters, false);
    attribute(par, "2D Theta", theta, false);
    attribute(par, "2D Theta Warmup", warm, false);
    attribute(par, "2D Number of Time Slices", slices, false);
    attribute(par, "2D Water Surface Tolerance", wst, false);
    attribute(par, "2D Volume Tolerance", volt, false);
    attribute(par, "2D Initial Conditions Ramp Up Time (hrs)", ramp, false);
    attribute(par, "2D Boundary Condition Ramp Up Fraction", frac, false);
    attribute(par, "2D Eddy Viscosity Transverse Mixing Coefficient", mix, false);
    switch_text(par, "2D Coriolis", coriolis);
    attribute(par, "2D Latitude for Coriolis", lat, false);
    switch_text(par, "HDF Write Face Node Velocities", s.face_point_velocities);
    // every area checked: the switch; otherwise one 5-character text per area
    if (all_checked) switch_text(par, "2D Boundary Condition Volume Check", true);
    else texts(par, "2D Boundary Condition Volume Check", check, 5, false);
}

}  // namespace

void write_plan_2d(const PlanModel& m, int64_t file) {
    std::vector<AreaRef> areas;
    // The description's storage areas and the model's storages are read with the same index, so
    // the two lists must be parallel. The order built here becomes the order of the per-area
    // arrays.
    for (std::size_t s = 0; s < m.d.storage_areas.size(); ++s)
        if (m.d.storage_areas[s].area_2d)
            areas.push_back({m.d.storage_areas[s].area_2d.get(), m.d.storage_areas[s].name, m.storages[s].node});
    if (areas.empty()) return;
    // The file handle stays the caller's; it is not wrapped in a guard and so is not closed here.
    const hid_t f = file;
    {
        // Opened and not created: if the group is absent the export stops with an error before
        // anything is written.
        const Id par(H5Gopen2(f, "Plan Data/Plan Parameters", H5P_DEFAULT), H5Gclose, "Plan Parameters");
        write_parameters(par, m.d, areas);
    }
    const Id geo(open_or_create(f, "Geometry"));
    {
        const Id g(open_or_create(geo, "2D Flow Areas"));
        for (const AreaRef& r : areas) {
            write_mesh(g, trimmed(r.name), *r.a);
            // Must follow the mesh, which creates the area's group; this call opens that group by
            // the same trimmed name.
            write_reach_connections(m, g, trimmed(r.name), *r.a);
        }
    }
    write_line_tables(geo, areas);
    const Id bc(H5Gopen2(f, "Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT), H5Gclose, "Boundary Conditions");
    write_series(bc, areas);
}

}  // namespace wep::planbuilder
