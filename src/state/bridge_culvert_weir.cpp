// Bridge, culvert and weir records: packed arrays of the model data and their access routines.
#include "state/bridge_culvert_weir.h"

namespace wep {

namespace mod_data {
Array1<ib_i> ib_i_a;
Array1<br_i> br_i_a;
Array1<cuv_i> cuv_i_a;
Array1<clvrt_i> clvrt_i_a;
Array1<clvrt_tab> clvrt_tab_a;
Array1<weir_i> weir_i_a;
Array1<weir_c_sta> weir_c_sta_a;
}  // namespace mod_data

namespace mod_weir {
int32_t num = 0;
float t_w_elmin = 0.0f;
FixedArray1<float, 20> egel_a{};
FixedArray2<float, 4, 20> qtlmr_a{};
}  // namespace mod_weir

}  // namespace wep
