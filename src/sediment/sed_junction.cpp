// Sediment routing through junctions.
#include "sediment/sed_junction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/reach_records.h"
#include "state/topology.h"

namespace wep {

namespace {

int32_t junc_first_node(int32_t r) {
    return r >= 1 && r <= mod_data::reach.ubound() ? mod_data::reach(r).node_first : 0;
}

std::string reach_river(int32_t r) {
    return r >= 1 && r <= mod_data::reach.ubound() ? rtrim(mod_data::reach(r).river_name) : std::string();
}

bool junc_valid_load(float v) { return v > 0.0f && v < 1.0e38f; }

// Tributary share by class of a gradation-controlled diversion (none when the junction's
// load record has no rating table).
void gc_division(const sed_con_rec& con, const sed_junction& sj, const sed_junc_flow& jf, int32_t trib,
                 Fixed1<float, num_class_max>& t) {
    t.fill(0.0f);
    const Array1<sed_load>& la = mod_sed::sed_load_a;
    if (sj.i_load < la.lbound() || sj.i_load > la.ubound()) return;
    const sed_load& L = la(sj.i_load);
    const int32_t n_rat = L.num_rat;
    if (n_rat < 1) return;
    const float f_trib = jf.frac_a(trib);
    const float q_trib = jf.q_total * f_trib;
    bool has_load = false;
    for (int32_t r = 1; r <= n_rat; ++r) has_load = has_load || junc_valid_load(L.rat_load_a(r));

    Fixed1<float, num_class_max> g;
    float ln_load = 0.0f;
    bool is_load = has_load;
    if (n_rat >= 2 && q_trib > L.rat_q_a(1) && q_trib < L.rat_q_a(n_rat)) {
        const float ln_q = std::log(q_trib);
        int pos = 1;
        bool exact = false;
        findct(L.rat_ln_q_a.data(), n_rat, ln_q, pos, exact);
        const int32_t n = std::clamp<int32_t>(exact ? pos : pos - 1, 1, n_rat - 1);
        const float l1 = L.rat_ln_q_a(n), l2 = L.rat_ln_q_a(n + 1);
        const float w = l2 != l1 ? std::clamp((l2 - ln_q) / (l2 - l1), 0.0f, 1.0f) : 1.0f;
        for (int k = 1; k <= num_class_max; ++k) g(k) = w * L.rat_grad_a(n, k) + (1.0f - w) * L.rat_grad_a(n + 1, k);
        ln_load = w * L.rat_ln_load_a(n) + (1.0f - w) * L.rat_ln_load_a(n + 1);
        is_load = is_load && junc_valid_load(L.rat_load_a(n)) && junc_valid_load(L.rat_load_a(n + 1));
    } else {
        // At or above the last flow the last row, otherwise (below the first flow, or a
        // single row) the first.
        const int32_t row = n_rat >= 2 && q_trib >= L.rat_q_a(n_rat) ? n_rat : 1;
        for (int k = 1; k <= num_class_max; ++k) g(k) = L.rat_grad_a(row, k);
        ln_load = L.rat_ln_load_a(row);
        is_load = is_load && junc_valid_load(L.rat_load_a(row));
    }

    const Fixed1<float, num_class_all>& m = sj.mass_a;
    if (is_load) {
        float m_sum = m(num_class_all);
        for (int k = 1; k <= num_class_max; ++k) m_sum += m(k);
        const float t_load = std::min(std::exp(ln_load) * con.dt / 24.0f, m_sum);
        const float ratio = m_sum > 0.0f ? t_load / m_sum : 0.0f;  // nothing collected: nothing to divide
        for (int k = 1; k <= num_class_max; ++k) t(k) = std::clamp(m(k) * g(k) * ratio, 0.0f, std::max(m(k), 0.0f));
    } else {
        for (int k = 1; k <= num_class_max; ++k) t(k) = std::clamp(f_trib * m(k) * g(k), 0.0f, std::max(m(k), 0.0f));
    }
}

}  // namespace

sed_junc_flow sed_junc_flows(const job_c& /*job*/, int32_t nj, sed_junction& sj) {
    sed_junc_flow jf;
    if (nj < 1 || nj > mod_data::junction.ubound()) return jf;
    const junction& jn = mod_data::junction(nj);
    jf.num_q = std::clamp<int32_t>(jn.num_ds, 0, 5);
    jf.nr_us = jn.num_us >= 1 ? jn.reach_us(1) : 0;
    float sum = 0.0f;
    for (int32_t j = 1; j <= jf.num_q; ++j) {
        jf.nr_ds_a(j) = jn.reach_ds(j);
        jf.frac_a(j) = md_node_flow(junc_first_node(jn.reach_ds(j)));
        sum += jf.frac_a(j);
    }
    jf.q_total = sum;
    for (int32_t j = 1; j <= jf.num_q; ++j)
        jf.frac_a(j) = sum > 0.0f ? jf.frac_a(j) / sum : 1.0f / static_cast<float>(jf.num_q);
    // The unsteady sediment mode divides by the flows of the time step; the quasi-unsteady
    // run (every run outside that mode) keeps the fractions of the current flow profile.
    if (mod_sed::is_unsteady_sed && jf.num_q >= 2) {
        Fixed1<float, 5> q;
        float qt = 0.0f;
        for (int32_t j = 1; j <= jf.num_q; ++j) {
            const int32_t n = junc_first_node(jf.nr_ds_a(j));
            const int32_t ics = n >= 1 && n <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(n) : 0;
            q(j) = ics >= 1 && ics <= mod_ccomp::q.ubound() ? mod_ccomp::q(ics) : 0.0f;
            qt += q(j);
        }
        if (qt > 0.01f) {
            for (int32_t j = 1; j <= jf.num_q; ++j) jf.frac_a(j) = q(j) / qt;
        } else {
            float kept = 0.0f;
            for (int32_t j = 1; j <= 5; ++j) kept += sj.flow_frac_a(j);
            if (kept > 0.0f) jf.frac_a = sj.flow_frac_a;  // the fractions stay as they were
        }
    }
    sj.flow_frac_a = jf.frac_a;
    return jf;
}

void sed_trans_us_load(const job_c& job, const sed_con_rec& con, const sed_tran& tran, const sed_xs& /*first*/,
                       sed_t_mass_rec& mass) {
    if (tran.is_us_bc) {
        // Nothing but the boundary's own load enters, which the first section's bed update
        // adds; without one, clear water.
        mass.mass_in_a.fill(0.0f);
    } else if (tran.is_us_junc) {
        if (tran.nj_us >= mod_sed::sed_junction_a.lbound() && tran.nj_us <= mod_sed::sed_junction_a.ubound())
            sed_load_junc(job, con, tran, mass, mod_sed::sed_junction_a(tran.nj_us), tran.nj_us);
    }
}

void sed_load_junc(const job_c& job, const sed_con_rec& con, const sed_tran& tran, sed_t_mass_rec& mass,
                   sed_junction& sj, int32_t nj) {
    if (!sj.is_solved) {
        sed_load_junc_solve(job, con, sj, nj);
        sj.is_solved = true;
    }
    const int32_t s = tran.i_slot_us;
    for (int k = 1; k <= num_class_max; ++k) mass.mass_in_a(k) = s >= 1 && s <= 5 ? sj.slot_a(s, k) : 0.0f;
}

void sed_load_junc_solve(const job_c& job, const sed_con_rec& con, sed_junction& sj, int32_t nj) {
    const sed_junc_flow jf = sed_junc_flows(job, nj, sj);
    const Fixed1<float, num_class_all>& m = sj.mass_a;
    for (int j = 1; j <= 5; ++j)
        for (int k = 1; k <= num_class_all; ++k) sj.slot_a(j, k) = 0.0f;

    // Main stem: the first outgoing reach when it continues the upstream river and the
    // second does not or carries less; otherwise the second. A single outgoing reach is the
    // main stem.
    int32_t main = 1;
    if (jf.num_q >= 2) {
        const std::string r_us = reach_river(jf.nr_us), r1 = reach_river(jf.nr_ds_a(1)),
                          r2 = reach_river(jf.nr_ds_a(2));
        main = r1 == r_us && (r2 != r1 || jf.frac_a(1) > jf.frac_a(2)) ? 1 : 2;
    }
    const int32_t trib = main == 1 ? 2 : 1;

    if (jf.num_q == 2 && sj.is_gc_load && jf.q_total > 0.0f) {
        Fixed1<float, num_class_max> t;
        gc_division(con, sj, jf, trib, t);
        for (int k = 1; k <= num_class_max; ++k) {
            sj.slot_a(trib, k) = t(k);
            sj.slot_a(main, k) = m(k) - t(k);
        }
        return;
    }
    for (int k = 1; k <= num_class_max; ++k) {
        if (sj.is_thresh && k > sj.threshold) {
            sj.slot_a(main, k) = m(k);
            continue;
        }
        for (int32_t j = 1; j <= 5; ++j) sj.slot_a(j, k) = m(k) * (j <= jf.num_q ? jf.frac_a(j) : 0.0f);
    }
}

}  // namespace wep
