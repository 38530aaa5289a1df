// The default hand-overs of the unsteady header readers.
#include "input/read_un_values.h"

#include "state/se_clip.h"
#include "state/xs_record.h"
#include "core/state_reset.h"

namespace wep {

namespace read_un_hooks {
std::function<void(job_c&, const std::string&)> read_un_hdf;
std::function<void(double)> initgravity;
std::function<int32_t()> hydro_ground_init;
std::function<void(int32_t, std::vector<float>&, std::vector<float>&)> breach_top_profile;

void reset() {
    read_un_hdf = [](job_c&, const std::string&) {};
    initgravity = [](double g) { read_un_values::gravity_2d = g; };
    hydro_ground_init = [] { return int32_t{0}; };
    breach_top_profile = [](int32_t node, std::vector<float>& sta, std::vector<float>& el) {
        // The structure's crest: with a ground line and a weir line, the higher of the two
        // (as the structure computes with), else its one line.
        xs_i xs;
        md_xs_i(node, xs);
        se_line crest = xs.se;
        if (xs.num_se == 2 && xs.se_set(2).num >= 1) linehigh(xs.se_set(1), xs.se_set(2), true, crest);
        sta.assign(&crest.sta(1), &crest.sta(1) + crest.num);
        el.assign(&crest.el(1), &crest.el(1) + crest.num);
    };
}

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace
}  // namespace read_un_hooks

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(read_un_hooks::read_un_hdf, read_un_hooks::initgravity, read_un_hooks::hydro_ground_init,
                 read_un_hooks::breach_top_profile);
}  // namespace wep
