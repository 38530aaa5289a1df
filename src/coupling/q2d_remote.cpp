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

// Works in two steps: renew the end's weights if water leaves the structure here, then turn the
// weights into shares. At q = 0 neither end counts as an outflow, so the weights stay and every
// share becomes 0.
void q2d_remote_spread(lw_conn& c, bool is_us, float q, float z0, const Array1<double>& bottom) {
    const int32_t n = is_us ? c.num_pt_us : c.num_pt_ds;
    const Array1<float>& sta = is_us ? c.sta_us : c.sta_ds;
    const Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    Array1<float>& weight = is_us ? c.frac_us : c.frac_ds;
    Array1<float>& share = is_us ? c.q_us : c.q_ds;
    const int32_t m = n - 1;  // cells of the end
    // Returning here leaves the weights and shares as they were, so an end with missing or short
    // arrays keeps its earlier shares; they are not zeroed.
    if (m < 1 || sta.size() < n || cell.size() < m || weight.size() < m || share.size() < m) return;
    // The range test keeps a cell number outside the area from reading beyond bottom; such a cell
    // gets the undefined marker as its bottom.
    auto bottom_of = [&](int32_t i) {
        const int32_t k = cell(i);
        return k >= 1 && k <= bottom.size() ? static_cast<float>(bottom(k)) : undefined;
    };
    // The weights follow the cells that take the water; cells that give it keep theirs.
    const bool is_out = is_us ? q < 0.0f : q > 0.0f;
    if (is_out) {
        // With h = 12, z0 = 10 and two submerged cells with stretches 5 and 15, len is 20 and wd
        // is 2 * 5 + 2 * 15 = 40, so the weights become 0.25 and 0.75.
        float h = is_us ? c.wsel_hw : c.wsel_tw;
        float len = 0.0f, wd = 0.0f;
        for (int32_t i = 1; i <= m; ++i) {
            // Clearing each weight first matters because the later loop writes only the cells
            // below the level; a cell that has fallen dry would otherwise keep its old weight.
            weight(i) = 0.0f;
            if (h > bottom_of(i)) {
                const float r = sta(i + 1) - sta(i);
                len += r;
                wd += (h - z0) * r;
            }
        }
        if (wd > 0.0f && len > 0.0f) {
            // Since h - z0 is the same for every stretch, wd / len + z0 gives back the level the
            // loop started from, apart from single-precision rounding. The bottoms are tested
            // again against this rebuilt level.
            h = wd / len + z0;
            for (int32_t i = 1; i <= m; ++i)
                if (bottom_of(i) < h) weight(i) = (sta(i + 1) - sta(i)) / len;
        } else {
            // Reached when no cell bottom lies below the level, or when the level is not above the
            // invert. The flow still has to go somewhere, so dry cells share it too: with four
            // cells each takes 0.25, whatever its stretch.
            for (int32_t i = 1; i <= m; ++i) weight(i) = 1.0f / static_cast<float>(m);
        }
    }
    // Runs for both flow directions, so the shares follow the present q even where the weights are
    // those of an earlier evaluation. A share has the sign of q.
    for (int32_t i = 1; i <= m; ++i) share(i) = weight(i) * q;
}

// The shares are returned with the sign they were stored with, so the caller applies the sign for
// the end. An end with fewer than two stations gives an empty list.
std::vector<q2d_remote_share> q2d_remote_cells(const lw_conn& c, bool is_us) {
    const int32_t m = (is_us ? c.num_pt_us : c.num_pt_ds) - 1;
    const Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    const Array1<float>& share = is_us ? c.q_us : c.q_ds;
    std::vector<q2d_remote_share> out;
    for (int32_t i = 1; i <= m && i <= cell.size() && i <= share.size(); ++i) out.push_back({cell(i), share(i)});
    return out;
}

std::string q2d_area_quoted(int32_t nqd) {
    return nqd >= 1 && nqd <= mod_q2d::q2d_area_a.ubound() ? "\"" + rtrim(mod_q2d::q2d_area_a(nqd).name) + "\"" : "";
}

bool q2d_real_cell(const solverregion2d::SolverRegion2D& r, int32_t c) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    // The range test has to come first, as the face count is asked for only when the cell number
    // lies inside the mesh.
    return c >= 1 && c <= g.ncells && gridgeometry::getnumfacesaroundcell(g, c) > 1;
}

namespace {

using solverregion2d::SolverRegion2D;

// Callers rely on this not returning: end_cells dereferences its region pointer straight after
// refusing a null one.
[[noreturn]] void refuse(const q2d_lat_link& lat, const std::string& what) {
    mod_writ::error_stop({"Error with the 2D connection of a lateral structure",
                          "Lateral structure " + lat.location + ": " + what, "The computation cannot continue."});
}

// A null result means the side has no usable 2D area. The job-start code then skips that side,
// unless an element is linked there, which end_cells refuses.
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
    // An element without links has no stations, so m is -1 and it is refused here. This is what
    // enforces that every element of a group with a remote side is linked on that side.
    if (m < 1 || cell.size() < m || sta.size() < num_pt || w.size() < m || q.size() < m)
        refuse(lat, end + " is linked to no 2D cells");
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= m; ++i) {
        // The message gives the cell number less one: cell 1 of the arrays is reported as cell 0.
        if (!q2d_real_cell(*r, cell(i)))
            refuse(lat, end + ": cell " + std::to_string(static_cast<int64_t>(cell(i)) - 1) +
                            " is not a cell of 2D flow area " + q2d_area_quoted(nqd));
        out.push_back(cell(i));
    }
    return out;
}

lw_cells_2d cells_of(const SolverRegion2D& r) {
    // These are views into the region's arrays, not copies. They show later changes of the water
    // surfaces, but the arrays must not be reallocated while the views are in use.
    return {std::span<const double>(r.wsel.data(), static_cast<std::size_t>(r.wsel.size())),
            std::span<const double>(r.geometry.bath.cellminelev.data(),
                                    static_cast<std::size_t>(r.geometry.bath.cellminelev.size()))};
}

}  // namespace

void q2d_remote_lat_jobinit(const solvermultiple2d::SolverMultiple2D& multi, int32_t n, q2d_lat_link& lat,
                            lw_un_rec& u, const lw_q2d_openings& o) {
    // Cleared before any test, so each early return below leaves the structure with no remote
    // ends.
    u.remote = lw_opening_env{};
    if (n < 1 || n > mod_lw::l_w_i_a.ubound() || n > mod_data::l_weir_i_a.ubound()) return;
    l_w_i& lk = mod_lw::l_w_i_a(n);
    const l_weir_i& rec = mod_data::l_weir_i_a(n);
    if (!lk.is_hdf_2d) return;
    const SolverRegion2D* r_hw = region_of(multi, lat.is_hw_q2d, lat.nqd_hw);
    const SolverRegion2D* r_tw = region_of(multi, lat.is_tw_q2d, lat.nqd_tw);
    // One group of elements (barrels or openings, numbered after `what`; or the one outlet):
    // once one element is linked on a side, that side is remote for the whole group and every
    // element must be linked there; the structure computation's flags of the group are set,
    // and the inverts the ends work from kept in the group's links. Returns whether the group
    // has remote ends.
    auto group = [&](lw_group& grp, int32_t num, bool is_outlet, const std::string& what, bool& is_cell_group,
                     bool& is_us, bool& is_ds, float el_hw, float el_tw) {
        bool us = false, ds = false;
        // The sides are found in a pass of their own before any element is checked. If only barrel
        // 3 is linked upstream, barrel 1 must already be held to that side when the second pass
        // reaches it.
        for (int32_t e = 1; e <= num && e <= grp.barrel_a.ubound(); ++e) {
            us = us || grp.barrel_a(e).num_pt_us > 0;
            ds = ds || grp.barrel_a(e).num_pt_ds > 0;
        }
        if (!us && !ds) return false;
        for (int32_t e = 1; e <= num; ++e) {
            const std::string el = is_outlet ? what : what + " " + std::to_string(e);
            // The group may hold fewer link records than the structure has elements; the first
            // pass stops at the records, while this one must account for every element.
            if (e > grp.barrel_a.ubound()) refuse(lat, el + " is linked to no 2D cells");
            const lw_conn& c = grp.barrel_a(e);
            if (us) lat.outlets.push_back({true, end_cells(lat, r_hw, lat.nqd_hw, c, true, el)});
            if (ds) lat.outlets.push_back({false, end_cells(lat, r_tw, lat.nqd_tw, c, false, el)});
        }
        is_cell_group = true;
        is_us = us;
        is_ds = ds;
        // q2d_remote_lat_beg later passes these to q2d_remote_spread as z0, so they must be set
        // before the first 2D step.
        grp.el_up = el_hw;
        grp.el_dn = el_tw;
        return true;
    };
    auto span_of = [](Array1<lw_group>& a) { return std::span<lw_group>(a.data(), static_cast<std::size_t>(a.size())); };
    lw_opening_env& env = u.remote;
    // The smallest of the three counts bounds the loop, because each group is looked up in the
    // structure data, the links and the working records alike.
    const int32_t nc = std::min<int32_t>({rec.is_clv ? std::clamp(rec.num_clv, 0, 10) : 0,
                                          static_cast<int32_t>(lk.c_group_a.size()),
                                          static_cast<int32_t>(u.comp.clv.size())});
    for (int32_t g = 1; g <= nc; ++g) {
        const clvrt_i& ci = rec.clvrt(g);
        lw_clv_group& cg = u.comp.clv[static_cast<std::size_t>(g - 1)];
        const std::size_t k = static_cast<std::size_t>(g - 1);
        // The call stands to the left of the || so that it runs for every group. With the flag
        // first, the groups after the first remote one would be neither checked nor set up.
        env.is_clv_remote =
            group(lk.c_group_a(g), std::clamp(ci.num_barrel, 0, 25), false, "culvert group " + rtrim(ci.name) + " barrel",
                  cg.is_cell_group, cg.is_remote_us, cg.is_remote_ds, k < o.culverts.size() ? o.culverts[k].el_hw : ci.inv_us,
                  k < o.culverts.size() ? o.culverts[k].el_tw : ci.inv_ds) ||
            env.is_clv_remote;
    }
    const int32_t ngt = std::min<int32_t>({std::clamp(rec.num_gate, 0, gate_groups_max), static_cast<int32_t>(lk.g_group_a.size()),
                                           static_cast<int32_t>(u.gates.size())});
    for (int32_t g = 1; g <= ngt; ++g) {
        const gate_i& gi = rec.gate(g);
        lw_gate_group& gg = u.gates[static_cast<std::size_t>(g - 1)];
        const std::size_t k = static_cast<std::size_t>(g - 1);
        // Without an opening record from the checks, the gate's single invert serves both ends.
        const float el = k < o.gates.size() ? o.gates[k].el_hw : gi.invert;
        env.is_gate_remote = group(lk.g_group_a(g), std::clamp(gi.num_sta, 0, 25), false, "gate group " + rtrim(gi.name) + " opening",
                                   gg.is_cell_group, gg.is_remote_us, gg.is_remote_ds, el,
                                   k < o.gates.size() ? o.gates[k].el_tw : gi.invert) ||
                             env.is_gate_remote;
    }
    bool any_outlet = false;
    if (rec.is_rc && rec.num_rc >= 1 && !lk.rc_group_a.empty()) {
        lw_rating_outlet& rc = u.comp.rc;
        any_outlet = group(lk.rc_group_a(1), 1, true, "the outlet rating curve", rc.is_group, rc.is_remote_us, rc.is_remote_ds,
                          o.lrc.el_hw, o.lrc.el_tw);
    }
    if (rec.is_q_ts && !lk.ts_group_a.empty()) {
        lw_series_outlet& ts = u.comp.ts;
        // As with the culverts, the call comes first so that a remote rating curve does not keep
        // the series outlet from being set up.
        any_outlet = group(lk.ts_group_a(1), 1, true, "the outlet of the flow series", ts.is_group, ts.is_remote_us,
                          ts.is_remote_ds, o.lts.el_hw, o.lts.el_tw) ||
                     any_outlet;
    }
    env.is_remote = env.is_clv_remote || env.is_gate_remote || any_outlet;
    if (!env.is_remote) {
        env = lw_opening_env{};
        return;
    }
    // The spans look into the module's link arrays, so weights written there by q2d_remote_lat_beg
    // are visible through them. Resizing those arrays would leave the spans dangling.
    env.clv_links = span_of(lk.c_group_a);
    env.gate_links = span_of(lk.g_group_a);
    env.lrc_links = span_of(lk.rc_group_a);
    env.ts_links = span_of(lk.ts_group_a);
    if (r_hw) q2d_remote_lat_areas(*r_hw, true, u);
    if (r_tw) q2d_remote_lat_areas(*r_tw, false, u);
}

void q2d_remote_lat_areas(const SolverRegion2D& r, bool is_hw, lw_un_rec& u) {
    if (!u.remote.is_remote) return;
    (is_hw ? u.remote.hw_area : u.remote.tw_area) = cells_of(r);
}

// The views point at the caller's arrays, which must outlive their use. They stay in place until
// this function or q2d_remote_lat_areas sets that side again.
void q2d_remote_lat_cells(const Array1<double>& ws, const Array1<double>& zb, bool is_hw, lw_un_rec& u) {
    if (!u.remote.is_remote) return;
    (is_hw ? u.remote.hw_area : u.remote.tw_area) =
        lw_cells_2d{std::span<const double>(ws.data(), static_cast<std::size_t>(ws.size())),
                    std::span<const double>(zb.data(), static_cast<std::size_t>(zb.size()))};
}

// The working records are only read, but the weights, shares and outlet levels are written into
// the module's links of structure n.
double q2d_remote_lat_beg(const SolverRegion2D& r, int32_t n, const lw_un_rec& u, bool is_us,
                          const hydraulicsetup::ValueView& int_flow) {
    if (!u.remote.is_remote || n < 1 || n > mod_lw::l_w_i_a.ubound()) return 0.0;
    l_w_i& lk = mod_lw::l_w_i_a(n);
    const lw_calc& c = u.st.c;
    double sum = 0.0;
    // One element with flow q (positive from the upstream to the downstream end).
    auto spread = [&](lw_group& grp, int32_t e, float q) {
        if (e > grp.barrel_a.ubound()) return;
        lw_conn& conn = grp.barrel_a(e);
        // The shares must be made anew before they are read back in the loop below, which adds
        // what the links hold.
        q2d_remote_spread(conn, is_us, q, is_us ? grp.el_up : grp.el_dn, r.geometry.bath.cellminelev);
        for (const q2d_remote_share& s : q2d_remote_cells(conn, is_us)) {
            // Positive values take water out of a cell. For q = 10 and weights 0.25 and 0.75, an
            // upstream end adds 2.5 and 7.5, a downstream end -2.5 and -7.5; the returned sum
            // grows by 10 in both cases.
            q2d_list_add(int_flow, q2d_cell_pos(r, s.cell), is_us ? s.q : -static_cast<double>(s.q));
            sum += s.q;
        }
    };
    // The groups of one kind: per group its remote flags and its elements' flows.
    auto groups = [&](Array1<lw_group>& links, std::size_t ng, auto remote, const std::vector<std::vector<float>>& q) {
        // Groups count from 0 in the records and from 1 in the links, hence the g + 1. The loop
        // ends at the shortest of records, flows and links.
        for (std::size_t g = 0; g < ng && g < q.size() && static_cast<long>(g + 1) <= links.ubound(); ++g) {
            if (!remote(g)) continue;
            for (std::size_t j = 0; j < q[g].size(); ++j)
                spread(links(static_cast<int32_t>(g + 1)), static_cast<int32_t>(j + 1), q[g][j]);
        }
    };
    groups(lk.c_group_a, u.comp.clv.size(), [&](std::size_t g) {
        return is_us ? u.comp.clv[g].is_remote_us : u.comp.clv[g].is_remote_ds;
    }, c.clv_grp_q);
    // The gates' flows are those of the latest evaluation that computed them.
    if (c.is_gate_flow)
        groups(lk.g_group_a, u.gates.size(), [&](std::size_t g) {
            return is_us ? u.gates[g].is_remote_us : u.gates[g].is_remote_ds;
        }, c.gate_grp_q);
    // The outlets: the level of a remote end is its cell group's; a curve passes nothing at a
    // flow of 0 or less.
    auto outlet = [&](Array1<lw_group>& links, bool is_group, bool is_rem_us, bool is_rem_ds, float q) {
        if (!is_group || !(is_us ? is_rem_us : is_rem_ds) || links.empty()) return;
        if (links(1).barrel_a.ubound() < 1) return;
        // q2d_remote_spread reads its level from wsel_hw or wsel_tw, so the cell group's level has
        // to be put there before the call.
        lw_conn& conn = links(1).barrel_a(1);
        (is_us ? conn.wsel_hw : conn.wsel_tw) = is_us ? conn.wsel_us : conn.wsel_ds;
        spread(links(1), 1, q);
    };
    const l_weir_i* rec = n <= mod_data::l_weir_i_a.ubound() ? &mod_data::l_weir_i_a(n) : nullptr;
    // The series flow is passed on with its sign, so a negative value reverses the outlet: water
    // then leaves the structure at the upstream end.
    if (rec && rec->is_q_ts)
        outlet(lk.ts_group_a, u.comp.ts.is_group, u.comp.ts.is_remote_us, u.comp.ts.is_remote_ds, u.o.q_ts);
    // A flow of 1.0e38 or more, or one that is not a number, counts as 0, and so does a negative
    // one: -5 gives 0, 12.5 stays 12.5. The call is still made at 0, which resets the stored
    // shares to 0.
    if (rec && rec->is_rc)
        outlet(lk.rc_group_a, u.comp.rc.is_group, u.comp.rc.is_remote_us, u.comp.rc.is_remote_ds,
               std::max(u.o.q_lrc < 1.0e38f ? u.o.q_lrc : 0.0f, 0.0f));
    return sum;
}

}  // namespace wep
