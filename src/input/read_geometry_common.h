// Helpers shared by the readers of the geometry/plan run file and of the opening
// records of the unsteady-flow run file.
//
//   record(f, block, read)         one line of f through a FieldCursor; a malformed field
//                                  stops the run with `block` plus the file position
//   reals/doubles/ints(f, n, per_line, w, block)
//                                  a list of n values laid out per_line fields a line;
//                                  n < 1 reads nothing
//   reals_min1 / ints_min1         the same, but n < 1 still consumes one line
//   profile_values(f, num_prof, a, k, block, values, structure)
//                                  one value per profile (reals_min1, 10 fields of 8 a
//                                  line) into column k of a (profiles x structures)
//   split_pairs(v, n, first, second)
//                                  n (first, second) pairs of a value list into
//                                  first(1..n) and second(1..n)
//   label(f)                       a label line, read and not interpreted
//   check_room(f, v, lo, hi, block, what)
//                                  a count or index read from f must lie in lo..hi before
//                                  anything is stored with it; otherwise the run stops
//                                  with `block` and a line naming the file, the line and
//                                  the value (`line` when the value came from an earlier line)
//   next_number(f, count, hi, block, what)
//                                  the number of the next record of a list counted in
//                                  `count`: checked like check_room against 1..hi, then counted
//   check_at_most(f, v, hi, block, what)
//                                  an iteration or trial limit must not lie above hi
//   check_coordinate(f, v, limit, block, what)
//                                  an elevation or station must be a number of magnitude at
//                                  most `limit` (elevation_limit, station_limit) before the
//                                  hydraulics compute with it in single precision
//   check_within(f, v, lo, hi, block, what)
//                                  a real (a coefficient, a dimension) must be a number in
//                                  lo..hi
//   error_block(msg, rs, reach)    the usual three-line block of a node reader
//   plan_stop_block(msg)           the one-line block of the plan-header readers
//   geo_file(job) / un_file(job)   the open text readers of units job.unit_geo / unit_un
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/field_reader.h"
#include "input/read_support.h"
#include "state/node.h"

namespace wep::geo_read {

using Block = std::vector<std::string>;

// The message block of a stop, built only when the run stops: a block the caller built, or
// the usual three-line block of a node reader (error_block) from its message, river station
// and reach. A reader checks every field it reads, and nearly every check passes, so the
// block of a node's checks is not built for each of them.
class BlockRef {
public:
    BlockRef(const Block& b) : built_(&b) {}  // NOLINT: a built block stands for itself
    explicit BlockRef(std::string_view msg, std::string_view rs, std::string_view reach)
        : msg_(msg), rs_(rs), reach_(reach) {}
    Block lines() const;

private:
    const Block* built_ = nullptr;
    std::string_view msg_, rs_, reach_;
};

template <class Read>
decltype(auto) read_or_stop(const BlockRef& block, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const EndOfFile& e) {
        read_support::stop_on_io_error(e);
    } catch (const FieldError& e) {
        read_support::stop_on_field_error(block.lines(), e);
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

template <class Read>
void record(TextFile& f, const BlockRef& block, Read&& read) {
    read_or_stop(block, [&] {
        FieldCursor c(f);
        read(c);
    });
}

std::vector<float> reals(TextFile& f, long n, int per_line, int w, const BlockRef& block);
std::vector<double> doubles(TextFile& f, long n, int per_line, int w, const BlockRef& block);
std::vector<int32_t> ints(TextFile& f, long n, int per_line, int w, const BlockRef& block);
std::vector<float> reals_min1(TextFile& f, long n, int per_line, int w, const BlockRef& block);
std::vector<double> doubles_min1(TextFile& f, long n, int per_line, int w, const BlockRef& block);

// Pair k of v (v[2k-2], v[2k-1]) into first(k) and second(k), k = 1..n.
template <class First, class Second>
void split_pairs(const std::vector<float>& v, int32_t n, First& first, Second& second) {
    for (int32_t k = 1; k <= n; ++k) {
        first(k) = v[2 * (k - 1)];
        second(k) = v[2 * (k - 1) + 1];
    }
}

// One value per profile into a(1..num_prof, k). With profiles, num_prof and k are first
// checked against a's extents ("profile count of the <values>", "<structure> of the
// <values>"); with none, one line is still consumed.
void profile_values(TextFile& f, int32_t num_prof, Array2<float>& a, int32_t k, const BlockRef& block,
                    std::string_view values, std::string_view structure);

// A label line; only an end of file can stop here.
void label(TextFile& f);

// The run stops unless lo <= v <= hi. `line` names the line the value was read from when
// it is not the line read last.
void check_room(const TextFile& f, long v, long lo, long hi, const BlockRef& block, std::string_view what,
                long line = -1);

// The number of the next record of a list whose records so far are counted in `count`:
// the run stops unless count + 1 lies in 1..hi (the room of the list); otherwise count
// goes up by one and its new value is returned.
int32_t next_number(const TextFile& f, int32_t& count, long hi, const BlockRef& block, std::string_view what);

// The largest iteration or trial limit the geometry file may give the standard step or a
// structure's flow split. Each such limit sets the work of one evaluation, which the
// unsteady run repeats at every iteration of every step: a damaged field near 10^8 would
// make the run practically endless; plans ask for a few dozen.
inline constexpr long trial_limit = 1000;

// The run stops when the limit v lies above hi (values at or below 0 select a default).
void check_at_most(const TextFile& f, long v, long hi, const BlockRef& block, std::string_view what);

// The run stops with `block` and " File <f>, line <n>: <what>".
// `line` names the line when it is not the line read last.
[[noreturn]] void stop_at(const TextFile& f, const BlockRef& block, const std::string& what, long line = -1);

// The run stops unless v is a number at or above 0 (a length, a roughness value).
void check_not_negative(const TextFile& f, float v, const BlockRef& block, std::string_view what);

// The largest magnitudes of an elevation and of a station (feet) that can be right: no
// ground or crest lies 1,000,000 ft (305 km) above or below a datum, and no structure or
// section is 100,000,000 ft (30,480 km) long. Beyond them the single-precision hydraulics
// lose the depths in the round-off of the elevations (a water depth of a few feet on a
// crest at 1e30 is no number at all).
inline constexpr float elevation_limit = 1.0e6f;
inline constexpr float station_limit = 1.0e8f;

// The run stops unless v is a number of magnitude at most `limit`.
void check_coordinate(const TextFile& f, float v, float limit, const BlockRef& block, std::string_view what,
                      long line = -1);

// The run stops unless v is a number in lo..hi: " File <f>, line <n>: <what> <v> is not
// within <lo> to <hi>".
void check_within(const TextFile& f, float v, float lo, float hi, const BlockRef& block, std::string_view what,
                  long line = -1);

// The largest weir coefficient (ft^0.5/s, the unit of the run files) that can be right. The
// free flow over a crest, Q = C L H^1.5, cannot exceed the flow of the whole head turned
// into velocity over the whole head, sqrt(2g) L H^1.5 (C = 8.02); plans use 2.5 to 4. A
// coefficient beyond 20 is no weir, and near 1e38 it overflows the flow into NaN.
inline constexpr float weir_coef_limit = 20.0f;

// The largest loss coefficient (contraction, expansion, minor loss: velocity heads lost) that
// can be right: plans use 0 to 1 for contraction and expansion and a few velocity heads for
// the minor losses; 100 velocity heads is no loss of a reach, and beyond it the loss terms
// of the momentum rows overwhelm the solution.
inline constexpr float loss_coef_limit = 100.0f;

Block error_block(std::string_view msg, std::string_view rs, std::string_view reach);
inline Block plan_stop_block(std::string_view msg) { return {std::string(msg)}; }

// " <what> at line N of <file>: <value> outside lo..hi" for reports of a capacity.
std::string room_line(const TextFile& f, long v, long lo, long hi, std::string_view what, long line = -1);

TextFile& geo_file(const job_c& job);
TextFile& un_file(const job_c& job);

// Integer written right-justified in w columns (Fortran Iw).
std::string iw(long v, int w);

}  // namespace wep::geo_read
