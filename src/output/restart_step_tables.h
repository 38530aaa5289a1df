// The step-to-step states of the solvers in a restart file: what one step leaves for the next
// beyond the stages and flows (choices held with hysteresis, counts of steps, the water the
// rows owe, the step that made a choice), kept as tables of records of named fields in the
// block restart_block_step_tables (output/restart_file.h).
//
// A table is a list of records of the same fields; its owner lists each record's fields in
// one place (a field is one line of that list: its name, the value in the record, the range a
// value read may take), so that a field added to a record is a line added to its list. The
// block names every table and field it holds, with its type: a file written before a field
// was added reads into a model that has it (the field keeps its starting value), and a file
// written before the block existed has none (every record keeps its starting values).
//
//   step_field_of(name, v, lo, hi)   a field of a double, float, int32_t or bool (lo..hi the
//                       range a value read may take; bool: 0 or 1); a float field may name a
//                       marker it holds by design outside the range
//   step_time_field(name, v)   a simulation time (h) a record holds, the end of the step that
//                       made a choice: written as the run's clock gives it and read on the
//                       continued run's clock (which starts at 0 at the file's time), so that
//                       a choice of the file's step is one of the step before the continued
//                       run's first; a time not yet set (below -1e299) stays as it is
//   step_table          a table: its name (16 characters at most), the records the model has
//                       (count), each record's fields (fields(k, out), k = 1..count; it makes
//                       room for the records), and whether the run holds them yet (is_held)
//   restart_step_tables_write(w, tables, clock)   the block (clock: the end of the step whose
//                       state the file holds, h: the times are written from it)
//   restart_step_tables_read(r, end, tables)   reads such a body (ending at offset end) into
//                       the tables' records. A table or field the model does not have, a
//                       field of another type than the model's, a count of records other than
//                       the model's (a table of no records is passed over: its run had none
//                       yet), or a value outside its field's range stops the run naming the
//                       file, the block, the item and the value
//
// Layout of the block's body: I4 tables; per table C16 name, I4 records, I4 fields,
// per field C32 name and I4 type (1 R8, 2 R4, 3 I4, 4 L4), then the records' values, record
// after record, each in its fields' order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/binary_stream.h"

namespace wep {

struct step_field {
    enum class kind : int32_t { r8 = 1, r4 = 2, i4 = 3, l4 = 4 };
    const char* name = "";
    kind type = kind::r8;
    void* at = nullptr;
    double lo = 0.0, hi = 0.0;  // the range of a value read
    bool is_time = false;
    bool has_marker = false;  // a value outside the range that the field holds by design
    double marker = 0.0;
};

inline step_field step_field_of(const char* name, double& v, double lo, double hi) {
    return {name, step_field::kind::r8, &v, lo, hi, false};
}
inline step_field step_field_of(const char* name, float& v, double lo, double hi) {
    return {name, step_field::kind::r4, &v, lo, hi, false};
}
// A float field that may also hold `marker` (a value that marks none, as a section's channel
// velocity where it has no channel flow).
inline step_field step_field_of(const char* name, float& v, double lo, double hi, float marker) {
    return {name, step_field::kind::r4, &v, lo, hi, false, true, marker};
}
inline step_field step_field_of(const char* name, int32_t& v, double lo, double hi) {
    return {name, step_field::kind::i4, &v, lo, hi, false};
}
inline step_field step_field_of(const char* name, bool& v) { return {name, step_field::kind::l4, &v, 0.0, 1.0, false}; }
// The largest simulation time a record's time may hold (h): a thousand years.
inline constexpr double restart_time_limit = 1.0e7;
// A time not yet set lies below this (the records start their times at -1e300).
inline constexpr double restart_time_unset = -1.0e299;
inline step_field step_time_field(const char* name, double& v) {
    return {name, step_field::kind::r8, &v, -restart_time_limit, restart_time_limit, true};
}

struct step_table {
    std::string name;
    std::function<int32_t()> count;
    std::function<void(int32_t k, std::vector<step_field>& out)> fields;
    // whether the run holds the records now (none: always); a table the run does not hold is
    // written with no records, so that a run continued from the file keeps its starting values
    std::function<bool()> is_held;
    // the fields of a record at its starting values (none: not given); a table whose every
    // record holds them is written with no records, as one the run does not hold
    std::function<void(std::vector<step_field>& out)> start;
    // fields the records once held and no longer do, by name and type: a file written before
    // they went still holds them, and their values are passed over when it is read
    std::vector<std::pair<std::string, step_field::kind>> retired;
};

void restart_step_tables_write(BinaryWriter& w, const std::vector<step_table>& tables, double clock);
// Returns the names of the tables read with records.
std::vector<std::string> restart_step_tables_read(BinaryReader& r, std::size_t end, const std::vector<step_table>& tables);

}  // namespace wep
