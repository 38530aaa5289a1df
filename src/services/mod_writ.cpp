// The message buffer, its send routines and the failure stop.
#include "services/mod_writ.h"

#include <algorithm>
#include <cstddef>

#include "core/array.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "services/host_protocol.h"
#include "core/state_reset.h"

namespace wep::mod_writ {

MessageLines line_a;
bool is_sed_writ_prof = false;
bool is_sed_writ_adj = false;
std::string section_context;

namespace {
void check_index(int i) {
    if (i < 1 || i > line_a_count) detail::array_bounds_fail("mod_writ::line_a", i, 1, line_a_count);
}
}  // namespace

MessageLines::Line& MessageLines::Line::operator=(std::string_view text) {
    *s_ = fit(text, line_a_width);
    return *this;
}

MessageLines::MessageLines() { clear(); }

MessageLines::Line MessageLines::operator()(int i) {
    check_index(i);
    return Line(lines_[i - 1]);
}

const std::string& MessageLines::operator()(int i) const {
    check_index(i);
    return lines_[i - 1];
}

void MessageLines::clear() {
    for (std::string& s : lines_) s.assign(line_a_width, ' ');
}

void mwr_l_all(int n) { wepapplines(n); }
void mwr_line(int n) { wepapplines(n); }

namespace {
// Lines first .. first + k - 1 of the list into lines 1..k of the buffer, sent as one block.
template <class Lines>
void send_lines(const Lines& lines, std::size_t first, int k) {
    auto it = lines.begin() + static_cast<std::ptrdiff_t>(first);
    for (int i = 1; i <= k; ++i, ++it) line_a(i) = std::string_view(*it);
    mwr_l_all(k);
}
}  // namespace

void send_block(std::initializer_list<std::string_view> lines) {
    send_lines(lines, 0, static_cast<int>(lines.size()));
}

void send_block(const std::vector<std::string>& lines) { send_lines(lines, 0, static_cast<int>(lines.size())); }

void send_in_blocks(const std::vector<std::string>& lines) {
    const int n = static_cast<int>(lines.size());
    for (int start = 0; start < n; start += line_a_count)
        send_lines(lines, static_cast<std::size_t>(start), std::min(line_a_count, n - start));
}

namespace {
std::string stop_reason() {
    const std::string first = rtrim(static_cast<const MessageLines&>(line_a)(1));
    return first.empty() ? std::string("run stopped on an error") : first;
}
}  // namespace

void error_stop(int k) {
    if (k > line_a_count) k = line_a_count;
    mwr_l_all(k);
    const std::string why = stop_reason();
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, why);
}

void error_stop(const std::vector<std::string>& lines) {
    const int n = static_cast<int>(lines.size());
    if (n <= line_a_count) {
        for (int i = 1; i <= n; ++i) line_a(i) = lines[i - 1];
        error_stop(n);
    }
    // A message longer than the buffer is sent in blocks of 20 so that no line is
    // lost; line 1 then holds the caller's first line again, which the failure
    // ending re-sends.
    send_in_blocks(lines);
    line_a(1) = lines[0];
    const std::string why = stop_reason();
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, why);
}

void error_stop(std::initializer_list<std::string_view> lines) {
    std::vector<std::string> v;
    v.reserve(lines.size());
    for (std::string_view s : lines) v.emplace_back(s);
    error_stop(v);
}

void capacity_stop(std::string_view routine_line, std::string_view fault) {
    std::vector<std::string> lines{std::string(routine_line), std::string(fault)};
    if (section_context.find_first_not_of(' ') != std::string::npos) lines.push_back(" Cross section" + section_context);
    error_stop(lines);
}

}  // namespace wep::mod_writ

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_writ::line_a, mod_writ::section_context, mod_writ::is_sed_writ_adj,
                 mod_writ::is_sed_writ_prof);
}  // namespace wep
