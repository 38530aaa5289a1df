// Wrappers of the time-series store: the rest of the program reaches the store only
// through these, each named jov_ plus the store routine's name. Each passes its
// arguments on unchanged to the store routine and returns what it returns.
//
// Wrapper that adds something:
//   jov_zpath      builds the pathname in a 511-character work text, then copies
//                  the first `length` characters into the caller's text (cut to it)
//
// ifltab: the caller's file table (integer words) of one open store file, passed as a
// span so that a fixed table (std::array) and an Array1 both serve.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep {

// ---- time-series store
void jov_zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue);
void jov_zopen(std::span<int32_t> ifltab, std::string_view filename, int32_t& status);
void jov_zclose(std::span<int32_t> ifltab);
void jov_zgintl(int32_t& minutes, std::string& interval_text, int32_t& nvals, int32_t& status);
void jov_zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
               std::string_view f, std::string& pathname, int32_t& npath);
void jov_zsrts(std::span<int32_t> ifltab, std::string_view pathname, std::string_view start_date,
               std::string_view start_time, int32_t nvals, std::span<const float> values, std::string_view units,
               std::string_view type, int32_t plan, int32_t& status);
void jov_zsits(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
               std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
               std::string_view type, int32_t insert, int32_t& status);
void jov_zsitsxd(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
                 std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
                 bool flags_given, std::string_view units, std::string_view type,
                 std::span<const int32_t> user_header, int32_t nuhead, int32_t insert, int32_t& status);
void jov_zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
              std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
              std::span<const float> values, std::span<const std::string> labels, bool label_switch,
              std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status);
void jov_zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
                int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
                std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
                std::span<const float> values, int32_t plan, int32_t& status);
void jov_zchkpn(std::string_view pathname, int32_t npath, int32_t& status);
void jov_zdtype(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t& type,
                std::string& type_name);

}  // namespace wep
