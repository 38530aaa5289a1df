// Inline-structure records and their working-record routines.
#include "state/inline_structure.h"

namespace wep {

namespace mod_data {
Array1<i_weir_i> i_weir_i_a;
}

namespace mod_iw {
Array1<i_weir_c> i_weir_c_a;
int32_t num_i_weir = 0;
bool is_i_w_finished = false;
}  // namespace mod_iw

namespace mod_spec {
Array1<sp_i> spec_a;
int32_t num_sp = 0;
bool is_sp_finished = false;
}  // namespace mod_spec

}  // namespace wep
