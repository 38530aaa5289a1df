// The sediment output files behind the hooks of the run layer.
//
//   sed_files_connect   the unsteady sediment step's hooks (step header and value record of
//                       the binary sediment result file, geometry output, bed-layer write)
//                       to the sediment core's writers (the step header on result steps
//                       only: the steps whose value buffer the step appends), and the
//                       result writer's bed-layer hook to the bed-layer restart writer,
//                       and the steady profile's transport-potential hook to the
//                       transport-potential report
//
// Module data: sed_step_links, mod_sed::sed_con, mod_data::job_c_sav.
#pragma once

namespace wep {

void sed_files_connect();

}  // namespace wep
