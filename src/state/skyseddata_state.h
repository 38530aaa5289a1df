// The state of the suspended-sediment concentration solver (`skyseddata`): its matrix profile
// and values, and the per-row and per-class arrays that one step leaves for the next. The
// solver's routines and its hook to the section hydraulics are src/sediment/skyseddata.h.
// Rows are the computational cross sections 1 .. nrow, classes 1 .. ngs.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/skydata_records.h"

namespace wep::skyseddata {

extern skydata::skystr skysedstr;      // profile of the network matrix
extern skydata::skydat_arr skyseddat;  // (ngs) per class: coefficients, right-hand side, concentration dd
extern Array1<float> areaxs;           // (nrow) flow area at the last retrieval
extern Array1<float> velxs;            // (nrow) mean velocity at the last retrieval
extern Array1<float> areacvavg;        // (nrow) storage area of the row
extern Array1<float> areacvavgold;     // (nrow) storage area of the previous step
extern Array2<float> cxsold;           // (nrow, ngs) concentrations of the previous step
extern Array2<float> srcexs;           // (nrow, ngs) source of the coming step
extern Array2<float> entrxs;           // (nrow, ngs) entrainment rate
extern Array2<float> depcxs;           // (nrow, ngs) deposition coefficient
extern Array2<float> dispxs;           // (nrow, ngs) lagged dispersion term
extern Array1<float> dispcoeff;        // (ngs) dispersion coefficient, 2.3e-8 after set-up
extern Array1<float> advecoeff;        // (ngs) advection coefficient, 1 after set-up
extern Array1<int32_t> rowsky;         // (nrow) matrix row of each computational cross section
extern Array1<bool> is_sec_row;        // (nrow) a sediment section hands the row what it lets pass (all rows after set-up)
extern Array1<bool> is_row_done;       // (nrow) the row holds its concentration of the step (cleared by each solve)
extern Array1<float> lends;            // (nrow) allocated with the per-row arrays, never used

}  // namespace wep::skyseddata
