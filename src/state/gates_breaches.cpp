// Gate operations, gate series, breach and navigation-dam records of the unsteady data.
#include "state/gates_breaches.h"

namespace wep::mod_un_data {

int32_t gate_group_total = 0;
int32_t levee_breach_total = 0;
int32_t nav_dam_total = 0;
Array1<gate_con> gate_con_a;
gate_con gate_con_l;
Array1<gate_time> gate_time_a;
Array1<levee_breach_con> levee_breach_con_a;
levee_breach_con levee_breach_con_temp;
Array1<nav_dam_op> nav_dam_con_a;

}  // namespace wep::mod_un_data
