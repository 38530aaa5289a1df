// What a sediment run continued from a restart needs beyond the bed gradations of the
// bed-layer restart file, and how the continued run takes it up. The bed-layer file holds
// these in a group of its own, "Sediment Run State", beside "Sediment Bed Gradations"
// (sed_bed_restart.cpp writes and reads it; a file without the group restores nothing of
// it): per node of the model, in a group named as the node's group of the bed gradations,
//   "Station Elevation"          (n x 2: station, elevation, ft) the ground line of a cross
//                                section as the bed change left it (its working line)
//   "Pending Mass"               (3 x 21, tons) the section's mass change booked in its
//                                layers that its ground line does not show yet (channel,
//                                overbank), and its overbank deposit
//   the same with " Upstream" / " Downstream" for the two internal sections of a bridge
//   "Suspended Concentration"    (20) the concentration of each grain class in the water
//                                of the node's computational section (the suspended-sediment
//                                solver's own units; 0 outside the run's classes)
//   "Sediment Profile"           (2) a cross section's water surface (ft) and flow (cfs) of
//                                the sediment computations' profile: the mean hydraulics
//                                of the last step, which the results of that time show
//   "Suspended Water Column"     (3) the solver's flow area (ft2), velocity (ft/s) and
//                                storage area (ft2) of that row as its last step left them,
//                                which the next step starts from
//
//   sed_run_state_section(node, role)   the sediment section of a node's role (0: none)
//   sed_run_state_concentration(node)   the 20 class concentrations of the node's row of the
//                                       suspended-sediment solver (empty: solver off or no row)
//   sed_run_state_water_column(node)    the row's flow area, velocity and storage area (empty
//                                       the same way)
//   sed_run_state_profile(node)         a cross section's profile water surface and flow
//                                       (empty: no profile record)
//   sed_run_state_geometry(kept, con)   start-up: the kept ground lines replace the sections'
//                                       working lines, each restored section takes its start
//                                       geometry from it (lowest point, the run's start
//                                       invert, areas at the measuring elevation), its pending
//                                       masses, and every control volume its volume; the
//                                       restored cross-section nodes go into kept.restored
//   sed_run_state_tables(kept)          the unsteady network's property table of each restored
//                                       cross section follows its invert
//   sed_run_state_concentrations(kept)  the solver's concentrations and water column, after
//                                       its start, when the run's hydraulics start from a
//                                       restart file too (the water's sediment goes with the
//                                       water; the profile likewise, us_sed_hand_over_state)
//
// The run state a continued run takes up is the record `held` that the bed-layer file's
// reader returns (hdf_read_sed_run_state, sed_bed_restart.h). The run owns it in its
// sediment step state (step_state::sed.restart, run/unsteady_sed.h): it is read once the
// plan is read, before the start-up, and is valid for the rest of the run; every routine
// that takes it up is handed it. An empty record (a run that reads no bed-layer file, or a
// file without the group) restores nothing.
//
// The floor of the movable bed, the measuring elevation and the bed areas stay those of the
// start-up from the plan's geometry, as in the run that wrote the file; the masses follow
// the bed area at the first increment as every increment's do.
// Module data: mod_data::node_a, br_i_a, se_data_a; mod_sed::sed_xs_a, sed_i_a, sed_con;
// mod_ibc::node2ics; skyseddata (concentrations). Lengths ft, masses tons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "state/xs_record.h"

namespace wep {

namespace sed_run_state {

// The sections of a node: a cross section's own, a bridge's two internal sections.
enum role { cross_section = 0, bridge_upstream = 1, bridge_downstream = 2 };
inline const char* const role_suffix[3] = {"", " Upstream", " Downstream"};
inline constexpr int pending_rows = 3;  // channel pending, overbank pending, overbank deposit

struct ground {
    int32_t node = 0;
    int32_t role = cross_section;
    std::vector<float> sta, el;  // ft
};
struct masses {
    int32_t node = 0;
    int32_t role = cross_section;
    std::vector<float> v;  // pending_rows x num_class_all, row by row (tons)
};
struct profile {
    int32_t node = 0;
    float wsel = 0.0f, q = 0.0f;  // ft, cfs
};
struct concentration {
    int32_t node = 0;
    std::vector<float> c;       // num_class_max, class 1 first
    std::vector<float> column;  // flow area, velocity, storage area (empty: not given)
};
inline constexpr int water_column_values = 3;

// What the bed-layer file of the run's start held, and what the start-up restored of it.
struct held {
    std::vector<ground> lines;                  // ground lines of the sections
    std::vector<masses> pending;                // pending masses of the sections
    std::vector<concentration> concentrations;  // the water's concentrations of the solver rows
    std::vector<profile> profiles;              // profile water surfaces and flows
    std::vector<int32_t> restored;              // cross-section nodes whose ground line the start-up
                                                // restored (sed_run_state_geometry), for their tables
};

}  // namespace sed_run_state

int32_t sed_run_state_section(int32_t node, int32_t role);
std::vector<float> sed_run_state_concentration(int32_t node);
std::vector<float> sed_run_state_water_column(int32_t node);
std::vector<float> sed_run_state_profile(int32_t node);
void sed_run_state_geometry(sed_run_state::held& kept, sed_con_rec& con, xs_i& xs, xs_o& xo);
void sed_run_state_tables(const sed_run_state::held& kept);
void sed_run_state_concentrations(const sed_run_state::held& kept);

}  // namespace wep
