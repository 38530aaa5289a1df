// The sediment output files behind the hooks of the run layer.
//
//   sed_files_connect   the steady profile's transport-potential hook to the
//                       transport-potential report
//
// Module data: mod_sed::sed_con, mod_data::job_c_sav.
#pragma once

namespace wep {

void sed_files_connect();

}  // namespace wep
