// Joints of reach ends with a 2D flow area from "Reach Connections". See the header.
#include "input/plan_hdf_reach2d.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_2d_link.h"
#include "state/reach_records.h"
#include "state/unsteady_arrays.h"
#include "state/xs_record.h"

namespace wep {

namespace {

const HdfReader rd("READ_UN_Q2D");

// "Node Index" of a member, or false when the member or its attribute cannot be read.
bool node_index(hid_t g, const std::string& member, int32_t& node) {
    if (member.empty()) return false;
    H5E_BEGIN_TRY {
        const HdfId m(H5Gopen2(g, member.c_str(), H5P_DEFAULT));
        if (m < 0) return false;
        const HdfId a(H5Aopen_by_name(m, ".", "Node Index", H5P_DEFAULT, H5P_DEFAULT));
        if (a < 0) return false;
        const HdfId sp(H5Aget_space(a));
        if (sp < 0 || H5Sget_simple_extent_npoints(sp) != 1) return false;
        if (H5Aread(a, H5T_NATIVE_INT32, &node) < 0) return false;
    }
    H5E_END_TRY;
    return true;
}

std::string where(const q2d_area& area, const std::string& member) {
    return "2D flow area \"" + rtrim(area.name) + "\", reach connection \"" + member + "\"";
}

// The cell of face f (1-based) on the area's side and the virtual cell outside it: the cell
// with more than one face is inside.
void face_sides(const q2d_line_mesh& m, const std::vector<int32_t>& faces_of_cell, int32_t f, int32_t& in,
                int32_t& ext) {
    // Face numbers are 1-based while the vectors start at 0, hence the f - 1. The caller must pass
    // a face number that lies within face_cells.
    const auto& lr = m.face_cells[static_cast<std::size_t>(f - 1)];
    const auto count = [&](int32_t c) {
        // A cell number below 1 or beyond the counted cells gives 0 faces instead of an
        // out-of-range read.
        return c >= 1 && static_cast<std::size_t>(c) <= faces_of_cell.size() ? faces_of_cell[static_cast<std::size_t>(c - 1)] : 0;
    };
    // Say the pair is {90, 12}, cell 90 has one face and cell 12 has four: the test on 90 fails,
    // so 12 becomes the inside cell and 90 the outside one. If both cells have several faces the
    // first is taken as inside; build_link then rejects the pair, because its outside cell must
    // have exactly one face.
    if (count(lr[0]) > 1) {
        in = lr[0];
        ext = lr[1];
    } else {
        in = lr[1];
        ext = lr[0];
    }
}

void build_link(hid_t member, const std::string& label, reach_2d_link& l, const q2d_area& area, int32_t node,
                const q2d_line_mesh& mesh) {
    std::vector<int32_t> points = rd.attr_ints(member, "Face Point Indexes", 1, 0).v;
    const std::vector<float> frac = rd.attr_reals(member, "Face Point Fraction Along XS", 1, 0).v;
    std::vector<int32_t> faces = rd.attr_ints(member, "Face Indexes", 1, 0).v;
    const std::size_t np = points.size();
    // np is unsigned, so np - 1 would wrap to a huge count for an empty joint. Five points give
    // four faces, no points give none.
    const std::size_t nf = np > 0 ? np - 1 : 0;
    if (frac.size() != np || faces.size() != nf)
        rd.fail(label + ": " + std::to_string(np) + " face points, " + std::to_string(frac.size()) +
                " fractions along the cross section and " + std::to_string(faces.size()) +
                " faces; the faces must be one fewer than the face points and each face point needs a fraction");
    const auto bump = [](std::vector<int32_t>& v) {
        // Moves the file's 0-based indexes to the 1-based numbering used here. The largest int32
        // is left as it is, since adding 1 would be signed overflow. A stored -1 becomes 0 and
        // fails the p < 1 or f < 1 test below.
        for (int32_t& x : v) x = x == std::numeric_limits<int32_t>::max() ? x : x + 1;
    };
    bump(points);
    bump(faces);
    if (mesh.is_available) {
        for (int32_t p : points)
            if (p < 1 || static_cast<std::size_t>(p) > mesh.point_cells.size())
                rd.fail(label + ": face point " + std::to_string(static_cast<int64_t>(p) - 1) +
                        " is outside the mesh of the area");
        for (int32_t f : faces)
            if (f < 1 || static_cast<std::size_t>(f) > mesh.face_cells.size())
                rd.fail(label + ": face " + std::to_string(static_cast<int64_t>(f) - 1) + " is outside the mesh of the area");
        // Face j of the joint spans face points j and j + 1: the flows the coupling spreads
        // over the stations of the points go through the cells of the faces.
        for (std::size_t j = 0; j < nf; ++j) {
            // A face without an entry in face_points has no end points to compare, so this check
            // passes over it.
            if (static_cast<std::size_t>(faces[j]) > mesh.face_points.size()) continue;
            const auto& e = mesh.face_points[static_cast<std::size_t>(faces[j] - 1)];
            const int32_t p = points[j], q = points[j + 1];
            // Either direction is accepted. With points 7, 8, 9 and faces 3, 4, face 3 must join 7
            // and 8 in whichever order, and face 4 must join 8 and 9.
            if (!((e[0] == p && e[1] == q) || (e[0] == q && e[1] == p)))
                rd.fail(label + ": face " + std::to_string(static_cast<int64_t>(faces[j]) - 1) +
                        " does not join face points " + std::to_string(static_cast<int64_t>(p) - 1) + " and " +
                        std::to_string(static_cast<int64_t>(q) - 1) + " of the joint");
        }
    }

    // Starting from a default link clears whatever l held. is_linked is what the caller tests to
    // refuse a second connection at the same end.
    l = reach_2d_link{};
    l.is_linked = true;
    l.nst = area.nst;
    l.nqd = area.nqd;
    l.num_face = static_cast<int32_t>(nf);
    // The local vectors are moved from here on, so later code must use l.fpoint_a and l.face_a; np
    // and nf were taken earlier and stay valid.
    l.fpoint_a = std::move(points);
    l.face_a = std::move(faces);
    l.cell_in_a.assign(nf, 0);
    l.cell_ext_a.assign(nf, 0);

    // stations of the face points on the end cross section: first station + fraction x width
    auto xs = std::make_unique<xs_i>();
    md_xs_i(node, *xs);
    // A cross section without stations gives a start and width of 0, so each face point lands at
    // station 0.
    const float s0 = xs->se.num > 0 ? xs->se.sta(1) : 0.0f;
    const float len = xs->se.num > 0 ? xs->se.sta(xs->se.num) - s0 : 0.0f;
    l.fpoint_sta_a.resize(np);
    // With end stations 100 and 500, a fraction of 0.25 gives 100 + 0.25 * 400 = 200. Fractions
    // outside 0 to 1 are not clamped.
    for (std::size_t j = 0; j < np; ++j) l.fpoint_sta_a[j] = s0 + frac[j] * len;

    if (!mesh.is_available) return;
    // Counts over the whole mesh, not just the joint's faces, how many faces each cell has; a
    // count from the joint alone could not tell a virtual cell from a real one.
    std::vector<int32_t> faces_of_cell;
    for (const auto& lr : mesh.face_cells)
        for (int32_t c : lr)
            if (c >= 1) {
                // The list grows to the highest cell number met so far, with new entries at 0, so
                // the mesh need not state its cell count.
                if (faces_of_cell.size() < static_cast<std::size_t>(c)) faces_of_cell.resize(static_cast<std::size_t>(c), 0);
                ++faces_of_cell[static_cast<std::size_t>(c - 1)];
            }
    // Lowest face elevation along the joint. It stays at reach_2d_unset when there are no faces or
    // none of them has an entry in face_z.
    double el_min = reach_2d_unset;
    for (std::size_t j = 0; j < nf; ++j) {
        const int32_t f = l.face_a[j];
        if (static_cast<std::size_t>(f) <= mesh.face_z.size())
            el_min = std::min(el_min, mesh.face_z[static_cast<std::size_t>(f - 1)]);
        face_sides(mesh, faces_of_cell, f, l.cell_in_a[j], l.cell_ext_a[j]);
        const auto count = [&](int32_t c) {
            return c >= 1 && static_cast<std::size_t>(c) <= faces_of_cell.size() ? faces_of_cell[static_cast<std::size_t>(c - 1)]
                                                                                 : 0;
        };
        // a joint runs along the perimeter: one side of each face is a virtual cell
        if (count(l.cell_ext_a[j]) != 1)
            rd.fail(label + ": face " + std::to_string(static_cast<int64_t>(f) - 1) +
                    " is not on the perimeter of the area");
    }
    l.el_min = static_cast<float>(el_min);
}

}  // namespace

// Resolves each connection through its node to a reach, then to one end of that reach, and has
// build_link fill the link for that end. The node, reach and storage tables, and the area's nst
// and nqd, must be set beforehand.
void read_un_solver2d_reach(hid_t area_group, q2d_area& area, const q2d_line_mesh& mesh) {
    area.num_reach_con = 0;
    if (!rd.exists(area_group, "Reach Connections")) return;
    const HdfId g = rd.group(area_group, "Reach Connections");
    std::vector<std::string> members = rd.members(g);
    // Clearing the names, rather than returning, still leaves the area's list and the link table
    // allocated to match an empty set of connections.
    if (mod_un_custom::custom(custom_slot::no_reach)) members.clear();
    area.reach_con_a.deallocate();
    // One slot per member is an upper bound, as members may be skipped or share a reach; the first
    // num_reach_con entries are the ones in use.
    area.reach_con_a.allocate(static_cast<long>(members.size()));
    // The link table is shared by the 2D areas. It is rebuilt when its size differs from the reach
    // table, so reading a second area keeps the links made for the first.
    if (mod_reach2d::link_a.size() != mod_data::reach.size()) {
        mod_reach2d::link_a.deallocate();
        mod_reach2d::link_a.allocate(static_cast<long>(mod_data::reach.size()));
    }
    for (const std::string& name : members) {
        int32_t n = 0;
        if (!node_index(g, name, n)) continue;
        const std::string label = where(area, name);
        if (n < 1 || n > mod_data::node_a.ubound())
            rd.fail(label + ": \"Node Index\" " + std::to_string(n) + " is not a node of the model");
        const int32_t r = mod_data::node_a(n).reach_pt;
        if (r < 1 || r > mod_data::reach.ubound()) continue;
        const reach& rc = mod_data::reach(r);
        // The last node is tested first, so a reach with a single node is treated as its
        // downstream end. Interior nodes are skipped by the next test.
        const bool is_ds = n == rc.node_last;
        if (!is_ds && n != rc.node_first) continue;
        const bool at_store = is_ds ? rc.is_store_ds && rc.store_ds == area.nst : rc.is_store_us && rc.store_us == area.nst;
        const std::string end = is_ds ? "downstream" : "upstream";
        if (!at_store)
            rd.fail(label + ": the " + end + " end of reach " + rtrim(rc.river_name) + " " + rtrim(rc.reach_name) +
                    " does not end at the storage area of this 2D flow area");
        reach_2d_links& links = mod_reach2d::link_a(r);
        reach_2d_link& l = is_ds ? links.ds : links.us;
        // Without this test a second member for the same end would silently replace the first
        // link.
        if (l.is_linked)
            rd.fail(label + ": the " + end + " end of reach " + rtrim(rc.river_name) + " " + rtrim(rc.reach_name) +
                    " is joined to a 2D flow area already");
        const HdfId m(H5Gopen2(g, name.c_str(), H5P_DEFAULT));
        build_link(m, label, l, area, n, mesh);
        // a reach with both ends in this area is listed once: its two ends are handled together
        bool listed = false;
        // If both ends of reach 4 join this area, the second pass finds 4 in the list and the
        // count stays 1, though both links are built.
        for (int32_t k = 1; k <= area.num_reach_con; ++k) listed = listed || area.reach_con_a(k) == r;
        if (listed) continue;
        ++area.num_reach_con;
        area.reach_con_a(area.num_reach_con) = r;
    }
}

// Run this after the connections of the 2D areas have been read: it looks at the finished links,
// and so also catches ends whose member was skipped for an unreadable node index.
void check_reach_ends_joined() {
    // With "NO_REACH" (custom_slot::no_reach) the connections are ignored on purpose.
    if (mod_un_custom::custom(custom_slot::no_reach)) return;
    // When the link table does not match the reach table it must not be indexed; each end at a 2D
    // area then counts as unjoined.
    const bool have_links = mod_reach2d::link_a.size() == mod_data::reach.size();
    for (long r = 1; r <= mod_data::reach.ubound(); ++r) {
        const reach& rc = mod_data::reach(r);
        for (const bool is_ds : {false, true}) {
            const bool at_store = is_ds ? rc.is_store_ds : rc.is_store_us;
            const int32_t s = is_ds ? rc.store_ds : rc.store_us;
            // The range test on s comes before store_a(s) is read. Ends at ordinary storage areas
            // need no link and are passed over.
            if (!at_store || s < 1 || s > mod_data::store_a.ubound() || !mod_data::store_a(s).is_q2d) continue;
            const bool linked =
                have_links && (is_ds ? mod_reach2d::link_a(r).ds.is_linked : mod_reach2d::link_a(r).us.is_linked);
            if (linked) continue;
            mod_writ::error_stop({"The " + std::string(is_ds ? "downstream" : "upstream") + " end of reach " +
                                      rtrim(rc.river_name) + " " + rtrim(rc.reach_name) + " lies at 2D flow area " +
                                      rtrim(mod_data::store_a(s).name) + ",",
                                  "but no member of the area's \"Reach Connections\" joins it to the area's faces.",
                                  "Check the Geometry Associations and the 2D mesh for problems."});
        }
    }
}

// Looks from the file's side: a group whose name matches no 2D area of the plan is reported when
// it holds reach connections, and ignored otherwise.
void check_reach_connection_areas(hid_t file) {
    if (!rd.exists(file, "Geometry")) return;
    const HdfId geo = rd.group(file, "Geometry");
    if (!rd.exists(geo, "2D Flow Areas")) return;
    const HdfId areas = rd.group(geo, "2D Flow Areas");
    for (const std::string& m : rd.members(areas)) {
        if (m.empty() || hdf_object_type(areas, m) != H5O_TYPE_GROUP) continue;
        const HdfId area = rd.group(areas, m);
        if (!rd.exists(area, "Reach Connections")) continue;
        bool known = false;
        // The plan's name is trimmed on the right, the file's name is compared as it stands, and
        // the match is exact.
        for (long s = 1; s <= mod_data::store_a.ubound() && !known; ++s)
            known = mod_data::store_a(s).is_q2d && rtrim(mod_data::store_a(s).name) == m;
        if (!known)
            rd.fail("\"" + hdf_path(area) + "/Reach Connections\": \"" + m +
                    "\" is no 2D flow area of the plan; its reach connections cannot be joined");
    }
}

WEP_KEEP_INITIAL(rd);

}  // namespace wep
