// Breach section: count, then per breach its records.
#include "input/read_breach.h"

#include <string>

#include "input/read_un_common.h"
#include "state/gates_breaches.h"

namespace wep {

using namespace read_un_common;

void read_levee_breach(job_c& job, TextFile& f) {
    constexpr const char* section = "BREACHES";
    int32_t n = 0;
    un_guard(section, [&] {
        un_at("A0");
        un_label(f);
        un_at("A1");
        n = un_line(f).i(8);
    });
    if (n < 0) un_stop(section, "A1", "negative breach count", std::to_string(n));
    job.num_levee_breach = n;
    mod_un_data::mod_levee_breach_alloc(n);
    // Breach records are not readable in this build: refuse rather than misread.
    if (n > 0) un_stop(section, "B1 of breach 1", "breach records cannot be read by this build", std::to_string(n));
}

}  // namespace wep
