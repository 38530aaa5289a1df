// Volume accounting of an unsteady run; see volume_accounting.h.
//
// The step volumes are formed in single precision (flow x seconds / 43560) and added
// to double totals, the same way for every boundary, so that the balance of a run is
// made of the terms the step equations used.
#include "run/volume_accounting.h"

#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "coupling/q1d_region.h"
#include "coupling/q1d_solve.h"
#include "state/fv_settings.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_run.h"
#include "network/network_properties.h"
#include "network/storage_area.h"
#include "services/unit_table.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "run/run_sequence.h"
#include "core/state_reset.h"

namespace wep {

namespace vol_act {
balance_t last;
}  // namespace vol_act

namespace {

constexpr float af = 43560.0f;          // ft3 per acre-foot
constexpr double si_af_metric = 43560.0 * 0.3048 * 0.3048 * 0.3048 / 1000.0;

// The theta-weighted mean of the flow at the start and at the end of the step at node n,
// times the step, in acre-feet.
float boundary_volume(int32_t n, float dt, float theta) {
    const float q_end = mod_ccomp::q(n);
    const float d = mod_ccomp::dq(n);
    return ((q_end - d) + theta * d) * dt / af;
}

bool is_2d_store(int32_t s) { return s <= mod_data::store_a.ubound() && mod_data::store_a(s).is_q2d; }

void write_out(const std::string& line) {
    const int32_t unit = cio.unit_out();
    if (unit != 0) units::write_line(unit, line);
}

std::string a16(const std::string& s) { return fmt::A(s, 16); }

}  // namespace

double stage_in_flight_af() {
    if (!mod_data::is_q2d) return 0.0;
    double v = 0.0;
    for (int32_t n = 1; n <= mod_data::l_weir_i_a.ubound(); ++n)
        for (double x : q2d_lat_stage_in_flight(n)) v += x;
    return v / 43560.0;
}

void inflow_accounting(const step_clock& clock) {
    const float dt = clock.dt_sec;
    const float theta = c_job_cont.theta;
    const bool has_xs = !mod_data::is_no_1d_xsec;
    if (has_xs)
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
            if (mod_data::reach(r).is_ext_us) cvol_act.tqus += boundary_volume(mod_cbnd::nodeu(r), dt, theta);

    cvol_act.tqlat += dt * mod_un_data::qltot / af;
    const double step_s = clock.d_dt_sec;
    mod_un_data::d_vol_reach_hydro_lat += step_s * mod_un_data::d_q_reach_hydro_lat;
    mod_un_data::d_vol_sa_hydro += step_s * mod_un_data::d_q_sa_hydro;

    for (int32_t k = 1; k <= mod_qvx_best::num_l_weir_qvx; ++k) {
        const l_weir_i& lw = mod_data::l_weir_i_a(k);
        const bool to_reach = lw.is_tw_reach();  // tailwater is a reach
        // Out of a 2D area the flow leaves the model through the area's own boundary outflow,
        // which the balance takes with the area's exchange; counting it here too would take
        // it twice.
        if (!to_reach && !lw.is_sa && !lw.is_hw_2d)
            cvol_act.tqlost -= dt * mod_qvx_best::l_weir_qvx_best_a(k).flow_total / af;
    }
    for (int32_t k = 1; k <= mod_qvx_best::num_pump_qvx; ++k)
        if (mod_data::pump_i_a(k).loc_out <= 0) cvol_act.tqlost -= dt * mod_qvx_best::pump_qvx_best_a(k).flow / af;
    for (int32_t k = 1; k <= mod_qvx_best::num_gw_qvx; ++k)
        mod_un_data::qgw_total_d -= dt * mod_qvx_best::gw_qvx_best_a(k).flow_total / af;

    if (has_xs)
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
            if (mod_data::reach(r).is_ext_ds) cvol_act.tqds += boundary_volume(mod_cbnd::noded(r), dt, theta);
}

double reach_volume_af(const q1d_step_state& fv) {
    // The finite-volume region conserves the water of its cells' tables: its storage is
    // counted there, not by integrating the section properties at the faces' surfaces.
    if (mod_q1d::is_q1d) return q1d_reach_volume_af(fv, mod_q1d::solverregion);
    double v = 0.0;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) v += rchvol(r);
    return v;
}

double reach_owed_af() {
    const Array1<float>& owed = mod_ccomp::storage_owed_a;
    if (mod_q1d::is_q1d || !owed.allocated()) return 0.0;
    double v = 0.0;
    for (long n = owed.lbound(); n <= owed.ubound(); ++n) v += owed(n);
    return v / 43560.0;
}

void isavol() {
    for (int32_t s = 1; s <= mod_storage::nsa; ++s) {
        if (is_2d_store(s)) continue;
        float area = 0.0f;
        mod_storage::vsa(s) = savol(s, mod_storage::zsa(s), area);
        mod_storage::sfareal(s) = area;
        mod_storage::dvsa(s) = 0.0f;
        mod_storage::dzsa(s) = 0.0f;
        mod_storage::dzsacorl(s) = 0.0f;
    }
}

Array1<float> ending_volume(const q1d_step_state& fv) {
    if (!mod_data::is_no_1d_xsec) {
        cvol_act.vol_reach_end += reach_volume_af(fv);
        // the water the reaches' rows owe the step after the last is the reaches' water
        cvol_act.vol_reach_end += reach_owed_af();
    }
    const int32_t nsa = mod_storage::nsa;
    Array1<float> store_vol_end;
    if (nsa > 0) store_vol_end.allocate(nsa);
    for (int32_t s = 1; s <= nsa; ++s) {
        if (is_2d_store(s)) continue;
        float area = 0.0f;
        const float v = savol(s, mod_storage::zsa(s), area) / af;
        store_vol_end(s) = v;
        cvol_act.vol_store_end += v;
    }
    // the water the areas' rows owe the next step is the areas' water
    if (nsa > 0) cvol_act.vol_store_end += store_owed_af();
    return store_vol_end;
}

std::string final_volume_accounting_ch(double x) {
    int d = 6;
    if (x > 1000.0)
        d = 0;
    else if (x > 100.0)
        d = 1;
    else if (x > 10.0)
        d = 2;
    else if (x > 1.0)
        d = 3;
    else if (x > static_cast<double>(0.1f))
        d = 4;
    else if (x > static_cast<double>(0.01f))
        d = 5;
    return fmt::F(x, 16, d);
}

void final_volume_accounting(const q2d_run* areas, const q1d_step_state& fv) {
    vol_act::balance_t& b = vol_act::last;
    b = vol_act::balance_t{};
    const Array1<float> store_vol_end = ending_volume(fv);
    // A structure that gives its 2D tailwater a stage: the river gives up in its next step what
    // the area took through the stage in the last one; that volume, in the area already (or
    // out of it, when it drained back), is the river's no more (or still to come), and the
    // river's ending volume is taken with it settled.
    if (!mod_data::is_no_1d_xsec) {
        b.in_flight = stage_in_flight_af();
        cvol_act.vol_reach_end -= b.in_flight;
    }

    // 2D flow areas: their water joins the stored volumes; of what they exchanged only
    // what crossed the model's edge is a flux (boundary lines, rain, structures whose flow
    // leaves the model). Lateral structures and reach ends between the network and an area
    // move water inside the model and show in its stored volumes alone.
    mod_un_data::q2d_total_in_d = 0.0;
    mod_un_data::q2d_total_out_d = 0.0;
    if (mod_data::is_q2d) {
        for (const q2d_volume_total& r : q2d_volume_rows(areas)) {
            b.q2d_in += r.line_in;
            b.q2d_out += r.line_out;
            b.q_2d_net += r.ext_in - r.ext_out;
            mod_un_data::q2d_total_in_d += r.ext_in;
            mod_un_data::q2d_total_out_d += r.ext_out;
            b.vol_init_2d += r.vol_beg;
            b.vol_end_2d += r.vol_end;
        }
        for (double* v : {&b.q2d_in, &b.q2d_out, &b.q_2d_net, &mod_un_data::q2d_total_in_d,
                          &mod_un_data::q2d_total_out_d, &b.vol_init_2d, &b.vol_end_2d})
            *v /= 43560.0;
    }
    if (mod_data::is_no_1d_xsec) {
        cvol_act.tqus = 0.0;
        cvol_act.tqds = 0.0;
        cvol_act.vol_reach_beg = 0.0;
        cvol_act.vol_reach_end = 0.0;
    }
    const int32_t n_store = mod_data::job_c_sav.num_store;
    for (int32_t s = 1; s <= n_store && s <= mod_run_volume::store_vol_start_a.ubound() &&
                        s <= store_vol_end.ubound();
         ++s) {
        const double v0 = mod_run_volume::store_vol_start_a(s);
        const double v1 = store_vol_end(s);
        if (v0 > v1) b.delta_store_1d += v0 - v1;
    }
    mod_un_data::d_vol_reach_hydro_lat /= 43560.0;
    mod_un_data::d_vol_sa_hydro /= 43560.0;
    cvol_act.tqlat = mod_un_data::d_vol_reach_hydro_lat + mod_un_data::d_vol_sa_hydro;
    b.dflow = cvol_act.tqus + cvol_act.tqlat + mod_un_data::qgw_total_d + cvol_act.tqlost - cvol_act.tqds +
              b.q_2d_net;
    b.svcells_1d_only_d = cvol_act.vol_store_beg;
    b.fvcells_1d_only_d = cvol_act.vol_store_end;
    b.d_total_volume = cvol_act.tqus + cvol_act.tqlat + std::max(mod_un_data::qgw_total_d, 0.0) +
                       mod_un_data::q2d_total_in_d + cvol_act.vol_reach_beg + b.vol_init_2d + b.delta_store_1d;
    cvol_act.vol_store_beg += b.vol_init_2d;
    cvol_act.vol_store_end += b.vol_end_2d;
    b.dstor = (cvol_act.vol_reach_end + cvol_act.vol_store_end) - (cvol_act.vol_reach_beg + cvol_act.vol_store_beg);
    b.error = b.dstor - b.dflow;
    b.errpct = b.d_total_volume > 0.0 ? std::fabs(b.error / b.d_total_volume * 100.0) : 0.0;
    mod_un_data::vol_act_err_d = b.error;
    mod_un_data::vol_acc_err_per_d = b.errpct;

    // The three tables.
    b.si_af = mod_data::is_metric ? si_af_metric : 1.0;
    const double f = b.si_af;
    auto field = [&](double v, bool always = false) {
        return (v == 0.0 && !always) ? std::string(16, ' ') : final_volume_accounting_ch(v);
    };
    const std::string blank;
    for (int k = 0; k < 3; ++k) write_out(blank);
    write_out(std::string(17, ' ') +
              (mod_data::is_metric ? "Volume Accounting in 1000 m^3" : "Volume Accounting in Acre Feet"));
    write_out(blank);
    write_out(std::string(26, ' ') + " External Boundary Flux of Water");
    write_out(blank);
    write_out("  " + a16("US Inflow") + a16("Lat Hydro") + a16("DS Outflow") + a16("SA Hydro") + a16("Groundwater") +
              a16("2D Inflow") + a16("2D Outflow") + a16("Diversions"));
    write_out("  " + a16("*********") + a16("*********") + a16("**********") + a16("  ********") +
              a16("***********") + a16(" *********") + a16("**********") + a16("**********"));
    write_out("  " + field(cvol_act.tqus * f) + field(mod_un_data::d_vol_reach_hydro_lat * f) +
              field(cvol_act.tqds * f) + field(mod_un_data::d_vol_sa_hydro * f) +
              field(-mod_un_data::qgw_total_d * f) + field(b.q2d_in * f) + field(b.q2d_out * f) +
              field(-cvol_act.tqlost * f));

    write_out(blank);
    write_out(std::string(22, ' ') + "River Reaches, Storage Areas, and 2D Areas");
    write_out(blank);
    write_out("  " + a16("Start 1D Reach") + a16("Starting SA's") + a16("Starting 2D") + a16("Final 1D Reach") +
              a16("Final SA's") + a16("Final 2D Areas"));
    write_out("  " + a16("**************") + a16("*************") + a16("***********") + a16("**************") +
              a16("**********") + a16("**************"));
    write_out("  " + field(cvol_act.vol_reach_beg * f) + field(b.svcells_1d_only_d * f) +
              field(b.vol_init_2d * f) + field(cvol_act.vol_reach_end * f) + field(b.fvcells_1d_only_d * f) +
              field(b.vol_end_2d * f));

    write_out(blank);
    write_out(std::string(18, ' ') + a16("Error") + a16("Percent Error"));
    write_out(blank);
    write_out(std::string(18, ' ') + a16("*****") + a16("*************"));
    write_out(std::string(18, ' ') + field(b.error * f, true) + field(b.errpct, true));
    for (int k = 0; k < 4; ++k) write_out(blank);
}

bool lsa_flow(float z1, float zmin1, float z2, float zmin2) { return z1 >= z2 ? z1 > zmin1 : z2 > zmin2; }

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(vol_act::last);
}  // namespace wep
