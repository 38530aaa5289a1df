// The sediment output files behind the hooks of the run layer (see sed_files_connect.h).
#include "run/sed_files_connect.h"

#include "hydraulics/movable_bed_standin.h"
#include "run/sediment_step_links.h"
#include "sediment/mod_sed.h"
#include "sediment/sed_bed_restart.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_geometry_files.h"
#include "sediment/sed_potential_report.h"
#include "state/node.h"

namespace wep {

void sed_files_connect() {
    namespace ss = sed_step_links;
    // The step calls the header at every sediment step; it is written on result steps only,
    // the steps whose values the step packs and appends, so that each time record has its
    // block of values.
    ss::sed_qw_write_head = [] {
        const sed_con_rec& c = mod_sed::sed_con;
        if ((c.is_qw_step || c.is_qw_time) && c.qw_step_count >= c.qw_step_interval) sed_qw_write_head(mod_sed::sed_con);
    };
    ss::sed_qw_write_record = [] { sed_qw_write_record(); };
    ss::sed_write_xsec = [] { sed_write_xsec(mod_data::job_c_sav, mod_sed::sed_con); };
    ss::sed_write_ly = [] { sed_write_ly(); };
    sed_bed_restart_connect();
    // The steady profile of a sediment-potential run tabulates the transport potential.
    movable_bed_standin::potential = [](job_c& jc) { sed_potential(jc); };
}

}  // namespace wep
