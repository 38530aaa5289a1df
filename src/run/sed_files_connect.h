// The sediment output files behind the hooks of the run layer.
//
//   sed_files_connect   the result writer's bed-layer hook to the bed-layer restart writer,
//                       and the steady profile's transport-potential hook to the
//                       transport-potential report; the file set's step that opens the
//                       files of an unsteady sediment run hands them to the sediment core
//   sed_files_open_sed_run  the sediment exchange file (unit 70, its name) is written and the
//                       geometry files are on units 98/99 with the next profile pointer in
//                       record 2 (mod_sed::is_qw_sed_write, if70, sed_qw_write_filename,
//                       if98, nr_sed_head_xs_next_profile)
//
// Module data: mod_sed::sed_con, mod_data::job_c_sav.
#pragma once

namespace wep {

void sed_files_connect();
void sed_files_open_sed_run();

}  // namespace wep
