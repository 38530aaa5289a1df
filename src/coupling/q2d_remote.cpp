// Remote outlets of structures into 2D cells; see q2d_remote.h.
#include "coupling/q2d_remote.h"

#include <algorithm>
#include <span>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "coupling/lw_jobinit_q2d_checks.h"
#include "coupling/q2d_step_beg.h"
#include "services/mod_writ.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/q2d_area.h"
#include "structures/lateral_unsteady.h"

namespace wep {

void q2d_remote_spread(lw_conn& c, bool is_us, float q, float z0, const Array1<double>& bottom) {
    const int32_t n = is_us ? c.num_pt_us : c.num_pt_ds;
    const Array1<float>& sta = is_us ? c.sta_us : c.sta_ds;
    const Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    Array1<float>& weight = is_us ? c.frac_us : c.frac_ds;
    Array1<float>& share = is_us ? c.q_us : c.q_ds;
    const int32_t m = n - 1;  // cells of the end
    if (m < 1 || sta.size() < n || cell.size() < m || weight.size() < m || share.size() < m) return;
    auto bottom_of = [&](int32_t i) {
        const int32_t k = cell(i);
        return k >= 1 && k <= bottom.size() ? static_cast<float>(bottom(k)) : undefined;
    };
    // The weights follow the cells that take the water; cells that give it keep theirs.
    const bool is_out = is_us ? q < 0.0f : q > 0.0f;
    if (is_out) {
        float h = is_us ? c.wsel_hw : c.wsel_tw;
        float len = 0.0f, wd = 0.0f;
        for (int32_t i = 1; i <= m; ++i) {
            weight(i) = 0.0f;
            if (h > bottom_of(i)) {
                const float r = sta(i + 1) - sta(i);
                len += r;
                wd += (h - z0) * r;
            }
        }
        if (wd > 0.0f && len > 0.0f) {
            h = wd / len + z0;
            for (int32_t i = 1; i <= m; ++i)
                if (bottom_of(i) < h) weight(i) = (sta(i + 1) - sta(i)) / len;
        } else {
            for (int32_t i = 1; i <= m; ++i) weight(i) = 1.0f / static_cast<float>(m);
        }
    }
    for (int32_t i = 1; i <= m; ++i) share(i) = weight(i) * q;
}

std::vector<q2d_remote_share> q2d_remote_cells(const lw_conn& c, bool is_us) {
    const int32_t m = (is_us ? c.num_pt_us : c.num_pt_ds) - 1;
    const Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    const Array1<float>& share = is_us ? c.q_us : c.q_ds;
    std::vector<q2d_remote_share> out;
    for (int32_t i = 1; i <= m && i <= cell.size() && i <= share.size(); ++i) out.push_back({cell(i), share(i)});
    return out;
}

namespace {

using solverregion2d::SolverRegion2D;

[[noreturn]] void refuse(const q2d_lat_link& lat, const std::string& what) {
    mod_writ::error_stop({"Error with the 2D connection of a lateral structure",
                          "Lateral structure " + lat.location + ": " + what, "The computation cannot continue."});
}

std::string area_name(int32_t nqd) {
    return nqd >= 1 && nqd <= mod_q2d::q2d_area_a.ubound() ? "\"" + rtrim(mod_q2d::q2d_area_a(nqd).name) + "\"" : "";
}

// A real cell of the region: inside the mesh and not a virtual one-face boundary cell.
bool real_cell(const SolverRegion2D& r, int32_t c) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    return c >= 1 && c <= g.ncells && gridgeometry::getnumfacesaroundcell(g, c) > 1;
}

const SolverRegion2D* region_of(const solvermultiple2d::SolverMultiple2D& multi, bool is_2d, int32_t nqd) {
    return is_2d && nqd >= 1 && nqd <= multi.num_regions ? &multi.regions(nqd) : nullptr;
}

// The linked cells of one end, checked against the area of its side (r null: the side is not
// a 2D flow area).
std::vector<int32_t> end_cells(const q2d_lat_link& lat, const SolverRegion2D* r, int32_t nqd, const lw_conn& c,
                               bool is_us, const std::string& what) {
    const int32_t num_pt = is_us ? c.num_pt_us : c.num_pt_ds;
    const Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    const Array1<float>& sta = is_us ? c.sta_us : c.sta_ds;
    const Array1<float>& w = is_us ? c.frac_us : c.frac_ds;
    const Array1<float>& q = is_us ? c.q_us : c.q_ds;
    const std::string end = what + (is_us ? ", upstream end" : ", downstream end");
    if (!r) refuse(lat, end + " is linked to 2D cells, but that side of the structure is not a 2D flow area");
    const int32_t m = num_pt - 1;
    if (m < 1 || cell.size() < m || sta.size() < num_pt || w.size() < m || q.size() < m)
        refuse(lat, end + " is linked to no 2D cells");
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= m; ++i) {
        if (!real_cell(*r, cell(i)))
            refuse(lat, end + ": cell " + std::to_string(static_cast<int64_t>(cell(i)) - 1) +
                            " is not a cell of 2D flow area " + area_name(nqd));
        out.push_back(cell(i));
    }
    return out;
}

lw_cells_2d cells_of(const SolverRegion2D& r) {
    return {std::span<const double>(r.wsel.data(), static_cast<std::size_t>(r.wsel.size())),
            std::span<const double>(r.geometry.bath.cellminelev.data(),
                                    static_cast<std::size_t>(r.geometry.bath.cellminelev.size()))};
}

}  // namespace

void q2d_remote_lat_jobinit(const solvermultiple2d::SolverMultiple2D& multi, int32_t n, q2d_lat_link& lat,
                            lw_un_rec& u, const lw_q2d_openings& o) {
    u.remote = lw_opening_env{};
    if (n < 1 || n > mod_lw::l_w_i_a.ubound() || n > mod_data::l_weir_i_a.ubound()) return;
    l_w_i& lk = mod_lw::l_w_i_a(n);
    const l_weir_i& rec = mod_data::l_weir_i_a(n);
    if (!lk.is_hdf_2d || !rec.is_clv || lk.c_group_a.empty()) return;
    const SolverRegion2D* r_hw = region_of(multi, lat.is_hw_q2d, lat.nqd_hw);
    const SolverRegion2D* r_tw = region_of(multi, lat.is_tw_q2d, lat.nqd_tw);
    bool any = false;
    const int32_t ng = std::min<int32_t>({std::clamp(rec.num_clv, 0, 10), static_cast<int32_t>(lk.c_group_a.size()),
                                          static_cast<int32_t>(u.comp.clv.size())});
    for (int32_t g = 1; g <= ng; ++g) {
        lw_group& grp = lk.c_group_a(g);
        lw_clv_group& cg = u.comp.clv[static_cast<std::size_t>(g - 1)];
        const clvrt_i& ci = rec.clvrt(g);
        const int32_t nb = std::clamp(ci.num_barrel, 0, 25);
        // A side is remote for the whole group once one barrel is linked there.
        bool is_us = false, is_ds = false;
        for (int32_t b = 1; b <= nb && b <= grp.barrel_a.ubound(); ++b) {
            is_us = is_us || grp.barrel_a(b).num_pt_us > 0;
            is_ds = is_ds || grp.barrel_a(b).num_pt_ds > 0;
        }
        if (!is_us && !is_ds) continue;
        for (int32_t b = 1; b <= nb; ++b) {
            const std::string what = "culvert group " + rtrim(ci.name) + " barrel " + std::to_string(b);
            if (b > grp.barrel_a.ubound()) refuse(lat, what + " is linked to no 2D cells");
            const lw_conn& c = grp.barrel_a(b);
            if (is_us) lat.outlets.push_back({true, end_cells(lat, r_hw, lat.nqd_hw, c, true, what)});
            if (is_ds) lat.outlets.push_back({false, end_cells(lat, r_tw, lat.nqd_tw, c, false, what)});
        }
        cg.is_cell_group = true;
        cg.is_remote_us = is_us;
        cg.is_remote_ds = is_ds;
        // The inverts the remote ends work from, as the set-up's checks set them.
        const std::size_t gi = static_cast<std::size_t>(g - 1);
        grp.el_up = gi < o.culverts.size() ? o.culverts[gi].el_hw : ci.inv_us;
        grp.el_dn = gi < o.culverts.size() ? o.culverts[gi].el_tw : ci.inv_ds;
        any = true;
    }
    if (!any) return;
    u.remote.is_remote = true;
    u.remote.is_clv_remote = true;
    u.remote.clv_links = std::span<lw_group>(lk.c_group_a.data(), static_cast<std::size_t>(lk.c_group_a.size()));
    if (r_hw) q2d_remote_lat_areas(*r_hw, true, u);
    if (r_tw) q2d_remote_lat_areas(*r_tw, false, u);
}

void q2d_remote_lat_areas(const SolverRegion2D& r, bool is_hw, lw_un_rec& u) {
    if (!u.remote.is_remote) return;
    (is_hw ? u.remote.hw_area : u.remote.tw_area) = cells_of(r);
}

double q2d_remote_lat_beg(const SolverRegion2D& r, int32_t n, const lw_un_rec& u, bool is_us,
                          const hydraulicsetup::ValueView& int_flow) {
    if (!u.remote.is_clv_remote || n < 1 || n > mod_lw::l_w_i_a.ubound()) return 0.0;
    l_w_i& lk = mod_lw::l_w_i_a(n);
    const lw_calc& c = u.st.c;
    double sum = 0.0;
    for (std::size_t ig = 0; ig < u.comp.clv.size() && ig < c.clv_grp_q.size(); ++ig) {
        const lw_clv_group& cg = u.comp.clv[ig];
        if (!(is_us ? cg.is_remote_us : cg.is_remote_ds) || static_cast<long>(ig + 1) > lk.c_group_a.ubound()) continue;
        lw_group& grp = lk.c_group_a(static_cast<int32_t>(ig + 1));
        const std::vector<float>& q = c.clv_grp_q[ig];
        for (std::size_t j = 0; j < q.size() && static_cast<long>(j + 1) <= grp.barrel_a.ubound(); ++j) {
            lw_conn& conn = grp.barrel_a(static_cast<int32_t>(j + 1));
            q2d_remote_spread(conn, is_us, q[j], is_us ? grp.el_up : grp.el_dn, r.geometry.bath.cellminelev);
            for (const q2d_remote_share& s : q2d_remote_cells(conn, is_us)) {
                q2d_list_add(int_flow, q2d_cell_pos(r, s.cell), is_us ? s.q : -static_cast<double>(s.q));
                sum += s.q;
            }
        }
    }
    return sum;
}

}  // namespace wep
