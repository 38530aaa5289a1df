// Sediment input entry and the run-file layout of sediment parameter sets.
//
//   read_sed(job, unit)                  the one entry of the sediment input: transport
//                                        defaults, then the plan route (read_sed_trans) or
//                                        the run-file layout of parameter sets
//   read_sed_after_nodes(job)            the entry after the nodes of the geometry run file
//                                        (the run's reading calls, job.reading->read_sed)
//   read_sed_after_unsteady(job)         the entry after the unsteady-flow data (unit 39)
//   sedlibgraindiameterfrompercentfiner(p, n, size, curve, d)
//                                        diameter at p percent finer, log-linear between the
//                                        class bounds of a cumulative percent-finer curve
//   sed_read_stop(e)                     the sediment read error: its three lines, the line
//                                        naming the file and line, the failure ending
//   sed_read_refuse(f, what)           the same three lines, then one naming the file, the
//                                        line and the value that cannot be used
//   sed_clear_class_kinds()              no class of any kind (cohesive, clay, silt, sand)
//   sed_set_class_kinds()                class kinds and the mean specific gravity of the
//                                        class range in use
//   sed_count_set_nodes(s, first, last)  the sediment nodes of a parameter set over nodes
//                                        first..last: num_node (cross sections and bridges)
//                                        and num_nxs (their sections; a bridge has two)
//   sed_record(read)                     reads one record: a malformed field is the sediment
//                                        read error, an end of file or an unreadable file the
//                                        input layer's failure path
//
// Reads the run file on `unit` (fixed columns: I8, F8, L8, A32, A80; lists of ten a line).
// Writes mod_sed::sed_con defaults, sed_i_a, sed_sta_a, the grain-class kind tables,
// g_spec_g_a, unit_weight_*_a, unit_wt_water, mod_sed::sed_cum_length_a, job.is_sed,
// job.w24 (the number of parameter sets), mod_data::size.num_wsel_chg ("SED_TRAN").
// Grain sizes in ft, temperatures in deg F, unit weights in lb/ft3.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/fixed_array.h"
#include "core/io_error.h"
#include "input/read_support.h"
#include "state/mod_sed.h"
#include "state/node.h"

namespace wep {

void read_sed(job_c& job, int32_t unit);
void read_sed_after_nodes(job_c& job);
void read_sed_after_unsteady(job_c& job);

void sedlibgraindiameterfrompercentfiner(float p, int n, const float* size, const float* curve, float& d);

// The three lines of the sediment read error.
extern const std::vector<std::string> sed_read_lines;
[[noreturn]] void sed_read_stop(const IoError& e);
[[noreturn]] void sed_read_refuse(const TextFile& f, const std::string& what);
void sed_clear_class_kinds();
void sed_set_class_kinds();
void sed_count_set_nodes(sed_i& s, int32_t first, int32_t last);

template <class Read>
void sed_record(Read&& read) {
    try {
        read();
    } catch (const FieldError& e) {
        sed_read_stop(e);
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

}  // namespace wep
