// Breach section of the unsteady-flow run file: breach data of inline and lateral
// structures.
//
//   read_levee_breach(job, f)   count, then per breach its records; links each breach
//                               to its inline structure, storage-area connection or
//                               lateral structure
//   breach_growth_rates(...)    vertical and horizontal growth rates
//
// Module data written: mod_un_data levee_breach_con_a, levee_breach_total; breach fields
// of i_weir_i_a and l_weir_i_a; job_c::num_levee_breach.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_levee_breach(job_c& job, TextFile& f);

// Growth rates of a breach (ft/h) from its top elevation and settings.
struct breach_rates {
    float rate_v = 0.0f, rate_h = 0.0f;                  // first breach
    float rate_v_rebreach = 0.0f, rate_h_rebreach = 0.0f;  // breach reopened after a repair
};
// pilot: an initial phase of init_time hours to init_width and init_bottom governs;
// otherwise final width and bottom over form_time, tied by ratio when is_ratio.
// A time of 0 or less gives rates of 0.
breach_rates breach_growth_rates(bool pilot, float top, float repair_elev, float init_bottom, float init_width,
                                 float init_time, float final_width, float final_bottom, float form_time,
                                 bool is_ratio, float ratio);

}  // namespace wep
