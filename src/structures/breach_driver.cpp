// The breach of a structure: triggers, start, growth, pipe, end of formation and repair.
#include "structures/breach_driver.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "core/text.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "input/read_un_values.h"
#include "services/unit_table.h"
#include "state/shared_blocks.h"
#include "state/breach_dlb_state.h"
#include "state/step_clock.h"

namespace wep {

namespace {

// The fields of the opening that grows: the primary one, or the secondary one after a repair.
struct opening {
    // References into the breach record, not copies: writing through an opening changes the record
    // at once.
    float& bottom;
    float& top;
    float& width;
    float& slope_l;
    float& slope_r;
    float& rate_down;
    float& rate_wide;
};

// The choice is made at the time of the call. A later change of is_secondary does not redirect an
// opening already taken, so start() sets the flag first and calls this afterwards.
opening active(levee_breach_con& b) {
    if (b.is_secondary) return {b.bottom2, b.pipe_top2, b.width2, b.slope_l2, b.slope_r2, b.rate_down2, b.rate_wide2};
    return {b.bottom, b.pipe_top, b.width, b.slope_l, b.slope_r, b.rate_down, b.rate_wide};
}

// Fraction of the final opening reached at a fraction of the formation time.
float progression(const levee_breach_con& b, float t) {
    int pos = 1;
    float f = 0.0f;
    aray_int(b.curve_time_a.data(), b.curve_frac_a.data(), b.num_curve, t, pos, f);
    return f;
}

// An empty table gives no growth and a single point gives a constant rate. Negative results are
// cut to zero, so a table cannot make the opening shrink.
float table_rate(const Array1<float>& x, const Array1<float>& r, int32_t n, float v) {
    if (n < 1) return 0.0f;
    if (n == 1) return std::max(0.0f, r(1));
    int pos = 1;
    float y = 0.0f;
    aray_int(&x(1), &r(1), n, v, pos, y);
    return std::max(0.0f, y);
}

void start(levee_breach_con& b, float time, int32_t node) {
    mod_writ::line_a(1) = breach_message(node);
    mod_writ::mwr_l_all(1);
    b.is_breaching = true;
    b.is_armed = false;
    // is_full still set from an earlier formation means the repaired fill is failing again: the
    // secondary fields grow and the repair may run once more.
    if (!b.is_full) {
        b.width = 0.0f;
    } else {
        b.width2 = 0.0f;
        b.is_repair_done = false;
        b.is_secondary = true;
        // A pipe at or above the top of the repaired fill would have no fill over it, so this
        // opening starts as an open cut.
        if (b.pipe_elev >= b.bottom_repair) b.is_piping = false;
    }
    // Start at hour 10 with a formation time of 2, a repair delay of 5 and a duration of 24 gives
    // 12 for time_full, 17 for time_repair and 41 for time_repair_end.
    b.time_full = time + (b.is_method2 ? b.formation_time2 : b.formation_time);
    if (b.is_repair) {
        b.time_repair = b.time_full + b.delay_repair;
        b.time_repair_end = b.time_repair + b.duration_repair;
    }
    opening o = active(b);
    if (b.is_piping) {
        b.is_pipe_flow = true;
        // The pipe starts with no height. Under the velocity method it then gets the initial size
        // at once: elevation 90 and size 2, with room on both sides, gives a pipe from 89 to 91, 2
        // wide.
        o.bottom = o.top = b.pipe_elev;
        o.slope_l = o.slope_r = undefined;
        if (b.is_velocity) {
            o.width = b.pipe_width_init;
            levee_con_pipe(b, b.pipe_width_init);
        }
    } else {
        b.pipe_top = b.pipe_top2 = undefined;
        // An open cut has its final side slopes from the start, so the slope rates used by grow()
        // must be zero.
        b.slope_rate_l = b.slope_rate_r = 0.0f;
        o.slope_l = b.slope_l_final;
        o.slope_r = b.slope_r_final;
        o.bottom = b.is_secondary ? b.bottom_repair : b.top;
        if (b.is_simple) o.width = b.cut_width_init;
    }
}

void all_slopes_final(levee_breach_con& b) {
    b.slope_l = b.slope_l2 = b.slope_l_final;
    b.slope_r = b.slope_r2 = b.slope_r_final;
}

// The result goes into the primary fields whichever opening grew, and active() returns the primary
// one from here on. bottom_repair starts at the final bottom, from which repair() raises it.
void formed(levee_breach_con& b) {
    b.is_full = true;
    b.is_secondary = false;
    b.bottom = b.bottom_repair = b.bottom_final;
    b.width = b.width_max;
    b.pipe_top = undefined;
    b.is_pipe_flow = false;
}

void grow(levee_breach_con& b, float time, float dt, float stage) {
    const bool vel = b.is_velocity && !b.is_method2;
    const float step_h = dt / 3600.0f;
    float t_eff = step_h;
    const float tt = b.formation_time;
    if (vel) {
        if (b.vel_now != 0.0f) {
            // The sign is dropped, so flow in either direction erodes; a magnitude beyond 1.0e38
            // counts as no velocity.
            const float v = std::fabs(b.vel_now) > 1.0e38f ? 0.0f : std::fabs(b.vel_now);
            b.rate_down = table_rate(b.vel_down_a, b.rate_down_a, b.num_vel_down, v);
            b.rate_wide = table_rate(b.vel_wide_a, b.rate_wide_a, b.num_vel_wide, v);
        } else {
            b.rate_down = b.rate_wide = 0.0f;
        }
    } else if (b.is_curve && tt > 0.0f) {
        const float t1 = (time - b.time_start) / tt;
        const float t2 = t1 + step_h / tt;
        // The curve stretches or shrinks the step. With a formation time of 2 h and a step of 0.1
        // h, a rise of the curve from 0.50 to 0.60 gives 0.2 effective hours, twice the linear
        // growth.
        t_eff = (progression(b, t2) - progression(b, t1)) * tt;
    }
    // Primary rates from the tables are per second; every other rate is per hour (the
    // secondary rates too, also under the velocity method).
    const float dv = vel ? b.rate_down * dt : b.rate_down * t_eff;
    const float dh = vel ? b.rate_wide * dt : b.rate_wide * t_eff;
    const float dv2 = b.rate_down2 * t_eff;
    const float dh2 = b.rate_wide2 * t_eff;
    opening o = active(b);
    const float d_down = b.is_secondary ? dv2 : dv;
    o.width += b.is_secondary ? dh2 : dh;
    if (b.is_pipe_flow) {
        const bool must_open = levee_con_pipe(b, d_down);
        const float depth = stage - o.bottom;
        const float height = o.top - o.bottom;
        // height > depth means the stage is below the pipe's top: a pipe from 85 to 95 under stage
        // 94 has depth 9 and height 10, so it opens.
        if (must_open || height > depth) {
            b.is_pipe_flow = false;
            b.pipe_top = b.pipe_top2 = undefined;
            float left = b.time_full - time;
            // With a curve the time left is counted in effective hours, as t_eff is, so the rates
            // set below add up to exactly the remaining growth.
            if (b.is_curve && tt > 0.0f) left = (1.0f - progression(b, (time - b.time_start) / tt)) * tt;
            if (left > 0.0f) {
                b.slope_rate_l = b.slope_l_final / left;
                b.slope_rate_r = b.slope_r_final / left;
                o.slope_l = o.slope_r = 0.0f;
                const float target = b.is_method2 ? b.pilot_bottom : b.bottom_final;
                // The bottom still has to reach its target in the time left: 10 ft to go in 0.5 h
                // gives 20 ft per hour. A bottom already below the target gets rate zero.
                o.rate_down = std::max(0.0f, o.bottom - target) / left;
            } else {
                o.slope_l = b.slope_l_final;
                o.slope_r = b.slope_r_final;
                b.slope_rate_l = b.slope_rate_r = 0.0f;
            }
        }
    } else {
        o.slope_l = std::min(b.slope_l_final, o.slope_l + b.slope_rate_l * t_eff);
        o.slope_r = std::min(b.slope_r_final, o.slope_r + b.slope_rate_r * t_eff);
        // The bottom may overshoot here; end_of_formation() brings it back to bottom_final.
        o.bottom -= d_down;
    }
}

// Formation ends by time for rates and curves, and by size for velocity growth. The initial phase
// of the velocity method ends by time too, but only hands over to velocity growth.
void end_of_formation(levee_breach_con& b, float time) {
    opening o = active(b);
    if (!b.is_velocity) {
        if (time >= b.time_full) {
            formed(b);
            all_slopes_final(b);
            return;
        }
    } else if (b.is_method2) {
        if (time >= b.time_full) {
            b.is_method2 = false;
            // The opening is set to the pilot size whatever it had reached, and with is_method2
            // cleared the next step takes its rates from the velocity tables.
            o.bottom = b.pilot_bottom;
            o.width = b.pilot_width;
            all_slopes_final(b);
            return;
        }
    } else if (o.bottom <= b.bottom_final && o.width >= b.width_max) {
        // Bottom and width must both have arrived. If only one has, it is held at its limit below
        // while the other goes on growing.
        formed(b);
        b.slope_l = b.slope_l_final;
        b.slope_r = b.slope_r_final;
        return;
    }
    o.width = std::min(o.width, b.width_max);
    o.bottom = std::max(o.bottom, b.bottom_final);
    // A closed pipe carries the undefined marker in its slopes, which must not be limited as if it
    // were a slope.
    if (!b.is_pipe_flow) {
        o.slope_l = std::min(o.slope_l, b.slope_l_final);
        o.slope_r = std::min(o.slope_r, b.slope_r_final);
    }
}

void repair(levee_breach_con& b, float time) {
    if (!b.is_repair || !(time > b.time_repair) || b.is_repair_done) return;
    b.is_repairing = true;
    // The fill rises linearly: from 80 to 92 between hours 17 and 41, it stands at 86 at hour 29.
    if (time < b.time_repair_end) {
        const float x1 = b.time_repair, x2 = b.time_repair_end;
        b.bottom_repair = x1 == x2 ? 0.5f * (b.bottom_final + b.bottom_repaired)
                                   : b.bottom_final + (time - x1) * (b.bottom_repaired - b.bottom_final) / (x2 - x1);
    } else if (b.bottom_repair < b.bottom_repaired) {
        // The first step past the end sets the full height; the repair is reported done, and the
        // breach armed again, on a later step.
        b.bottom_repair = b.bottom_repaired;
    } else {
        b.is_repair_done = true;
        // A time trigger is not armed again, because its start time has already passed and it
        // would fire at once.
        if (b.is_rearm && !b.is_trigger_time) b.is_armed = true;
    }
    b.bottom = b.bottom_repair;
}

}  // namespace

std::string breach_message(int32_t node) {
    std::string name;
    if (node >= 1 && node <= static_cast<int32_t>(mod_data::node_a.size())) {
        const ::wep::node& n = mod_data::node_a(node);
        if (is_blank(n.river_name)) name = rtrim(n.node_name);
        else name = rtrim(n.river_name) + " " + rtrim(n.reach_name) + " " + rtrim(n.rs_text);
    }
    std::string stamp;
    hours_date_to_timestamp(mod_time::year_beg, mod_time::month_beg, mod_time::day_of_month_beg,
                            mod_time::d_hour_of_day_beg, stamp);
    // select_model() cuts off the first 12 characters, the lead-in with its three spaces, so its
    // length must change in both places.
    return "Breach at   " + rtrim(name) + "   at   " + rtrim(stamp);
}

// Half of d goes up and half down, but the side with less room stops at its limit and the other
// takes the rest: d = 4 with 1 above and 10 below moves the top by 1 and the bottom by 3.
bool levee_con_pipe(levee_breach_con& b, float d) {
    opening o = active(b);
    const float room_top = b.top - o.top;
    const float room_bottom = o.bottom - (b.is_method2 ? b.pilot_bottom : b.bottom_final);
    const float half = 0.5f * d;
    if (room_top < room_bottom) {
        const float up = std::min(room_top, half);
        o.top += up;
        o.bottom -= d - up;
    } else {
        const float down = std::min(room_bottom, half);
        o.bottom -= down;
        o.top += d - down;
    }
    // room_top is the room before the move, so the pipe also opens when the whole growth exceeds
    // it, even if the top has not reached the crest.
    return o.top >= b.top || d > room_top;
}

namespace {

// Model selection and set-up, before the once-per-step test.
void select_model(levee_breach_con& b, int32_t k, const step_clock& clock) {
    if (read_un_values::is_dl_breach) {
        b.is_dlbreach = true;
        if (k < 1) return;
        // The record says the model was set up but no slot exists, which marks a breach whose
        // record outlived the model's memory.
        const bool restarted = b.is_dlbreach_init && dlb_slot_of(k) == 0;
        if (b.is_dlbreach_init && !restarted) return;
        levee_con_dlb_init(b, k, clock);
        if (restarted && b.is_breaching) {
            // A breach restored from a restart file: the model continues from the opening.
            dlb_state& m = mod_dlbreach::dlb;
            // The model counts the breach bottom in metres above the final bottom: 95 ft over a
            // final 85 ft becomes 3.048.
            m.zbbreach = (b.bottom - b.bottom_final) * dlb_m_per_ft;
            m.widthbreach = m.widthupslope = m.widthdownslope = b.width * dlb_m_per_ft;
            m.overtop_pipe = b.is_pipe_flow ? 2 : 1;
            dlbreach_mod_pack(dlb_slot_of(k));
        }
    } else if (b.is_dlbreach) {
        // Without the keyword no breach uses the model: it grows by its own settings.
        b.is_dlbreach = false;
        if (units::is_open(cio.unit_out()))
            units::write_line(cio.unit_out(), "Warning: the breach at " + breach_message(b.node).substr(12) +
                                                  " is set to the erosion model, but DL_BREACH is not set;"
                                                  " it grows by its breach settings.");
    }
}

}  // namespace

void levee_con(const step_clock& clock, float time, float dt, float stage, levee_breach_con& b, int32_t node, int32_t k,
               const breach_water* water) {
    select_model(b, k, clock);
    // Repeated calls at the same time stop here, so growth and duration counts advance once per
    // step. The half-step margin absorbs rounding of the hours.
    if (time <= b.time_update + 0.5f * dt / 3600.0f) return;
    b.time_update = time;
    const bool simple = b.is_simple && !b.is_method2 && !b.is_piping;
    bool started_now = false;
    if (b.is_armed) {
        bool fires = false;
        if (b.is_trigger_wsel && stage >= b.trigger_wsel) {
            b.time_start = time;
            fires = true;
        }
        if (b.is_trigger_dur) {
            if (b.is_dur_cumulative) {
                if (stage >= b.trigger_wsel_dur) {
                    // Hours add up across separate high stages. With a limit of 2 h and steps of
                    // 0.5 h the fifth step fires, since the sum must exceed the limit.
                    b.time_above += clock.dt_hours;
                    if (b.time_above > b.trigger_duration) {
                        b.time_start = time;
                        fires = true;
                    }
                }
            } else {
                // The order matters: a fall clears the count first, then the duration is tested,
                // and only then does a new rise set time_reached.
                if (b.is_above && stage < b.trigger_wsel_dur) b.is_above = false;
                if (b.is_above && stage >= b.trigger_wsel_dur && time >= b.time_reached + b.trigger_duration) {
                    b.time_start = time;
                    fires = true;
                }
                if (!b.is_above && stage >= b.trigger_wsel_dur) {
                    b.is_above = true;
                    b.time_reached = time;
                }
            }
        }
        if (b.is_trigger_time && time >= b.time_start) fires = true;
        // A simple open start also needs a positive breach velocity. Until then the breach stays
        // armed and its triggers are tested again each step.
        if (fires && (!simple || b.vel_now > 0.0f)) {
            start(b, time, node);
            started_now = true;
        }
    }
    // The starting step and the initial phase still grow by the breach's own settings. Once the
    // model has the breach, growth, end of formation and repair below are skipped.
    if (read_un_values::is_dl_breach && b.is_dlbreach && !started_now && !b.is_method2 &&
        ((b.is_breaching && !b.is_full) || b.is_secondary)) {
        if (water) levee_con_dlb(b, k, *water);
        return;
    }
    if ((b.is_breaching && !b.is_full) || b.is_secondary) {
        grow(b, time, dt, stage);
        end_of_formation(b, time);
    }
    repair(b, time);
}

}  // namespace wep
