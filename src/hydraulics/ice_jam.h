// Ice jams of a steady profile: the thickness of jammed ice from the force balance
// of the jam, alternated with the profile until thickness and water surface settle.
//
//   ice_num          counts the jams and seeds the profile records with the geometry's ice
//   ice_aray         the table of jam segments, linked across junctions
//   ice              one pass over every unfinished chain of segments
//   ice_jam          one pass over one chain: limits, downstream march, check, pass limit
//   ice_get_next_xs  loads the next cross section of a jam (skips other nodes)
//   ice_gradient     thickness gradient dt/dx of the jam force balance at a section
//   ice_jam_n        Manning's n of the jam underside from thickness and hydraulic depth
//   ice_jam_on       the run's ice-jam switch: some cross section belongs to a jam
//   ice_jam_check_input   jam parameters of every jam section, checked before use
//   ice_network_setup, ice_network_reset, ice_network_pass   the profile's calls
//
// Module data: mod_ice_jam of state/ice_jam_state.h (segment table, finished switches,
// pass counter, work arrays by cross-section number); reads and writes mod_data::wsprof (the profile
// records: ice thickness and n, the jam flags, ice_dws, ice_dthick) and copies it into
// mod_data::wsprof_ice after every chain; reads mod_data::node_a, reach, junction,
// ice_i_a, sstep_i_sav (tolerance word 3 and trial limit), gravity, mann_coef.
// Thickness ft, elevations ft, flows cfs, velocities ft/s, angles degrees.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "hydraulics/steady_records.h"
#include "state/ice_jam_state.h"

namespace wep {

// Inputs of the force balance of a section (subsection k: whole section for a jam
// over the whole section, else the main channel).
struct ice_force {
    float a = 0.0f;       // flow area of subsection k (ft2)
    float p = 0.0f;       // wetted perimeter (ft)
    float q = 0.0f;       // flow (cfs)
    float b = 0.0f;       // ice top width (ft)
    float n_c = 0.0f;     // composite n of the subsection
    float n_i = 0.0f;     // main-channel ice n
    float sg = 0.0f;      // specific gravity of the ice
    float phi = 0.0f;     // friction angle (degrees)
    float por = 0.0f;     // porosity
    float k1 = 0.0f;      // wall-friction coefficient K1
    float sf = undefined; // stored friction slope (above 3e38: from Manning's equation)
    float sw = 0.0f;      // water-surface slope of the interval arriving at the section
    float t = 0.0f;       // main-channel thickness (ft)
    bool is_wall = true;  // evaluate the wall term whatever the top width
};
// dt/dx = (rho' g Sw + tau_i/t) / (2 Kx gamma_e) - K0 K1 t / B.
float ice_gradient(const ice_force& f);
// n of the jam underside for thickness t and hydraulic depth h.
float ice_jam_n(float h, float t);

bool ice_jam_on();
void ice_jam_check_input();

int32_t ice_num();
void ice_aray(Array1<ice_seg>& seg, int32_t& num_rows);
void ice(const Array1<ice_seg>& seg, int32_t num_rows, job_c& jc, bool is_first, Array1<bool>& is_finished,
         bool& ice_finished);
void ice_jam(const Array1<ice_seg>& seg, int32_t num_rows, int32_t head, job_c& jc, bool& is_finished);
// Loads node ns (advancing past nodes that are not cross sections or carry the
// bridge-section flag) into s; ns_next is the node after the one loaded. False when
// the network ends before a cross section is found.
bool ice_get_next_xs(int32_t& ns, bool& is_us, step_recs& s, int32_t& ns_next);

// The steady profile's calls: segment table at the first profile with jams; per-profile
// reset of the pass state; one pass after a complete computation (returns whether the
// profile is final as far as the jams are concerned).
void ice_network_setup(const job_c& jc);
void ice_network_reset();
bool ice_network_active();
void ice_network_pass(job_c& jc);

}  // namespace wep
