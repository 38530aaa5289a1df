// Job initialisation: the model as read turned into a model the run can start from.

#include "run/job_init.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "coupling/lw_jobinit.h"
#include "coupling/q2d_run.h"
#include "network/boundary_series.h"
#include "network/skytoyale.h"
#include "run/node_setup.h"
#include "run/run_ops.h"
#include "run/table_geometry_check.h"
#include "state/mod_sed.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_results.h"
#include "sediment/sed_startup.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/xs_record.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "structures/culvert_setup.h"
#include "state/xs_tables.h"

namespace wep {


namespace {

using mod_writ::send_block;

// Profile-1 flows of the reach upstream ends from the flow-change locations (the last
// matching entry wins).
void reach_upstream_flows(reach& r) {
    if (mod_data::q_num_a.size() < 1 || mod_data::q_a.size() == 0) return;
    const int32_t nq = std::min<int32_t>(mod_data::q_num_a(1), static_cast<int32_t>(mod_data::q_a.ubound(1)));
    for (int32_t i = 1; i <= nq; ++i) {
        const float q = mod_data::q_a(i, 1);
        if (q < 1.0e38f && mod_data::q_node_a(i, 1) == r.node_first) {
            r.q_us = q;
            if (q > 0.0f) r.is_q_set = true;
        }
    }
}

// Levees of sets 2 and 3 from set 1, then every station-elevation set of every cross
// section through xsinit (levees, continuous conveyance, ice, bank stations).
void prepare_cross_sections(const job_c& job) {
    namespace md = mod_data;
    const float conv_setting = std::bit_cast<float>(md::ksumtype_sav[0]);
    const int32_t nx = std::min<int32_t>(job.num_xs, static_cast<int32_t>(md::num_se_a.size()));
    for (int32_t i = 1; i <= nx; ++i) {
        if (i > md::levee_a.ubound(2)) break;
        md::levee_a(2, i) = md::levee_a(1, i);
        md::levee_a(3, i) = md::levee_a(1, i);
        xsinit_state st{md::is_channel_subdivided_a(i), md::is_channel_composite_a(i), md::chst_l_a(i),
                        md::chst_r_a(i), md::is_chst_moved_a(i), md::is_egcont_a(i)};
        for (int32_t j = 1; j <= std::min(md::num_se_a(i), 3); ++j) {
            const int32_t first = md::se_pt_a(1, j, i);
            const int32_t npt = md::se_pt_a(2, j, i);
            if (first < 1 || npt < 1 || first + npt - 1 > md::se_sta_a.ubound()) continue;
            xsinit_set set;
            set.sta = &md::se_sta_a(first);
            set.el = &md::se_el_a(first);
            set.npt = npt;
            set.j = j;
            set.num_sets = md::num_se_a(i);
            const int32_t m_first = md::mann_pt_a(1, i);
            set.num_n = md::mann_pt_a(2, i);
            set.n_sta = (m_first >= 1 && m_first <= md::mann_sta_a.ubound()) ? &md::mann_sta_a(m_first) : nullptr;
            if (!set.n_sta) set.num_n = 0;
            set.conv_setting = conv_setting;
            xsinit(set, md::levee_a(j, i), md::ineff_a(i), md::ice_i_a(i), st);
        }
        md::is_channel_subdivided_a(i) = st.is_subdivided;
        md::is_channel_composite_a(i) = st.is_composite;
        md::chst_l_a(i) = st.chst_l;
        md::chst_r_a(i) = st.chst_r;
        md::is_chst_moved_a(i) = st.is_moved;
        md::is_egcont_a(i) = st.is_egcont;
    }
}

// Registers a reach end that joins a storage area; returns its connection number.
int32_t register_reach_end(int32_t sa, int32_t node, bool is_ds) {
    if (sa < 1 || sa > mod_data::store_a.ubound() || node < 1 || node > mod_data::node_a.ubound()) return 0;
    const ::wep::node& nd = mod_data::node_a(node);
    return store_con_register(sa, node_kind::cross_section, nd.type_pt, node, is_ds, "RS " + rtrim(nd.rs_text));
}

}  // namespace

// ---------------------------------------------------------------------------
void jobinit_total_check(const job_c& job) {
    const size_rec& s = mod_data::size;
    const total_rec& t = mod_data::total;
    struct row {
        const char* name;
        int32_t count, size;
    };
    const row rows[] = {
        {"SE", t.next_se, s.num_se + 1},
        {"XSEC", job.num_node, s.num_node},  // nodes of every kind, not only cross sections
        {"XSEC_WITH_PIER", t.num_xs_pier, s.num_xs_pier},
        {"MANN", t.next_mann, s.num_mann + 1},
        {"IB", t.num_ib, s.num_ib},
        {"CLVRT", t.num_clvrt, s.num_clvrt},
        {"BR", t.num_br, s.num_br},
        {"WEIR", t.num_weir, s.num_weir},
        {"I_WEIR_I", t.num_i_weir, s.num_i_weir},
        {"L_WEIR_I", t.num_l_weir, s.num_l_weir},
        {"NXS", t.num_xs, s.num_xs},
        {"REACH", job.num_reach, s.num_reach},
        {"JUNCTION", job.num_junction, s.num_junction},
        {"PROF", job.num_prof, s.num_prof},
        {"COEF", job.num_coef, s.num_coef},
        {"Q_DIST", t.num_q_dist, s.num_q_dist},
        {"Q_DIST_STA", t.next_q_dist_sta, s.num_q_dist_sta},
    };
    const char* failed = nullptr;
    for (const row& r : rows)
        if (r.count > r.size) failed = r.name;
    if (!failed) return;
    mod_writ::error_stop({"GUI DID NOT ALLOCATE ARRAYS LARGE ENOUGH", failed,
                          "THIS PROBLEM OFTEN OCCURS DUE TO INCOMPLETE OR INCORRECT",
                          "GEOMETRIC INPUT DATA.  MOST OFTEN THE PROBLEM DEALS WITH", "BAD BRIDGE OR CULVERT DATA.", "",
                          "PROGRAM TERMINATED IN JOBINIT"});
}

void jobinit_wsprof(const job_c& job) {
    const long n = std::min<long>(job.num_xs, mod_data::wsprof.size());
    if (mod_data::wsprof_ice.size() < n) mod_data::wsprof_ice.allocate(std::max<long>(n, 1));
    for (long i = 1; i <= n; ++i) mod_data::wsprof_ice(i) = mod_data::wsprof(i);
}

void jobinit_store_check() {
    // Connections of culvert groups (type 9) and connectors (type 10) below the storage
    // area's bottom. The structure records they read come with the structures of a
    // later issue; until then a plan's reach ends are the only connections, and those
    // are never checked.
}

void jobinit(job_c& job, const run_ops& ops, std::shared_ptr<q2d_run>& areas, sed_run_state::held& restart) {
    namespace uc = mod_un_con;
    mod_un_data::is_q_cum = true;
    jobinit_total_check(job);
    mod_data::npr = 1;
    jobinit_wsprof(job);

    if (mod_data::is_no_1d_xsec) {
        c_job_cont.is_detail = false;
        uc::is_bco_print = false;
        uc::is_input_ts_print = false;
        c_iter.tol_ws = 0.5f;
    }
    if ((mod_un_data::ungaged_total > 0 || mod_cal::mann_cal_num > 0) && uc::is_time_slicing) {
        uc::is_time_slicing = false;
        send_block({"FONT= BLUE", " ", "Time Slicing cannot currently be used with either",
                    "Ungaged Lateral Inflows or automatic Mannings n Calibration", "Time Slicing has been turned off",
                    " ", "FONT= BLACK"});
    }
    if (mod_un_custom::custom(custom_slot::sparse_solver)) {
        skytoyale::inityaledata();
        skytoyale::pardisoinitialize(mod_un_custom::i_custom_a[14]);
    }

    job.num_xs = mod_data::total.num_xs;
    job.num_xs_pier = mod_data::total.num_xs_pier;
    mod_ibc::ibc_to_node(
        job.num_node,
        [](int32_t i) { return i <= mod_data::node_a.ubound() ? mod_data::node_a(i).node_type : 0; },
        [](int32_t) { return false; }, nullptr);

    mod_qvx_best::mod_qvx_alloc(mod_cxs::ncs, mod_ibc::nibc, mod_data::total.num_i_weir, mod_data::total.num_l_weir,
                                job.num_store, mod_data::total.num_pump);
    for (long s = 1; s <= job.num_store; ++s) {
        for (Array1<store_qvx>* a :
             {&mod_qvx_best::store_qvx_a, &mod_qvx_best::store_qvx_best_a, &mod_qvx_best::store_qvx_prev_a})
            if (s <= a->ubound()) (*a)(s).num_slot = 200;
    }
    if (mod_qvx_best::num_gw_qvx > 0) jobinit_gw();
    if (job.is_sed) mod_data::md_init_se_data(job.num_xs);  // the editable ground lines of the sediment sections
    jobinit_node_loop();
    c_job_setup();  // inlet-control coefficients and checks of the culvert crossings

    prepare_cross_sections(job);
    check_tables_against_geometry();

    // Reach ends: profile-1 upstream flows and the storage-area connections of the ends.
    const long nr = mod_data::reach.size();
    mod_run_nodes::store_con_us_a.allocate(std::max<long>(nr, 1));
    mod_run_nodes::store_con_ds_a.allocate(std::max<long>(nr, 1));
    mod_run_nodes::store_con_us_a.fill(0);
    mod_run_nodes::store_con_ds_a.fill(0);
    for (long k = 1; k <= nr; ++k) {
        reach& r = mod_data::reach(k);
        reach_upstream_flows(r);
        if (r.is_store_us) mod_run_nodes::store_con_us_a(k) = register_reach_end(r.store_us, r.node_first, false);
        if (r.is_store_ds) mod_run_nodes::store_con_ds_a(k) = register_reach_end(r.store_ds, r.node_last, true);
    }
    jobinit_junction();
    // The sediment output switches from the log level (the result layout reads them), and
    // the binary sediment file's header when that file is open.
    jobinit_sed_qw(mod_sed::sed_con);
    if (job.is_sed) ops.jobinit_later(17);
    // The sediment start is the run's start (a start at 2400 is 0000 of the next day). A
    // quasi-unsteady run keeps the start its first flow profile names.
    if (job.is_sed && mod_sed::is_unsteady_sed) sed_start_from_window(mod_sed::sed_con);
    jobinit_hydro();
    if (job.is_sed) {
        // Sediment start-up, with its own work records of a section and its properties.
        auto xs = std::make_unique<xs_i>();
        auto xo = std::make_unique<xs_o>();
        sed_data_init(job, mod_sed::sed_con, restart, *xs, *xo);
    }
    // 2D areas: records and meshes, lateral structures, starting surfaces again, then the
    // boundary conditions and the pre-solve of every area.
    if (mod_data::is_q2d) areas = q2d_run_jobinit_areas();
    // Lateral structures: the bed slopes along their headwater reaches (from the sections as
    // prepared above), then those with a 2D side laid onto the meshes.
    jobinit_lw_bed_slopes();
    if (areas) q2d_run_jobinit_lw(*areas);
    if (areas) q2d_run_jobinit_wsel(*areas);
    if (mod_data::q_node_a.size() > 0 && mod_data::q_node_a(1, 1) == 0 && nr >= 1)
        mod_data::q_node_a(1, 1) = mod_data::reach(1).node_first;
    if (areas) {
        q2d_run_jobinit_bc(*areas);
        // the hydrographs of the 2D boundary lines, read with the areas' conditions, that
        // stop short of the window (the others were told at the unsteady set-up)
        const std::vector<std::string> w = series_short_of_window_warnings(mod_time::d_time_stop, true);
        if (!w.empty()) {
            mod_misc::is_write_warning_msg = true;
            mod_writ::send_in_blocks(w);
        }
    }
    ops.jobinit_hdf(job);
    jobinit_store_check();

    if (mod_un_data::is_modpuls) {
        modpuls_con_rec& mp = mod_un_data::modpuls_con;
        for (long i = 1; i <= std::min<long>(mp.num_range, mp.range_a.ubound(1)); ++i)
            for (int e = 1; e <= 2; ++e) {
                int32_t& n = mp.range_a(i, e);
                if (n >= 1 && n <= mod_ibc::node2ics.ubound()) n = mod_ibc::node2ics(n);
            }
    }
    mod_ccomp::vel_total_best_a.fill(0.0f);
    mod_ccomp::vel_ch_best_a.fill(0.0f);
    mod_ccomp::iter_last_time_step = 0;
    mod_q1d::is_node_dry_a.allocate(std::max(job.num_node, 0));
    mod_q1d::is_node_dry_a.fill(true);
    mod_run_nodes::mark_structure_neighbours();
    if (mod_data::is_q1d) ops.jobinit_later(34);
    if (!hy_tepo::hy_tepo_a.allocated()) hy_tepo::hy_tepo_a.allocate(1);
    if (!hy_tepo::cumulative_vol_a.allocated()) hy_tepo::cumulative_vol_a.allocate(1);
}

}  // namespace wep
