// Default hand-over of the operation-rule reader: a rule set with operations cannot be
// read in this build, so the run stops naming the set rather than misreading the file. A
// rule set at a pump station is prepared for the station (its pumps keep their trigger
// elevations until a rule changes them); sets at other structures are left as they are.
#include "input/read_rule_standin.h"

#include <string>
#include <vector>

#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/rules.h"
#include "core/state_reset.h"

namespace wep::read_rule_hooks {

void rule_con_init_pump_station(int32_t i) {
    if (i < 1 || i > mod_data::rule_set_a.ubound() || i > mod_data::rule_con_a.ubound()) return;
    const int32_t n = mod_data::rule_set_a(i).node_pt;
    if (n < 1 || n > mod_data::node_a.ubound() || mod_data::node_a(n).node_type != 12) return;
    const int32_t k = mod_data::node_a(n).type_pt;
    if (k < 1 || k > mod_data::pump_i_a.ubound()) return;
    pump_i& p = mod_data::pump_i_a(k);
    rule_con& rc = mod_data::rule_con_a(i);
    rc = rule_con{};
    rc.is_unsteady = true;
    rc.is_ps = true;
    rc.num_pump_group = p.num_grp;
    rc.is_ps_groups = p.num_grp > 0;
    for (int g = 1; g <= 20; ++g)
        for (int j = 1; j <= 20; ++j) rc.pump_group_con(g).is_wsel_reactivate(j) = true;
    p.nrule_con = i;
    p.is_rule_con = true;
}

std::function<void(job_c&, int32_t)> read_rule_con_init;
std::function<void(TextFile&, job_c&, int32_t, int32_t, int32_t)> read_rule;

void reset() {
    read_rule_con_init = [](job_c&, int32_t i) { rule_con_init_pump_station(i); };
    read_rule = [](TextFile&, job_c&, int32_t node, int32_t i, int32_t num_op) {
        if (num_op <= 0) return;
        mod_writ::error_stop(std::vector<std::string>{
            "FONT= RED LARGE", " ",
            " Operation rules cannot be read: rule set " + std::to_string(i) + " at node " + std::to_string(node) +
                " has " + std::to_string(num_op) + " operations"});
    };
}

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace

}  // namespace wep::read_rule_hooks

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(read_rule_hooks::read_rule_con_init, read_rule_hooks::read_rule);
}  // namespace wep
