// Shared line conventions of the unsteady-flow run file readers.
//
//   un_label(f)                  reads one label line and drops it
//   un_line(f)                   cursor on the next line, values from column 1
//   un_labelled(f)               cursor on the next line, values from column 27
//   un_line_at(f, record)        the record named (un_at), then the cursor on its line
//   un_labelled_at(f, record)    the record named (un_at), then un_labelled
//   un_label_then_line(f, l, v)  a label line (record l) dropped, then the cursor on the
//                                value line after it (record v)
//   un_at(record), un_guard(section, r)  runs a section reader; an end of file or
//                                unreadable field stops the run naming the section,
//                                the record and the position
//   un_series_pairs(f, n)        n (time, value) pairs, ten 8-column reals a line, run on
//   un_real_list(f, n)           n reals, ten 8-column fields a line, run on
//   un_int_list(f, n)            n integers, ten 8-column fields a line, run on
//   un_stop(section, record, value_text, extra)   stop naming section, record and value
//   un_check_count(...), un_check_node(...)       capacity and reference checks
//   un_check_room(f, ...)        a count that sizes an allocation: 0 up to what the rest of
//                                the file can hold, checked before anything is allocated
//   un_check_not_negative(...)   an opening, a rate or a limit: a number at or above 0, or
//                                the undefined value (1e38 and above)
//   un_timed_series(f, ...)      a series whose times are checked; un_split_pairs its pairs
//   un_flow_change_crit(f, ...)  the flow-change criterion of a flow series
//
// Field rules are those of core/field_reader.h. The file is unit 39 of the unit table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/field_reader.h"
#include "input/read_support.h"

namespace wep::read_un_common {

// Column where the values of a labelled header record start (1-based).
inline constexpr int label_width = 26;
// 8-column fields per series line.
inline constexpr int per_line = 10;

void un_label(TextFile& f);
FieldCursor un_line(TextFile& f);
FieldCursor un_labelled(TextFile& f);
// Whole line as text of at most w characters, blank-padded to w.
std::string un_text_line(TextFile& f, int w);

std::vector<float> un_real_list(TextFile& f, long n);
std::vector<int32_t> un_int_list(TextFile& f, long n);
// n pairs as read: v[2k-2] first of pair k, v[2k-1] second.
std::vector<float> un_series_pairs(TextFile& f, long n);
// A series of n points of cols columns (pairs or triples), run on over lines of ten
// fields; a series of 0 points still occupies one line, which is consumed.
std::vector<float> un_series(TextFile& f, long n, int cols);

// Node records read so far: the type code of node n, its computational section (0 when
// none or not mapped).
int32_t un_node_type(int32_t n);
int32_t un_node_ics(int32_t n);

// Stops the run: "<section>: <record>: <what> (<value>)" plus extra lines.
[[noreturn]] void un_stop(std::string_view section, std::string_view record, std::string_view what,
                          std::string_view value, const std::vector<std::string>& extra = {});

// The record being read, named in the message of a failed read.
void un_at(std::string_view record);
const std::string& un_record();
// Names the record being read (un_at), then gives the cursor on its line (un_line).
FieldCursor un_line_at(TextFile& f, std::string_view record);
// Names the record being read (un_at), then gives the cursor on its values (un_labelled).
FieldCursor un_labelled_at(TextFile& f, std::string_view record);
// Reads a label line as record label_record and drops it, then gives the cursor on the
// next line, read as record line_record.
FieldCursor un_label_then_line(TextFile& f, std::string_view label_record, std::string_view line_record);

// Runs a section reader; an end of file or unreadable field stops the run with lines
// naming the section, the record last named by un_at and the file position.
[[noreturn]] void un_read_failed(std::string_view section, const IoError& e);
template <class Read>
void un_guard(std::string_view section, Read&& read) {
    try {
        std::forward<Read>(read)();
    } catch (const IoError& e) {
        un_read_failed(section, e);
    }
}

// n must lie in lo..hi.
void un_check_range(std::string_view section, std::string_view record, std::string_view what, long n, long lo,
                    long hi);
// n (the count of items laid out per_line a line, or of records taking at least one line
// each with per_line 1) must lie in 0..what the rest of f can hold.
void un_check_room(const TextFile& f, std::string_view section, std::string_view record, std::string_view what,
                   long n, long per_line);
// The times of a series read by un_series (the first of each point's cols values) must be
// numbers that never decrease: the boundary look-ups walk a series forward in time, and
// a time that goes back would give values the plan never held.
void un_check_times(std::string_view section, std::string_view record, const std::vector<float>& v, int cols);
// Node number must lie in 1..num_node (job_c::num_node).
// Stops the run unless v is a number at or above 0 (the undefined value 3.4e38 passes):
// "<what> is negative" or "is not a number", with the value.
void un_check_not_negative(std::string_view section, std::string_view record, std::string_view what, float v);

void un_check_node(std::string_view section, std::string_view record, int32_t n, int32_t num_node);

// A time series read as record (un_at): n points of cols columns (un_series) whose times
// are checked (un_check_times).
std::vector<float> un_timed_series(TextFile& f, std::string_view section, std::string_view record, long n, int cols);

// The n pairs of v (as un_series gives them) into first(1..n) and second(1..n).
template <class First, class Second>
void un_split_pairs(const std::vector<float>& v, int32_t n, First& first, Second& second) {
    for (int32_t p = 1; p <= n; ++p) {
        first(p) = v[static_cast<std::size_t>(2 * p - 2)];
        second(p) = v[static_cast<std::size_t>(2 * p - 1)];
    }
}

// The flow-change criterion of a flow series, read as record: a value above 0 and short
// of 1e38 turns on the series' flow-change test (is_crit) and the run's
// (mod_un_con::is_hydro_q_critical).
void un_flow_change_crit(TextFile& f, std::string_view record, float& crit, bool& is_crit);

}  // namespace wep::read_un_common
