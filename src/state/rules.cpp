// Rule data tables and their allocators.
#include "state/rules.h"

namespace wep::mod_data {

Array1<rule_set> rule_set_a;
Array1<rule_con> rule_con_a;
Array1<table_var> table_var_a;
Array1<var_get_misc> var_get_misc_a;
Array1<var_get_misc> var_get_misc_temp_a;
int32_t var_get_misc_num = 0;
int32_t var_get_misc_max = 20;
Array1<rule_pump_con> rule_pump_con_a;
Array1<rule_pump> rule_pump_a;

}  // namespace wep::mod_data
