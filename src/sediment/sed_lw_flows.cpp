// What the lateral structures exchange with the sediment.
#include "sediment/sed_lw_flows.h"

#include <algorithm>
#include <cstddef>

#include "state/mod_sed.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_steady_node.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// The set-up of structure lw and the evaluation whose flows the sediment takes: in the
// unsteady sediment mode the time loop's evaluation of the step just computed; otherwise the
// steady profile's (with the set-up the end of reading made when the steady profile has none:
// the same set-up over the same sections). A null set-up: neither ran; a null evaluation: no
// flows to take.
struct lw_view {
    const lw_setup_in* in = nullptr;
    const lw_setup_out* su = nullptr;
    const std::vector<int32_t>* hw_node = nullptr;  // nodes of the evaluation's headwater sections
    const lw_layout* l = nullptr;                   // its merged stationing
    const lw_calc* c = nullptr;                     // its flows
};

lw_view view_of(int32_t lw) {
    lw_view v;
    const lw_un_rec* u = nullptr;
    if (lw >= 1 && static_cast<std::size_t>(lw) <= mod_lw_un::rec_a.size() &&
        mod_lw_un::rec_a[static_cast<std::size_t>(lw - 1)].is_set_up)
        u = &mod_lw_un::rec_a[static_cast<std::size_t>(lw - 1)];
    if (mod_sed::is_unsteady_sed && u != nullptr) {
        v.in = &u->in;
        v.su = &u->su;
        v.hw_node = &u->su.hw.node;
        v.l = &u->l;
        v.c = &u->st.c;
        return v;
    }
    if (const lw_steady_struct* s = lw_steady_struct_if_set(lw); s != nullptr && s->is_ok) {
        v.in = s->in.get();
        v.su = s->so.get();
        v.hw_node = &s->hw_node;
        v.l = &s->l;
        v.c = &s->c;
        return v;
    }
    if (u != nullptr) {
        v.in = &u->in;
        v.su = &u->su;
    }
    return v;
}

bool is_xs_node(int32_t n) {
    return n >= 1 && n <= mod_data::node_a.ubound() && mod_data::node_a(n).node_type == node_kind::cross_section;
}

// The node of the computational section after the node's own (0 none).
int32_t next_computed_node(int32_t n) {
    if (n < 1 || n > mod_ibc::node2ics.ubound()) return 0;
    const int32_t ics = mod_ibc::node2ics(n) + 1;
    return ics >= 2 && ics <= mod_ibc::ics2node.ubound() ? mod_ibc::ics2node(ics) : 0;
}

// The tailwater cross sections of a structure whose tailwater is a reach (empty otherwise).
std::vector<int32_t> tw_nodes_of(const lw_view& v) {
    if (v.in == nullptr || v.in->tw.kind != lw_side_kind::reach) return {};
    std::vector<int32_t> t;
    for (int32_t n : v.su->tw.node)
        if (is_xs_node(n)) t.push_back(n);
    // Nodes that are not all cross sections of the model: nothing can receive there.
    return t.size() == v.su->tw.node.size() ? t : std::vector<int32_t>{};
}

int32_t count_of(int32_t job_count, long table) { return std::clamp<int32_t>(job_count, 0, static_cast<int32_t>(table)); }

float at(const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; }

// The sending / receiving entries of a structure from its merged stationing: one entry per
// pair of headwater and tailwater sections, with the flow over its pieces.
void fill_pairs(const lw_view& s, const std::vector<int32_t>& tw, sed_lw_exchange& e) {
    struct entry {
        int32_t send, recv;
        float q;
    };
    std::vector<entry> pairs;
    const std::vector<int32_t>& hw = *s.hw_node;
    for (int i = 0; i < s.l->n_seg(); ++i) {
        const std::size_t k = i < static_cast<int>(s.l->hw_cell.size()) ? static_cast<std::size_t>(s.l->hw_cell[i]) : hw.size();
        const std::size_t m = i < static_cast<int>(s.l->tw_cell.size()) ? static_cast<std::size_t>(s.l->tw_cell[i]) : tw.size();
        if (k >= hw.size() || m >= tw.size()) continue;
        const float q = at(s.c->q_sta, static_cast<std::size_t>(i));
        auto p = std::find_if(pairs.begin(), pairs.end(),
                              [&](const entry& x) { return x.send == hw[k] && x.recv == tw[m]; });
        if (p == pairs.end()) pairs.push_back({hw[k], tw[m], q});
        else p->q += q;
    }
    // The entries of one sending node carry at most its diverted flow.
    for (std::size_t k = 0; k + 1 < hw.size(); ++k) {
        float q_div = 0.0f, q_pos = 0.0f;
        for (std::size_t j = 0; j + 1 < hw.size(); ++j)
            if (hw[j] == hw[k] && at(s.c->hw_cell_q, j) > 0.0f) q_div += at(s.c->hw_cell_q, j);
        for (const entry& x : pairs)
            if (x.send == hw[k] && x.q > 0.0f) q_pos += x.q;
        if (q_pos > q_div)
            for (entry& x : pairs)
                if (x.send == hw[k] && x.q > 0.0f) x.q *= q_div / q_pos;
    }
    int32_t n = 0;
    for (const entry& x : pairs)
        if (x.q > 0.0f) ++n;
    e.num_recv = n;
    allocate_all(n, e.node_send_a, e.node_recv_a, e.q_recv_a);
    int32_t j = 0;
    for (const entry& x : pairs) {
        if (!(x.q > 0.0f)) continue;
        ++j;
        e.node_send_a(j) = x.send;
        e.node_recv_a(j) = x.recv;
        e.q_recv_a(j) = x.q;
    }
}

}  // namespace

std::vector<int32_t> sed_lw_nodes(int32_t lw) {
    if (lw < 1 || lw > mod_data::l_weir_i_a.ubound()) return {};
    const lw_view v = view_of(lw);
    if (v.in != nullptr) return v.in->hw.kind == lw_side_kind::reach ? v.su->hw.node : std::vector<int32_t>{};
    // Not set up: the headwater sections as the record gives them.
    const l_weir_i& r = mod_data::l_weir_i_a(lw);
    std::vector<int32_t> nodes;
    for (int32_t e = 1; e <= std::min<int32_t>(r.hw.num, static_cast<int32_t>(r.hw.node_a.ubound())); ++e)
        nodes.push_back(r.hw.node_a(e));
    return nodes;
}

std::vector<int32_t> sed_lw_receiving_nodes(const job_c& job) {
    std::vector<int32_t> recv;
    const int32_t num_lw = count_of(job.num_l_weir, mod_data::l_weir_i_a.ubound());
    for (int32_t lw = 1; lw <= num_lw; ++lw) {
        const lw_view v = view_of(lw);
        if (v.in == nullptr || v.in->hw.kind != lw_side_kind::reach) continue;
        const std::vector<int32_t> tw = tw_nodes_of(v);
        if (tw.size() == 1) recv.push_back(tw[0]);
        // Every interval of the tailwater may receive: the section after its first one.
        for (std::size_t m = 0; m + 1 < tw.size(); ++m)
            if (const int32_t r = next_computed_node(tw[m]); is_xs_node(r)) recv.push_back(r);
    }
    std::sort(recv.begin(), recv.end());
    recv.erase(std::unique(recv.begin(), recv.end()), recv.end());
    return recv;
}

void sed_lw_exchange_fill(const job_c& job, Array1<sed_lw_exchange>& lw_a) {
    const int32_t num_lw = count_of(job.num_l_weir, mod_data::l_weir_i_a.ubound());
    lw_a.allocate(num_lw);
    for (int32_t lw = 1; lw <= num_lw; ++lw) {
        sed_lw_exchange& e = lw_a(lw);
        e = sed_lw_exchange{};
        const std::vector<int32_t> nodes = sed_lw_nodes(lw);
        const int32_t n = static_cast<int32_t>(nodes.size());
        e.num_node_lw = n;
        e.node_lw_a.allocate(n);
        for (int32_t i = 1; i <= n; ++i) e.node_lw_a(i) = nodes[static_cast<std::size_t>(i - 1)];
        e.q_seg_a.allocate(std::max(n - 1, 0));
        e.q_seg_a.fill(0.0f);
        const lw_view v = view_of(lw);
        // Only a structure whose flows were computed (by the steady profile, or by the time
        // step in the unsteady sediment mode) takes water (and sediment).
        if (v.c == nullptr || n < 2 || *v.hw_node != nodes) continue;
        for (int32_t i = 1; i <= n - 1; ++i) e.q_seg_a(i) = at(v.c->hw_cell_q, static_cast<std::size_t>(i - 1));
        const std::vector<int32_t> tw = tw_nodes_of(v);
        e.is_sed_pass = !tw.empty();
        if (tw.size() == 1) {
            e.is_recv_one = true;
            e.node_recv_a.allocate(2);
            e.node_recv_a(1) = e.node_recv_a(2) = tw[0];
        } else if (e.is_sed_pass) {
            fill_pairs(v, tw, e);
        }
    }
}

Array1<sed_lw_exchange> sed_lw_exchange_of_run(const job_c& job) {
    Array1<sed_lw_exchange> lw_a;
    sed_lw_exchange_fill(job, lw_a);
    return lw_a;
}

}  // namespace wep
