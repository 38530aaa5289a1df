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

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_op::op_br_o, mod_op::op_weir_o, mod_op::op_cuv_o, mod_op::op_clvrt_o_a, mod_op::op_ib_o,
                 mod_op::op_pump_o, mod_op::op_i_weir_o, mod_op::op_l_weir_o, mod_op::op_store);
}  // namespace wep
