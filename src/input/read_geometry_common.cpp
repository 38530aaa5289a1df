// Helpers shared by the readers of the geometry/plan run file.
#include "input/read_geometry_common.h"

#include <cmath>
#include <sstream>

#include "core/fortran_format.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"

namespace wep::geo_read {

// Reads value lists from the run files and checks the numbers taken from them, ending the run with
// a readable message when something is wrong. The list readers pass through read_or_stop, which
// turns a malformed field into a stop carrying the caller's message block. The checks return at
// once for a good value; on failure they build the block through BlockRef, append one line with
// file, line number and value, and call error_stop. Code after a check can therefore rely on the
// value being in range.
std::vector<float> reals(TextFile& f, long n, int per_line, int w, const BlockRef& block) {
    return read_or_stop(block, [&] { return read_real_list(f, n, per_line, w); });
}
std::vector<double> doubles(TextFile& f, long n, int per_line, int w, const BlockRef& block) {
    return read_or_stop(block, [&] { return read_double_list(f, n, per_line, w); });
}
std::vector<int32_t> ints(TextFile& f, long n, int per_line, int w, const BlockRef& block) {
    return read_or_stop(block, [&] { return read_int_list(f, n, per_line, w); });
}
// An empty list still occupies one line in the file. Without reading it, the next record would
// start one line too early. The result is then empty, so callers must not index it.
std::vector<float> reals_min1(TextFile& f, long n, int per_line, int w, const BlockRef& block) {
    if (n < 1) {
        record(f, block, [](FieldCursor&) {});
        return {};
    }
    return reals(f, n, per_line, w, block);
}

void profile_values(TextFile& f, int32_t num_prof, Array2<float>& a, int32_t k, const BlockRef& block,
                    std::string_view values, std::string_view structure) {
    // The extents matter just when something is stored; without profiles the loop below does not
    // run and k is not used.
    if (num_prof > 0) {
        check_room(f, num_prof, 0, a.ubound(1), block, "profile count of the " + std::string(values));
        check_room(f, k, 1, a.ubound(2), block, std::string(structure) + " of the " + std::string(values));
    }
    const auto v = reals_min1(f, num_prof, 10, 8, block);
    for (int32_t p = 1; p <= num_prof; ++p) a(p, k) = v[p - 1];
}
std::vector<double> doubles_min1(TextFile& f, long n, int per_line, int w, const BlockRef& block) {
    if (n < 1) {
        record(f, block, [](FieldCursor&) {});
        return {};
    }
    return doubles(f, n, per_line, w, block);
}

// Drops the text but advances the file, so that the next record starts on the data line and not on
// the label.
void label(TextFile& f) {
    read_support::read_guarded([&] { return f.line(); });
}

std::string room_line(const TextFile& f, long v, long lo, long hi, std::string_view what, long line) {
    return " File " + f.path() + ", line " + std::to_string(line >= 0 ? line : f.line_number()) + ": " +
           std::string(what) + " " +
           std::to_string(v) + " outside the room " + std::to_string(lo) + " to " + std::to_string(hi);
}

void check_room(const TextFile& f, long v, long lo, long hi, const BlockRef& block, std::string_view what,
                long line) {
    // Both ends are allowed. If hi is below lo, as for an index from 1 into an array with upper
    // bound 0, every value stops the run.
    if (v >= lo && v <= hi) return;
    Block lines = block.lines();
    lines.push_back(room_line(f, v, lo, hi, what, line));
    mod_writ::error_stop(lines);
}

// The check precedes the increment, so the returned number is a valid index from 1. With 25
// counted and hi = 25, the candidate 26 stops the run.
int32_t next_number(const TextFile& f, int32_t& count, long hi, const BlockRef& block, std::string_view what) {
    check_room(f, static_cast<long>(count) + 1, 1, hi, block, what);
    return ++count;
}

void check_not_negative(const TextFile& f, float v, const BlockRef& block, std::string_view what) {
    // Written as a test for the good case, so that NaN, which fails every comparison, also reaches
    // the stop.
    if (v >= 0.0f) return;
    Block lines = block.lines();
    lines.push_back(" File " + f.path() + ", line " + std::to_string(f.line_number()) + ": " + std::string(what) + " " +
                    std::to_string(v) + " is negative");
    mod_writ::error_stop(lines);
}

void stop_at(const TextFile& f, const BlockRef& block, const std::string& what, long line) {
    Block lines = block.lines();
    lines.push_back(" File " + f.path() + ", line " + std::to_string(line >= 0 ? line : f.line_number()) + ": " + what);
    mod_writ::error_stop(lines);
}

void check_at_most(const TextFile& f, long v, long hi, const BlockRef& block, std::string_view what) {
    if (v <= hi) return;
    Block lines = block.lines();
    lines.push_back(" File " + f.path() + ", line " + std::to_string(f.line_number()) + ": " + std::string(what) + " " +
                    std::to_string(v) + " above " + std::to_string(hi));
    mod_writ::error_stop(lines);
}

// The range is symmetric and includes both ends, so a limit of 1e6 accepts -1e6 and 1e6.
void check_coordinate(const TextFile& f, float v, float limit, const BlockRef& block, std::string_view what,
                      long line) {
    check_within(f, v, -limit, limit, block, what, line);
}

void check_within(const TextFile& f, float v, float lo, float hi, const BlockRef& block, std::string_view what,
                  long line) {
    if (v >= lo && v <= hi) return;   // false for NaN too
    Block lines = block.lines();
    // A stream writes a huge value compactly, such as 1e+30, where std::to_string would write out
    // all 31 digits.
    std::ostringstream t;
    t << " File " << f.path() << ", line " << (line >= 0 ? line : f.line_number()) << ": " << what << " " << v
      << " is not within " << lo << " to " << hi;
    lines.push_back(t.str());
    mod_writ::error_stop(lines);
}

// Returns a copy, so a check can append its own line without changing the caller's block. The
// block or texts behind the reference must still be alive at this point, since BlockRef only
// points to them.
Block BlockRef::lines() const {
    return built_ ? *built_ : error_block(msg_, rs_, reach_);
}

Block error_block(std::string_view msg, std::string_view rs, std::string_view reach) {
    return {std::string(msg), read_support::location_line(rs, reach), std::string(read_support::review_line)};
}

TextFile& geo_file(const job_c& job) {
    // The return type is spelled out because a lambda would otherwise deduce TextFile by value
    // instead of a reference to the unit's open reader.
    return read_support::read_guarded([&]() -> TextFile& { return units::get(job.unit_geo).text_in(); });
}
TextFile& un_file(const job_c& job) {
    return read_support::read_guarded([&]() -> TextFile& { return units::get(job.unit_un).text_in(); });
}

std::string iw(long v, int w) { return fmt::I(v, w); }

}  // namespace wep::geo_read
