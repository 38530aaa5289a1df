// The sediment output files behind the hooks of the run layer (see sed_files_connect.h).
#include "run/sed_files_connect.h"

#include "hydraulics/movable_bed_links.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_geometry_files.h"
#include "sediment/sed_potential_report.h"
#include "state/node.h"

namespace wep {

void sed_files_connect() {
    // The steady profile of a sediment-potential run tabulates the transport potential.
    movable_bed_links::potential = [](job_c& jc) { sed_potential(jc); };
}

}  // namespace wep
