// The embankment-erosion model inside the structure breach (with the custom keyword
// DL_BREACH): set-up of the model for one breach and one model step per time step.
//
//   breach_water                     water at the breach handed to the model each step
//   dlb_card_file(node), dlb_out_file(node)
//                                    "<project dir>/DL_BREACH.TXT" (.OUT), or DL_QUAMOR for the
//                                    structure at node 12
//   levee_con_dlb_init(b, k, clock)  card file over the defaults, the structure's data in SI
//                                    units, initial geometry, output file header, saved in
//                                    the breach's own slot (one slot per breach, by index k)
//   levee_con_dlb(b, k, water)       one model step; the opening back in feet
//   dlb_slot_of(k)                   the slot of breach k (0 before its set-up)
//   dlb_save_model(s), dlb_restore_model(s)
//                                    the model with the whole-step save slot s of the run:
//                                    its working state, every breach's slot and the breach ->
//                                    slot map, so that a step computed again starts from the
//                                    model state that matches the restored breach records
//                                    (with DL_BREACH only; a slot never saved restores nothing)
//
// Module data: mod_dlbreach::breach_slot (slot of each breach index) with the slots and
// the model state of breach_dlb_state.h; mod_dlbreach::saved_a (the model per whole-step save
// slot). The model's step is the step clock's length (dt_sec_from_hours) handed to the set-up.
// The output file is written on unit 89.
#pragma once

#include <cstdint>
#include <string>

#include "state/gates_breaches.h"

namespace wep {

struct step_clock;

struct breach_water {
    float ws_up = 0.0f;    // headwater stage (ft)
    float ws_down = 0.0f;  // tailwater stage (ft)
    float q = 0.0f;        // breach flow, headwater to tailwater positive (cfs)
};

inline constexpr int dlb_out_unit = 89;
inline constexpr float dlb_m_per_ft = 0.3048f;

std::string dlb_card_file(int32_t node);
std::string dlb_out_file(int32_t node);
void levee_con_dlb_init(levee_breach_con& b, int32_t k, const step_clock& clock);
void levee_con_dlb(levee_breach_con& b, int32_t k, const breach_water& water);
int32_t dlb_slot_of(int32_t k);
void dlb_save_model(int32_t s);
void dlb_restore_model(int32_t s);

}  // namespace wep
