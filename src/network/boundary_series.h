// Boundary series at the end of a time step.
//
//   hydro_update(T, dt)  moves every time series to the step end T (hours) of a step of dt
//                      hours and writes its current value, keeping the previous step's value
//                      where the series has one
//   hydro_restart(T)   repositions every series at the restart time T and sets its value there
//   series_short_of_window_warnings(T)  warning lines for the series extrapolated past
//                      their last time that end before the window end T (hours)
//
// Module data read and written (mod_un_data): hydro_a (boundary hydrographs), hydro_kib_a
// (known interior series), hydro_other_a (observed and structure series), hydro_lat_a
// (lateral inflows), hydro_ground_a (groundwater stages and conductivities), gate_time_a
// (gate openings), hydro_old_river (fraction diversion, copied to mod_data::old_river).
// The step length dt (hours) places the end of a precipitation series.
//
// Series times are hours from the start of the simulation window; a value above 1e38 is a
// missing ordinate. The interval index pt_now (k) runs from 2 to the point count: the
// current interval is k-1 .. k. A series of one point holds its value at all times; a series
// of no points is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"

namespace wep {

void hydro_update(float t, double dt_hours);
void hydro_restart(float t);

// Two warning lines for every series that a boundary or a structure follows past its last
// time and that ends before t_stop, the end of the simulation window (hours from its
// start): the stage, flow and stage-and-flow hydrographs of reach ends, storage areas and
// 2D boundary lines, the lateral inflow hydrographs, the flow series of structures, the
// groundwater stage series and the series of the flow diversion. Past its last time a
// series is extended along its last interval, which can carry a flow far from anything the
// series gives (an inflow stops at zero: series_inflow_value). The lines name the series by its kind and place, its last
// time and the uncovered time. lines_2d: the hydrographs of the 2D boundary lines alone
// (read with the 2D areas, after the others).
std::vector<std::string> series_short_of_window_warnings(double t_stop, bool lines_2d = false);

// Interval searches on one series (exposed for the tests):
//   series_search_forward      k moves forward only, to the interval holding t
//   series_search_both         k from a guess by the spacing of the first interval, both ways
void series_search_forward(const Array1<float>& time_a, int32_t n, int32_t& k, float t);
void series_search_both(const Array1<float>& time_a, int32_t n, int32_t& k, float t);
// Value at t on the interval k-1 .. k (linear, extended beyond the ends); one point: that value.
float series_value(const Array1<float>& time_a, const Array1<float>& val_a, int32_t n, int32_t k, float t);
// The same for the flow of an inflow (a reach end's or 2D boundary line's flow hydrograph, a
// lateral inflow): past the last time a series whose last flow is not negative does not fall
// below zero along its last interval, which would turn the inflow into an outflow that the
// series never gives.
float series_inflow_value(const Array1<float>& time_a, const Array1<float>& val_a, int32_t n, int32_t k, float t);

}  // namespace wep
