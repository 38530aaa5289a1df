// Paired-data records of the time-series store: one column of ordinates and up to 100
// curves of values over them, with units and types of both axes and optional labels.
//
//   zspdi    the common writer (single or double values)
//   zspd     single-precision values
//   zptpfd   the profile form (labels stored when the label count is positive, no user header)
//   zrpdi    the common reader (single or double values); zrpd single values; zgtpfd the
//            profile form of the reader
//   zckpdd   byte-order check and repair of double paired data in a whole file
//
// Record: data type 200 (single) or 205 (double), an internal header, no compression
// header, the caller's user header, the data. Internal header words (1-based): 1 number of
// ordinates NORD, 2 number of curves NCURVE, 3 horizontal axis code (2 or 1), 4-5 X units,
// 6-7 X type, 8-9 Y units, 10-11 Y type (8 characters each); with labels 12 ..
// 11 + 3*NCURVE the labels, 12 characters each; when the longest label has more than 12
// characters, word 12 + 3*NCURVE the long-label length L in words, then NCURVE long labels
// of L words (labels cut at 100 characters). Data: the NORD ordinates, then each curve's
// NORD values (two words a value for doubles, exchanged on a file of the other byte order).
//
// Plans: 10 writes the record with room for all curves (zeros, blank labels) and then the
// ordinates only; 11 replaces curve NCURVE (and its label) of an existing record; any other
// plan is passed to the record writer with the whole record.
//
// Statuses: 0 stored; -4 fewer than one ordinate; -5 fewer than one or more than 100 curves,
// a plan-10 record above 500000 data words, or fewer values given than the record holds;
// -1 plan 11 and the record is missing; otherwise the record writer's status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep::qvx {

void zspdi(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
           std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
           std::span<const float> values, std::span<const double> dvalues, bool use_double,
           std::span<const std::string> labels, bool label_switch, std::span<const int32_t> user_header,
           int32_t nuhead, int32_t plan, int32_t& status);

void zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
          std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
          std::span<const float> values, std::span<const std::string> labels, bool label_switch,
          std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status);

void zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
            int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
            std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
            std::span<const float> values, int32_t plan, int32_t& status);

// Readers (status 0 read; -1 no such record; 20 not a paired-data record; 16 a stored
// record that does not hold what its internal header says (nothing of its values is
// returned); 1 the caller's arrays hold fewer values (or labels) than the record: what fits
// is returned). Values are widened or narrowed to the caller's precision; texts come back
// without their trailing blanks; a label is its long form when the record holds one.
struct PairedRead {
    int32_t nord = 0;      // number of ordinates
    int32_t ncurve = 0;    // number of curves
    int32_t ihoriz = 0;    // horizontal axis code
    std::string x_units, x_type, y_units, y_type;
    bool labels = false;   // the record holds curve labels
    int32_t nvals = 0;     // values returned
    int32_t nuhead = 0;    // user-header words returned
};

// `kvals`, `klabels`, `kuhead`: the room the caller gives (cut to the arrays' sizes).
void zrpdi(std::span<int32_t> ifltab, std::string_view pathname, PairedRead& out, std::span<float> values,
           std::span<double> dvalues, bool want_double, int32_t kvals, std::span<std::string> labels,
           int32_t klabels, std::span<int32_t> user_header, int32_t kuhead, int32_t& status);

void zrpd(std::span<int32_t> ifltab, std::string_view pathname, PairedRead& out, std::span<float> values,
          int32_t kvals, std::span<std::string> labels, int32_t klabels, std::span<int32_t> user_header,
          int32_t kuhead, int32_t& status);

// The profile form: the counts, axis texts, labels (`nlabels` NCURVE when the record has
// labels, else 0) and values of a record, in the argument order of zptpfd.
void zgtpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t kvals, int32_t& nord,
            int32_t& ncurve, int32_t& ihoriz, std::string& x_units, std::string& y_units, std::string& x_type,
            std::string& y_type, std::span<std::string> labels, int32_t& nlabels, std::span<float> values,
            int32_t& status);

// Byte-order check of double paired data in a whole file. Instruction 0 only reports
// (status 1) whether the file's version code is below 7900; 1 counts the records whose
// double values read as exchanged words, 2 counts them whatever the version, 3 counts and
// repairs them (their word pairs exchanged back) and marks the file's version text "OA"
// in characters 3-4. Statuses: 0; 1 (instruction 0, an older file); 2 file marked; 3
// records found in the wrong order; 30 instruction 3 on a read-only file; -12 a file
// table that is not open. Doubles are judged as a file of version 7900 or later holds them (word pairs
// exchanged on a file of the other byte order), the form the file has once marked.
void zckpdd(std::span<int32_t> ifltab, int32_t instruction, int32_t& nfound, int32_t& status);

}  // namespace wep::qvx
