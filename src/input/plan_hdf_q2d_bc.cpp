// Boundary conditions of the 2D flow areas in the plan HDF5 file: flow lines (along the
// boundary faces, or lines of cells inside an area), stage, normal-depth and rating-curve
// lines and precipitation; their placement on the meshes; the overlap test of each area.
//
// Every group of "Event Conditions"/"Unsteady"/"Boundary Conditions" is walked twice:
// once to count the lines of each area (so each line array is made once, at its final
// size), once to read them. Hydrographs are appended to mod_un_data::hydro_a: all 2D
// flow lines, then the stage lines, then the precipitation series.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_q2d.h"
#include "state/plan_hdf_values.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/pump_storage.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

const HdfReader rd = HdfReader::with_closing("READ_UN_Q2D_BC", "Check that all of the boundary conditions appear correct");

constexpr double no_cell_z = undefined_d;
constexpr float fraction_round_off = 1.0e-5f;  // a fraction may stray this far outside 0..1

// The group `name` of loc: absent (or not a group) gives 0, a group that cannot be opened -1.
hid_t optional_group(hid_t loc, const char* name) {
    if (hdf_link_exists(loc, name) <= 0 || hdf_object_type(loc, name) != H5O_TYPE_GROUP) return 0;
    const hid_t g = H5Gopen2(loc, name, H5P_DEFAULT);
    return g < 0 ? -1 : g;
}

// The BC line tables of "Geometry"/"Boundary Condition Lines".
struct LineTables {
    std::vector<std::string> name, area, type;
    std::vector<float> length;
    std::vector<q2d_internal_row> internal;
};

std::vector<std::string> text_column(hid_t t, const char* field, int32_t n) {
    return hdf_read_compound_string(t, field, n, hdf_get_compound_string_len(t, field));
}

LineTables read_line_tables(hid_t file) {
    LineTables lt;
    const HdfId geo = rd.group(file, "Geometry");
    if (!rd.exists(geo, "Boundary Condition Lines")) return lt;
    const HdfId g = rd.group(geo, "Boundary Condition Lines");
    if (!rd.exists(g, "Attributes")) return lt;
    const HdfId at = rd.dataset(g, "Attributes");
    const int32_t n = rd.table_rows(at);
    if (n < 1) return lt;
    lt.name = text_column(at, "Name", n);
    lt.area = text_column(at, "SA-2D", n);
    lt.type = text_column(at, "Type", n);
    lt.length.resize(static_cast<std::size_t>(n));
    hdf_read_compound_real(at, "Length", lt.length.data(), n);
    if (rd.exists(g, "External Faces")) {
        // read and checked for shape; the faces of a line come from its face points
        const HdfId ex = rd.dataset(g, "External Faces");
        const int32_t r = rd.table_rows(ex);
        std::vector<int32_t> iv(static_cast<std::size_t>(r));
        std::vector<float> rv(static_cast<std::size_t>(r));
        hdf_read_compound_integer(ex, "BC Line ID", iv.data(), r);
        hdf_read_compound_integer(ex, "Face Index", iv.data(), r);
        hdf_read_compound_real(ex, "Station Start", rv.data(), r);
        hdf_read_compound_real(ex, "Station End", rv.data(), r);
    }
    if (rd.exists(g, "Internal Cells")) {
        const HdfId ic = rd.dataset(g, "Internal Cells");
        const int32_t r = rd.table_rows(ic);
        std::vector<int32_t> id(static_cast<std::size_t>(r)), cell(static_cast<std::size_t>(r));
        std::vector<float> s0(static_cast<std::size_t>(r)), s1(static_cast<std::size_t>(r));
        hdf_read_compound_integer(ic, "BC Line ID", id.data(), r);
        hdf_read_compound_integer(ic, "Cell Index", cell.data(), r);
        hdf_read_compound_real(ic, "Station Start", s0.data(), r);
        hdf_read_compound_real(ic, "Station End", s1.data(), r);
        // a row names one of the lines of "Attributes" and a cell (its range in the mesh
        // is checked where the line is placed)
        for (std::size_t k = 0; k < id.size(); ++k) {
            const std::string row = hdf_dataset_label(ic) + " row " + std::to_string(k);
            if (id[k] < 0 || id[k] >= n)
                rd.fail(row + ": \"BC Line ID\" " + std::to_string(id[k]) + " is not a line of \"Attributes\" (0 to " +
                        std::to_string(n - 1) + ")");
            if (cell[k] < 0 || cell[k] == std::numeric_limits<int32_t>::max())
                rd.fail(row + ": \"Cell Index\" " + std::to_string(cell[k]) + " is not a cell");
            lt.internal.push_back({id[k] + 1, cell[k] + 1, s0[k], s1[k]});
        }
    }
    return lt;
}

// A member of a boundary group that belongs to a 2D area: the open dataset, its node and
// its area. `area` is 0 for a member that the filter does not take.
struct Member {
    HdfId dset;
    int32_t node = 0, area = 0;
};
Member take(hid_t g, const std::string& name) {
    Member m;
    if (name.empty() || hdf_object_type(g, name) != H5O_TYPE_DATASET) return m;
    HdfId d(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
    if (d < 0) return m;
    int32_t node = 0;
    if (!hdf_attr_read_int(d, "Node Index", node) || node == 0) return m;
    if (node < 1 || node > mod_data::node_a.ubound() || mod_data::node_a(node).node_type != node_kind::storage_area)
        return m;
    // the node number serves as the storage-area number
    if (node > mod_data::store_a.ubound() || !mod_data::store_a(node).is_q2d) return m;
    m.area = mod_data::store_a(node).nqd;
    if (m.area < 1 || m.area > mod_q2d::num_q2d) return Member{};
    m.node = node;
    m.dset = std::move(d);
    return m;
}

// Members of a group of the boundary conditions; false when the group exists but cannot
// be opened or listed (the reader then ends at once).
bool group_members(hid_t bc, const char* kind, HdfId& g, std::vector<std::string>& names) {
    const hid_t id = optional_group(bc, kind);
    if (id < 0) return false;
    g = HdfId(id);
    names.clear();
    if (id == 0) return true;
    H5G_info_t info;
    if (H5Gget_info(g, &info) < 0) return false;
    names = rd.members(g);
    return true;
}

// A (rows, 2) value table of a taken member: (column 1, column 2) per row.
std::vector<std::pair<float, float>> value_rows(hid_t dset, hsize_t min_rows) {
    const HdfArray<float> t = rd.reals(dset, 2, 2);
    if (t.rows() < min_rows)
        rd.fail(hdf_dataset_label(dset) + " has " + std::to_string(t.rows()) + " rows; at least " +
                std::to_string(min_rows) + " are needed");
    std::vector<std::pair<float, float>> v;
    for (hsize_t r = 0; r < t.rows(); ++r) {
        for (hsize_t c = 0; c < 2; ++c)
            if (!std::isfinite(t.at(r, c)))
                rd.fail(hdf_dataset_label(dset) + " row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
                        g7_text(t.at(r, c)) + " is not a finite number");
        v.push_back({t.at(r, 0), t.at(r, 1)});
    }
    return v;
}

// A flow or stage line's (days, value) series into its hydrograph: times in hours, the
// values times f, at the line's node.
void read_series(hydro& e, const Member& m, Array1<float>& values, float f) {
    const auto v = value_rows(m.dset, 1);
    e.num_pt = static_cast<int32_t>(v.size());
    e.time_a.allocate(e.num_pt);
    values.allocate(e.num_pt);
    e.node = m.node;
    for (std::size_t i = 0; i < v.size(); ++i) {
        e.time_a(static_cast<long>(i) + 1) = 24.0f * v[i].first;
        values(static_cast<long>(i) + 1) = f * v[i].second;
    }
}

// The face points of a line, 1-based.
std::vector<int32_t> face_points(hid_t dset) {
    std::vector<int32_t> p = rd.attr_ints(dset, "Face Point Indexes", 1, 0).v;
    for (int32_t& v : p) v = v == std::numeric_limits<int32_t>::max() ? v : v + 1;
    return p;
}

// The next hydrograph of the table, with the plan-file flag when asked.
hydro& new_hydro(hid_t dset, int32_t& h) {
    using namespace mod_un_data;
    h = total_un.n_hydro + 1;
    if (h > hydro_a.ubound())
        rd.fail(hdf_dataset_label(dset) + ": no room for another boundary hydrograph (" +
                std::to_string(hydro_a.ubound()) + " declared in the unsteady-flow file)");
    total_un.n_hydro = h;
    hydro& e = hydro_a(h);
    e = hydro{};
    return e;
}

void set_plan_flag(int32_t h) {
    auto& flag = plan_hdf_values::hydro_is_plan_hdf_a;
    if (flag.ubound() < mod_un_data::hydro_a.ubound()) flag.reallocate(mod_un_data::hydro_a.ubound());
    flag(h) = true;
}

// A boundary line that carries a series, with its area and the hydrograph of the series.
template <class Line>
struct series_line {
    q2d_area& a;  // the line's 2D area
    Line& l;      // the line
    hydro& e;     // its hydrograph
    int32_t k;    // the line's number in its area
    int32_t h;    // the hydrograph's number
};

// The next line of a kind in an area, named by the member's "BC Line", and the next
// hydrograph, each pointing at the other.
template <class Line>
series_line<Line> open_series_line(int32_t area, hid_t dset, Array1<Line> q2d_area::*lines,
                                   int32_t q2d_area::*count) {
    q2d_area& a = mod_q2d::q2d_area_a(area);
    const int32_t k = ++(a.*count);
    Line& l = (a.*lines)(k);
    l.name = hdf_attri_scalar_ch_read(dset, "BC Line", 64);
    int32_t h = 0;
    hydro& e = new_hydro(dset, h);
    e.area_2d = area;
    e.bc_line = k;
    l.nh_pt = h;
    return {a, l, e, k, h};
}

template <class T>
void fill(Array1<T>& a, const std::vector<T>& v) {
    a.allocate(static_cast<long>(v.size()));
    for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<long>(k) + 1) = v[k];
}
template <class T>
void zeros(Array1<T>& a, std::size_t n) {
    a.allocate(static_cast<long>(n));
}

// Allocates each area's lines of one kind at their counted size (an area without lines of
// the kind keeps none) and sets the count back to 0 for the read pass.
template <class Line>
void allocate_lines(Array1<Line> q2d_area::*lines, int32_t q2d_area::*count, bool q2d_area::*is_kind) {
    for (long k = 1; k <= mod_q2d::num_q2d; ++k) {
        q2d_area& a = mod_q2d::q2d_area_a(k);
        if (a.*count <= 0) continue;
        (a.*lines).deallocate();
        (a.*lines).allocate(a.*count);
        a.*is_kind = true;
        a.*count = 0;
    }
}

// The faces, cells and elevations of a line of boundary faces, with zero flows.
template <class Line>
void put_faces(Line& l, const q2d_placed& p) {
    fill(l.face_a, p.face);
    fill(l.cell_a, p.cell);
    fill(l.cell_z_a, p.cell_z);
    zeros(l.val_a, p.cell.size());
    l.num = static_cast<int32_t>(p.cell.size());
}

std::string line_what(const q2d_area& a, const std::string& line) {
    return "2D flow area \"" + rtrim(a.name) + "\", boundary line \"" + rtrim(line) + "\"";
}

// Faces and cells of a line of boundary faces, or zeros when the mesh is not available.
q2d_placed place(const q2d_line_mesh& m, const std::vector<int32_t>& fp, q2d_line_kind kind, const std::string& what) {
    if (m.is_available) return place_line_faces(m, fp, kind, what);
    q2d_placed p;
    const std::size_t n = fp.size() < 2 ? 0 : fp.size() - 1;
    p.face.assign(n, 0);
    p.cell.assign(n, 0);
    p.cell_z.assign(n, 0.0f);
    return p;
}

}  // namespace

q2d_placed place_line_faces(const q2d_line_mesh& m, const std::vector<int32_t>& fp, q2d_line_kind kind,
                            const std::string& what) {
    q2d_placed out;
    const std::size_t n = fp.size() < 2 ? 0 : fp.size() - 1;
    const int32_t np = static_cast<int32_t>(m.point_cells.size());
    const int32_t nc = static_cast<int32_t>(m.cell_z.size());
    for (int32_t p : fp)
        if (p < 1 || p > np)
            mod_writ::error_stop({"Error with 2D Boundary Condition", what,
                                  "face point " + std::to_string(static_cast<int64_t>(p) - 1) +
                                      " of \"Face Point Indexes\" is not a face point of the mesh (0 to " +
                                      std::to_string(np - 1) + ")"});
    int32_t interior = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t p = fp[i], q = fp[i + 1];
        int32_t face = 0;
        for (std::size_t f = 0; f < m.face_points.size(); ++f) {
            const auto& e = m.face_points[f];
            if ((e[0] == p && e[1] == q) || (e[0] == q && e[1] == p)) face = static_cast<int32_t>(f) + 1;
        }
        if (face == 0)
            mod_writ::error_stop({"Error with 2D Boundary Condition", what,
                                  "face points " + std::to_string(p - 1) + " and " + std::to_string(q - 1) +
                                      " (segment " + std::to_string(i + 1) + ") are not the ends of a face of the mesh"});
        // the boundary cell: the largest cell around both points
        int32_t b = 0;
        for (int32_t c : m.point_cells[static_cast<std::size_t>(p - 1)])
            for (int32_t d : m.point_cells[static_cast<std::size_t>(q - 1)])
                if (c == d) b = std::max(b, c);
        const auto& lr = m.face_cells[static_cast<std::size_t>(face - 1)];
        if (b < 1 || b > nc || lr[0] < 1 || lr[0] > nc || lr[1] < 1 || lr[1] > nc)
            mod_writ::error_stop({"Error with 2D Boundary Condition", what,
                                  "the face of face points " + std::to_string(p - 1) + " and " + std::to_string(q - 1) +
                                      " has no cells of the mesh on both sides"});
        out.face.push_back(face);
        out.cell.push_back(b);
        if (kind == q2d_line_kind::rating_curve) {
            interior = b == lr[0] ? lr[1] : b == lr[1] ? lr[0] : interior;
            if (interior == 0)
                mod_writ::error_stop({"Error with 2D Boundary Condition", what,
                                      "the first face of the line has no interior cell"});
            out.cell_z.push_back(static_cast<float>(m.cell_z[static_cast<std::size_t>(interior - 1)]));
        } else {
            out.cell_z.push_back(static_cast<float>(m.cell_z[static_cast<std::size_t>(b - 1)]));
        }
        out.min_cell_z = std::min(out.min_cell_z, m.cell_z[static_cast<std::size_t>(b - 1)]);
    }
    return out;
}

q2d_internal place_internal_line(const q2d_line_mesh& m, const std::vector<q2d_internal_row>& rows, int32_t line,
                                 const std::string& what) {
    q2d_internal out;
    std::size_t start = rows.size(), end = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].line > line) break;
        if (rows[r].line != line) continue;
        if (start == rows.size()) start = r;
        end = r;
    }
    if (start == rows.size()) return out;
    float total = 0.0f;
    std::vector<float> len;
    const int32_t nc = static_cast<int32_t>(m.cell_z.size());
    for (std::size_t r = start; r <= end; ++r) {
        if (m.is_available && (rows[r].cell < 1 || rows[r].cell > nc))
            rd.fail(what + ": \"Internal Cells\" row " + std::to_string(r) + " names cell " +
                    std::to_string(static_cast<int64_t>(rows[r].cell) - 1) + ", not a cell of the mesh (0 to " +
                    std::to_string(nc - 1) + ")");
        out.cell.push_back(rows[r].cell);
        len.push_back(rows[r].end - rows[r].start);
        total += len.back();
    }
    const std::size_t n = out.cell.size();
    out.share.assign(n, 0.0f);
    if (n > 1 && total > 0.001f) {
        for (std::size_t i = 0; i < n; ++i) out.share[i] = len[i] / total;
    } else {
        out.share[0] = 1.0f;
    }
    for (int32_t c : out.cell) {
        const double z = m.is_available ? m.cell_z[static_cast<std::size_t>(c - 1)] : 0.0;
        out.cell_z.push_back(static_cast<float>(z));
        if (m.is_available) out.min_cell_z = std::min(out.min_cell_z, z);
    }
    return out;
}

namespace {

// What the reading of the boundary-condition groups works with: the group of one kind of
// line at a time and its members, walked twice (counted per area, then read).
struct bc_reader {
    hid_t bc;                                  // "Event Conditions/Unsteady/Boundary Conditions"
    const std::vector<q2d_line_mesh>& meshes;  // the mesh of each area
    const LineTables& lt;                      // the BC line tables of the geometry
    float stage_f, flow_f;                     // unit factors of stages and flows
    q2d_line_mesh none;                        // the mesh of an area that has none
    HdfId g;                                   // the group of the kind being read
    std::vector<std::string> names;            // its members

    const q2d_line_mesh& mesh_of(int32_t a) const {
        return a >= 1 && static_cast<std::size_t>(a) <= meshes.size() ? meshes[static_cast<std::size_t>(a - 1)] : none;
    }
    // The count pass of a kind: number of members per area. False when the kind's group
    // is missing.
    bool count(const char* kind, int32_t q2d_area::*counter) {
        if (!group_members(bc, kind, g, names)) return false;
        for (const std::string& nm : names) {
            const Member m = take(g, nm);
            if (m.area > 0) ++(mod_q2d::q2d_area_a(m.area).*counter);
        }
        return true;
    }
    // The read pass: each member that belongs to an area.
    template <class Read>
    void each(Read&& read) {
        for (const std::string& nm : names) {
            Member m = take(g, nm);
            if (m.area > 0) read(m);
        }
    }
};

// A flow line inside its area: the cells of its rows of "Internal Cells" (row j + 1 of
// "Attributes"), with their shares of the line's flow.
void place_internal_flow_line(const bc_reader& r, const Member& m, std::size_t j, const q2d_area& a, q2d_bc_flow& l,
                              hydro& e) {
    const q2d_internal in =
        place_internal_line(r.mesh_of(m.area), r.lt.internal, static_cast<int32_t>(j) + 1, line_what(a, l.name));
    if (in.cell.empty())
        rd.fail(hdf_dataset_label(m.dset) + ": " + line_what(a, l.name) +
                " has no rows in \"/Geometry/Boundary Condition Lines/Internal Cells\"");
    for (std::size_t row = 0, seen = 0; row < r.lt.internal.size(); ++row) {
        seen += r.lt.internal[row].line == static_cast<int32_t>(j) + 1;
        if (r.lt.internal[row].line == static_cast<int32_t>(j) + 1 && seen > in.cell.size())
            rd.fail(line_what(a, l.name) + ": the rows of \"/Geometry/Boundary Condition Lines/Internal Cells\" " +
                    "are not grouped by ascending \"BC Line ID\"");
    }
    fill(l.len_frac_a, in.share);
    fill(l.cell_a, in.cell);
    fill(l.cell_z_a, in.cell_z);
    zeros(l.val_a, in.cell.size());
    l.num = static_cast<int32_t>(in.cell.size());
    l.min_cell_z = in.min_cell_z;
    fill(e.cell_a, in.cell);
    fill(e.frac_a, in.share);
    zeros(e.vel_a, in.cell.size());
    e.num_cell = l.num;
}

// A flow line along the boundary: its faces, with the fraction of each on the line.
void place_boundary_flow_line(const bc_reader& r, const Member& m, const q2d_area& a, q2d_bc_flow& l, hydro& e) {
    const std::vector<int32_t> fp = face_points(m.dset);
    const std::size_t n = fp.size() < 2 ? 0 : fp.size() - 1;
    const std::vector<float> frac = rd.attr_reals(m.dset, "Face Fraction", 1, 0).v;
    if (frac.size() != n)
        rd.fail(hdf_attr_label(m.dset, "Face Fraction") + " has " + std::to_string(frac.size()) +
                " values; the line has " + std::to_string(n) + " faces");
    // the fraction of each face on the line: a number from 0 to 1 (round-off allowed)
    for (std::size_t k = 0; k < n; ++k)
        if (!(frac[k] >= -fraction_round_off && frac[k] <= 1.0f + fraction_round_off))
            rd.fail(hdf_attr_label(m.dset, "Face Fraction") + " of " + line_what(a, l.name) + ", entry " +
                    std::to_string(k) + " (face " + std::to_string(k + 1) + " of the line): " + g7_text(frac[k]) +
                    ", expected 0 to 1");
    const q2d_placed p = place(r.mesh_of(m.area), fp, q2d_line_kind::flow, line_what(a, l.name));
    fill(l.face_a, p.face);
    fill(l.face_frac_a, frac);
    fill(l.cell_a, p.cell);
    fill(l.cell_z_a, p.cell_z);
    zeros(l.val_a, n);
    l.num = static_cast<int32_t>(n);
    l.min_cell_z = p.min_cell_z;
    fill(e.cell_a, p.cell);
    zeros(e.frac_a, n);
    zeros(e.vel_a, n);
    e.num_cell = l.num;
}

// One flow line: its hydrograph and switches, its row of "Attributes" (its name in its
// area), then its cells inside the area or its faces on the boundary.
void read_flow_line(const bc_reader& r, const Member& m) {
    auto [a, l, e, k, h] = open_series_line(m.area, m.dset, &q2d_area::bc_hydro_a, &q2d_area::num_hydro);
    if (rtrim(hdf_attri_scalar_ch_read(m.dset, "Check TW Stage", 64)) == "True") l.is_check_tw = e.is_check_tw = true;
    read_series(e, m, e.flow_a, r.flow_f);
    e.is_flow = true;
    e.flow = e.flow_a(1);
    l.eg_slope = rd.has_attr(m.dset, "EG Slope For Distributing Flow")
                     ? rd.attr_real(m.dset, "EG Slope For Distributing Flow")
                     : 0.1f;
    l.is_eg_slope = l.eg_slope > 0.0f && l.eg_slope < 1.0e38f;
    const LineTables& lt = r.lt;
    std::size_t j = lt.name.size();
    for (std::size_t row = 0; row < lt.name.size() && j == lt.name.size(); ++row)
        if (rtrim(lt.name[row]) == rtrim(l.name) && rtrim(lt.area[row]) == rtrim(a.name)) j = row;
    if (j == lt.name.size())
        rd.fail(hdf_dataset_label(m.dset) + ": " + line_what(a, l.name) +
                " is not in \"/Geometry/Boundary Condition Lines/Attributes\"");
    l.is_internal = e.is_internal = rtrim(lt.type[j]) != "External";
    set_plan_flag(h);
    e.is_2d = true;
    if (l.is_internal)
        place_internal_flow_line(r, m, j, a, l, e);
    else
        place_boundary_flow_line(r, m, a, l, e);
    l.wsel = l.wsel_prev = -undefined;
}

// 4: flow lines. False when their group is missing (nothing further is read).
bool read_flow_lines(bc_reader& r) {
    if (!r.count("Flow Hydrographs", &q2d_area::num_hydro)) return false;
    for (long k = 1; k <= mod_q2d::num_q2d; ++k) {
        q2d_area& a = mod_q2d::q2d_area_a(k);
        a.bc_hydro_a.deallocate();
        a.bc_hydro_a.allocate(a.num_hydro + 1);
        a.is_bc_hydro = true;
        a.num_hydro = 0;
    }
    r.each([&](Member& m) { read_flow_line(r, m); });
    return true;
}

// 5: stage lines. False when their group is missing.
bool read_stage_lines(bc_reader& r) {
    if (!r.count("Stage Hydrographs", &q2d_area::num_stage)) return false;
    allocate_lines(&q2d_area::bc_stage_a, &q2d_area::num_stage, &q2d_area::is_bc_stage);
    r.each([&](Member& m) {
        auto [a, l, e, k, h] = open_series_line(m.area, m.dset, &q2d_area::bc_stage_a, &q2d_area::num_stage);
        l.is_use_initial_stage = rtrim(fit(rd.attr_text(m.dset, "Use Initial Stage"), 5)).size() == 4;
        read_series(e, m, e.stage_a, r.stage_f);
        e.is_stage = true;
        e.stage = e.stage_a(1);
        const std::vector<int32_t> fp = face_points(m.dset);
        const q2d_placed p = place(r.mesh_of(m.area), fp, q2d_line_kind::stage, line_what(a, l.name));
        e.is_2d = true;
        fill(e.cell_a, p.cell);
        e.num_cell = static_cast<int32_t>(p.cell.size());
        put_faces(l, p);
    });
    return true;
}

// 6: normal-depth lines. False when their group is missing.
bool read_normal_depth_lines(bc_reader& r) {
    if (!r.count("Normal Depths", &q2d_area::num_nd)) return false;
    allocate_lines(&q2d_area::bc_nd_a, &q2d_area::num_nd, &q2d_area::is_bc_nd);
    r.each([&](Member& m) {
        q2d_area& a = mod_q2d::q2d_area_a(m.area);
        q2d_bc_nd& l = a.bc_nd_a(++a.num_nd);
        l.name = hdf_attri_scalar_ch_read(m.dset, "BC Line", 64);
        {
            // the attribute must exist with a readable type; its value is not used
            if (!rd.has_attr(m.dset, "BC Line WS")) rd.fail(hdf_attr_label(m.dset, "BC Line WS") + " is missing");
            const HdfId ws(H5Aopen_by_name(m.dset, ".", "BC Line WS", H5P_DEFAULT, H5P_DEFAULT));
            const HdfId t(ws < 0 ? -1 : H5Aget_type(ws));
            if (t < 0 || H5Tget_size(t) == 0) rd.fail(hdf_attr_label(m.dset, "BC Line WS") + " cannot be read");
        }
        const std::vector<float> s = rd.reals(m.dset, 1, 0).v;
        if (s.size() != 1)
            rd.fail(hdf_dataset_label(m.dset) + " has " + std::to_string(s.size()) + " values; one slope is needed");
        // a slope is a finite number short of the marker of an undefined value (1e38)
        if (!(std::fabs(s[0]) < 1.0e38f))
            rd.fail(hdf_dataset_label(m.dset) + " of " + line_what(a, l.name) + ": slope " + g7_text(s[0]) +
                    " is not a defined number (below 1e38 in size)");
        l.slope = s[0];
        const q2d_placed p =
            place(r.mesh_of(m.area), face_points(m.dset), q2d_line_kind::normal_depth, line_what(a, l.name));
        put_faces(l, p);
    });
    return true;
}

// 7: rating-curve lines. False when their group is missing.
bool read_rating_curve_lines(bc_reader& r) {
    if (!r.count("Rating Curves", &q2d_area::num_rc)) return false;
    allocate_lines(&q2d_area::bc_rc_a, &q2d_area::num_rc, &q2d_area::is_bc_rc);
    r.each([&](Member& m) {
        q2d_area& a = mod_q2d::q2d_area_a(m.area);
        q2d_bc_rc& l = a.bc_rc_a(++a.num_rc);
        l.name = fit(hdf_attri_scalar_ch_read(m.dset, "BC Line", 64), 64);
        const auto v = value_rows(m.dset, 0);
        auto curve_error = [&](const char* last) {
            mod_writ::error_stop({"FONT= RED LARGE", "Error with 2D Rating Curve ", " ", "FONT= RED",
                                  "For the Rating Curve " + blank_controls(l.name), "In 2D area " + blank_controls(a.name),
                                  last});
        };
        if (!v.empty() && v[0].second != 0.0f) curve_error("The first point on the Rating Curve must have zero flow");
        if (v.size() < 2) curve_error("The Rating Curve must have at least two points");
        l.num_pts = static_cast<int32_t>(v.size());
        l.stage_a.allocate(l.num_pts);
        l.flow_a.allocate(l.num_pts);
        for (std::size_t i = 0; i < v.size(); ++i) {
            l.stage_a(static_cast<long>(i) + 1) = r.stage_f * v[i].first;
            l.flow_a(static_cast<long>(i) + 1) = r.flow_f * v[i].second;
        }
        const q2d_placed p =
            place(r.mesh_of(m.area), face_points(m.dset), q2d_line_kind::rating_curve, line_what(a, l.name));
        put_faces(l, p);
        l.min_cell_z = p.min_cell_z;
    });
    return true;
}

// 8: precipitation, one series per area, in the slot after the flow lines. False when
// its group is missing.
bool read_precipitation(bc_reader& r) {
    if (!group_members(r.bc, "Precipitation Hydrographs", r.g, r.names)) return false;
    for (const std::string& nm : r.names) {
        const Member m = take(r.g, nm);
        if (m.area <= 0) continue;
        q2d_area& a = mod_q2d::q2d_area_a(m.area);
        if (a.num_hydro >= a.bc_hydro_a.ubound())
            mod_writ::error_stop({"Error with 2D Boundary Condition",
                                  "2D flow area \"" + blank_controls(rtrim(a.name)) + "\" has a second precipitation "
                                  "hydrograph, " + hdf_dataset_label(m.dset),
                                  "An area takes one precipitation hydrograph."});
        ++a.num_hydro;
    }
    r.each([&](Member& m) {
        q2d_area& a = mod_q2d::q2d_area_a(m.area);
        const int32_t k = a.num_hydro;
        q2d_bc_flow& l = a.bc_hydro_a(k);
        l.name = fit(rtrim(mod_data::store_a(a.nst).name.substr(0, 16)) + " Precipitation", 64);
        int32_t h = 0;
        hydro& e = new_hydro(m.dset, h);
        e.bc_line = k;
        e.area_2d = m.area;
        e.is_precip = true;
        l.nh_pt = h;
        l.is_precip = true;
        const auto v = value_rows(m.dset, 2);
        e.num_pt = static_cast<int32_t>(v.size());
        e.time_a.allocate(e.num_pt);
        e.flow_a.allocate(e.num_pt);
        e.node = m.node;
        const double dt = 24.0 * (static_cast<double>(v[1].first) - static_cast<double>(v[0].first));
        if (!(dt > 0.0))
            rd.fail(hdf_dataset_label(m.dset) + ": the first two times must rise (they give the interval of the depths)");
        const double c = mod_data::is_metric ? 1.0 / (dt * 1000.0 * mod_data::si_feet) : 1.0 / (dt * 12.0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const float depth = v[i].second > 1.0e38f ? 0.0f : v[i].second;
            e.time_a(static_cast<long>(i) + 1) = 24.0f * v[i].first;
            e.flow_a(static_cast<long>(i) + 1) = static_cast<float>(c * depth);
        }
        e.flow = e.flow_a(2);
    });
    return true;
}

}  // namespace

void read_un_q2d_bc(hid_t file, const std::vector<q2d_line_mesh>& meshes) {
    // 1: unit factors
    const float stage_f = mod_data::is_metric ? 1.0f / mod_data::si_feet : 1.0f;
    const float flow_f = mod_data::is_metric ? 1.0f / mod_data::si_cfs : 1.0f;

    // 2: the boundary conditions of the event; without them nothing is read
    const hid_t ev_id = optional_group(file, "Event Conditions");
    if (ev_id <= 0) return;
    const HdfId ev(ev_id);
    const hid_t un_id = optional_group(ev, "Unsteady");
    if (un_id <= 0) return;
    const HdfId un(un_id);
    const hid_t bc_id = optional_group(un, "Boundary Conditions");
    if (bc_id <= 0) return;
    if (mod_hdf::bc_id > 0) H5Gclose(mod_hdf::bc_id);
    mod_hdf::bc_id = bc_id;

    // 3: the BC line tables
    const LineTables lt = read_line_tables(file);

    // 4-8: the lines of each kind; a kind whose group is missing ends the reading
    bc_reader r{bc_id, meshes, lt, stage_f, flow_f, {}, {}, {}};
    if (!read_flow_lines(r) || !read_stage_lines(r) || !read_normal_depth_lines(r) || !read_rating_curve_lines(r) ||
        !read_precipitation(r))
        return;

    // 9: overlaps, area by area (only when the lines could be placed)
    for (long k = 1; k <= mod_q2d::num_q2d; ++k)
        if (r.mesh_of(static_cast<int32_t>(k)).is_available) read_un_q2d_bc_check(mod_q2d::q2d_area_a(k));
}

void read_un_q2d_bc_check(const q2d_area& a) {
    struct Boundary {
        const Array1<int32_t>* faces;
        int32_t num;
        std::string name;
        bool is_passed;  // internal lines and the precipitation slot take no part
    };
    std::vector<Boundary> all;
    for (long k = 1; k <= a.num_hydro && k <= a.bc_hydro_a.ubound(); ++k) {
        const q2d_bc_flow& l = a.bc_hydro_a(k);
        all.push_back({&l.face_a, l.num, l.name, l.is_internal || l.is_precip});
    }
    for (long k = 1; k <= a.num_stage && k <= a.bc_stage_a.ubound(); ++k)
        all.push_back({&a.bc_stage_a(k).face_a, a.bc_stage_a(k).num, a.bc_stage_a(k).name, false});
    for (long k = 1; k <= a.num_nd && k <= a.bc_nd_a.ubound(); ++k)
        all.push_back({&a.bc_nd_a(k).face_a, a.bc_nd_a(k).num, a.bc_nd_a(k).name, false});
    for (long k = 1; k <= a.num_rc && k <= a.bc_rc_a.ubound(); ++k)
        all.push_back({&a.bc_rc_a(k).face_a, a.bc_rc_a(k).num, a.bc_rc_a(k).name, false});
    if (all.size() + static_cast<std::size_t>(std::max(a.num_reach_con, 0)) < 2) return;
    for (std::size_t x = 0; x < all.size(); ++x) {
        const Boundary& X = all[x];
        // a boundary without faces has no ends to look for
        if (X.is_passed || X.num < 1 || X.faces->ubound() < X.num) continue;
        const int32_t e1 = (*X.faces)(1), e2 = (*X.faces)(X.num);
        for (std::size_t y = 0; y < x; ++y) {
            const Boundary& Y = all[y];
            if (Y.is_passed) continue;
            bool hit = false;
            for (long f = 1; f <= Y.num && f <= Y.faces->ubound() && !hit; ++f) hit = (*Y.faces)(f) == e1 || (*Y.faces)(f) == e2;
            if (!hit) continue;
            mod_writ::error_stop({"FONT= RED LARGE", "Error with 2D Boundary Condition", "FONT= RED", " ",
                                  "There are overlapping boundaries", "for the 2D Area:  " + blank_controls(rtrim(a.name)),
                                  "for the boundaries:", blank_controls(rtrim(X.name)), blank_controls(rtrim(Y.name)),
                                  "This is not allowed in WEP", "Please adjust the length of the boundary lines",
                                  "FONT= BLACK", " "});
        }
    }
}

}  // namespace wep

namespace wep {
// The reader of this file is constant once made; it is registered with the module state.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
