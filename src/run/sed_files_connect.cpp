// The sediment output files behind the hooks of the run layer (see sed_files_connect.h).
#include "run/sed_files_connect.h"

#include "run/sediment_step_standin.h"
#include "sediment/mod_sed.h"
#include "sediment/sed_bed_restart.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_geometry_files.h"
#include "state/node.h"

namespace wep {

void sed_files_connect() {
    namespace ss = sed_standin;
    ss::sed_qw_write_head = [] {
        sed_qw_write_head(mod_sed::sed_con);
        ss::is_qw_sed_write_seq = mod_sed::is_qw_sed_write_seq;
    };
    ss::sed_qw_write_record = [] { sed_qw_write_record(); };
    ss::sed_write_xsec = [] { sed_write_xsec(mod_data::job_c_sav, mod_sed::sed_con); };
    ss::sed_write_ly = [] { sed_write_ly(); };
    sed_bed_restart_connect();
}

}  // namespace wep
