// Version lines and model sizes.
//
// Line order: U1 (unsteady), G1, G2, G3, G4 (geometry), U2 (unsteady), G5, G6, G7,
// G8 (geometry), U3 (unsteady). Fields are 8 columns wide; G3 is the 64-character
// plan name. A malformed field in G3-G8, U2 or U3 stops the run with the record
// group's one-line message; an end of file anywhere stops it through the file layer.
#include "input/read_siz.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/field_reader.h"
#include "core/text.h"
#include "state/skysed_switch.h"
#include "input/read_support.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "core/state_reset.h"

namespace wep {


namespace {

const char* const msg_format_30 = " An error occurred while reading FORMAT 30 in READ_SIZ";
const char* const msg_format_50 = " An error occurred while reading FORMAT 50 in READ_SIZ";
const char* const msg_format_60 = " An error occurred while reading FORMAT 60 in READ_SIZ";

// One record with an error branch: a malformed field sends the group's message
// line and stops the run; an end of file goes to the file layer's stop.
template <class Read>
void read_record(TextFile& f, const char* message, Read&& read) {
    try {
        FieldCursor c(f);
        read(c);
    } catch (const FieldError&) {
        mod_writ::error_stop({message});
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

// A line without an error branch (version lines): only an end of file can stop here.
void skip_line(TextFile& f) {
    read_support::read_guarded([&] { return f.line(); });
}

void zero_to_one(int32_t& v) {
    if (v == 0) v = 1;
}

}  // namespace

void read_siz(job_c& job, bool& is_log) {
    using mod_data::size;
    TextFile& un = read_support::read_guarded([&]() -> TextFile& { return units::get(job.unit_un).text_in(); });
    TextFile& geo = read_support::read_guarded([&]() -> TextFile& { return units::get(job.unit_geo).text_in(); });

    // 1-2: version line of the unsteady file; sediment switches on entry.
    job.w78 = false;
    skip_line(un);
    skyseddata::is_adv_dif_transport = false;
    if (job.is_sed) job.is_unsteady_sed = true;

    // 3-4: version lines, plan name and the first size record of the geometry file.
    skip_line(geo);
    skip_line(geo);
    read_record(geo, msg_format_30, [&](FieldCursor& c) { mod_data::op_name = c.a(mod_data::op_name_len); });
    job.plan_short = mod_data::op_name.substr(0, 12);
    read_record(geo, msg_format_30, [&](FieldCursor& c) {
        size.num_reach = c.i(8);
        size.num_coef = c.i(8);
        size.num_junction = c.i(8);
        size.num_mann = c.i(8);
        size.num_se = c.i(8);
        (void)c.l(8);
    });
    size.num_mann = size.num_mann + static_cast<int32_t>(std::trunc(static_cast<float>(size.num_mann) / 10.0f)) + 20;

    // 5: profiles and boundary counts of the unsteady file.
    read_record(un, msg_format_30, [&](FieldCursor& c) {
        size.num_prof = c.i(8);
        size.num_q_change = c.i(8);
        size.num_ext_rating_curve = c.i(8);
        size.num_wsel_chg = c.i(8);
    });
    if (size.num_q_change < 1) size.num_q_change = 1;

    // 6: nodes, sections and structures.
    read_record(geo, msg_format_50, [&](FieldCursor& c) {
        size.num_node = c.i(8);
        size.num_xs = c.i(8);
        size.num_xs_pier = c.i(8);
        size.num_ib = c.i(8);
        size.num_br = c.i(8);
        size.num_clvrt = c.i(8);
        size.num_weir = c.i(8);
        size.num_q_dist = c.i(8);
        size.num_q_dist_sta = c.i(8);
    });
    size.num_xs += 10;
    size.num_se += 200;
    size.num_rule_con = 1;
    size.num_table_var = 1;
    job.w29 = 1;

    // 7: G6 and G7.
    read_record(geo, msg_format_60, [&](FieldCursor& c) {
        size.num_io_encr = c.i(8);
        size.num_i_weir = c.i(8);
        size.num_wsel_obs = c.i(8);
        is_log = c.l(8);
        (void)c.l(8);
        size.num_l_weir = c.i(8);
        size.num_in_rc = c.i(8);
        size.num_gate_rating_curve = c.i(8);
        size.num_store = c.i(8);
        size.num_mann_v = c.i(8);
        size.num_rule_pump_con = c.i(8);
        size.num_rule_pump = c.i(8);
    });
    size.num_sed_i = 0;
    read_record(geo, msg_format_60, [&](FieldCursor& c) {
        size.num_sp = c.i(8);
        size.num_p_debris = c.i(8);
        job.is_post_processor = c.l(8);  // profiles are identified by dates
        mod_data::is_metric = c.l(8);
        size.num_clvrt_tab = c.i(8);
        size.num_pump = c.i(8);
        size.num_sed_i = c.i(8);
        job.is_sed = c.l(8);
        size.num_mann_tab_flow_geo = c.i(8);
        size.num_mann_tab_seasonal_geo = c.i(8);
        job.is_sed_transport = c.l(8);
    });

    // 8: an unsteady sediment run overrides the sediment switches of G7.
    if (mod_sed::is_unsteady_sed) {
        for (job_c* j : {&job, &mod_data::job_c_sav}) {
            j->is_sed = true;
            j->is_sed_transport = true;
            j->is_unsteady = true;
            j->is_unsteady_sed = true;
        }
        job.is_not_unsteady_sed = false;
    } else {
        job.is_not_unsteady_sed = true;
        // A sediment transport run outside the unsteady sediment mode is the quasi-steady
        // one: its sediment driver replaces the unsteady time loop.
        job.is_quasi_steady_sed = job.is_sed_transport;
        mod_data::job_c_sav.is_quasi_steady_sed = job.is_quasi_steady_sed;
    }
    // 9: the switch cleared here for sediment transport runs is already false from the file set.

    // 10: observed-stage rating curves, then the plan's roughness tables of the unsteady file.
    read_record(geo, msg_format_60, [&](FieldCursor& c) { size.num_wsel_obs_rtc = c.i(8); });
    read_record(un, msg_format_60, [&](FieldCursor& c) {
        size.num_mann_tab_flow_plan = c.i(8);
        size.num_mann_tab_seasonal_plan = c.i(8);
    });

    // 11: unit system.
    mod_data::set_unit_factors(mod_data::is_metric);

    // 12: the table counts as read, then at least 1.
    job.num_mann_tab_flow_geo = size.num_mann_tab_flow_geo;
    job.num_mann_tab_flow_plan = size.num_mann_tab_flow_plan;
    job.num_mann_tab_seasonal_geo = size.num_mann_tab_seasonal_geo;
    job.num_mann_tab_seasonal_plan = size.num_mann_tab_seasonal_plan;
    for (int32_t* v : {&size.num_mann_tab_flow_geo, &size.num_mann_tab_flow_plan, &size.num_mann_tab_seasonal_geo,
                       &size.num_mann_tab_seasonal_plan, &size.num_sed_i})
        if (*v < 2) *v = 1;

    // 13: copies taken before the zero replacement.
    size.num_xs_copy = size.num_xs;
    size.num_cuv = size.num_clvrt;

    // 14: an exact 0 becomes 1; negative values stay.
    for (int32_t* v : {&size.num_se, &size.num_node, &size.num_xs, &size.num_xs_pier, &size.num_mann,
                       &size.num_ext_rating_curve, &size.num_prof, &size.num_q_change, &size.num_coef, &size.num_ib,
                       &size.num_br, &size.num_clvrt, &size.num_i_weir, &size.num_l_weir, &size.num_weir,
                       &size.num_in_rc, &size.num_store, &size.num_mann_v, &size.num_sp, &size.num_p_debris,
                       &size.num_reach})
        zero_to_one(*v);

    // 15-16
    for (int32_t* v : {&size.num_wsel_chg, &size.num_wsel_obs, &size.num_q_dist, &size.num_q_dist_sta, &size.num_io_encr})
        *v += 1;
    size.num_gate_group_con = size.num_i_weir;

    // 17: the sizes allocate the model's tables, so none may exceed what the two files can
    // describe: a structure, section or other record takes at least one line, a point or
    // value a field of ten a line, and the per-profile tables a value per profile.
    const long lines = read_support::lines_left(geo) + geo.line_number() + read_support::lines_left(un) +
                       un.line_number();
    const long one = lines + 10;        // records (the adjustments above add up to 10)
    const long ten = 11 * lines + 200;  // points and values (with their margins)
    auto bound = [&](long v, long hi, const char* what) {
        if (v > hi)
            mod_writ::error_stop({msg_format_50, std::string(" Model size ") + what + " " + std::to_string(v) +
                                                     " larger than the geometry and unsteady flow files can hold (" +
                                                     std::to_string(hi) + ")"});
    };
    const struct {
        int32_t v;
        long hi;
        const char* what;
    } sizes[] = {{size.num_node, one, "nodes"},
                 {size.num_xs, one, "cross sections"},
                 {size.num_xs_pier, one, "cross sections with piers"},
                 {size.num_se, ten, "station-elevation points"},
                 {size.num_mann, ten, "Manning's n values"},
                 {size.num_mann_v, one, "elevation-varying n tables"},
                 {size.num_mann_tab_flow_geo, one, "n tables by flow of the geometry"},
                 {size.num_mann_tab_flow_plan, one, "n tables by flow of the plan"},
                 {size.num_mann_tab_seasonal_geo, one, "seasonal n tables of the geometry"},
                 {size.num_mann_tab_seasonal_plan, one, "seasonal n tables of the plan"},
                 {size.num_ext_rating_curve, one, "reach-end rating curves"},
                 {size.num_reach, one, "reaches"},
                 {size.num_junction, one, "junctions"},
                 {size.num_prof, ten, "profiles"},
                 {size.num_q_change, ten, "flow-change locations"},
                 {size.num_coef, ten, "coefficient-change locations"},
                 {size.num_ib, one, "internal boundaries"},
                 {size.num_br, one, "bridges"},
                 {size.num_clvrt, one, "culverts"},
                 {size.num_clvrt_tab, one, "culvert tables"},
                 {size.num_i_weir, one, "inline structures"},
                 {size.num_l_weir, one, "lateral structures"},
                 {size.num_weir, one, "weirs"},
                 {size.num_wsel_chg, ten, "water-surface-change locations"},
                 {size.num_in_rc, one, "inline rating curves"},
                 {size.num_store, one, "storage areas"},
                 {size.num_sp, one, "specified-flow entries"},
                 {size.num_io_encr, ten, "encroachment sets"},
                 {size.num_q_dist, one, "flow-distribution locations"},
                 {size.num_q_dist_sta, ten, "flow-distribution stations"},
                 {size.num_wsel_obs, ten, "observed water surfaces"},
                 {size.num_wsel_obs_rtc, one, "observed-stage rating curves"},
                 {size.num_p_debris, one, "pier-debris sets"},
                 {size.num_pump, one, "pump stations"},
                 {size.num_sed_i, one, "sediment parameter sets"},
                 {size.num_gate_rating_curve, one, "gate rating curves"},
                 {size.num_rule_pump_con, one, "pump rule sets"},
                 {size.num_rule_pump, one, "pump rules"}};
    for (const auto& z : sizes) bound(z.v, z.hi, z.what);
    const long nprof = std::max(size.num_prof, 1);
    bound(static_cast<long>(size.num_q_change) * nprof, ten, "flow-change locations times profiles");
    bound(static_cast<long>(size.num_wsel_chg) * nprof, ten, "water-surface-change locations times profiles");
    bound(static_cast<long>(size.num_io_encr) * nprof, ten, "encroachment sets times profiles");
    bound(static_cast<long>(size.num_wsel_obs) * nprof, ten, "observed water surfaces times profiles");
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
}  // namespace wep
