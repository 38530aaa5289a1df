// Look-back windows, property tables and pump-rule links of the unsteady set-up.
//
//   lookback_count(t)           kept values of a look-back window of t hours
//   varo_init_lookback()        history lengths of the look-back variables
//   varo_init_xs_tab()          initial elevation column and reach lengths of the
//                               per-section property tables
//   varo_init_pump_rule(p, rc)  trigger elevations of a rule-controlled pump station's
//                               pumps copied into the pump groups of its rule set
//   varo_init_pump_rules()      the same for every pump station whose flow follows a rule set
//
// Module data: mod_un_data (look-back records), mod_time (steps, warm-up),
// mod_data::cvar_xs_a, mod_cxs::xs_tab_a, pump station and rule-set records.
#pragma once

#include <cstdint>

#include "state/pump_storage.h"
#include "state/rules.h"

namespace wep {

int32_t lookback_count(float t);
void varo_init_lookback();
void varo_init_xs_tab();
void varo_init_pump_rule(const pump_i& p, rule_con& rc);
void varo_init_pump_rules();

}  // namespace wep
