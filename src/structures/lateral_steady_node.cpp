// The lateral structures of the plan in the steady profile.
#include "structures/lateral_steady_node.h"

#include <algorithm>
#include <utility>

#include "core/state_reset.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_records.h"
#include "input/read_lateral.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "structures/breach_lateral.h"
#include "structures/lateral_output.h"
#include "structures/lateral_setup.h"
#include "state/structure_hooks.h"
#include "structures/lateral_start.h"
#include "structures/lateral_steady.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace mod_lw_steady {
// Runs the plan's lateral structures through a steady profile, keeping for each a working
// structure that is built from its record at the first request and reused afterwards.
// lw_steady_profile_start restores a crest cut by the last profile's breach, clears the flows and
// starts the new profile; lw_q_t then evaluates the structures once per pass from the current node
// and storage-area values and writes their output records. Flows, bracket and distribution stay in
// the working structure between passes, and nvq_lateral reads its cell flows to fill an array of
// adjustments by node. Structures whose set-up was not usable are skipped throughout.
std::vector<std::unique_ptr<lw_steady_struct>> state_a;
}

namespace {

// The last pass of the steady profile's flow optimisation (passes beyond 30 are the last).
constexpr int32_t lw_trial_max = 31;

// Water surface and energy of a cross-section node in the current profile.
std::pair<float, float> node_profile(int32_t ns) {
    // The lookup goes from the node to its cross-section number and on to the profile entry. A
    // number out of range at either step gives undefined for both values, whereas node_flow
    // answers 0 for a missing node.
    if (ns < 1 || ns > mod_data::node_a.ubound()) return {undefined, undefined};
    const int32_t x = mod_data::node_a(ns).nxs;
    if (x < 1 || x > mod_data::wsprof.ubound()) return {undefined, undefined};
    return {mod_data::wsprof(x).wsel, mod_data::wsprof(x).egl};
}

float node_flow(int32_t ns) {
    return ns >= 1 && ns <= mod_data::node_a.ubound() ? mod_data::node_a(ns).q : 0.0f;
}

float area_stage(int32_t k) {
    return k >= 1 && k <= mod_data::store_a.ubound() ? mod_data::store_a(k).wsel : undefined;
}

lw_sides::kind side_kind(lw_side_kind k) {
    switch (k) {
        case lw_side_kind::reach: return lw_sides::kind::reach;
        case lw_side_kind::storage_area: return lw_sides::kind::storage;
        case lw_side_kind::area_2d: return lw_sides::kind::area_2d;
        default: return lw_sides::kind::none;
    }
}

// k must be a valid structure number, which lw_steady_struct_of checks. The order counts: the
// layout is made from the set-up result, and the working arrays are sized from the layout.
void set_up(int32_t k, lw_steady_struct& s) {
    const l_weir_i& rec = mod_data::l_weir_i_a(k);
    *s.in = lw_setup_in_from_record(rec);
    std::vector<std::pair<int32_t, int32_t>> reaches;
    for (long r = 1; r <= mod_data::reach.ubound(); ++r)
        reaches.emplace_back(mod_data::reach(r).node_first, mod_data::reach(r).node_last);
    std::vector<std::string> names;
    for (long a = 1; a <= mod_data::store_a.ubound(); ++a) names.push_back(mod_data::store_a(a).name);
    const std::span<const node> nodes(mod_data::node_a.data(), static_cast<std::size_t>(mod_data::node_a.size()));
    lw_setup_ctx ctx;
    // Both lists need one entry per storage area before lw_setup gets the context.
    ctx.lw_hw_list.resize(names.size());
    ctx.lw_tw_list.resize(names.size());
    *s.so = lw_setup(*s.in, lw_setup_model{nodes, reaches, names}, ctx);
    lw_setup_stop_if_failed(ctx);
    // Two stations make one segment, the least that can carry flow. A structure that fails here
    // keeps is_ok false, and the callers pass over it.
    s.is_ok = s.so->ok && s.so->n_sta() >= 2;
    if (!s.is_ok) return;
    s.l = lw_setup_layout(*s.so, *s.in);
    s.hw_node = s.so->hw.node;
    s.tw_node = s.so->tw.node;
    s.c.size_for(s.l);
    // The two coefficient lists are paired by index, and the shorter one sets the number of crest
    // lines.
    for (std::size_t j = 0; j < s.so->crest_a.size() && j < s.so->crest_c.size(); ++j)
        s.crest.push_back({s.so->crest_a[j], s.so->crest_c[j]});
    // The weir record is copied, so the structure works on its own. A record number out of range
    // leaves the default, and a zero coefficient is replaced by the one from the set-up input.
    if (rec.nw >= 1 && rec.nw <= mod_data::weir_i_a.ubound()) s.weir = mod_data::weir_i_a(rec.nw);
    if (s.weir.coef == 0.0f) s.weir.coef = s.in->weir_coef;
    s.comp = lw_components_of(rec, *s.so);
    lw_gate_groups_of(rec, s.so->adj, "Lateral structure at node " + std::to_string(rec.nsec), s.gates, s.clips);
    // The bed slopes of the headwater sections come from the job start, which left them in
    // the structure's unsteady working records: the same set-up over the same sections.
    if (static_cast<std::size_t>(k) <= mod_lw_un::rec_a.size()) {
        const lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
        // The slopes are matched to sections by position, so they are taken only when both set-ups
        // found the same headwater nodes.
        if (u.is_set_up && u.su.hw.node == s.so->hw.node) s.so->hw.bed_slope = u.su.hw.bed_slope;
    }
}

std::span<const float> first(const std::vector<float>& v, int32_t n) {
    // The count is held between 0 and the vector's size, so a negative count gives an empty view
    // and a large one cannot read past the end.
    return {v.data(), static_cast<std::size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(v.size())))};
}

// The flow distribution's tables as the outflow trials read them (node j: entry j - 1).
struct reach_tables {
    std::vector<float> flow, q_nsec, q_nsec_delta;
    reach_tables() {
        const long n = mod_data::node_a.ubound();
        for (long j = 1; j <= n; ++j) {
            flow.push_back(mod_data::node_a(j).q);
            // Without a distribution entry the node's own flow is used, with a flow change of 0 at
            // the section. The three vectors must stay equally long because one node number
            // indexes them all.
            q_nsec.push_back(j <= mod_v_q::q_nsec_a.ubound() ? mod_v_q::q_nsec_a(j) : mod_data::node_a(j).q);
            q_nsec_delta.push_back(j <= mod_v_q::q_nsec_delta_a.ubound() ? mod_v_q::q_nsec_delta_a(j) : 0.0f);
        }
    }
};

}  // namespace

// Constructor and destructor are defined here, where lw_setup_in and lw_setup_out are complete
// types, as unique_ptr needs in order to delete them.
lw_steady_struct::lw_steady_struct() : in(std::make_unique<lw_setup_in>()), so(std::make_unique<lw_setup_out>()) {}
lw_steady_struct::~lw_steady_struct() = default;

// Looks up without building, for readers that must not trigger a set-up; lw_steady_struct_of
// builds a missing one.
lw_steady_struct* lw_steady_struct_if_set(int32_t k) {
    const auto& a = mod_lw_steady::state_a;
    return k >= 1 && static_cast<std::size_t>(k) <= a.size() ? a[static_cast<std::size_t>(k) - 1].get() : nullptr;
}

lw_steady_struct* lw_steady_struct_of(int32_t k) {
    if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return nullptr;
    auto& a = mod_lw_steady::state_a;
    // Growing the vector moves the owning pointers, not the structures, so a pointer handed out
    // earlier stays valid. Skipped numbers hold null until they are first asked for.
    if (a.size() < static_cast<std::size_t>(k)) a.resize(static_cast<std::size_t>(k));
    auto& p = a[static_cast<std::size_t>(k) - 1];
    if (!p) {
        // The pointer is stored before the set-up runs, so a structure found unusable is not set
        // up again at the next request.
        p = std::make_unique<lw_steady_struct>();
        set_up(k, *p);
    }
    return p.get();
}

namespace {

// The set-up's working crest and crest lines, after a profile whose breach cut them.
void restore_crest(lw_steady_struct& s) {
    if (!s.is_crest_cut) return;
    // ocrest holds the uncut crest and must never be changed by a cut, since this is the one
    // source for undoing it.
    s.so->wcrest_sta = s.so->ocrest_sta;
    s.so->wcrest_el = s.so->ocrest_el;
    s.so->n_wcrest = s.so->n_wcrest_alloc = static_cast<int32_t>(s.so->wcrest_sta.size());
    s.crest.clear();
    for (std::size_t j = 0; j < s.so->crest_a.size() && j < s.so->crest_c.size(); ++j)
        s.crest.push_back({s.so->crest_a[j], s.so->crest_c[j]});
    // Clearing is_brch_span also keeps lw_q_t from applying the breach's coefficient to a stretch
    // that is no longer cut.
    s.is_crest_cut = s.is_brch_span = false;
}

// The crest the profile's open breach cut, with its lines.
void take_cut_crest(lw_steady_struct& s, const lw_start_out& out) {
    // Only the working crest is replaced. Points, counts and crest lines change together, because
    // the weir input of lw_q_t takes all of them.
    s.so->wcrest_sta = out.wcrest_sta;
    s.so->wcrest_el = out.wcrest_el;
    s.so->n_wcrest = s.so->n_wcrest_alloc = static_cast<int32_t>(s.so->wcrest_sta.size());
    s.crest.clear();
    for (std::size_t j = 0; j < out.crest_a.size() && j < out.crest_c.size(); ++j)
        s.crest.push_back({out.crest_a[j], out.crest_c[j]});
    // This flag makes the next profile start put the crest back, and makes lw_q_t take the lowest
    // weir elevation from the working state.
    s.is_crest_cut = true;
    s.is_brch_span = out.is_brch_span;
    s.brch_sta1 = out.brch_sta1;
    s.brch_sta2 = out.brch_sta2;
}

// The earlier run's datasets of structure k when the run post-processes one (null: none).
const l_weir_hdf_c* earlier_of(const job_c& jc, long k) {
    return jc.is_post_processor && k <= mod_lw::l_weir_hdf_c_a.ubound() ? &mod_lw::l_weir_hdf_c_a(k) : nullptr;
}

std::string_view profile_name(int32_t npr) {
    return npr >= 1 && npr <= mod_profile::prof_name_a.ubound() ? std::string_view(mod_profile::prof_name_a(npr))
                                                               : std::string_view();
}

}  // namespace

void lw_steady_profile_start(const job_c& jc) {
    for (long k = 1; k <= mod_data::l_weir_i_a.ubound(); ++k) {
        lw_steady_struct* s = lw_steady_struct_of(static_cast<int32_t>(k));
        if (s == nullptr || !s->is_ok) continue;
        // Must come before the crest views are taken below, or the new profile would start from
        // the last profile's cut crest.
        restore_crest(*s);
        lw_start_in in;
        in.is_unsteady = jc.is_unsteady;
        in.npr = mod_data::size.num_prof;
        in.flow = node_flow(s->in->ns);
        in.is_tw_reach = s->l.is_tw_reach;
        if (in.is_tw_reach) in.flow_tw_us = node_flow(s->in->ns_tw_us);
        in.wcrest_sta = first(s->so->wcrest_sta, s->so->n_wcrest);
        in.wcrest_el = first(s->so->wcrest_el, s->so->n_wcrest);
        const l_weir_i& rec = mod_data::l_weir_i_a(k);
        // The first flow is passed on only when the structure is set to use it; otherwise q_init
        // keeps its default.
        if (rec.is_q_first_prof) in.q_init = rec.q_first;
        std::vector<float> inv_in, inv_out;
        for (const lw_clv_group& g : s->comp.clv) {
            inv_in.push_back(g.g.inv_us);
            inv_out.push_back(g.g.inv_ds);
        }
        in.clv_inv_in = inv_in;
        in.clv_inv_out = inv_out;
        std::vector<float> gate_inv;
        for (const lw_gate_group& g : s->gates) gate_inv.push_back(g.g.invert);
        in.gate_inv = gate_inv;
        // The breach of the profile (a steady run's comes from the profile's breach table).
        breach_i br = rec.breach;
        // br is a copy, so the profile's breach data does not overwrite the structure's record,
        // and the next profile starts from the record again.
        if (br.is_prof && !jc.is_unsteady) breach_of_profile(br, mod_data::npr);
        lw_start_breach(br, in);
        // Declared outside the block so that the pointer in in.ground stays valid until lw_beg has
        // run; the same holds for br.
        lw_breach_ground ground;
        if (rec.is_breach) {
            const auto side = [&](const lw_setup_side_in& i, const lw_setup_side_out& o) {
                return lw_ground_side{i.kind == lw_side_kind::reach, i.kind == lw_side_kind::storage_area, o.node, o.sta, i.nst};
            };
            ground = lw_breach_side_ground(side(s->in->hw, s->so->hw), side(s->in->tw, s->so->tw));
            in.ground = &ground;
            in.breach = &br;
            in.earlier = earlier_of(jc, k);
            in.n_prof = mod_data::npr;
            in.prof_name = profile_name(mod_data::npr);
            // The breach is cut from the original crest rather than the working one, so cuts do
            // not add up from profile to profile.
            in.base_sta = s->so->ocrest_sta;
            in.base_el = s->so->ocrest_el;
            in.hw_sta = s->so->hw.sta;
            if (s->l.is_tw_reach || s->l.is_tw_2d) in.tw_sta = s->so->tw.sta;
            in.sta_offset = s->so->adj;
        }
        in.is_lrc = rec.is_rc;
        in.is_lrc_stage = s->comp.rc.is_stage;
        // A rating curve without stages has no front element, so 0 is passed instead.
        in.lrc_stage_first = s->comp.rc.stage.empty() ? 0.0f : s->comp.rc.stage.front();
        lw_start_out out;
        // The result starts out with the set-up's crest lines.
        out.crest_a = s->so->crest_a;
        out.crest_c = s->so->crest_c;
        // Total, segment flows and cell flows are cleared together before lw_beg, so no flow of
        // the previous profile is left when the new one starts.
        s->c.q_total = 0.0f;
        std::fill(s->c.q_sta.begin(), s->c.q_sta.end(), 0.0f);
        std::fill(s->c.hw_cell_q.begin(), s->c.hw_cell_q.end(), 0.0f);
        std::fill(s->c.tw_cell_q.begin(), s->c.tw_cell_q.end(), 0.0f);
        lw_beg(in, s->l, s->c, out);
        if (out.is_crest_cut) take_cut_crest(*s, out);
    }
}

bool lw_q_t(job_c& jc, bool is_final) {
    // Starts true, and one structure that does not converge clears it. The loop still goes on, so
    // the others are evaluated and written in the same pass.
    mod_lw::is_lw_finished = true;
    // Taken once ahead of the loop, so the outflow trials of all structures in this pass read the
    // same flow distribution. It must outlive the loop because the trial input refers to its
    // vectors.
    const reach_tables rt;
    for (long k = 1; k <= mod_data::l_weir_i_a.ubound(); ++k) {
        lw_steady_struct* s = lw_steady_struct_of(static_cast<int32_t>(k));
        if (s == nullptr || !s->is_ok) continue;
        const l_weir_i& rec = mod_data::l_weir_i_a(k);
        lw_steady_in in;
        lw_sides& sd = in.sides;
        sd.hw = side_kind(s->in->hw.kind);
        // A structure with is_lat_stage set is computed without a tailwater side, whatever kind
        // its tailwater input names.
        sd.tw = s->in->is_lat_stage ? lw_sides::kind::none : side_kind(s->in->tw.kind);
        sd.is_ws_head = rec.is_hw_ws();
        sd.is_tw_avg = s->in->is_tw_avg;
        sd.is_tw_dist = s->in->is_tw_dist;
        sd.tw_frac = s->so->tw.frac;
        sd.is_2d_internal = s->in->is_2d_internal;
        sd.is_tw_none = sd.tw == lw_sides::kind::none;
        // The lower of the two elevations; lw_q_beg uses it as the tailwater level when there is
        // no tailwater side.
        sd.elmin = std::min(s->so->elmin, s->c.elmin_weir);
        for (int32_t ns : s->so->hw.node) {
            const auto [w, e] = node_profile(ns);
            sd.hw_ws.push_back(w);
            sd.hw_eg.push_back(e);
        }
        for (int32_t ns : s->so->tw.node) {
            const auto [w, e] = node_profile(ns);
            sd.tw_ws.push_back(w);
            sd.tw_eg.push_back(e);
        }
        if (sd.hw == lw_sides::kind::storage) sd.hw_stage = area_stage(s->in->hw.nst);
        if (sd.tw == lw_sides::kind::storage) sd.tw_stage = area_stage(s->in->tw.nst);
        if (sd.hw == lw_sides::kind::reach && !s->so->hw.node.empty()) {
            in.q_hw_us = node_flow(s->so->hw.node.front());
            in.q_hw_ds = node_flow(s->so->hw.node.back());
        }
        if (sd.tw == lw_sides::kind::reach && !s->so->tw.node.empty()) {
            in.q_tw_us = node_flow(s->so->tw.node.front());
            in.q_tw_ds = node_flow(s->so->tw.node.back());
        }

        lw_trial_in& t = in.trial;
        t.n_trial = mod_split::iter;
        // With 31 as the last trial, lw_q_con_norm takes the bracket midpoint in every trial from
        // 29 on.
        t.n_trial_max = lw_trial_max;
        t.flow = node_flow(s->in->ns);
        t.is_tw_reach = s->l.is_tw_reach;
        // Node 0 stands for no section, and the reach-flow lookup returns 0 for it.
        t.hw_node1 = s->so->hw.node.empty() ? 0 : s->so->hw.node.front();
        t.tw_node1 = s->so->tw.node.empty() ? 0 : s->so->tw.node.front();
        t.sta_hw_node = s->so->sta_new_hw_node;
        t.sta_tw_node = s->so->sta_new_tw_node;
        t.reach = {rt.flow, rt.q_nsec, rt.q_nsec_delta};
        // The outflow trials need a headwater reach, because lw_q_con limits each segment by the
        // flow at the headwater nodes.
        in.is_q_con = rec.is_q_first_prof && sd.hw == lw_sides::kind::reach;
        // A tolerance that is zero or negative is replaced by 1 percent of the computed total.
        in.q_tol_rel = rec.q_tol() > 0.0f ? rec.q_tol() : 0.01f;
        in.is_unsteady_ic = jc.is_unsteady;
        in.is_final = is_final;
        in.n_prof = mod_data::npr;

        // Gates at the profile's openings.
        const bool is_gate_flow = lw_gate_profile_openings(s->gates, mod_data::npr);
        s->c.is_gate_flow = is_gate_flow;
        lw_opening_env env;
        // One open group is enough to set this, while is_gate below says only that the structure
        // has gate groups, open or not.
        for (const lw_gate_group& g : s->gates) env.is_gate_open = env.is_gate_open || g.g.is_open;
        t.is_gate = !s->gates.empty();
        in.pack.n_gate_grp = static_cast<int32_t>(s->gates.size());
        for (std::size_t g = 0; g < s->gates.size(); ++g) in.pack.open_ht[g] = s->gates[g].g.opening;
        in.pack.n_clv_grp = static_cast<int32_t>(s->comp.clv.size());
        in.pack.is_lrc = rec.is_rc;
        in.pack.is_ts = rec.is_q_ts;
        in.pack.hw_sta_low = s->so->hw.sta_low;
        in.pack.tw_sta_low = s->so->tw.sta_low;
        in.pack.is_hw_area = sd.hw == lw_sides::kind::storage || sd.hw == lw_sides::kind::area_2d;
        in.pack.is_tw_area = sd.tw == lw_sides::kind::storage || sd.tw == lw_sides::kind::area_2d;
        in.pack.is_tw_avg = s->in->is_tw_avg;
        in.pack.is_2d_internal = s->in->is_2d_internal;
        in.pack.nst_hw = s->in->hw.nst;
        in.pack.nst_tw = s->in->tw.nst;
        // the structure's connection numbers in its storage areas (set at job start)
        in.pack.nslot_hw = in.pack.is_hw_area ? rec.out_slot(1) : 0;
        // Slot 0 marks a side without an area; lw_q_all stores a flow only for slots from 1 up.
        in.pack.nslot_tw = in.pack.is_tw_area ? rec.out_slot(2) : 0;

        in.weir.wcrest_sta = first(s->so->wcrest_sta, s->so->n_wcrest);
        in.weir.wcrest_el = first(s->so->wcrest_el, s->so->n_wcrest);
        in.weir.crest = s->crest;
        in.weir.weir_coef = s->weir.coef;
        in.weir.sta_offset = s->so->adj;
        // After a cut the set-up's elevation no longer fits the crest, so the working state's
        // value is used.
        in.weir.elmin_weir = s->is_crest_cut ? s->c.elmin_weir : s->so->elmin_weir;
        // The opening the profile's breach cut: its edges, and the breach's coefficient over
        // the cut stretch when the structure has one.
        in.weir.brch_sta_l = s->c.brch_sta_l;
        in.weir.brch_sta_r = s->c.brch_sta_r;
        // Both conditions are needed: the breach must have cut a span in this profile, and the
        // structure must have a coefficient of its own for it. Otherwise the weir's coefficient
        // applies there too.
        in.weir.is_brch_coef = s->is_brch_span && s->so->is_brch_coef;
        if (in.weir.is_brch_coef) in.weir.brch_coef = weir_c_sta{s->so->coef, s->brch_sta1, s->brch_sta2, true};
        in.weir.is_tw_avg = s->in->is_tw_avg;
        in.weir.n_gate_grp = rec.num_gate;
        in.weir.clips = s->clips.num > 0 ? &s->clips : nullptr;
        lw_hager_data(rec, s->so->hw.sta, s->so->hw.bed_slope, in.weir);
        in.weir_rec = &s->weir;
        // A simple connection alone; otherwise the outlet rating curve; then, unless it stands
        // alone, the weir, gates, the pipe of a piping breach, culverts and the flow series.
        const bool is_simple = s->in->is_simple;
        const bool is_rc_alone = rec.is_rc && !rec.is_rc_weir();
        const bool is_pipe = rec.breach.is_active && rec.breach.is_piping;
        // A null record makes lw_q_all skip the weir; in these two cases the flow comes from the
        // components function alone.
        if (is_rc_alone || is_simple) in.weir_rec = nullptr;
        if (is_simple) {
            // The simple connection uses neither the highest head nor the segment lines, so both
            // arguments stay unnamed.
            in.components = [s](float, const std::vector<lw_seg_lines>&) {
                lw_simple_q(s->c, s->o, s->weir, mod_data::store_a(s->in->tw.nst), s->so->hw.frac, false, 0.0f);
            };
        } else if (rec.is_rc || rec.is_clv || rec.is_q_ts || !s->gates.empty() || is_pipe) {
            // Captures by reference are sound here because lw_q_all calls the function within this
            // same pass of the loop. When none of these components exists the function stays empty
            // and lw_q_all does not call it.
            in.components = [&, s, env](float eg_max, const std::vector<lw_seg_lines>&) {
                if (rec.is_rc) lw_q_lrc(s->l, s->c, s->o, env, s->comp.rc, in.q_hw_us);
                // The rating curve has to be computed before this return, which leaves out
                // everything after it when the curve stands alone.
                if (is_rc_alone) return;
                if (!s->gates.empty()) lw_q_g(s->l, s->c, s->o, env, s->gates, eg_max);
                if (is_pipe) {
                    // The pipe gets its own weir record carrying the breach's coefficient, so the
                    // weir's own record keeps its coefficient for later trials.
                    weir_i pipe = lw_pipe_weir(s->weir, rec.breach.coef);
                    lw_q_pipe(s->l, s->c, s->o, rec.breach, pipe, eg_max);
                }
                if (!s->comp.clv.empty()) {
                    lw_clv_opts opts;
                    opts.is_unsteady = false;
                    opts.is_block_pos = rec.is_clv_no_pos;
                    opts.is_block_neg = rec.is_clv_no_neg;
                    lw_q_clv(s->l, s->c, s->o, env, opts, s->comp.clv, eg_max);
                }
                const auto& h = mod_un_data::hydro_other_a;
                if (rec.is_q_ts && jc.is_unsteady && rec.q_ts_pt >= 1 && rec.q_ts_pt <= h.ubound()) {
                    lw_q_ts(s->l, s->c, s->o, env, s->comp.ts, h(rec.q_ts_pt).value);
                } else {
                    // The working output lasts from trial to trial, so a series that gives no flow
                    // now must be reset explicitly or its old value would be summed again.
                    s->o.q_ts = 0.0f;
                    s->o.is_ts_flow = false;
                }
            };
        }

        const int32_t nlw = static_cast<int32_t>(k);
        l_weir_qvx none;
        // When the result arrays are too short the results go to a local record that is dropped at
        // the end of the pass. A missing best record falls back to r, so both references are bound
        // in every case.
        l_weir_qvx& r = nlw <= mod_qvx_best::l_weir_qvx_a.ubound() ? mod_qvx_best::l_weir_qvx_a(nlw) : none;
        l_weir_qvx& best = nlw <= mod_qvx_best::l_weir_qvx_best_a.ubound() ? mod_qvx_best::l_weir_qvx_best_a(nlw) : r;
        const lw_steady_out out = lw_q_all(jc, in, s->l, s->c, s->o, r, best);
        if (!out.is_finished) mod_lw::is_lw_finished = false;
        // The node's steady output record for the profile, with warning 99 when not converged
        // in the last trial.
        flag_set flags;
        // The warning goes with the last pass only, since warn_99 stays false while is_final is
        // false.
        if (out.warn_99) flags.set_warn(99);
        l_weir_o_rec o = lw_output_record(s->o, lw_output_extra_of(s->l, s->c, sd.hw_eg, in.q_tw_us));
        if (s->in->ns >= 1 && s->in->ns <= mod_data::node_a.ubound()) wl_otput(jc, mod_data::node_a(s->in->ns), o, flags);
    }
    return mod_lw::is_lw_finished;
}

// Adds to adj the effect of structures on node flows. A lateral structure's own node handles its
// headwater side; any other node handles the structures whose tailwater reach starts at it.
// Existing values in adj are kept and added to.
void nvq_lateral(job_c& /*jc*/, int32_t j, Array1<float>& adj) {
    if (j < 1 || j > mod_data::node_a.ubound()) return;
    auto add = [&](int32_t n, float q) {
        // Nodes outside the array's bounds are dropped, so a caller may pass an array covering
        // only part of the nodes.
        if (n >= adj.lbound() && n <= adj.ubound()) adj(n) += q;
    };
    const node& nd = mod_data::node_a(j);
    if (nd.node_type == node_kind::lateral_structure) {
        lw_steady_struct* s = lw_steady_struct_if_set(nd.type_pt);
        if (s == nullptr || !s->is_ok || s->in->hw.kind != lw_side_kind::reach) return;
        // A cell lies between two neighbouring sections, so n nodes have n - 1 cells and the last
        // node gets nothing. The cell's flow goes to its first node with the sign turned: 50
        // leaving the headwater lowers the adjustment by 50.
        for (std::size_t p = 0; p + 1 < s->so->hw.node.size() && p < s->c.hw_cell_q.size(); ++p)
            add(s->so->hw.node[p], -s->c.hw_cell_q[p]);
        return;
    }
    for (long k = 1; k <= mod_data::l_weir_i_a.ubound(); ++k) {
        lw_steady_struct* s = lw_steady_struct_if_set(static_cast<int32_t>(k));
        // There is no early exit from this loop, because several structures can share the same
        // first tailwater node and their flows add up.
        if (s == nullptr || !s->is_ok || s->in->tw.kind != lw_side_kind::reach || s->in->ns_tw_us != j) continue;
        for (std::size_t p = 0; p + 1 < s->so->tw.node.size() && p < s->c.tw_cell_q.size(); ++p)
            add(s->so->tw.node[p], -s->c.tw_cell_q[p]);
    }
}

void connect_lateral_record_start() {
    // A working record loaded for a steady profile or the initial conditions starts its
    // computation state.
    structure_hooks::lw_beg = lw_beg_record;
}

}  // namespace wep

namespace wep {
// The structures' working records go back to none on a state reset.
WEP_KEEP_WITH(mod_lw_steady::state_a, [] { mod_lw_steady::state_a.clear(); });
}  // namespace wep
