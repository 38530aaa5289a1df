// Module mod_op (see op_records.h).
#include "state/op_records.h"

#include "core/state_reset.h"

namespace wep {

namespace mod_op {
weir_o_rec op_weir_o;
br_o_rec op_br_o;
cuv_o_rec op_cuv_o;
std::array<clvrt_o_rec, 10> op_clvrt_o_a;
i_weir_o_rec op_i_weir_o;
l_weir_o_rec op_l_weir_o;
ib_o_rec op_ib_o;
pump_o op_pump_o;
store op_store;
}  // namespace mod_op

}  // namespace wep

namespace wep::mod_op {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(op_br_o, op_weir_o, op_cuv_o, op_clvrt_o_a, op_ib_o, op_pump_o, op_i_weir_o, op_l_weir_o, op_store);
}  // namespace wep::mod_op
