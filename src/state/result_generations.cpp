// Results in three generations: current, best iteration and previous step.
#include "state/result_generations.h"

namespace wep::mod_qvx_best {

int32_t num_ibc_qvx = 0, num_i_weir_qvx = 0, num_l_weir_qvx = 0, num_pump_qvx = 0, num_store_qvx = 0,
        num_ics_qvx = 0, num_gw_qvx = 0;
Array1<ibc_qvx> ibc_qvx_a, ibc_qvx_best_a, ibc_qvx_prev_a;
Array1<i_weir_qvx> i_weir_qvx_a, i_weir_qvx_best_a, i_weir_qvx_prev_a;
Array1<l_weir_qvx> l_weir_qvx_a, l_weir_qvx_best_a, l_weir_qvx_prev_a;
Array1<pump_qvx> pump_qvx_a, pump_qvx_best_a, pump_qvx_prev_a;
Array1<store_qvx> store_qvx_a, store_qvx_best_a, store_qvx_prev_a;
Array1<xs_qvx> xs_qvx_a, xs_qvx_best_a, xs_qvx_prev_a;
Array1<gw_qvx> gw_qvx_a, gw_qvx_best_a, gw_qvx_prev_a;

}  // namespace wep::mod_qvx_best
