// Test-side set-up of a single prismatic reach for the network solver: property
// tables of a trapezoidal channel computed here in closed form (area, Manning
// conveyance, top width), the reach topology, the unknowns and a skyline profile for
// an upstream row, the segment rows and a downstream row. Also a small Newton
// time-step driver with a flow hydrograph upstream and a fixed stage downstream, so
// the segment rows can be run over many steps without the boundary subsystems.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "network/iteration_control.h"
#include "network/network_segment_rows.h"
#include "network/network_work.h"
#include "network/skyline.h"
#include "network/skyline_fixture.h"
#include "network/skytoyale.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep::test {

inline constexpr double manning_k = 1.486;

struct trapezoid {
    double width = 20.0;   // bottom width (ft)
    double side = 2.0;     // side slope (horizontal per vertical)
    double n = 0.035;      // Manning's n
    double area(double y) const { return (width + side * y) * y; }
    double top(double y) const { return width + 2.0 * side * y; }
    double perimeter(double y) const { return width + 2.0 * y * std::sqrt(1.0 + side * side); }
    double conveyance(double y) const {
        if (y <= 0.0) return 0.0;
        const double a = area(y);
        return manning_k / n * a * std::pow(a / perimeter(y), 2.0 / 3.0);
    }
    // Manning normal depth for flow q on slope s0, by bisection.
    double normal_depth(double q, double s0) const {
        double lo = 1e-6, hi = 100.0;
        for (int it = 0; it < 200; ++it) {
            const double mid = 0.5 * (lo + hi);
            (conveyance(mid) * std::sqrt(s0) < q ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
};

// Property table of a channel-only section: rows at zmin + k*dz (no pilot row), no
// overbank, no storage, no slot.
inline void channel_table(cvar_xs& t, const trapezoid& ch, float zmin, float dz, int np) {
    t.np = np;
    t.alloc_points(np);
    for (int k = 1; k <= np; ++k) {
        const double y = static_cast<double>(k) * dz;
        t.area_ch(k) = static_cast<float>(ch.area(y));
        t.conv_ch(k) = static_cast<float>(ch.conveyance(y));
        t.top_width(k) = static_cast<float>(ch.top(y));
        t.alpha(k) = 1.0f;
    }
    t.z_min = zmin;
    t.z_start = zmin + dz;
    t.dz = dz;
    t.z_pt = 3.4e38f;
    t.z_slot = 3.4e38f;
    t.w_slot = 0.0f;
    t.elv = 3.4e38f;
    t.z_stor = 3.4e38f;
}

struct reach_setup {
    int n = 11;            // sections
    double dx = 500.0;     // section spacing (ft)
    double s0 = 0.0005;    // bed slope
    float z_down = 100.0f; // invert of the last section (ft)
    trapezoid ch;
    float dt_sec = 60.0f;
    float theta = 1.0f;
    float table_dz = 0.05f;
    int table_rows = 600;
    float invert(int i) const { return z_down + static_cast<float>(s0 * dx * (n - i)); }
};

// Sets up the model state for one reach of s.n sections: node k = section k,
// irowz(k) = 2k; row 1 the upstream row (columns 1..2), row 2n the downstream row
// (columns 2n-1..2n).
inline void setup_reach(const reach_setup& s) {
    const int n = s.n;
    sky_pattern p(2 * n);
    p.add(1, 2);
    for (int k = 1; k < n; ++k) {
        const int r = 2 * k;
        for (int c = r - 1; c <= r + 2; ++c) p.add(r, c);
        for (int c = r - 1; c <= r + 2; ++c) p.add(r + 1, c);
    }
    p.add(2 * n, 2 * n - 1);
    build_skyline(p, 3);

    mod_cbnd::nrch = 1;
    mod_cbnd::alloc_cbnd(1);
    mod_cbnd::nodeu(1) = 1;
    mod_cbnd::noded(1) = n;
    mod_cbnd::icsu(1) = 1;
    mod_cbnd::icsd(1) = n;
    mod_cbnd::river_name(1) = "Test River";
    mod_cbnd::reach_name(1) = "Reach 1";

    mod_cxs::ncs = n;
    mod_cxs::is_xs_tab = false;
    mod_cxs::cxs_alloc(n);
    mod_tepo::alloc_node2ics(n);
    mod_tepo::sftype = 0;
    mod_data::cvar_xs_a.allocate(n);
    for (int i = 1; i <= n; ++i) {
        mod_cxs::xmile(i) = static_cast<float>((n - i) * s.dx);
        mod_cxs::slgch(i) = i < n ? static_cast<float>(s.dx) : 0.0f;
        mod_cxs::slgv(i) = i < n ? static_cast<float>(s.dx) : 0.0f;
        mod_tepo::ics2node(i) = i;
        mod_tepo::node2ics(i) = i;
        channel_table(mod_data::cvar_xs_a(i), s.ch, s.invert(i), s.table_dz, s.table_rows);
    }
    mod_data::node_a.allocate(n);
    for (int i = 1; i <= n; ++i) mod_data::node_a(i).node_type = 1;

    mod_ccomp::md_ccomp_init_ncs(n, n, 0);
    mod_ccomp::md_ccomp_init_nsa(0);
    for (int k = 1; k <= n; ++k) mod_ccomp::irowz(k) = 2 * k;
    mod_misc::mod_misc_alloc(n);
    mod_misc::is_unstable = false;
    mod_misc::is_iter_unstable = false;
    mod_misc::n_is_wsel_below_invert = 0;
    mod_qvx_best::xs_qvx_a.allocate(n);
    mod_un_data::q_lat_ics_a.allocate_fill(1, n, 0.0f);
    mod_un_data::q_lat_ics_best_a.allocate_fill(1, n, 0.0f);
    mod_un_data::groundwater_ics_pt_a.deallocate();
    mod_un_data::is_use_contraction_expansion = false;
    mod_un_data::is_minor_loss = false;
    mod_un_con::is_use_froude_reduction = false;
    mod_un_con::is_time_slicing = false;
    mod_storage::nsa = 0;
    mod_ccomp::is_dq_error_fix = false;

    mod_data::gravity = 32.174f;
    c_job_cont.theta = s.theta;
    c_job_cont.dt_sec = s.dt_sec;
    c_iter = c_iter_t{};
    c_iter.iter_max = 20;
    c_iter.tol_ws = 1e-4f;
    c_iter.tol_q = 3e38f;
    c_iter.tol_sa = 0.1f;
}

// Rows of one iteration: upstream flow q_up at the step end, the reach's segment rows,
// downstream stage z_dn at the step end.
inline void assemble(const reach_setup& s, float q_up, float z_dn) {
    namespace cc = mod_ccomp;
    const int n = s.n;
    sky0(cc::asky, cc::idia(2 * n) + cc::ileft(2 * n), cc::b, 2 * n);
    skyput(1.0f, 1, 1);
    cc::b(1) = q_up - (cc::q(1) + cc::dq(1));
    matrix_reach_seg(rows_context_of(step_clock{.dt_sec = c_job_cont.dt_sec}), 1, n);
    skyput(1.0f, 2 * n, 2 * n);
    cc::b(2 * n) = z_dn - (cc::z(n) + cc::dz(n));
}

// One time step by Newton iterations, solved by the skyline elimination or (sparse)
// the compressed-row path set up beforehand; returns the iterations used (-1: failed).
inline int newton_step(const reach_setup& s, float q_up, float z_dn, bool sparse = false) {
    namespace cc = mod_ccomp;
    // The elimination's record (empty rows, reduced rows' elements), kept from step to step
    // as the run's step state keeps it.
    static skyline_work sky;
    for (int k = 1; k <= s.n; ++k) {
        cc::dz(k) = 0.0f;
        cc::dq(k) = 0.0f;
    }
    for (int it = 0; it <= c_iter.iter_max; ++it) {
        assemble(s, q_up, z_dn);
        if (sparse) {
            skytoyale::updateyaledata();
            skytoyale::pardisosolve();
            skytoyale::getpardisosolution();
            if (skytoyale::error != 0) return -1;
        } else if (!gaussian_elimination(sky)) {
            return -1;
        }
        if (it == 0)
            max_change_iter0();
        else
            max_change_itern(it);
        if (iteration_converged(it)) {
            for (int k = 1; k <= s.n; ++k) {
                cc::z(k) += cc::dz(k);
                cc::q(k) += cc::dq(k);
            }
            return it;
        }
    }
    return -1;
}

}  // namespace wep::test
