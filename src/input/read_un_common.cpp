// Shared line conventions of the unsteady-flow run file readers.
#include "input/read_un_common.h"

#include <cmath>
#include <sstream>

#include "core/fortran_format.h"
#include "core/text.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/run_files.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "core/state_reset.h"

namespace wep::read_un_common {

namespace {
// Name of the record being read, shared by all section readers: un_at overwrites it before a line
// is taken and un_read_failed prints it. A reader that skips un_at leaves the earlier record's
// name to be reported.
std::string current_record;
}

// The text is copied, so callers may pass a temporary string such as "P0 of " + rec.
void un_at(std::string_view record) { current_record = std::string(record); }
const std::string& un_record() { return current_record; }

void un_read_failed(std::string_view section, const IoError& e) {
    std::vector<std::string> lines{"FONT= RED LARGE", " ",
                                   " Error reading the unsteady flow file, section " + std::string(section) +
                                       ", record " + current_record};
    // An end of file gets its own line; other read errors are described by section, record and
    // position alone.
    if (dynamic_cast<const EndOfFile*>(&e) != nullptr)
        lines.push_back(" Unexpected end of file");
    lines.push_back(read_support::position_line(e));
    mod_writ::error_stop(lines);
}

void un_label(TextFile& f) { (void)f.line(); }

FieldCursor un_line(TextFile& f) { return FieldCursor(f); }

FieldCursor un_line_at(TextFile& f, std::string_view record) {
    un_at(record);
    return un_line(f);
}

// Each of the two lines gets its own name, so a file that ends on the label line reports
// label_record and one that ends on the value line reports line_record.
FieldCursor un_label_then_line(TextFile& f, std::string_view label_record, std::string_view line_record) {
    un_at(label_record);
    un_label(f);
    return un_line_at(f, line_record);
}

FieldCursor un_labelled(TextFile& f) {
    FieldCursor c(f);
    c.skip(label_width);
    return c;
}

FieldCursor un_labelled_at(TextFile& f, std::string_view record) {
    un_at(record);
    return un_labelled(f);
}

std::string un_text_line(TextFile& f, int w) { return fit(f.line(), static_cast<std::size_t>(w)); }

std::vector<float> un_real_list(TextFile& f, long n) {
    // No line is consumed for a count of 0 or less, unlike un_series, which takes one. Exchanging
    // the two would shift the records that follow by a line.
    if (n <= 0) return {};
    return read_real_list(f, n, per_line, 8);
}

std::vector<int32_t> un_int_list(TextFile& f, long n) {
    if (n <= 0) return {};
    return read_int_list(f, n, per_line, 8);
}

std::vector<float> un_series_pairs(TextFile& f, long n) { return un_series(f, n, 2); }

// n counts points, not values: 12 pairs are 24 reals on three lines (10, 10 and 4), while 4
// triples are 12 reals on two lines (9 and 3).
std::vector<float> un_series(TextFile& f, long n, int cols) {
    if (n <= 0) {
        (void)f.line();
        return {};
    }
    // Triples are laid out three to a line (nine fields), pairs five to a line.
    return read_real_list(f, n * cols, cols == 3 ? 9 : per_line, 8);
}

int32_t un_node_type(int32_t n) {
    // The bounds are tested before indexing, so a node number outside the array yields 0.
    if (n < mod_data::node_a.lbound() || n > mod_data::node_a.ubound()) return 0;
    return mod_data::node_a(n).node_type;
}

int32_t un_node_ics(int32_t n) {
    // Callers may ask for a neighbouring node, as read_zqb does with node - 1; a number off the
    // end of the map counts as having no section.
    if (n < mod_tepo::node2ics.lbound() || n > mod_tepo::node2ics.ubound()) return 0;
    return mod_tepo::node2ics(n);
}

// Never returns. The un_check functions and their callers rely on this and use the checked value
// directly afterwards. The file path is named when it is not empty.
void un_stop(std::string_view section, std::string_view record, std::string_view what, std::string_view value,
             const std::vector<std::string>& extra) {
    const std::string& path = file_set::names.unsteady;
    std::vector<std::string> lines{"FONT= RED LARGE", " ",
                                   " Error in the unsteady flow file" + (path.empty() ? "" : " " + path) +
                                       ", section " + std::string(section) + ", record " + std::string(record) + ":",
                                   " " + std::string(what) + " (" + std::string(value) + ")"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    mod_writ::error_stop(lines);
}

void un_check_range(std::string_view section, std::string_view record, std::string_view what, long n, long lo,
                    long hi) {
    // Both limits are allowed values.
    if (n < lo || n > hi)
        un_stop(section, record, std::string(what) + " outside " + std::to_string(lo) + " to " + std::to_string(hi),
                std::to_string(n));
}

void un_check_room(const TextFile& f, std::string_view section, std::string_view record, std::string_view what,
                   long n, long per_line) {
    // Tested separately because a negative count would pass the comparison with the room below.
    if (n < 0) un_stop(section, record, std::string(what) + " is negative", std::to_string(n));
    // The room is what remains of the file at this moment, so the check belongs after the count is
    // read and before its items are.
    const long room = read_support::count_room(f, per_line);
    if (n > room)
        un_stop(section, record,
                std::string(what) + " larger than the rest of the file can hold (" + std::to_string(room) + ")",
                std::to_string(n));
}

void un_check_times(std::string_view section, std::string_view record, const std::vector<float>& v, int cols) {
    const std::size_t step = static_cast<std::size_t>(cols);
    // b is the index of each point's time, the first of its cols values. With cols 3, b = 6 is the
    // time of point 3 (6 / 3 + 1).
    for (std::size_t b = 0; b < v.size(); b += step) {
        const float t = v[b];
        const std::string point = "point " + std::to_string(b / step + 1);
        const auto hours = [](float h) { return trim(fmt::F(h, 14, 3)) + " h"; };
        // Catches the undefined value as well as infinities and NaN. A NaN has to be stopped here,
        // since the order test below is false for it.
        if (!std::isfinite(t) || std::fabs(t) >= 1.0e37f)
            un_stop(section, record, "the time of " + point + " is not a number", "not set");
        // The first point has no predecessor to compare with. Equal times pass, so a series may
        // hold a step change at one instant.
        if (b >= step && t < v[b - step])
            un_stop(section, record,
                    "the time of " + point + " lies before the time of the point before it (" + hours(v[b - step]) +
                        "): the times of a series must not decrease",
                    hours(t));
    }
}

void un_check_not_negative(std::string_view section, std::string_view record, std::string_view what, float v) {
    // A NaN fails this comparison and goes on to the stop, where it gets its own wording; the
    // large undefined value passes.
    if (v >= 0.0f) return;
    std::ostringstream t;
    t << v;
    un_stop(section, record, std::string(what) + (std::isnan(v) ? " is not a number" : " is negative"), t.str());
}

void un_check_node(std::string_view section, std::string_view record, int32_t n, int32_t num_node) {
    if (n < 1 || n > num_node)
        un_stop(section, record, "node number outside 1 to " + std::to_string(num_node), std::to_string(n));
}

std::vector<float> un_timed_series(TextFile& f, std::string_view section, std::string_view record, long n, int cols) {
    // The name is set before reading, so failed reads and bad times are reported under the same
    // record.
    un_at(record);
    std::vector<float> v = un_series(f, n, cols);
    un_check_times(section, record, v, cols);
    return v;
}

void un_flow_change_crit(TextFile& f, std::string_view record, float& crit, bool& is_crit) {
    crit = un_line_at(f, record).f(8);
    // Both flags are only ever switched on here. A criterion of 0, a negative one or the undefined
    // value leaves them as the caller or an earlier series set them, though crit still receives
    // the value.
    if (crit > 0.0f && crit < 1.0e38f) {
        is_crit = true;
        mod_un_con::is_hydro_q_critical = true;
    }
}

}  // namespace wep::read_un_common

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(read_un_common::current_record);
}  // namespace wep
