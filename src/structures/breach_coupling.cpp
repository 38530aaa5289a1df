// Set-up and step of the embankment-erosion model for one structure breach.
#include "structures/breach_coupling.h"

#include <algorithm>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_un_values.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/step_clock.h"
#include "structures/breach_cards.h"
#include "state/breach_dlb_state.h"
#include "structures/breach_step.h"

namespace wep {

namespace {

// Connects a structure's breach, kept in feet at project elevations, to the erosion model, which
// works in metres above the breach's final bottom. levee_con_dlb_init must run first for a breach:
// it assigns a slot, reads the cards and lets the structure's data override them. At each step
// levee_con_dlb unpacks that slot into the shared working state mod_dlbreach::dlb, runs the model,
// packs it again and writes the new opening back. As all breaches share that working state,
// nothing may rely on it between calls without unpacking.
constexpr const char* dlb_header =
    "   Time(hr),     Qbreach,    Qspill,    zs_upstr, zs_downstr, zb_breach, B_bottom,    B_top,  Areabreach, "
    "Brchsideslope, Vol_watout, USSedRate, DSSedRate ";

std::string project_file(const std::string& leaf) {
    const std::string dir = rtrim(mod_data::pathname_dir);
    return dir.empty() ? leaf : dir + "/" + leaf;
}

// The slot of breach k, a new one at its first use.
int32_t slot_for(int32_t k) {
    // Breach numbers start at 1. Slots are numbered from 1 in order of first use, with 0 for none:
    // breach 3 followed by breach 1 gives the map {2, 0, 1}.
    if (k < 1) std::abort();
    auto& map = mod_dlbreach::breach_slot;
    if (map.size() < static_cast<std::size_t>(k)) map.resize(static_cast<std::size_t>(k), 0);
    int32_t& s = map[static_cast<std::size_t>(k - 1)];
    if (s == 0) {
        mod_dlbreach::dlb_a.push_back(dlb_slot{});
        s = static_cast<int32_t>(mod_dlbreach::dlb_a.size());
    }
    return s;
}

}  // namespace

std::string dlb_card_file(int32_t node) { return project_file(node == 12 ? "DL_QUAMOR.TXT" : "DL_BREACH.TXT"); }
std::string dlb_out_file(int32_t node) { return project_file(node == 12 ? "DL_QUAMOR.OUT" : "DL_BREACH.OUT"); }

// Looks up without creating; 0 means the breach was never set up.
int32_t dlb_slot_of(int32_t k) {
    const auto& map = mod_dlbreach::breach_slot;
    return (k >= 1 && static_cast<std::size_t>(k) <= map.size()) ? map[static_cast<std::size_t>(k - 1)] : 0;
}

void dlb_save_model(int32_t s) {
    if (!read_un_values::is_dl_breach || s < 1) return;
    auto& saved = mod_dlbreach::saved_a;
    if (saved.size() < static_cast<std::size_t>(s)) saved.resize(static_cast<std::size_t>(s));
    mod_dlbreach::saved_model& m = saved[static_cast<std::size_t>(s - 1)];
    m.is_saved = true;
    // The working state, the slots and the map are saved together because the map's numbers are
    // positions in dlb_a; restoring one without the others would mix up breaches.
    m.dlb = mod_dlbreach::dlb;
    m.slots = mod_dlbreach::dlb_a;
    m.breach_slot = mod_dlbreach::breach_slot;
}

void dlb_restore_model(int32_t s) {
    if (!read_un_values::is_dl_breach || s < 1 || static_cast<std::size_t>(s) > mod_dlbreach::saved_a.size()) return;
    const mod_dlbreach::saved_model& m = mod_dlbreach::saved_a[static_cast<std::size_t>(s - 1)];
    // An entry may exist only because a higher index was saved; then the current model is left
    // alone.
    if (!m.is_saved) return;
    mod_dlbreach::dlb = m.dlb;
    mod_dlbreach::dlb_a = m.slots;
    mod_dlbreach::breach_slot = m.breach_slot;
}

void levee_con_dlb_init(levee_breach_con& b, int32_t k, const step_clock& clock) {
    b.is_dlbreach_init = true;
    const int32_t slot = slot_for(k);
    const std::string out = dlb_out_file(b.node);
    try {
        units::open(dlb_out_unit, out, UnitForm::text, OpenStatus::replace);
    } catch (const IoError&) {
        mod_writ::error_stop({"Could not write the breach model output file " + out});
    }
    dlb_state& m = mod_dlbreach::dlb;
    dlb_default(m);
    dlb_read_cards(m, dlb_card_file(b.node));
    // Set after the cards, so it replaces the value of a Time_Step card.
    m.dtdlb = clock.dt_sec_from_hours;  // the model's step (s), from the single-precision hours
    if (b.is_piping) {
        m.pilotheight = m.pilotwidth = b.pipe_width_init * dlb_m_per_ft;
        // Elevations are taken relative to bottom_final, the model's zero: a pipe at 105 over a
        // final bottom of 100 is 5 ft, then converted to metres.
        m.pilotelev = (b.pipe_elev - b.bottom_final) * dlb_m_per_ft;
        m.headlosspipeent = b.coef_pipe_entr;
        m.overtop_pipe = 2;
    } else {
        // The initial cut comes from the breach's initial phase; without one the run file
        // gives no initial bottom, and the card file's initial breach (or its default) stays.
        if (b.is_method2) {
            m.pilotwidth = b.pilot_width * dlb_m_per_ft;
            m.pilotdepth = (b.top - b.pilot_bottom) * dlb_m_per_ft;
        } else if (b.pilot_width > 0.0f) {
            m.pilotwidth = b.pilot_width * dlb_m_per_ft;
        }
        m.overtop_pipe = 1;
    }
    // These three also replace card values; the hard bottom is 0 because bottom_final is the
    // model's zero level.
    m.zbhardbottom = 0.0f;
    m.embanklength = b.width_max * dlb_m_per_ft;
    m.embankheight = (b.top - b.bottom_final) * dlb_m_per_ft;
    // dlb_default gives nsedmodcore no value, so mode 3 has to check it before the model starts.
    if (m.modovertop == 3 && m.nsedmodcore != 1 && m.nsedmodcore != 2)
        mod_writ::error_stop({"The breach model's core needs \"Core_Noncohesive_or_Cohesive\" 1 or 2",
                              "in the breach model file " + dlb_card_file(b.node)});
    dlb_initialization(m);
    units::write_line(dlb_out_unit, "");
    units::write_line(dlb_out_unit, dlb_header);
    units::close(dlb_out_unit);
    dlbreach_mod_pack(slot);
    b.slope_l_final = b.slope_r_final = 0.0f;
}

void levee_con_dlb(levee_breach_con& b, int32_t k, const breach_water& water) {
    const int32_t slot = dlb_slot_of(k);
    if (slot == 0) return;
    dlbreach_mod_unpack(slot);
    dlb_state& m = mod_dlbreach::dlb;
    // Kept from before the step for the case that the pipe roof falls during it.
    const float zb0 = m.zbbreach, w0 = m.widthbreach;
    const float base = b.bottom_final;
    m.zsupstrm = m.zsupstrtot = (water.ws_up - base) * dlb_m_per_ft;
    m.zsdownstrm = m.zsdownstrtot = (water.ws_down - base) * dlb_m_per_ft;
    // The breach's own flow, in piping mode as well.
    const bool was_pipe = m.overtop_pipe == 2;
    // Cubic feet to cubic metres takes the length factor three times.
    m.flowbreach = water.q * dlb_m_per_ft * dlb_m_per_ft * dlb_m_per_ft;
    dlb_sediment_transport(m);
    const bool pipe = m.overtop_pipe == 2;
    if (!pipe && was_pipe) {
        // The roof fell in this step: the opening keeps the pipe's bottom and width.
        m.zbbreach = zb0;
        m.widthbreach = w0;
    }
    const float bottom = m.zbbreach / dlb_m_per_ft + base;
    const float width = m.widthbreach / dlb_m_per_ft;
    const float t = m.breachsideslope;
    // The model's slope is inverted for the structure: 2 becomes 0.5. Values outside 0.0001 to 100
    // give 0, which also avoids dividing by zero.
    const float ss = (t > 0.0001f && t < 100.0f) ? 1.0f / t : 0.0f;
    // Packed after the roof-fall correction, so the next step starts from the corrected opening.
    dlbreach_mod_pack(slot);
    b.bottom = bottom;
    b.width = width;
    if (pipe) {
        // The pipe is as high as it is wide, so its top follows from the width.
        b.pipe_top = bottom + width;
    } else {
        b.is_pipe_flow = false;
        b.pipe_top = undefined;
        b.slope_l = b.slope_r = ss;
    }
    // Both limits must be reached. With limits 100 and 200, a bottom of 99.8 and a width of 205
    // mark the breach full and are then stored as 100 and 200.
    if (b.bottom_final >= b.bottom && b.width >= b.width_max) b.is_full = true;
    b.bottom = std::max(b.bottom, b.bottom_final);
    b.width = std::min(b.width, b.width_max);
}

}  // namespace wep
