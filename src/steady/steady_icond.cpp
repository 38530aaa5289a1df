// Initial conditions of an unsteady run from a steady backwater profile.
#include "steady/steady_icond.h"

#include <cmath>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/hydpar.h"
#include "steady/steady_profile.h"
#include "steady/steady_reach.h"
#include "hydraulics/steady_records.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/fv_settings.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "steady/profile_records.h"
#include "steady/steady_work.h"

namespace wep {

namespace {

constexpr int icond_pass_limit = 2000;

int32_t num_reach() { return static_cast<int32_t>(mod_data::reach.size()); }


bool printing(const job_c& jc) {
    return mod_un_con::is_bco_print && mod_un_con::is_parameter_print && jc.unit_out > 0 && units::is_open(jc.unit_out);
}

void send_label() {
    mod_writ::line_a(1) = "LABEL= Initial Backwater";
    mod_writ::mwr_l_all(1);
}

// F w.d field, or blanks when the value is undefined.
std::string f_or_blank(float v, int w, int d) { return is_defined(v) ? fmt::F(v, w, d) : std::string(w, ' '); }

// Bed slope of the plain segment from cross section n to the next node, when that is a cross
// section of the same reach (or, at the reach's last section, from the one above): 0 where
// there is none or the bed does not fall.
float segment_bed_slope(int32_t n, const reach& rc) {
    xs_i* const xs = &mod_steady::work().dry_xs;
    const auto bed = [&](int32_t k) {
        md_xs_i(k, *xs);
        return el_min_se(*xs, 1);
    };
    const auto is_xs = [&](int32_t k) {
        return k >= rc.node_first && k <= rc.node_last && mod_data::node_a(k).node_type == node_kind::cross_section;
    };
    int32_t up = n, dn = n + 1;
    if (!is_xs(dn)) {
        up = n - 1;
        dn = n;
    }
    if (!is_xs(up) || !is_xs(dn)) return 0.0f;
    const float len = mod_data::node_a(up).len_ch;
    if (!(len > 0.0f)) return 0.0f;
    const float s = (bed(up) - bed(dn)) / len;
    return s > 0.0f ? s : 0.0f;
}

// The backwater profile finds no water surface below a section's lowest flowing level (the
// ground raised by a hundredth of a foot) and takes the critical depth at the first level
// its search samples above it: a small flow whose normal depth lies lower starts that margin
// above its own depth and drains for hours, its water lost to the books. Where the profile
// stands at that critical level, the start takes the depth at which the network's own
// conveyance carries the section's flow on the bed's slope, when that lies lower.
float normal_below_floor(int32_t n, const reach& rc, float flow, float stage, const steady_calls& up) {
    constexpr float floor_margin = 0.02f;  // the lowest flowing level and the search's first step above it
    const auto& log = mod_data::un_bck_log_a;
    const float crit = log(3, n);
    if (!(flow > 0.0f) || !is_defined(crit) || stage > crit) return stage;
    xs_i* const xs = &mod_steady::work().dry_xs;
    md_xs_i(n, *xs);
    const float bed = el_min_se(*xs, 1);
    if (!(stage > bed) || stage - bed > floor_margin + 1.0e-4f) return stage;
    const float slope = segment_bed_slope(n, rc);
    if (!(slope > 0.0f)) return stage;
    const int32_t ics = n <= static_cast<int32_t>(mod_tepo::node2ics.size()) ? mod_tepo::node2ics(n) : 0;
    const float root = std::sqrt(slope);
    const auto carried = [&](float z) { return up.conveyance(flow, z, ics) * root; };
    if (!(carried(stage) > flow)) return stage;
    float lo = bed, hi = stage;
    for (int it = 0; it < 40 && hi - lo > 1.0e-6f; ++it) {
        const float mid = 0.5f * (lo + hi);
        if (carried(mid) > flow) hi = mid;
        else lo = mid;
    }
    return hi;
}

}  // namespace

// ---------------------------------------------------------------------------
void icond(job_c& jc, const steady_calls& up) {
    if (mod_data::is_no_1d_xsec)
        for (long j = mod_data::q_a.lbound(2); j <= mod_data::q_a.ubound(2); ++j)
            for (long i = mod_data::q_a.lbound(1); i <= mod_data::q_a.ubound(1); ++i) mod_data::q_a(i, j) = 100.0f;
    // Reaches ending in a 2D area take their starting water surface from its wet cells
    // once 2D areas exist; until then no reach end is joined to one.
    jc.is_icond = true;
    md_job_c(jc);
    bckwtr_reset_progress();  // the progress of the reach walk starts with the run's initial backwater
    steady_state_ready();     // the 2D trials mark the reaches joined to areas before the first profile
    for (int pass = 1;; ++pass) {
        mod_un_con::is_icond_all_done = true;
        up.q2d_icond();
        if (pass == 1) {
            send_label();
            profile(jc, up);
        } else {
            bool any_left = false;
            for (int32_t r = 1; r <= num_reach(); ++r)
                if (!mod_steady::reach_a(r).is_computed) any_left = true;
            if (any_left) {
                send_label();
                network(jc);
                up.copy_best();
            }
            if (pass > icond_pass_limit) {
                std::vector<std::string> lines{"FONT= RED LARGE", "Error with initial backwater/starting conditions", " "};
                if (!mod_data::is_no_1d_xsec)
                    for (const char* t : {"FONT= RED", "Unable to compute starting flows",
                                          "Specifying Initial Flows, under Initial Conditions",
                                          "on the Unsteady Flow Data editor may help", " "})
                        lines.emplace_back(t);
                jc.is_icond = false;
                md_job_c(jc);
                mod_writ::error_stop(lines);
            }
        }
        if (mod_un_con::is_icond_all_done) break;
    }
    jc.is_icond = false;
    md_job_c(jc);
}

// ---------------------------------------------------------------------------
void icond_end(const steady_calls& up) {
    const job_c& jc = mod_data::job_c_sav;
    if (jc.unit_out > 0 && units::is_open(jc.unit_out)) units::write_line(jc.unit_out, "");
    if (!mod_un_con::is_initial_restart) {
        icond_tepo(jc, up);
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) intial(r);
    }
    up.invert_at_nodes();
    intial_inline_zsa();
    // Lateral-structure start values come with the lateral structures.
}

// ---------------------------------------------------------------------------
void icond_tepo(const job_c& jc, const steady_calls& up) {
    namespace cc = mod_ccomp;
    network_un_out(jc);
    const bool print = printing(jc);
    const int u = jc.unit_out;

    // storage areas
    if (print) {
        units::write_line(u, "");
        units::write_line(u, " Initial Storage Area Elevations");
        units::write_line(u, std::string(20, ' ') + "*******");
        units::write_line(u, "");
    }
    const int32_t nsa = std::min(mod_storage::nsa, static_cast<int32_t>(mod_data::store_a.size()));
    for (int32_t s = 1; s <= nsa; ++s) {
        const store& st = mod_data::store_a(s);
        if (st.is_q2d) continue;
        if (s <= static_cast<int32_t>(mod_storage::zsa.size())) mod_storage::zsa(s) = st.wsel;
        if (s <= static_cast<int32_t>(mod_storage::zsa_d_a.size())) mod_storage::zsa_d_a(s) = st.wsel;
        if (print) units::write_line(u, fit(st.name, 16) + " " + fmt::F(st.wsel * mod_data::si_feet, 10, 2));
    }

    // stages and flows of the cross sections
    const auto& log = mod_data::un_bck_log_a;
    const auto in_ics = [](int32_t ics) { return ics >= 1 && ics <= static_cast<int32_t>(cc::z.size()); };
    xs_i* const xs = &mod_steady::work().dry_xs;
    for (int32_t r = 1; r <= num_reach(); ++r) {
        const reach& rc = mod_data::reach(r);
        for (int32_t n = rc.node_first; n <= rc.node_last; ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type != node_kind::cross_section) continue;
            const int32_t ics = n <= static_cast<int32_t>(mod_tepo::node2ics.size()) ? mod_tepo::node2ics(n) : 0;
            if (!in_ics(ics)) continue;
            const float flow = nd.q;
            float stage;
            if (node_is_dry(n) || log.size() == 0 || n > log.ubound(2) || !is_defined(log(2, n))) {
                md_xs_i(n, *xs);
                stage = el_min_se(*xs, 1);
            } else {
                stage = log(2, n);
                stage = normal_below_floor(n, rc, flow, stage, up);
            }
            cc::q(ics) = flow;
            cc::z_d_a(ics) = stage;
            cc::z(ics) = static_cast<float>(cc::z_d_a(ics));
            if (!mod_time::is_warmup) {
                const float zs = cc::z(ics);
                cc::zmax(ics) = cc::zmin_a(ics) = zs;
                cc::stage_at_qmax(ics) = cc::stage_at_qmin(ics) = zs;
                cc::qmax(ics) = cc::qmin_a(ics) = flow;
                cc::flow_at_zmax(ics) = cc::flow_at_zmin(ics) = flow;
                cc::time_at_zmax(ics) = cc::time_at_zmin(ics) = cc::time_at_qmax(ics) = cc::time_at_qmin(ics) = 0.0f;
                const float ac = up.channel_area(flow, zs, ics);
                if (ac > 0.0f) {
                    cc::vmax(ics) = cc::vmin_a(ics) = flow / ac;
                    cc::time_at_vmax(ics) = cc::time_at_vmin(ics) = 0.0f;
                    cc::flow_at_vmax(ics) = cc::flow_at_vmin(ics) = flow;
                    cc::stage_at_vmax(ics) = cc::stage_at_vmin(ics) = zs;
                }
            }
        }
    }
    cc::z_prev_a = cc::z;
    cc::q_prev_a = cc::q;

    if (!print) return;
    units::write_line(u, "");
    units::write_line(u, "Initial Conditions from Backwater Solution");
    units::write_line(u, "(Displayed upstream to downstream)");
    const float sf = mod_data::si_feet, sq = mod_data::si_cfs, sa = mod_data::si_area;
    for (int32_t r = 1; r <= num_reach(); ++r) {
        const reach& rc = mod_data::reach(r);
        units::write_line(u, "");
        units::write_line(u, std::string(15, ' ') + fit(rc.river_name, 16) + " " + fit(rc.reach_name, 16));
        units::write_line(u, "");
        units::write_line(u, "Riv. Sta." + std::string(6, ' ') + "Flow" + std::string(6, ' ') + "WSEL" +
                                 std::string(3, ' ') + "Crit Depth" + std::string(3, ' ') + "EG Slope" +
                                 std::string(9, ' ') + "Area" + std::string(5, ' ') + "Topwidth" + std::string(3, ' ') +
                                 "Velocity" + std::string(4, ' ') + "Error" + std::string(3, ' ') + "Converged");
        for (int32_t n = rc.node_first; n <= rc.node_last; ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type != node_kind::cross_section) {
                static const char* const kinds[] = {"", "", "Culvert", "Bridge", "Multiple Opening", "Inline Weir",
                                              "Lateral Weir"};
                const char* kind = nd.node_type >= node_kind::culvert && nd.node_type <= node_kind::lateral_structure
                                       ? kinds[nd.node_type]
                                       : "";
                units::write_line(u, fit(nd.rs_text, 8) + " " + fit(kind, 24));
                continue;
            }
            if (log.size() == 0 || n > log.ubound(2)) continue;
            const float code = log(9, n);
            std::string conv = code == 2.0f ? "Set W.S." : code == 1.0f ? "T" : code == 0.0f ? "F" : "";
            units::write_line(u, fit(nd.rs_text, 8) + " " + fmt::F(log(1, n) * sq, 11, 2) + " " +
                                     fmt::F(log(2, n) * sf, 10, 2) + " " +
                                     f_or_blank(is_defined(log(3, n)) ? log(3, n) * sf : undefined, 10, 2) + " " +
                                     fmt::F(log(4, n), 12, 7) + " " + fmt::F(log(5, n) * sa, 12, 2) + " " +
                                     fmt::F(log(6, n) * sf, 10, 2) + " " + fmt::F(log(7, n) * sf, 10, 3) + " " +
                                     f_or_blank(log(8, n), 10, 5) + "   " + fit(conv, 12));
        }
    }
    units::write_line(u, "");
}

// ---------------------------------------------------------------------------
void intial(int32_t nr) {
    if (nr < 1 || nr > static_cast<int32_t>(mod_cbnd::noded.size())) return;
    for (int32_t n = mod_cbnd::noded(nr); n >= mod_cbnd::nodeu(nr); --n) {
        const int32_t ics = n;  // computation points are numbered as cross sections in the table file
        if (ics < 1 || ics > static_cast<int32_t>(mod_ccomp::hyname.size())) continue;
        const int32_t node = ics <= static_cast<int32_t>(mod_tepo::ics2node.size()) ? mod_tepo::ics2node(ics) : 0;
        if (node < 1 || node > static_cast<int32_t>(mod_data::node_a.size())) continue;
        const wep::node& nd = mod_data::node_a(node);
        mod_ccomp::hyname(ics) = fit(nd.river_name, 16) + " " + fit(nd.reach_name, 16) + " " + fit(nd.rs_text, 8);
    }
}

// ---------------------------------------------------------------------------
void intial_inline_zsa() {
    for (int32_t b = 1; b <= mod_ibc::nibc && b <= static_cast<int32_t>(varo_ibc::ibc_con.size()); ++b) {
        const ibc_con_rec& c = varo_ibc::ibc_con(b);
        if (c.ibc_kind != 13 && c.ibc_kind != 16) continue;
        // the reach segment starts at point elem_up; the storage area is |elem_dn|
        const int32_t s = std::abs(c.elem_dn);
        const int32_t ics = c.elem_up;
        if (s < 1 || s > static_cast<int32_t>(mod_storage::zsa.size())) continue;
        if (ics < 1 || ics > static_cast<int32_t>(mod_ccomp::z.size())) continue;
        mod_storage::zsa(s) = mod_ccomp::z(ics);
    }
}

}  // namespace wep
