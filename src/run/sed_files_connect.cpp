// The sediment output files behind the hooks of the run layer (see sed_files_connect.h).
#include "run/sed_files_connect.h"

#include "hydraulics/movable_bed_links.h"
#include "model_services/file_set.h"
#include "model_services/file_set_output_hooks.h"
#include "state/mod_sed.h"
#include "sediment/sed_bed_restart.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_geometry_files.h"
#include "sediment/sed_potential_report.h"
#include "state/node.h"

namespace wep {

void sed_files_open_sed_run() {
    // The file set has opened the sediment exchange file on unit 70 and the geometry files
    // on units 98 and 99 (the header file with its two first records 0): the writers of the
    // sediment core take them over from here. The exchange file is written unless the
    // sediment input turns the binary output off.
    mod_sed::is_qw_sed_write = true;
    mod_sed::if70 = 70;
    mod_sed::sed_qw_write_filename = file_set::names.sed_qw_write_filename;
    mod_sed::if98 = 98;
    mod_sed::nr_sed_head_xs_next_profile = 2;
}

void sed_files_connect() {
    // The file set asks for the text switch of the sediment exchange file only in an
    // unsteady sediment run, right when it opens that run's sediment files. No input sets
    // the text switch: the text copy is never written.
    file_set_output_hooks::is_qw_sed_text = [] {
        sed_files_open_sed_run();
        return false;
    };
    sed_bed_restart_connect();
    // The steady profile of a sediment-potential run tabulates the transport potential.
    movable_bed_links::potential = [](job_c& jc) { sed_potential(jc); };
}

}  // namespace wep
