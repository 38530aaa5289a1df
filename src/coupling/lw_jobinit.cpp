// Start-up of the lateral structures that have a 2D flow area on a side, over all structures
// of the plan, and the description of one structure taken from its set-up.

#include "coupling/lw_jobinit.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/hydpar.h"
#include "state/se_points.h"
#include "model_services/xs_elev_summary.h"
#include "services/mod_writ.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/xs_record.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_unsteady.h"
#include "structures/structure_node_sections.h"

namespace wep {

// Flattens a finished set-up into the record that jobinit_lw works on: side kinds and entered
// crest come from in, computed stations, nodes and working crest from out, names from nd.
lw_q2d_struct lw_q2d_struct_from_setup(const lw_setup_in& in, const lw_setup_out& out, const node& nd) {
    lw_q2d_struct s;
    s.river = nd.river_name;
    s.reach = nd.reach_name;
    s.rs = nd.rs_text;
    s.conn_name = nd.node_name;
    s.is_hw_q2d = in.hw.kind == lw_side_kind::area_2d;
    s.is_tw_q2d = in.tw.kind == lw_side_kind::area_2d;
    // True for any headwater that is not a reach, so a 2D area on the headwater side sets both
    // this flag and is_hw_q2d.
    s.is_sa2d_conn = in.hw.kind != lw_side_kind::reach;
    s.is_internal = in.is_2d_internal;
    s.is_q2d_stage = in.is_lat_stage;
    auto side = [](const lw_setup_side_in& si, const lw_setup_side_out& so, bool is_2d, lw_q2d_side& d) {
        d.nst = si.nst;
        d.sta = so.sta;
        // Face points are taken only for a 2D side; otherwise fp stays empty. An internal
        // structure counts as 2D on both sides, whatever the kind of each.
        if (is_2d) d.fp = so.node;
    };
    side(in.hw, out.hw, s.is_hw_q2d || s.is_internal, s.hw);
    side(in.tw, out.tw, s.is_tw_q2d || s.is_internal, s.tw);
    // The count is held between 0 and the stations present: n_wcrest = 5 with 3 stations copies 3.
    // The same n cuts the elevations, so wcrest_el must hold at least as many entries as
    // wcrest_sta.
    const std::size_t n = static_cast<std::size_t>(std::clamp(out.n_wcrest, 0, static_cast<int32_t>(out.wcrest_sta.size())));
    s.crest_sta.assign(out.wcrest_sta.begin(), out.wcrest_sta.begin() + static_cast<long>(n));
    s.crest_el.assign(out.wcrest_el.begin(), out.wcrest_el.begin() + static_cast<long>(n));
    s.sta_weir_in1 = in.crest_sta.empty() ? 0.0f : in.crest_sta.front();
    s.crest_in_sta = in.crest_sta;
    s.crest_in_el = in.crest_el;
    s.sta_breach_cl = out.brch_sta_cl;
    return s;
}

// One set of flags f collects the findings of all structures, and the stop is decided only after
// the loop, so a fault in one does not keep the later ones from being set up and reported.
void jobinit_lw(std::span<lw_q2d_job> structures, const lw_q2d_areas& a) {
    mod_hdf_output::is_hw_tw_intersection = true;
    lw_q2d_flags f;
    for (lw_q2d_job& j : structures) {
        if (!j.s) continue;
        lw_q2d_struct& s = *j.s;
        if (s.is_hw_q2d || s.is_tw_q2d || s.is_internal) jobinit_lw_q2d(s, a, f, j.o);
    }
    jobinit_lw_stop(f);
}

namespace {

// The bounds of ns are tested first because node_a(ns) is read in the later terms; nxs must also
// be a 1-based index within num_se_a.
bool is_cross_section(int32_t ns) {
    return ns >= 1 && ns <= mod_data::node_a.ubound() && mod_data::node_a(ns).nxs >= 1 &&
           mod_data::node_a(ns).nxs <= static_cast<int32_t>(mod_data::num_se_a.size());
}

}  // namespace

// The order matters: the bank elevations are read from the section as loaded, i_clip then changes
// xs in place, and the minimum is taken from what the clipping leaves.
float lw_xs_mean_bed(xs_i& xs, xs_ctl& xc) {
    const float el_l = seintr(xs.se, xs.chst_l).y;
    const float el_r = seintr_r(xs.se, xs.chst_r).y;
    i_clip(xs, xs.chst_l, xs.chst_r);
    const float z_min = xs.elmin.w(elpos::el_min);
    auto o = std::make_unique<xs_o>();
    const auto area_at = [&](float e) {
        hydpar(e, 1.0f, xs, xc, *o);
        // A failed evaluation counts as zero area, so no NaN reaches lw_mean_bed.
        return o->is_nan ? 0.0f : o->hp.area(3);
    };
    return lw_mean_bed(el_l, el_r, z_min, xs.chst_r - xs.chst_l, area_at);
}

std::vector<float> lw_bed_slopes(std::span<const float> beds, std::span<const float> lengths) {
    std::vector<float> slope(beds.size(), undefined);
    // Writing i + 1 < size rather than i < size - 1 keeps an empty list from wrapping the unsigned
    // size. Three beds with three lengths fill slopes 0 and 1; entry 2 stays undefined.
    for (std::size_t i = 0; i + 1 < beds.size() && i < lengths.size(); ++i)
        slope[i] = lw_bed_slope(beds[i], beds[i + 1], lengths[i]);
    return slope;
}

std::vector<float> jobinit_lw_bed_slope(std::span<const int32_t> hw_node) {
    if (hw_node.size() < 2) return std::vector<float>(hw_node.size(), undefined);
    std::vector<float> beds, lengths;
    auto xs = std::make_unique<xs_i>();
    xs_ctl xc;
    u_xs_c(xc);
    for (const int32_t ns : hw_node) {
        // All or nothing: one node that is not a cross section leaves every slope of the structure
        // undefined.
        if (!is_cross_section(ns)) return std::vector<float>(hw_node.size(), undefined);
        // The section is loaded afresh for each node, since lw_xs_mean_bed leaves the shared
        // record clipped.
        md_xs_i(ns, *xs);
        beds.push_back(lw_xs_mean_bed(*xs, xc));
        lengths.push_back(mod_data::node_a(ns).len_ch);
    }
    return lw_bed_slopes(beds, lengths);
}

void jobinit_lw_bed_slopes() {
    // Records pair up by position, rec_a from 0 and l_weir_i_a from 1 (k = 0 goes with element 1),
    // so the loop ends at the shorter of the two.
    const std::size_t n = std::min(mod_lw_un::rec_a.size(), static_cast<std::size_t>(std::max<long>(mod_data::l_weir_i_a.ubound(), 0)));
    for (std::size_t k = 0; k < n; ++k) {
        lw_un_rec& u = mod_lw_un::rec_a[k];
        if (!u.is_set_up || u.in.hw.kind != lw_side_kind::reach) continue;
        lw_setup_side_out& hw = u.su.hw;
        // Set before the is_hager test, so structures without that coefficient hold undefined
        // slopes, one per station, instead of old values.
        hw.bed_slope.assign(hw.sta.size(), undefined);
        const l_weir_i& rec = mod_data::l_weir_i_a(static_cast<int32_t>(k + 1));
        if (!rec.is_hager) continue;
        // A given list of headwater points may name a node that is not a cross section; the
        // coefficient then has no bed to take its slope from.
        const auto bad = std::find_if_not(hw.node.begin(), hw.node.end(), is_cross_section);
        // With is_hager_slope set, a bad node does not stop the run; the call below then returns
        // undefined slopes.
        if (bad != hw.node.end() && !rec.is_hager_slope) {
            // nsec is checked before it indexes node_a; out of range, the message names the
            // structure by its number, k + 1.
            const bool known = rec.nsec >= 1 && rec.nsec <= mod_data::node_a.ubound();
            const std::string name = known ? rtrim(mod_data::node_a(rec.nsec).river_name) + " " +
                                                 rtrim(mod_data::node_a(rec.nsec).reach_name) + " " +
                                                 rtrim(mod_data::node_a(rec.nsec).rs_text)
                                           : "number " + std::to_string(k + 1);
            mod_writ::error_stop({"Lateral structure " + name + ": headwater point " +
                                      std::to_string(bad - hw.node.begin() + 1) + " (node " + std::to_string(*bad) +
                                      ") is not a cross section,",
                                  "so the bed slope for its lateral-weir coefficient cannot be computed.",
                                  "The computation cannot continue."});
        }
        hw.bed_slope = jobinit_lw_bed_slope(hw.node);
    }
}

}  // namespace wep
