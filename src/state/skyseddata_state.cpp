#include "state/skyseddata_state.h"

#include "core/state_reset.h"

namespace wep::skyseddata {

skydata::skystr skysedstr;
skydata::skydat_arr skyseddat;
Array1<float> areaxs, velxs, areacvavg, areacvavgold, lends;
Array2<float> cxsold, srcexs, srcexsadv, entrxs, depcxs, dispxs;
Array1<float> dispcoeff, advecoeff;
Array1<int32_t> rowsky;

}  // namespace wep::skyseddata

namespace wep {
WEP_KEEP_INITIAL(skyseddata::skysedstr, skyseddata::skyseddat, skyseddata::areaxs, skyseddata::velxs,
                 skyseddata::areacvavg, skyseddata::areacvavgold, skyseddata::lends, skyseddata::cxsold,
                 skyseddata::srcexs, skyseddata::srcexsadv, skyseddata::entrxs, skyseddata::depcxs, skyseddata::dispxs,
                 skyseddata::dispcoeff, skyseddata::advecoeff, skyseddata::rowsky);
}  // namespace wep
