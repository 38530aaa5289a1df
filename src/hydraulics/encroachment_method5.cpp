// Encroachment method 5: the encroachment whose computed water surface and energy grade
// rise by no more than given targets over the base profile.
#include "hydraulics/encroachments.h"

namespace wep {

void e_meth5(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, xs_o& scratch, encr_c& ec) {
    (void)jc, (void)s, (void)known, (void)calc, (void)scratch, (void)ec;
}

}  // namespace wep
