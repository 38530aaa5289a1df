// Lateral-structure records and their working-record routines.
#include "state/lateral_structure.h"

namespace wep {

namespace mod_data {
Array1<l_weir_i> l_weir_i_a;
Array1<weir_c_sta> l_weir_c_sta_a;
}  // namespace mod_data

}  // namespace wep
