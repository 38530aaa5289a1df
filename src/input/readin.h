// The node loop over the geometry/plan run file.
//
//   readin(job, reaches, junctions, total)   reads the plan header, then one node line
//                    per computation node with the records of its type and, after
//                    structure nodes, a family of rating curves; then hands over to
//                    the calibration, sediment and end-of-reading steps and closes
//                    the geometry unit
//   read_fam_rc(f, k, rs, reach)   one family of rating curves from the geometry file
//                    into mod_data::fam_rc_a(k)
//   read_node_line(line, file, line_no, nd)  splits one node line into a node record
//
// The sediment data after the nodes are read through the sediment reader of the run's
// reading calls (job.reading->read_sed, input/plan_reading.h); without it nothing is read.
//
// Module data written: mod_data::node_a, total, fam_rc_a, clip_a (is_on), job_c
// switches; everything the node readers fill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/field_reader.h"
#include "state/mod_data.h"

namespace wep {

void readin(job_c& job, Array1<reach>& reaches, Array1<junction>& junctions, total_rec& total);
void read_fam_rc(TextFile& f, int32_t k, std::string_view rs, std::string_view reach);
// Fields of a node line (columns 5-112); a malformed field throws FieldError.
void read_node_line(const std::string& line, const std::string& file, long line_no, node& nd);

}  // namespace wep
