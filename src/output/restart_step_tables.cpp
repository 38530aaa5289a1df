// The step-to-step states of the solvers in a restart file. See the header.
#include "output/restart_step_tables.h"

#include <cmath>
#include <cstring>

#include "core/text.h"
#include "output/restart_file.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

// Both widths are part of the file's format, and writer and reader share them. One field's heading
// takes 32 + 4 = 36 bytes, the figure the reader uses to bound the field count.
constexpr std::size_t table_name_bytes = 16;
constexpr std::size_t field_name_bytes = 32;

// A logical counts as 4 bytes because it is read back as a whole I4 word.
std::size_t value_bytes(step_field::kind t) { return t == step_field::kind::r8 ? 8 : 4; }

// the place in a table's field map of a field the records no longer hold (step_table::retired)
constexpr int retired_field = -2;

const char* type_text(step_field::kind t) {
    switch (t) {
        case step_field::kind::r8: return "R8";
        case step_field::kind::r4: return "R4";
        case step_field::kind::i4: return "I4";
        case step_field::kind::l4: return "L4";
    }
    return "?";
}

std::string where_block() { return "block " + rtrim(std::string(restart_block_step_tables)); }

// A table, field or count of the block that this model does not have.
[[noreturn]] void does_not_fit(const BinaryReader& r, const std::string& item, const std::string& what) {
    // Callers rely on this not returning: the reader uses the table pointer straight after the
    // test that ends here.
    mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
                          where_block() + ", " + item + " (" + what + ")",
                          "Please recreate the Restart file with the current data", "Program execution halted"});
}

void write_value(BinaryWriter& b, const step_field& f, double clock) {
    switch (f.type) {
        case step_field::kind::r8: {
            double v = *static_cast<const double*>(f.at);
            // With clock 24, a stored time of 30 is written as 6. A time at or below the unset
            // mark is written unshifted, so that the reader still recognises it.
            if (f.is_time && v > restart_time_unset) v -= clock;  // on the clock of a run continued from the file
            b.r8(v);
            break;
        }
        case step_field::kind::r4: b.r4(*static_cast<const float*>(f.at)); break;
        case step_field::kind::i4: b.i4(*static_cast<const int32_t*>(f.at)); break;
        case step_field::kind::l4: b.l4(*static_cast<const bool*>(f.at)); break;
    }
}

// Reads one value of the file's type into the model's field f, checked against its range.
void read_value(BinaryReader& r, const step_field& f, const std::string& item) {
    // A double holds every R4 and I4 value exactly, so one range test serves all four types.
    double v = 0.0;
    switch (f.type) {
        case step_field::kind::r8: v = r.r8(); break;
        case step_field::kind::r4: v = r.r4(); break;
        case step_field::kind::i4: v = r.i4(); break;
        case step_field::kind::l4: {
            const int32_t w = r.i4();
            // a logical as the writer leaves it: all bits set or none
            if (w != 0 && w != -1)
                restart_check_value(r, where_block(), item + " (a logical: 0 or -1)", w, 0.5);
            // The range test below therefore sees 0 or 1 for a logical, not the file's -1.
            v = w != 0 ? 1.0 : 0.0;
            break;
        }
    }
    // An unset time or the field's marker may lie outside lo to hi and is still accepted. A NaN
    // fails these comparisons and minus infinity fails the -1.0e300 bound, so a damaged time does
    // not pass as unset.
    const bool is_unset = (f.is_time && v <= restart_time_unset && v >= -1.0e300) || (f.has_marker && v == f.marker);
    if (!is_unset && !(std::isfinite(v) && v >= f.lo && v <= f.hi)) {
        if (!std::isfinite(v)) restart_check_value(r, where_block(), item, v);
        mod_writ::error_stop({"FONT= RED LARGE", "ERROR with Restart File", "FONT= RED", "",
                              "The restart file " + r.name() + " holds a value this model cannot take:",
                              where_block() + ", " + item + " = " + g7_text(v) + " (its range is " + g7_text(f.lo) +
                                  " to " + g7_text(f.hi) + ")",
                              "Please recreate the Restart file with the current data", "Program execution halted"});
    }
    // The model's own variable is overwritten only here, after the value has passed.
    switch (f.type) {
        case step_field::kind::r8: *static_cast<double*>(f.at) = v; break;
        case step_field::kind::r4: *static_cast<float*>(f.at) = static_cast<float>(v); break;
        case step_field::kind::i4: *static_cast<int32_t*>(f.at) = static_cast<int32_t>(v); break;
        case step_field::kind::l4: *static_cast<bool*>(f.at) = v != 0.0; break;
    }
}

}  // namespace

// Whether record k of t holds the values of its start (the fields start gives).
bool is_at_start(const step_table& t, int32_t k, const std::vector<step_field>& start) {
    std::vector<step_field> f;
    t.fields(k, f);
    if (f.size() != start.size()) return false;
    for (std::size_t j = 0; j < f.size(); ++j) {
        // The comparison is of the bytes that would be written, so a NaN matches an identical NaN
        // while -0.0 differs from 0.0. Fields are paired by position, so start must give them in
        // the order of the records. Clock 0 leaves times unshifted.
        BinaryWriter a, b;
        write_value(a, f[j], 0.0);
        write_value(b, start[j], 0.0);
        if (a.buffer() != b.buffer()) return false;
    }
    return true;
}

void restart_step_tables_write(BinaryWriter& w, const std::vector<step_table>& tables, double clock) {
    restart_write_block(w, restart_block_step_tables, [&](BinaryWriter& b) {
        b.i4(static_cast<int32_t>(tables.size()));
        std::vector<step_field> fields;
        for (const step_table& t : tables) {
            // A table without an is_held test counts as held; one whose test fails is written as a
            // heading with no records.
            int32_t n = !t.is_held || t.is_held() ? std::max(t.count(), 0) : 0;
            // When every record still equals its start, the values are left out and the reader
            // keeps the model's starting values. A single differing record causes all of them to
            // be written.
            if (n > 0 && t.start) {
                std::vector<step_field> start;
                t.start(start);
                bool all = true;
                for (int32_t k = 1; k <= n && all; ++k) all = is_at_start(t, k, start);
                if (all) n = 0;
            }
            fields.clear();
            // Record 1 supplies the field headings for the whole table. The values carry no names,
            // so every record must give the same fields in the same order.
            if (n > 0) t.fields(1, fields);
            b.text(t.name, table_name_bytes);
            // Three records of one R8 and one I4 take 16 + 4 + 4 bytes of heading, 2 x 36 of field
            // headings and 3 x 12 of values, 132 in all.
            b.i4(fields.empty() ? 0 : n);
            b.i4(static_cast<int32_t>(fields.size()));
            for (const step_field& f : fields) {
                b.text(f.name, field_name_bytes);
                // The enum's number goes into the file, so renumbering the kinds would make
                // existing files misread.
                b.i4(static_cast<int32_t>(f.type));
            }
            if (fields.empty()) continue;
            for (int32_t k = 1; k <= n; ++k) {
                fields.clear();
                t.fields(k, fields);
                for (const step_field& f : fields) write_value(b, f, clock);
            }
        }
    });
}

// Expects r at the start of the block's body and end as the offset just past it. The returned
// names are the tables whose values were read; a table given by heading alone is not among them.
std::vector<std::string> restart_step_tables_read(BinaryReader& r, std::size_t end, const std::vector<step_table>& tables) {
    std::vector<std::string> read;
    const int32_t n_tables = r.i4();
    if (n_tables < 0 || n_tables > static_cast<int32_t>(tables.size()) + 1024)
        does_not_fit(r, "tables = " + std::to_string(n_tables), "the model has " + std::to_string(tables.size()));
    // Holds tables without records too, so a repeat is caught even when the first was empty.
    std::vector<std::string> seen;
    for (int32_t ti = 0; ti < n_tables; ++ti) {
        const std::string name = rtrim(r.text(table_name_bytes));
        const int32_t n_rec = r.i4(), n_fld = r.i4();
        const step_table* t = nullptr;
        for (const step_table& c : tables)
            if (c.name == name) t = &c;
        if (!t) does_not_fit(r, "table \"" + name + "\"", "not a table of this model");
        for (const std::string& s : seen)
            if (s == name) does_not_fit(r, "table \"" + name + "\"", "given twice");
        seen.push_back(name);
        const int32_t model_rec = std::max(t->count(), 0);
        // Tested before the lists below are sized from the count: with 360 bytes left, at most 10
        // fields can follow.
        if (n_fld < 0 || static_cast<std::size_t>(n_fld) > (end - r.offset()) / (field_name_bytes + 4))
            does_not_fit(r, "table \"" + name + "\", fields = " + std::to_string(n_fld), "more than the block holds");
        // the model's fields of a record, by the file's field order (a field the file does not
        // hold keeps its starting value)
        std::vector<step_field> model;
        if (model_rec > 0) t->fields(1, model);
        // -1 marks a field not yet matched; otherwise the entry is an index into the model's
        // fields, or retired_field.
        std::vector<int> of_file(static_cast<std::size_t>(n_fld), -1);
        std::vector<step_field::kind> types(static_cast<std::size_t>(n_fld));
        std::size_t record_bytes = 0;
        for (int32_t j = 0; j < n_fld; ++j) {
            const std::string fname = rtrim(r.text(field_name_bytes));
            const int32_t type = r.i4();
            if (type < 1 || type > 4)
                does_not_fit(r, "table \"" + name + "\", type of field \"" + fname + "\" = " + std::to_string(type),
                             "1 to 4");
            types[static_cast<std::size_t>(j)] = static_cast<step_field::kind>(type);
            // Retired fields count as well, since their values still take up room in each record.
            record_bytes += value_bytes(types[static_cast<std::size_t>(j)]);
            for (std::size_t m = 0; m < model.size(); ++m)
                if (fname == model[m].name) of_file[static_cast<std::size_t>(j)] = static_cast<int>(m);
            // A live field of the same name takes precedence, and a retired one must also match in
            // type.
            for (const auto& [retired_name, retired_type] : t->retired)
                if (of_file[static_cast<std::size_t>(j)] < 0 && fname == retired_name &&
                    types[static_cast<std::size_t>(j)] == retired_type)
                    of_file[static_cast<std::size_t>(j)] = retired_field;
            const int m = of_file[static_cast<std::size_t>(j)];
            if (m == retired_field) continue;
            // Without model records there are no field names to compare with, so an unknown field
            // passes here; the record count test below still stops a table that brings values.
            if (m < 0 && model_rec > 0)
                does_not_fit(r, "table \"" + name + "\", field \"" + fname + "\"", "not a field of this model's records");
            if (m >= 0 && model[static_cast<std::size_t>(m)].type != types[static_cast<std::size_t>(j)])
                does_not_fit(r, "table \"" + name + "\", field \"" + fname + "\" of type " +
                                    type_text(types[static_cast<std::size_t>(j)]),
                             "this model's is " + std::string(type_text(model[static_cast<std::size_t>(m)].type)));
        }
        // Zero also stands for a table that was not held or was wholly at its start. This must
        // come before the count test, which would refuse it for a model with records.
        if (n_rec == 0) continue;  // the run that wrote the file had no such records yet
        // The model's count is never negative, so this also refuses a negative count before it is
        // used as a size.
        if (n_rec != model_rec)
            does_not_fit(r, "table \"" + name + "\", records = " + std::to_string(n_rec),
                         "the model has " + std::to_string(model_rec));
        if (record_bytes * static_cast<std::size_t>(n_rec) > end - r.offset())
            does_not_fit(r, "table \"" + name + "\", records = " + std::to_string(n_rec), "more than the block holds");
        for (int32_t k = 1; k <= n_rec; ++k) {
            model.clear();
            // Fetched anew because each record's fields point at its own storage; the map built
            // from record 1 serves them all.
            t->fields(k, model);
            for (int32_t j = 0; j < n_fld; ++j) {
                if (of_file[static_cast<std::size_t>(j)] == retired_field) {
                    // The bytes must still be passed over, or each later value would be read from
                    // the wrong place.
                    r.skip(value_bytes(types[static_cast<std::size_t>(j)]));
                    continue;
                }
                // The index cannot be -1 here: the model has records, so an unmatched field has
                // already stopped the run.
                step_field f = model[static_cast<std::size_t>(of_file[static_cast<std::size_t>(j)])];
                const std::string item = name + " record " + std::to_string(k) + ", " + f.name;
                read_value(r, f, item);  // (a time is on the continued run's clock already)
            }
        }
        read.push_back(name);
    }
    return read;
}

}  // namespace wep
