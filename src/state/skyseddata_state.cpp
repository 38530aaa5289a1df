// The state of the suspended-sediment concentration solver (`skyseddata`): its matrix profile
// and values, and the per-row and per-class arrays that one step leaves for the next. The
// solver's routines and its hook to the section hydraulics are src/sediment/skyseddata.h.
// Rows are the computational cross sections 1 .. nrow, classes 1 .. ngs.

#include "state/skyseddata_state.h"

#include "core/state_reset.h"

namespace wep::skyseddata {

skydata::skystr skysedstr;
skydata::skydat_arr skyseddat;
Array1<float> areaxs, velxs, areacvavg, areacvavgold, lends;
Array2<float> cxsold, srcexs, entrxs, depcxs, dispxs;
Array1<float> dispcoeff, advecoeff;
Array1<int32_t> rowsky;
Array1<bool> is_sec_row, is_row_done;

}  // namespace wep::skyseddata

namespace wep::skyseddata {
WEP_KEEP_INITIAL(skysedstr, skyseddat, areaxs, velxs, areacvavg, areacvavgold, lends, cxsold, srcexs, entrxs, depcxs,
                 dispxs, dispcoeff, advecoeff, rowsky, is_sec_row, is_row_done);
}  // namespace wep::skyseddata
