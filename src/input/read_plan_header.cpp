// Plan header: reading order and sections 1 to 9 (run options, steady settings,
// coefficient changes, unsteady losses, Modified Puls tables, friction slope).
#include "input/read_plan_header.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "input/read_geometry_common.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::plan_stop_block;
using geo_read::record;

namespace {
const char* const msg_30 = " An error occurred while reading FORMAT 30 in READ_BEG";
const char* const msg_40 = " An error occurred while reading FORMAT 40 in READ_BEG";
const char* const msg_coef = " An error occurred while reading the expansion and contraction coefficients";
const char* const msg_friction = " An error occurred while reading Friction type method or # levee breach";

// A count line without an error branch of its own.
int32_t count_line(TextFile& f) {
    return read_support::read_guarded([&] {
        FieldCursor c(f);
        return c.i(8);
    });
}
// A loss coefficient is a number of velocity heads, 0 (no loss) to loss_coef_limit: a
// negative one gains energy along the reach, one near 1e38 overflows the momentum rows.
// `k` counts the entry (coefficient change or cross section) in the messages.
void check_loss(const TextFile& f, float v, const geo_read::BlockRef& b, const std::string& what, int32_t k,
                long line) {
    geo_read::check_within(f, v, 0.0f, geo_read::loss_coef_limit, b, what + " of entry " + std::to_string(k), line);
}

// Sections 1-3: run options (geometry file), then the mixed-flow switch and the profile
// count (unsteady-flow file).
void read_run_options(job_c& job, TextFile& geo, TextFile& un) {
    using mod_data::size;
    const Block b30 = plan_stop_block(msg_30);
    record(geo, b30, [&](FieldCursor& c) {
        job.num_reach = c.i(8);
        job.num_coef = c.i(8);
        job.num_junction = c.i(8);
        job.is_htab = c.l(8);
        job.is_subcritical = c.l(8);
        job.is_mixflow = c.l(8);
        job.log_level_in = c.i(8);
        job.num_node = c.i(8);
        job.w09 = c.i(8);  // stored, not interpreted
        mod_un_data::is_use_contraction_expansion = c.l(8);
        mod_un_data::is_minor_loss = c.l(8);
        mod_un_data::is_modpuls = c.l(8);
        job.num_mann_cal = c.i(8);
    });
    check_room(geo, job.num_reach, 0, size.num_reach, b30, "reach count");
    // The reach records were allocated to the capacity of the size record; every loop
    // over them must meet only the reaches the plan has.
    if (mod_data::reach.size() != static_cast<long>(job.num_reach))
        mod_data::md_init_reach_j_ws(job.num_reach, size.num_junction, size.num_xs);
    check_room(geo, job.num_coef, 0, size.num_coef, b30, "coefficient-change count");
    check_room(geo, job.num_junction, 0, size.num_junction, b30, "junction count");
    check_room(geo, job.num_node, 0, size.num_node, b30, "node count");
    // each calibration set has its own line in the unsteady flow file
    check_room(geo, job.num_mann_cal, 0, read_support::count_room(un, 1), b30, "roughness calibration set count");
    mod_cal::mann_cal_num = job.num_mann_cal;
    job.w77 = 0;  // run counter

    // sections 2 and 3
    record(un, b30, [&](FieldCursor& c) { job.is_mixflow = c.l(8); });
    record(un, b30, [&](FieldCursor& c) { job.num_prof = c.i(8); });
    check_room(un, job.num_prof, 0, size.num_prof, b30, "profile count");
    job.log_level_in = 0;
    job.log_level = 0;
    job.log_level_2 = 0;
}

// Section 4: steady computation settings: the standard step's tolerances and trials, the
// critical-depth switches and the plan-wide summation switches.
void read_steady_settings(TextFile& geo) {
    namespace sb = read_beg_values;
    const Block b40 = plan_stop_block(msg_40);
    bool composite_off = false;
    float se_slope = 0.0f, se_dist = 0.0f, se_value = 0.0f;
    bool is_sum_by_se = false;
    auto& ss = mod_data::sstep_i_sav;
    auto& ci = mod_data::crit_i_sav;
    record(geo, b40, [&](FieldCursor& c) {
        se_slope = c.f(8);
        se_dist = c.f(8);
        is_sum_by_se = c.l(8);
        ss.w3 = c.f(8);          // water-surface tolerance of the standard step
        ss.num_trials = c.i(8);  // most standard-step trials
        ss.w4 = c.f(8);          // second tolerance
        sb::crit_flag_1 = c.l(8);
        ci.w1 = c.f(8);          // critical-depth value
        se_value = c.f(8);
        sb::crit_flag_2 = c.l(8);
        composite_off = c.l(8);
    });
    // the standard step takes its last trial as the answer: without a trial to converge in
    // (0 or less) the steady starting profile is its first guess
    check_room(geo, ss.num_trials, 1, geo_read::trial_limit, b40, "most standard-step trials");
    mod_data::is_composite_off = composite_off;
    ss.w5 = ss.w4 / 3.0f;  // third tolerance
    sb::is_step_flag = false;
    if (se_dist <= 0.0f) se_dist = 0.01f;
    // The four plan-wide switches are 4-byte words: three reals kept bit for bit and a logical.
    mod_data::ksumtype_sav[0] = std::bit_cast<int32_t>(se_slope);
    mod_data::ksumtype_sav[1] = std::bit_cast<int32_t>(se_dist);
    mod_data::ksumtype_sav[2] = std::bit_cast<int32_t>(se_value);
    mod_data::ksumtype_sav[3] = is_sum_by_se ? -1 : 0;
}

// Section 5: coefficient changes, three entries (24 columns) per line.
void read_coefficient_changes(const job_c& job, TextFile& geo, const Block& bc) {
    geo_read::label(geo);
    int32_t i = 0;
    do {
        record(geo, bc, [&](FieldCursor& c) {
            for (int k = 0; k < 3 && i < job.num_coef; ++k) {
                ++i;
                mod_data::coef_a(i, 1) = c.f(8);
                mod_data::coef_a(i, 2) = c.f(8);
                mod_data::coef_node_a(i) = c.i(8);
                check_room(geo, mod_data::coef_node_a(i), 1, job.num_node, bc, "coefficient-change node");
                check_loss(geo, mod_data::coef_a(i, 1), bc, "contraction coefficient", i, -1);
                check_loss(geo, mod_data::coef_a(i, 2), bc, "expansion coefficient", i, -1);
            }
        });
    } while (i < job.num_coef);
}

// Sections 6-7: unsteady contraction and expansion coefficients per cross section, and
// minor losses.
void read_unsteady_losses(TextFile& geo, const Block& bc) {
    using mod_data::size;
    // 6: contraction and expansion coefficients
    if (mod_un_data::is_use_contraction_expansion) {
        geo_read::label(geo);
        const int32_t n = count_line(geo);
        check_room(geo, n, 0, std::max(size.num_xs, 0), bc, "cross sections with loss coefficients");
        mod_un_data::mod_coef_un_a_alloc(n);
        const auto v = geo_read::reals_min1(geo, 2L * n, 10, 8, bc);
        const long first_line = geo.line_number() - std::max(0L, (2L * n - 1) / 10);
        for (int32_t i = 1; i <= n; ++i) {
            mod_un_data::coef_un_ics_a(i, 1) = v[2 * (i - 1)];
            mod_un_data::coef_un_ics_a(i, 2) = v[2 * (i - 1) + 1];
            check_loss(geo, v[2 * (i - 1)], bc, "contraction coefficient", i, first_line + (2L * (i - 1)) / 10);
            check_loss(geo, v[2 * (i - 1) + 1], bc, "expansion coefficient", i, first_line + (2L * (i - 1) + 1) / 10);
        }
    }

    // 7: minor losses
    if (mod_un_data::is_minor_loss) {
        geo_read::label(geo);
        const int32_t n = count_line(geo);
        check_room(geo, n, 0, std::max(size.num_xs, 0), bc, "cross sections with minor losses");
        mod_un_data::mod_minor_loss_a_alloc(n);
        const auto v = geo_read::reals_min1(geo, n, 10, 8, bc);
        const long first_line = geo.line_number() - std::max(0L, (static_cast<long>(n) - 1) / 10);
        for (int32_t i = 1; i <= n; ++i) {
            mod_un_data::minor_loss_ics_a(i) = v[i - 1];
            check_loss(geo, v[i - 1], bc, "minor-loss coefficient", i, first_line + (i - 1L) / 10);
        }
    }
}

// Section 8: Modified Puls routing tables.
void read_modpuls_tables(TextFile& geo, const Block& bc) {
    auto& mp = mod_un_data::modpuls_con;
    mp.num_range = 0;
    if (mod_un_data::is_modpuls) {
        mp.is_tailwater = false;
        geo_read::label(geo);
        int32_t num = 0, ntab = 0;
        bool opt = false;
        read_support::read_guarded([&] {
            FieldCursor c(geo);
            num = c.i(8);
            ntab = c.i(8);
            opt = c.l(8);
        });
        // every reach and table takes lines of the file
        check_room(geo, num, 0, read_support::count_room(geo, 1), bc, "Modified Puls reach count");
        check_room(geo, ntab, 0, read_support::count_room(geo, 1), bc, "Modified Puls table count");
        mp.num_range = num;
        mp.is_tailwater = opt;
        mod_un_data::mod_modpuls_con_alloc(num);
        mod_un_data::mod_modpuls_reach_alloc(num);
        mod_un_data::mod_modpuls_tab_alloc(ntab);
        for (int32_t i = 1; i <= num; ++i) mp.inline_a(i) = 0;
        int32_t t = 0;
        for (int32_t i = 1; i <= num; ++i) {
            int32_t up = 0, dn = 0, k = 0;
            read_support::read_guarded([&] {
                FieldCursor c(geo);
                up = c.i(8);
                dn = c.i(8);
                k = c.i(8);
            });
            mp.range_a(i, 1) = up;
            mp.range_a(i, 2) = dn;
            for (int32_t j = 1; j <= k; ++j) {
                check_room(geo, t + 1, 1, ntab, bc, "Modified Puls table number");
                ++t;
                const int32_t np = count_line(geo);
                check_room(geo, np, 0, read_support::count_room(geo, 5), bc, "Modified Puls point count");
                auto& tab = mod_un_data::modpuls_tab_a(t);
                tab.num_pt = np + 1;
                mod_un_data::mod_modpuls_tab_wsel_alloc(t);
                tab.flow_a(1) = 0.0f;
                const auto v = geo_read::reals_min1(geo, 2L * np, 10, 8, bc);
                for (int32_t p = 2; p <= np + 1; ++p) {
                    tab.flow_a(p) = v[2 * (p - 2)];
                    tab.wsel_a(p) = v[2 * (p - 2) + 1];
                }
                // the routing interpolates these water surfaces: each must be a value, not
                // the undefined marker
                for (int32_t p = 2; p <= np + 1; ++p)
                    if (!(std::fabs(tab.wsel_a(p)) < 1.0e38f)) {
                        Block lines = bc;
                        lines.push_back(" File " + geo.path() + ", line " + std::to_string(geo.line_number()) +
                                        ": Modified Puls table " + std::to_string(t) + ", point " +
                                        std::to_string(p - 1) + ": water surface " + std::to_string(tab.wsel_a(p)) +
                                        " is not a value");
                        mod_writ::error_stop(lines);
                    }
                for (int32_t p = 3; p <= np + 1; ++p) tab.wsel_a(p) = std::max(tab.wsel_a(p), tab.wsel_a(p - 1));
            }
        }
    }
}

// Section 9: friction-slope method and stability factors.
void read_friction_slope(job_c& job, TextFile& geo) {
    geo_read::label(geo);
    const Block bf = plan_stop_block(msg_friction);
    float lw = 0.0f, lg = 0.0f, frac = 0.0f, iw = 0.0f, ig = 0.0f;
    int32_t sft = 0;
    record(geo, bf, [&](FieldCursor& c) {
        sft = c.i(8);
        lw = c.f(8);
        lg = c.f(8);
        job.is_mann_tab_flow_geo = c.l(8);
        job.is_mann_tab_seasonal_geo = c.l(8);
        frac = c.f(8);
        iw = c.f(8);
        ig = c.f(8);
    });
    check_room(geo, sft, 0, 4, bf, "friction-slope method");
    (void)iw;
    (void)ig;
    mod_data::sftype_sav = job.is_post_processor ? 2 : sft;
    // The inline factors follow the lateral ones; fields 7 and 8 have no lasting effect.
    mod_data::l_weir_stability_exp = lw;
    mod_data::l_gate_stability_exp = lg;
    mod_data::i_weir_stability_exp = mod_data::l_weir_stability_exp;
    mod_data::i_gate_stability_exp = mod_data::l_gate_stability_exp;
    mod_data::frac_post_process_stable = job.is_post_processor ? frac : 1.0f;
    job.is_mann_tab_seasonal_plan = false;
}

}  // namespace

void read_beg_options(job_c& job, TextFile& geo, TextFile& un) {
    job.num_mann_cal = 0;
    read_beg_values::num_ext_rc = 0;
    read_run_options(job, geo, un);  // 1-3
    read_steady_settings(geo);       // 4
    const Block bc = plan_stop_block(msg_coef);
    read_coefficient_changes(job, geo, bc);  // 5
    read_unsteady_losses(geo, bc);           // 6-7
    read_modpuls_tables(geo, bc);            // 8
    read_friction_slope(job, geo);           // 9
}

void read_beg(job_c& job, TextFile& geo, TextFile& un) {
    read_beg_options(job, geo, un);
    read_beg_profiles(job, un);
    read_beg_junctions(job, geo);
    read_beg_reaches(job, geo, un);
    read_beg_tables(job, geo, un);
}

}  // namespace wep
