// Lateral inflow rows of the network matrix. See lateral_rows.h.
#include "network/lateral_rows.h"

#include <cmath>

#include "core/markers.h"
#include "network/network_rows_context.h"
#include "state/plan_hdf_values.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "state/result_generations.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// Books an inflow q (cfs, negative: outflow) into storage area s: its totals always, its
// row and slot only when it is tied to the matrix.
void store_inflow(const rows_context& cx, int32_t s, float q, int32_t slot) {
    store_qvx& res = mod_qvx_best::store_qvx_a(s);
    if (q >= 0.0f) res.flow_in += q;
    else res.flow_out += -q;
    if (mod_data::store_a(s).is_unconnected) return;
    cx.b(mod_ccomp::irowzsa(s)) += q;
    if (slot >= 1 && slot <= res.num_slot && slot <= res.slot_flow.size()) res.slot_flow(slot) = q;
}

// The continuity row that takes a lateral flow at point j: the row of the segment that
// starts at j; at the last point of a reach, whose row is the reach's downstream boundary
// equation (written after this and without lateral terms), the row of the reach's last
// segment, so that the inflow is not lost.
int32_t lateral_point(int32_t j) {
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
        if (mod_cbnd::noded(r) == j && j > mod_cbnd::nodeu(r)) return j - 1;
    return j;
}

void point_inflow(const rows_context& cx, int32_t j, float q) {
    const int32_t k = lateral_point(j);
    cx.b(cx.irowz(k)) += q;
    mod_un_data::q_lat_ics_a(k) += q;
}

// Area (ft2) that the precipitation on storage area s falls on: its precipitation
// (polygon) area when the plan gives one, else its plan area.
float precipitation_area(int32_t s) {
    const Array1<float>& pa = plan_hdf_values::store_precip_area_a;
    if (s <= pa.ubound() && pa(s) < defined_limit) return pa(s);
    return mod_data::store_a(s).area * 43560.0f;
}

}  // namespace

void latq(const rows_context& cx) {
    using namespace mod_un_data;
    q_lat_ics_a.fill(0.0f);
    qltot = 0.0f;
    d_q_reach_hydro_lat = 0.0;
    d_q_sa_hydro = 0.0;

    for (int32_t i = 1; i <= lat_total; ++i) {
        const hydro_lat& l = hydro_lat_a(i);
        if (!l.is_active && !l.is_unga) continue;  // user series, or an estimated ungaged inflow
        const float ql = l.flow;
        if (l.is_store) {
            const int32_t s = mod_data::node_a(l.node).type_pt;
            d_q_sa_hydro += ql;
            store_inflow(cx, s, ql, l.slot);
        } else if (l.is_uniform) {
            // Spread by the overbank lengths of the stretch; the per-length rate divides by
            // the sum of the same lengths, so that the whole inflow enters. A stretch of no
            // length acts as a point inflow at its first section.
            double total = 0.0;
            for (int32_t j = l.ics; j <= l.ics_ds; ++j) total += mod_cxs::slgv(j);
            if (total > 0.0) {
                const float qpl = static_cast<float>(ql / total);
                for (int32_t j = l.ics; j <= l.ics_ds; ++j) point_inflow(cx, j, qpl * mod_cxs::slgv(j));
            } else {
                point_inflow(cx, l.ics, ql);
            }
            d_q_reach_hydro_lat += ql;
        } else {
            point_inflow(cx, l.ics, ql);
            d_q_reach_hydro_lat += ql;
        }
        qltot += ql;
    }

    // Precipitation on storage areas (a depth per hour), outside the warm-up.
    if (mod_time::d_time_step_beg < 0.0) return;
    for (int32_t i = 1; i <= total_un.n_hydro; ++i) {
        const hydro& h = hydro_a(i);
        if (!h.is_precip || h.is_2d) continue;
        const float rain = h.flow / 3600.0f;
        if (!(rain > 0.0f)) continue;
        const int32_t s = h.node;
        if (s < 1 || s > mod_storage::nsa) continue;
        const store& st = mod_data::store_a(s);
        const float q = rain * precipitation_area(s);
        d_q_sa_hydro += q;
        store_inflow(cx, s, q, h.slot);
        if (st.is_unconnected) qltot += q;
    }
}

}  // namespace wep
