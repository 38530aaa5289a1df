// Volume accounting of an unsteady run: running totals of the water that enters and
// leaves the model through its external boundaries, lateral inflow hydrographs,
// groundwater interflow, lateral structures, pump stations and the edges of 2D flow
// areas, and the water stored in reaches, storage areas and 2D areas at the start and at
// the end, combined after the last step into a balance printed as three tables in the
// text output file.
//
//   inflow_accounting(clock)         adds the boundary volumes of one accepted step
//   reach_volume_af()                the water of the reaches (and the junction cells of a
//                                    finite-volume network) at the current state (acre-ft)
//   reach_owed_af()                  the water the reaches' rows owe the next step (acre-ft):
//                                    it entered them, and their volume at the stages does not
//                                    yet hold it
//   isavol()                         storage-area volumes of the solver at run start (ft3)
//   ending_volume()                  reach and storage-area volumes at the end (into
//                                    cvol_act; returns each storage area's, acre-ft)
//   final_volume_accounting(areas)   balance, error, percent error and the three tables
//   final_volume_accounting_ch(x)    16-column fixed-point field, decimals by magnitude
//   lsa_flow(z1, zmin1, z2, zmin2)   whether a storage-to-storage connection can pass flow
//   stage_in_flight_af()             the volume that structures giving a 2D tailwater a stage
//                                    have passed to their areas and the river has not yet given
//                                    up (negative: taken back from the areas, not yet received),
//                                    at the start of the step beginning now (acre-ft); the
//                                    river's starting and ending volumes are counted without it
//
// Reads: mod_ccomp::q and dq, c_job_cont::theta, the step's clock handed in (dt_sec, d_dt_sec),
// mod_cbnd reach ends, reach records (external-end switches), mod_un_data lateral
// totals, mod_qvx_best lateral-structure, pump and groundwater results, storage areas;
// the starting and ending volumes, external volumes and boundary-line volumes of the run's
// 2D areas as given (q2d_volume_rows; nullptr: none), the volumes in flight of stage-form structures (q2d_lat_stage_in_flight).
// Writes: cvol_act (acre-ft), mod_un_data::d_vol_reach_hydro_lat, d_vol_sa_hydro,
// qgw_total_d, q2d_total_in_d, q2d_total_out_d, vol_act_err_d, vol_acc_err_per_d;
// mod_storage vsa, dvsa, dzsa, dzsacorl, sfareal (isavol).
// Units: volumes in acre-feet (ft3 / 43560) except where noted; flows in cfs; the
// printed tables in acre-feet, or thousands of cubic metres in metric runs.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"

namespace wep {

struct q1d_step_state;
struct q2d_run;
struct step_clock;

namespace vol_act {
// Sums of the last balance, kept for the summary and for tests.
struct balance_t {
    double q2d_in = 0.0, q2d_out = 0.0, q_2d_net = 0.0;
    double vol_init_2d = 0.0, vol_end_2d = 0.0;
    double delta_store_1d = 0.0, dflow = 0.0;
    double svcells_1d_only_d = 0.0, fvcells_1d_only_d = 0.0;
    double d_total_volume = 0.0, dstor = 0.0, error = 0.0, errpct = 0.0, si_af = 1.0;
    double in_flight = 0.0;  // volume in flight through stage-form structures at the end (acre-ft)
};
extern balance_t last;
}  // namespace vol_act

void inflow_accounting(const step_clock& clock);
double reach_volume_af(const q1d_step_state& fv);
double reach_owed_af();
void isavol();
Array1<float> ending_volume(const q1d_step_state& fv);  // (nsa) storage-area volume at the end (acre-ft)
void final_volume_accounting(const q2d_run* areas, const q1d_step_state& fv);
std::string final_volume_accounting_ch(double x);
bool lsa_flow(float z1, float zmin1, float z2, float zmin2);
double stage_in_flight_af();

}  // namespace wep
