// Default hand-over of the operation-rule reader: a rule set with operations cannot be
// read in this build, so the run stops naming the set rather than misreading the file.
#include "input/read_rule_standin.h"

#include <string>
#include <vector>

#include "services/mod_writ.h"

namespace wep::read_rule_hooks {

std::function<void(job_c&, int32_t)> read_rule_con_init;
std::function<void(TextFile&, job_c&, int32_t, int32_t, int32_t)> read_rule;

void reset() {
    read_rule_con_init = [](job_c&, int32_t) {};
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
