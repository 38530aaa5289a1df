// The message buffer shared by every part of the program, and the failure stop.
//
//   line_a(i)             line i (1..20) of the buffer, 256 characters blank-padded;
//                         assigning a text pads it or cuts it at 256 characters
//   mwr_l_all(n)          sends lines 1..n to the host as message lines
//   mwr_line(n)           the same operation under its other name
//   send_block(lines)     the lines into lines 1.. of the buffer (at most 20), sent as one block
//   send_in_blocks(lines) the lines sent in blocks of 20, the last block holding the rest
//   error_stop(lines)     the failure path: the lines into the buffer, sent, the red
//                         failure ending (wepappfinished), then RunStop(1)
//   error_stop(k)         the same for a caller that filled lines 1..k itself
//   capacity_stop(r, f)   error_stop with the routine line r, the fault f and, when known,
//                         the cross section being worked on (section_context)
//   mwr_set, mwr_descr, mwr_stnd, mwr_ntrl, mwr_set_sed_time_total,
//   mwr_set_sed_time, mwr_nprof, mwr_top
//                         progress bookkeeping entries of the steady profile and the
//                         sediment run: they accept their arguments and do nothing
//
// Module data: line_a (the buffer; nothing clears it, a caller overwrites lines 1..k
// and sends k lines), is_sed_writ_prof and is_sed_writ_adj (sediment switches),
// section_context (the cross section named by capacity stops of the geometry services).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace wep::mod_writ {

inline constexpr int line_a_count = 20;   // lines in the message buffer
inline constexpr int line_a_width = 256;  // characters per line

// The 20 x 256 message buffer. Indices are 1-based; an index outside 1..20 is a
// programming error and aborts with the index.
class MessageLines {
public:
    // A writable view of one line: assignment stores the text blank-padded or cut to 256.
    class Line {
    public:
        explicit Line(std::string& s) : s_(&s) {}
        Line& operator=(std::string_view text);
        Line& operator=(const Line& other) { return *this = std::string_view(*other.s_); }
        operator const std::string&() const { return *s_; }
        const std::string& text() const { return *s_; }

    private:
        std::string* s_;
    };

    MessageLines();
    Line operator()(int i);
    const std::string& operator()(int i) const;
    // All lines blank again (program start and tests).
    void clear();

private:
    std::string lines_[line_a_count];
};

extern MessageLines line_a;         // the message buffer
// The cross section being worked on, " at river station <rs> in reach <reach>" (blank when
// none is known); stops of the station-elevation services name it.
extern std::string section_context;
extern bool is_sed_writ_prof;       // set by the sediment run; not read here
extern bool is_sed_writ_adj;        // set by the sediment run; not read here

void mwr_l_all(int n);
void mwr_line(int n);
void send_block(std::initializer_list<std::string_view> lines);
void send_block(const std::vector<std::string>& lines);
void send_in_blocks(const std::vector<std::string>& lines);

[[noreturn]] void error_stop(const std::vector<std::string>& lines);
[[noreturn]] void error_stop(std::initializer_list<std::string_view> lines);
[[noreturn]] void error_stop(int k);
// A capacity stop of the geometry services: the routine line, the fault, and the cross
// section being worked on when section_context names one.
[[noreturn]] void capacity_stop(std::string_view routine_line, std::string_view fault);

// Progress bookkeeping entries: accepted and ignored.
inline void mwr_set(int /*num_prof*/, int /*prof*/, int /*num_node*/, int /*n*/, std::string_view /*plan_name*/,
                    std::string_view /*prof_name*/, bool /*is_sub*/, bool /*is_mixed*/, bool /*is_a*/, bool /*is_b*/,
                    bool /*is_finish*/) {}
inline void mwr_descr(std::string_view /*description*/) {}
template <class... Args>
inline void mwr_stnd(const Args&... /*node number, node type, ...*/) {}
template <class Record>
inline void mwr_ntrl(const Record& /*record*/) {}
inline void mwr_set_sed_time_total() {}
template <class A, class B, class C, class D>
inline void mwr_set_sed_time(const A&, const B&, const C&, const D&) {}
inline void mwr_nprof() {}
inline void mwr_top() {}

}  // namespace wep::mod_writ
