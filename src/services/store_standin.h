// Stand-in for the time-series store until the store library is built: every
// entry records its call (name, texts, numbers) in `store_standin::calls()` and
// returns the status set in `store_standin::next_status` (0 by default).
// `zpath` is real as well (it only builds a text).
//
//   zset, zopen, zclose, zgintl, zpath, zsrts, zsits, zsitsxd, zspd, zptpfd, zchkpn, zdtype
//
// ifltab: the caller's file table (integer words) of one open store file, passed as a span
// so that a fixed table (std::array) and an Array1 both serve.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace wep {

namespace store_standin {
struct Call {
    std::string name;                 // store entry called ("zsrts", ...)
    std::vector<std::string> texts;   // its text arguments, in order
    std::vector<double> numbers;      // its numeric arguments (values included), in order
};
std::vector<Call>& calls();           // calls recorded since the last reset
void reset();                         // forget the calls, status 0, default zgintl
extern int32_t next_status;           // status every stand-in entry returns
// zgintl answer: (minutes, text, values per block, status) as zgintl itself;
// the default answers status -1 (no standard interval) and leaves the text.
extern std::function<void(int32_t, std::string&, int32_t&, int32_t&)> zgintl_answer;
}  // namespace store_standin

void zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue);
void zopen(std::span<int32_t> ifltab, std::string_view filename, int32_t& status);
void zclose(std::span<int32_t> ifltab);
void zgintl(int32_t& minutes, std::string& interval_text, int32_t& nvals, int32_t& status);
void zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
           std::string_view f, std::string& pathname, int32_t& npath);
void zsrts(std::span<int32_t> ifltab, std::string_view pathname, std::string_view start_date,
           std::string_view start_time, int32_t nvals, std::span<const float> values, std::string_view units,
           std::string_view type, int32_t plan, int32_t& status);
void zsits(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
           std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
           std::string_view type, int32_t insert, int32_t& status);
void zsitsxd(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
             std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
             bool flags_given, std::string_view units, std::string_view type, std::span<const int32_t> user_header,
             int32_t nuhead, int32_t insert, int32_t& status);
void zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
          std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
          std::span<const float> values, std::span<const std::string> labels, bool label_switch,
          std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status);
void zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
            int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
            std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
            std::span<const float> values, int32_t plan, int32_t& status);
void zchkpn(std::string_view pathname, int32_t npath, int32_t& status);
void zdtype(std::span<int32_t> ifltab, std::string_view pathname, int32_t& nvals, bool& exists,
            std::string& type_text, int32_t& itype);

}  // namespace wep
