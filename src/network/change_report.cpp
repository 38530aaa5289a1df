// Report of the largest changes of each iteration. See change_report.h.
#include "network/change_report.h"

#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"

namespace wep {

namespace {

// River name and station of computation node ics (blank when it has no node record).
struct node_label {
    std::string river, station;
};
// Goes through two lookups, solver section to node record to names. A failed range check at either
// one returns an empty label, so the report prints blanks instead of stopping the run.
node_label label_of(int32_t ics) {
    if (ics < 1 || ics > mod_tepo::ics2node.ubound()) return {};
    const int32_t n = mod_tepo::ics2node(ics);
    if (n < 1 || n > mod_data::node_a.ubound()) return {};
    return {mod_data::node_a(n).river_name, mod_data::node_a(n).rs_text};
}

// An index outside the array's own bounds reads as zero, so a maximum whose index was never set
// still prints.
float value_at(const Array1<float>& a, int32_t k) { return k >= a.lbound() && k <= a.ubound() ? a(k) : 0.0f; }

// Iw of a real rounded to the nearest whole number; asterisks when it has no integer value.
std::string nint_field(float v, int w) {
    // The limit lies below the largest 32-bit integer, 2147483647, because lround returns a long,
    // which is 32 bits wide on some platforms.
    if (!std::isfinite(v) || std::fabs(v) >= 2.0e9f) return std::string(w, '*');
    return fmt::I(static_cast<int64_t>(std::lround(v)), w);
}

}  // namespace

void write_max_changes(int32_t iteration, const step_clock& clock) {
    namespace cc = mod_ccomp;
    const int32_t unit = cio.unit_out();
    // Everything below only formats and writes, so leaving here changes no solver state.
    if (!c_job_cont.is_detail_step || !mod_un_con::is_bco_print || unit <= 0 || !units::is_open(unit)) return;
    const float f = mod_data::si_feet;
    const float fq = mod_data::si_cfs;
    const bool is_sa = mod_storage::nsa >= 1;
    auto out = [unit](const std::string& s) { units::write_line(unit, s); };

    out("");
    // The clock's time t is the end of the step, so the window starts one step length earlier.
    out(std::string(27, ' ') + "Solving for Time Window =" + fmt::F(cc::t - clock.dt_hours_from_sec, 12, 5) +
        "    to " + fmt::F(cc::t, 12, 5) + " Hours");
    out("");
    if (is_sa)
        out("Iter  River          Station    Elev       DZ     Storage            Zsa        DZsa    River"
            "          Station         Q        DQ");
    else
        out("Iter  River          Station    Elev       DZ       River          Station         Q        DQ");

    const node_label lz = label_of(cc::nz_max);
    const node_label lq = label_of(cc::nq_max);
    if (is_sa) out(fmt::I(iteration, 3) + " " + lz.river);
    // The stage printed is the iterate's, z plus its change dz, at the node where dz_max was
    // found. The factor f is applied to stage and change alike.
    std::string line = fmt::I(iteration, 3) + " " + fit(lz.river, 16) + " " + fit(lz.station, 8) + " " +
                       fmt::F((value_at(cc::z, cc::nz_max) + value_at(cc::dz, cc::nz_max)) * f, 8, 2) + "  " +
                       fmt::F(cc::dz_max * f, 8, 5) + "  ";
    if (is_sa) {
        std::string name;
        if (cc::nzsa_max >= 1 && cc::nzsa_max <= mod_data::store_a.ubound()) name = mod_data::store_a(cc::nzsa_max).name;
        line += fit(name, 16) + " " +
                fmt::F((value_at(mod_storage::zsa, cc::nzsa_max) + value_at(mod_storage::dzsa, cc::nzsa_max)) * f, 8, 2) +
                "  " + fmt::F(cc::dzsa_max * f, 8, 5) + "  ";
    }
    line += fit(lq.river, 16) + " " + fit(lq.station, 8) + " " +
            nint_field((value_at(cc::q, cc::nq_max) + value_at(cc::dq, cc::nq_max)) * fq, 8) + "  " + nint_field(cc::dq_max * fq, 8);
    out(line);
}

// For value 1.499, step 0.5 and tolerance 0.01 the ratio 2.998 rounds to 3, and 1.5 misses the
// value by 0.001, so the result is true. The comparison is strict.
bool lriclose(float value, float step, float tolerance) {
    const float ratio = value / step;
    // A zero step gives an infinite or undefined ratio, which counts as no match.
    if (!std::isfinite(ratio)) return false;
    return std::fabs(std::round(ratio) * step - value) < tolerance;
}

// Raises count to the first trial that yields a whole division and returns the number of parts.
// With step 60 and count 7, the trials 7, 8 and 9 give parts of 9, 8 and 7, none dividing 60; 10
// gives 6, so count becomes 10 and 10 is returned.
int32_t even_minute(int32_t& count, int32_t step, int32_t largest) {
    if (count >= step) return count;
    for (int32_t c = std::max(count, 1); c <= largest; ++c) {
        const int32_t n = static_cast<int32_t>(std::lround(static_cast<double>(step) / c));
        if (n >= 1 && step % n == 0) {
            count = c;
            return step / n;
        }
    }
    // No trial up to largest fitted, so count goes back unchanged.
    return count;
}

}  // namespace wep
