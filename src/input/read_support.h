// Shared conventions of the readers of the text run files: the message block of
// an error stop, and turning a failed read into the failure path.
//
//   review_line                 " Review your data at this location for completeness and consistency"
//   location_line(rs, reach)    " at river station <rs, 8> in reach <reach, 16>"
//   position_line(e)            the line naming the file, line and column of a failed read
//   stop_on_io_error(e)         the failure path for an end of file, failed open or unreadable
//                               item with no message block of its own: one or two lines naming
//                               the file (and line), the red failure ending, RunStop(1)
//   read_or_stop(block, read)   runs a read; a malformed field stops the run with the reader's
//                               message block plus the position line; an end of file or other
//                               file failure goes to stop_on_io_error
//   read_guarded(read)          runs a read that has no message block of its own
//   lines_left(f)               lines of f not read yet
//   count_room(f, per_line)     the largest count of items laid out per_line a line (a count
//                               of 0 items still taking a line) that the rest of f can hold;
//                               a count that sizes an allocation is checked against it first
//
// Field semantics (blanks ignored, no implied decimals, E/D exponents, logicals
// T/F after an optional period, short lines padded) live in core/field_reader.h.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/field_reader.h"
#include "core/io_error.h"
#include "services/mod_writ.h"

namespace wep::read_support {

inline constexpr std::string_view review_line =
    " Review your data at this location for completeness and consistency";

std::string location_line(std::string_view rs, std::string_view reach);
std::string position_line(const IoError& e);

long lines_left(const TextFile& f);
long count_room(const TextFile& f, long per_line);

[[noreturn]] void stop_on_io_error(const IoError& e);
[[noreturn]] void stop_on_field_error(std::vector<std::string> block, const IoError& e);

template <class Read>
decltype(auto) read_or_stop(const std::vector<std::string>& block, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const EndOfFile& e) {
        stop_on_io_error(e);
    } catch (const FieldError& e) {
        stop_on_field_error(block, e);
    } catch (const IoError& e) {
        stop_on_io_error(e);
    }
}

template <class Read>
decltype(auto) read_guarded(Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const IoError& e) {
        stop_on_io_error(e);
    }
}

}  // namespace wep::read_support
