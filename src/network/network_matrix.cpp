// Assembly of the network equations of one Newton iteration: the order in which every row
// builder writes the skyline matrix (the reaches' segment and boundary rows, in parallel where
// they write nothing shared, then the interior boundaries and storage areas). See
// network_matrix.h.

#include "network/network_matrix.h"

#include <algorithm>
#include <vector>

#include <omp.h>

#include "network/boundary_rows.h"
#include "network/drained_end_rows.h"
#include "network/groundwater_rows.h"
#include "network/interior_rows.h"
#include "network/lateral_rows.h"
#include "network/lateral_structure_rows.h"
#include "network/modified_puls.h"
#include "network/network_segment_rows.h"
#include "network/rating_families.h"
#include "network/skyline.h"
#include "network/skytoyale.h"
#include "network/storage_area.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

// The rows of every reach in reach order. With more than one thread (and on the skyline
// path, whose writes need no record), the segment rows of the independent reaches of a
// network of at least w.team_sections sections are written first, in parallel,
// by a team of at most one thread a reach, each reach by the thread whose run of the matrix
// rows holds its first row (team_row_owner), the same at every iteration and the thread
// whose share of the elimination takes those rows: the reach's sections, records and matrix
// rows stay in its processor's cache (reaches dealt to whichever thread is free move between
// processors that share no cache and cost more than they balance); each reach's boundary
// rows and the segment rows
// of the other reaches follow in the serial order, so every result and message is the
// serial one. A smaller network is written on the calling thread alone: its rows take less
// than waking a team does. A finite-volume network gets the same order with the section
// values of each reach's segments in place of its segment rows.
void reach_rows(const rows_context& cx, matrix_work& w) {
    const int32_t nrch = mod_cbnd::nrch;
    const bool fv = mod_q1d::is_q1d;
    // the rows of reach r in the serial order; for a finite-volume network its boundary rows and
    // the section values of its segments
    const auto serial = [&cx, &w, fv](int32_t r) {
        const bool is_mp = mod_un_data::is_modpuls_routed(r);
        if (!fv || is_mp) {
            segment_controls_prepare();
            matrix_varo(cx, w.bnd, r);
            return;
        }
        upbnd(cx, w.bnd, cx.irowz(mod_cbnd::nodeu(r)) - 1, r);
        if (!segment_values(cx, r)) {
            segment_controls_prepare();
            segment_rows(cx, r, mod_cbnd::icsu(r), mod_cbnd::icsd(r), mod_cbnd::nodeu(r), true);
        }
        dsbnd(cx, w.bnd, cx.irowz(mod_cbnd::noded(r)), r);
        apply_end_condition(cx, r);
    };
    // The steep stretches' controls (a record a section) are read and written by the segment
    // rows alone: a finite-volume network, which writes the section values of its reaches'
    // segments instead, sizes them only once it writes a reach's rows (above), its restart
    // file holding the table without records either way.
    if (fv)
        segment_end_conditions_prepare();
    else
        segment_controls_prepare();
    int32_t sections = 0;
    for (int32_t r = 1; r <= nrch; ++r) sections += mod_cbnd::icsd(r) - mod_cbnd::icsu(r) + 1;
    const int team = std::min(omp_get_max_threads(), nrch);
    if (nrch < 2 || team < 2 || sections < w.team_sections || mod_ccomp::sky_seen.allocated()) {
        for (int32_t r = 1; r <= nrch; ++r) serial(r);
        return;
    }
    std::vector<unsigned char>& done = w.reach_done;
    if (done.size() < static_cast<std::size_t>(nrch) + 1) done.resize(static_cast<std::size_t>(nrch) + 1);
    (void)row4_writer_now();  // the four-point rows' table made here, not by the team's reaches at once
    const int32_t nrow = std::max(mod_cbnd::nrow, 1);
#pragma omp parallel num_threads(team)
    {
        const int threads = omp_get_num_threads(), me = omp_get_thread_num();
        for (int32_t r = 1; r <= nrch; ++r) {
            if (team_row_owner(std::clamp(cx.irowz(mod_cbnd::nodeu(r)), 1, nrow), 1, nrow, threads) != me) continue;
            bool independent = is_reach_independent(cx, r);
            if (independent) {
                if (fv)
                    independent = segment_values(cx, r);  // an independent reach has no groundwater link
                else
                    segment_rows(cx, r, mod_cbnd::icsu(r), mod_cbnd::icsd(r), mod_cbnd::nodeu(r), true);
            }
            done[static_cast<std::size_t>(r)] = independent ? 1 : 0;
        }
    }
    for (int32_t r = 1; r <= nrch; ++r) {
        if (!done[static_cast<std::size_t>(r)]) {
            serial(r);
            continue;
        }
        upbnd(cx, w.bnd, cx.irowz(mod_cbnd::nodeu(r)) - 1, r);
        dsbnd(cx, w.bnd, cx.irowz(mod_cbnd::noded(r)), r);
        apply_end_condition(cx, r);
    }
}

}  // namespace

void matrix_org(const rows_context& cx, boundary_work& w, int32_t reach) {
    const int32_t n1 = mod_cbnd::nodeu(reach);
    const int32_t n2 = mod_cbnd::noded(reach);
    upbnd(cx, w, cx.irowz(n1) - 1, reach);
    segment_rows(cx, reach, mod_cbnd::icsu(reach), mod_cbnd::icsd(reach), n1, true);
    dsbnd(cx, w, cx.irowz(n2), reach);
    apply_end_condition(cx, reach);
}

void matrix_varo(const rows_context& cx, boundary_work& w, int32_t reach) {
    const bool is_mp = mod_un_data::is_modpuls_routed(reach);
    if (is_mp) {
        matrix_modpuls(cx, w, reach);
        dsbnd(cx, w, cx.irowz(mod_cbnd::noded(reach)), reach);
    } else {
        matrix_org(cx, w, reach);
    }
}

void build_matrix(matrix_work& w, storage_work& stores, lateral_rows_work& lat, const step_clock& clock, int32_t iteration,
                  float time) {
    namespace cc = mod_ccomp;
    const rows_context cx = rows_context_of(clock);
    if (mod_data::is_q2d_only) {
        if (mod_ibc::nibc > 0) intbc(cx, lat, iteration, time);
        return;
    }
    if (!mod_misc::is_unstable) {
        const int32_t nrow = mod_cbnd::nrow;
        // The compressed-row path holds only the written elements: clearing those is
        // enough, whatever the size of the skyline profile. A finite-volume network never
        // solves this matrix (the assembly runs for the structure, pump, lateral-inflow and
        // storage-area evaluations and the section properties it leaves), so its skyline
        // profile, as large as the network, is not cleared for it.
        if (cc::sky_seen.allocated())
            skytoyale::clear_written();
        else if (!mod_q1d::is_q1d)
            sky_clear_assembled(nrow);
        store_qvx_zero();
        latq(cx);
        if (mod_storage::is_store_gw) store_gw_matrix(cx);
        storage_split_prepare();
        reach_rows(cx, w);
        if (mod_misc::is_rating_xsec) rating_curve_xsec(cx, w.xsec_rating_xs);
        if (mod_un_data::kib_total >= 1) kib_interior_bc(cx);
        if (mod_ibc::nibc >= 1) intbc(cx, lat, iteration, time);
        if (mod_storage::nsa >= 1) {
            storar(cx, stores);
            latspw_storage_terms(cx, lat);
            store_head_dry_rows(cx);
            drained_end_rows(cx);
        }
        fall_end_segment_rows(cx);
        stopped_inflow_head_rows(cx);
        if (mod_ibc::nibc >= 1) lateral_drained_rows(cx);
        continuity_inflows();
        stretch_rows_in_order(cx);
    }
    usb457(cx);
}

}  // namespace wep
