// Joints of reach ends with a 2D flow area. See the header.
#include "planbuilder/plan_2d_reach.h"

#include <hdf5.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

using nlohmann::json;
using namespace json_in;

namespace {

// Joins the ends of 1D reaches to chains of perimeter faces of a 2D flow area, in two phases.
// Parsing checks the JSON list, lets the boundary placement find the faces between two given
// points and stores the result in the area. Writing later looks up the reach in the finished plan
// model, since its end node is needed and parsing sees just the area. Errors in the description
// are reported with the path of the entry, which is kept for the second phase.
Pt reach_con_point(const json& o, const std::string& path, const std::string& k) {
    const auto p = pair_of(need(o, path, k), key(path, k));
    return {p.first, p.second};
}

// One attribute of 32-bit integers or reals; scalar when `one`.
template <class T>
void reach_con_attr(hid_t obj, const std::string& name, const std::vector<T>& v, bool one) {
    // T must be int or float: the data pointer is handed to HDF5 as one of these two native types,
    // with no check on the element size.
    const bool is_int = std::is_same_v<T, int>;
    const hsize_t n = v.size();
    const hid_t sp = one ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr);
    const hid_t a = H5Acreate2(obj, name.c_str(), is_int ? H5T_STD_I32LE : H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT);
    // Folds three outcomes into one status: -1 when the attribute could not be created, 0 for an
    // empty list, which is created but not written, and otherwise the result of the write. This
    // lets the handles be closed before the error is thrown.
    const herr_t e = a < 0 ? -1 : v.empty() ? 0 : H5Awrite(a, is_int ? H5T_NATIVE_INT : H5T_NATIVE_FLOAT, v.data());
    if (a >= 0) H5Aclose(a);
    if (sp >= 0) H5Sclose(sp);
    if (sp < 0 || a < 0 || e < 0) throw std::runtime_error("cannot write the attribute \"" + name + "\"");
}

}  // namespace

void parse_reach_connections(const json& o, const std::string& path, Area2D& a) {
    const json& list = need_array(o, path, "reach_connections", false);
    // Keyed by reach and end together, so a reach may join this area with both its ends, but the
    // same end may be listed just once.
    std::set<std::pair<std::string, bool>> ends;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string p = idx(key(path, "reach_connections"), i);
        const json& c = list[i];
        if (!c.is_object()) fail(p, "must be an object");
        ReachCon2D r;
        r.path = p;
        // A missing name defaults to an empty text, which has no slash and so fails the next
        // check; no separate test for absence is needed. The same holds for the end below.
        r.reach = opt_str(c, p, "reach", "");
        if (r.reach.find('/') == std::string::npos) fail(key(p, "reach"), "must name the reach as \"river/reach\"");
        const std::string end = opt_str(c, p, "end", "");
        if (end != "upstream" && end != "downstream") fail(key(p, "end"), "must be upstream or downstream");
        r.is_downstream = end == "downstream";
        if (!ends.insert({r.reach, r.is_downstream}).second) fail(p, "this reach end is joined twice");
        r.from = reach_con_point(c, p, "from");
        r.to = reach_con_point(c, p, "to");
        BcLine2D l;
        l.points = {r.from, r.to};
        // A temporary boundary line is used to reuse the perimeter search. It supplies the face
        // points, faces and length read below, so the area's mesh has to be built before this
        // parse.
        place_boundary(a, l, p);
        r.face_points = l.face_points;
        r.faces = l.faces;
        double s = 0;
        r.fractions.push_back(0.0);
        for (std::size_t k = 1; k < r.face_points.size(); ++k) {
            const Pt& u = a.mesh.points[static_cast<std::size_t>(r.face_points[k - 1])];
            const Pt& v = a.mesh.points[static_cast<std::size_t>(r.face_points[k])];
            s += std::hypot(v[0] - u[0], v[1] - u[1]);
            // One fraction per face point, starting with the 0 pushed before the loop. Points 10
            // and then 30 apart on a chain of length 40 give 0, 0.25 and 1. A chain without length
            // gets zeros and avoids the division.
            r.fractions.push_back(l.length > 0 ? s / l.length : 0.0);
        }
        a.reach_cons.push_back(std::move(r));
    }
}

void write_reach_connections(const PlanModel& m, int64_t areas_group, const std::string& area_name, const Area2D& a) {
    if (a.reach_cons.empty()) return;
    const hid_t ag = H5Gopen2(areas_group, area_name.c_str(), H5P_DEFAULT);
    const hid_t g = ag < 0 ? -1 : H5Gcreate2(ag, "Reach Connections", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // The new group has its own handle, so the parent can be closed at once, before the failure
    // test, and is released on both paths.
    if (ag >= 0) H5Gclose(ag);
    if (g < 0) throw std::runtime_error("cannot create \"Reach Connections\" of 2D flow area " + area_name);
    try {
        for (std::size_t i = 0; i < a.reach_cons.size(); ++i) {
            const ReachCon2D& c = a.reach_cons[i];
            // Zero stands for "not found": it ends the search loop once it changes and triggers
            // the error after it. Node numbers must therefore not be 0.
            int node = 0;
            for (std::size_t k = 0; k < m.d.reaches.size() && node == 0; ++k) {
                const Reach& r = m.d.reaches[k];
                if (r.river + "/" + r.name != c.reach) continue;
                const ReachEnd& e = c.is_downstream ? r.downstream : r.upstream;
                // The joint and the reach's own description have to agree; a reach that ends
                // elsewhere is refused and not redirected to this area.
                if (e.kind != EndKind::storage_area || e.target != area_name)
                    fail(key(c.path, "reach"), "the reach's " + std::string(c.is_downstream ? "downstream" : "upstream") +
                                                   " end must be a storage_area end naming " + area_name);
                node = c.is_downstream ? m.reaches[k].last_node : m.reaches[k].first_node;
            }
            if (node == 0) fail(key(c.path, "reach"), "no reach " + c.reach + " in the plan");
            // Splits at the first slash: "Big/Upper" with its downstream end becomes "Big Upper
            // downstream". The suffix keeps the two ends of one reach apart as group names.
            const std::string name = c.reach.substr(0, c.reach.find('/')) + " " + c.reach.substr(c.reach.find('/') + 1) +
                                     (c.is_downstream ? " downstream" : " upstream");
            const hid_t mg = H5Gcreate2(g, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            if (mg < 0) throw std::runtime_error("cannot create the reach connection \"" + name + "\"");
            try {
                reach_con_attr<int>(mg, "Node Index", {node}, true);
                reach_con_attr<int>(mg, "Face Point Indexes", c.face_points, false);
                // Narrows the fractions from double to the 4-byte reals of the file.
                std::vector<float> frac(c.fractions.begin(), c.fractions.end());
                reach_con_attr<float>(mg, "Face Point Fraction Along XS", frac, false);
                reach_con_attr<int>(mg, "Face Indexes", c.faces, false);
            } catch (...) {
                H5Gclose(mg);
                throw;
            }
            H5Gclose(mg);
        }
    } catch (...) {
        H5Gclose(g);
        throw;
    }
    H5Gclose(g);
}

}  // namespace wep::planbuilder
