// Reading of a plan's model at start-up, in the order the run driver reads it:
// the file set has been opened and the model sizes read (openfiles); then the
// geometry and structure tables are allocated, the geometry/plan run file is
// read (with the opening records of the unsteady-flow run file), then the binary
// table file and the rest of the unsteady-flow run file.

#include "network/read_model.h"

#include <algorithm>

#include "input/read_un.h"
#include "input/readin.h"
#include "input/rtable.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/reach_records.h"
#include "state/topology.h"

namespace wep {

void read_model() {
    job_c& job = mod_tepo::job_c;
    mod_data::md_init();
    mod_data::md_init_reach_j_ws(mod_data::size.num_reach, mod_data::size.num_junction, mod_data::size.num_xs);
    mod_spec::msp_init(std::max(mod_data::size.num_sp, 0));
    mod_profile::md_prof_init();
    md_read(job, mod_data::reach, mod_data::junction, readin);
    rtable();
    read_un(job);
}

}  // namespace wep
