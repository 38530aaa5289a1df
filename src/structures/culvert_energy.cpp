// Barrel energy: inlet against outlet control.
#include "structures/culvert_energy.h"

#include <string>

#include "hydraulics/steady_output.h"
#include "structures/culvert_depths.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_outlet.h"
#include "structures/culvert_shapes.h"

namespace wep {

// Finds the upstream energy of one culvert group for a given flow. c_eg_beg clears the group's
// records and flags and sets flow per barrel, critical depth and stations; c_eg_in_out then runs
// inlet and outlet control on them and picks the governing energy. The preparation must come
// first, as it wipes the results of the previous flow.
void c_eg_beg(float q_group, const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_crit& cr, c_flag& flags) {
    cr.is_done = false;
    cr.el_base = g.inv_ds_eff;
    // These three belong to the crossing's set-up, not to one flow, so they are carried over the
    // reset of the record.
    const float slope = c.slope;
    const int32_t control_org = c.control_org;
    const bool is_small = c.is_small;
    c = clvrt_c{};
    c.slope = slope;
    c.control_org = control_org;
    c.is_small = is_small;
    flags.group = {};
    flags.outlet = {};
    flags.super = {};
    const int32_t n = g.num_barrel_c > 0 ? g.num_barrel_c : 1;
    c.q = q_group / static_cast<float>(n);
    c_prop p{};
    c_hydpar(g.rise_eff, 1.0f, g, p);
    c.area_full = p.area;
    // With a full area of 20 ft2 the flow per barrel stops at 10000 cfs; o.q_group keeps the
    // uncapped group flow.
    if (c.q >= 500.0f * p.area) c.q = 500.0f * p.area;
    c.is_up_step = x.is_subcrt;
    c_critws(c.q, g, cr, flags);
    for (int k = 1; k <= c_stations; ++k) o.sta[k - 1] = g.length * static_cast<float>(k - 1) / 15.0f;
    c.depth_sta.fill(undefined);
    o.q_group = q_group;
    o.q = c.q;
}

void c_eg_banner(const job_c& jc, const std::string& name, const std::string& what) {
    steady_trace(jc, 3, std::string(8, ' ') + "**** " + name + " ****" + std::string(10, ' ') + what);
}

void c_eg_exit(const job_c& jc, const std::string& name) {
    steady_trace(jc, 3, std::string(8, ' ') + "**** EXIT " + name + " ****");
}

float c_eg_in_out(const job_c& jc, float q_group, const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_crit& cr,
                  c_flag& flags) {
    c_eg_banner(jc, "C_EG_IN_OUT", "CULVERT INLET AND OUTLET CONTROL");
    c_eg_beg(q_group, x, g, c, o, cr, flags);
    c_inlet(jc, x, g, c, cr, flags);
    c_outlet(x, g, c, o, cr, flags);
    if (c.eg_ic > c.eg_oc) c_critws(c.q, g, cr, flags);
    float eg = 0.0f;
    const int32_t control = g.control_mode;
    // Mode 1 forces inlet control, any other nonzero mode or is_force_oc forces outlet control.
    // Otherwise the higher energy governs, inlet control on a tie: 103.2 against 102.9 gives
    // 103.2.
    if (control == 1) {
        eg = c.eg_ic;
        c.control_used = 1;
    } else if (control != 0 || c.is_force_oc) {
        eg = c.eg_oc;
        c.control_used = 2;
    } else if (c.eg_ic >= c.eg_oc) {
        eg = c.eg_ic;
        c.control_used = 1;
    } else if (cr.is_done && c.depth_i == cr.y_crit && c.depth_i < g.rise_eff) {
        eg = c.eg_ic;
        c.control_used = 1;
        flags.group.set_warn(108);
    } else {
        eg = c.eg_oc;
        c.control_used = 2;
    }
    o.eg = eg;
    o.eg_ic = c.eg_ic;
    o.eg_oc = c.eg_oc;
    o.y_crit = cr.y_crit;
    o.is_crit = cr.is_done;
    c_prop p{};
    c_hydpar(eg - g.inv_us_eff, q_group, g, p);
    c.width_gov = p.mean_width;
    c_eg_exit(jc, "C_EG_IN_OUT");
    return eg;
}

}  // namespace wep
