// Text utilities on fixed-length texts: the length of a text is its size, and a
// routine never changes it, only rearranges and blank-fills.
//
//   lchar(t)             position of the last character neither blank nor NUL (1 when none)
//   i1char(t)            position of the first character neither blank nor NUL (L when none)
//   left_justify(t)      moves the text left over its leading blanks and NULs
//   string_flush_r(t,n)  right-justifies the first n characters
//   remove_blanks(t)     removes every blank and NUL, packing left
//   del_mul_blanks(t)    collapses inner runs of blanks to one (two after a period)
//   delmulblank(t,n)     collapses blank runs within the first n characters; n lowered by the removed count
//   upcase_unsteady(t)   a-z to A-Z
//   xreal8(t,status)     the text as one double field, blanks ignored; -901 and status 1 on failure
//   real_no(t,status)    the same in single precision; 0 and status 1 on failure
//   integer_no(t,status) the text as one integer field; 0 and status 1 on failure
//   xtime(x)             sets x to 0
//   cyesno(b)            "YES" or "NO "
//   ch_int_write_left(i, t)  i left-justified with the fewest digits into t
//   banner(unit)         the title box of the run on a unit
//   spaces(unit, n)      n lines holding one blank each on a unit
//
// NUL counts as blank in lchar, i1char, left_justify, remove_blanks and del_mul_blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wep {

int lchar(std::string_view t);
int i1char(std::string_view t);
void left_justify(std::string& t);
void string_flush_r(std::string& t, int n);
void remove_blanks(std::string& t);
void del_mul_blanks(std::string& t);
void delmulblank(std::string& t, int& n);
void upcase_unsteady(std::string& t);
double xreal8(std::string_view t, int32_t& status);
float real_no(std::string_view t, int32_t& status);
int32_t integer_no(std::string_view t, int32_t& status);
inline void xtime(float& x) { x = 0.0f; }
inline std::string cyesno(bool b) { return b ? "YES" : "NO "; }
void ch_int_write_left(int32_t i, std::string& t);
void banner(int unit);
void spaces(int unit, int n);

}  // namespace wep
