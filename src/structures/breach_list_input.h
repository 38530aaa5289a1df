// Free-format ("list-directed") reading of the breach model's card and side files.
//
//   ListInput::open(path, shown)  reads a whole file read-only (never creates it); a
//                                 missing or unreadable file stops the run naming `shown`
//   ListInput::fail(line, what)   the failure path for a bad value or a short file
//   ListRead                      one read statement: starts at the beginning of a line,
//                                 takes values across lines, ends at a slash; what stands
//                                 after its last value on the last line used is ignored
//
// Value rules: values are separated by blanks or one comma; two commas with nothing
// between give a null value (the variable keeps its contents); a slash ends the statement
// (the remaining variables keep their contents); an integer has no decimal point or
// exponent; a real takes decimal or exponent form (E or D); a text is quoted with
// apostrophes or quotation marks (a doubled quote stands for one) or ends at the first
// blank, comma or slash. A repeat count (r*value) is not accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wep {

class ListInput {
public:
    ListInput(std::vector<std::string> lines, std::string shown_name);
    static ListInput open(const std::string& path, const std::string& shown_name);

    std::size_t line_count() const { return lines_.size(); }
    const std::string& line(std::size_t i) const { return lines_[i]; }
    const std::string& name() const { return name_; }
    // An upper bound on the number of values the file can hold (for checking counts).
    std::size_t value_capacity() const { return chars_ / 2 + 1; }
    [[noreturn]] void fail(std::size_t line, const std::string& what) const;

private:
    std::vector<std::string> lines_;
    std::string name_;
    std::size_t chars_ = 0;
};

class ListRead {
public:
    // A read statement from the start of line `line` (0-based). With `one_line` the
    // values must stand on that line: running past its end is a bad value.
    ListRead(const ListInput& in, std::size_t line, bool one_line = false);

    // Each returns false once a slash has ended the statement (the variable unchanged).
    // A null value also leaves the variable unchanged and returns true.
    bool get(int32_t& v);
    bool get(float& v);
    bool get_text(std::string& v);
    // The line after the last line this statement used.
    std::size_t next_line() const { return line_ + 1; }
    // Whether the last get met a value (not a slash or a null).
    bool got_value() const { return got_; }

private:
    enum class item { value, null, slash };
    item next(std::string& text);
    item take(std::string& text);  // next, once the statement has not ended
    // A value of the number type read into v; a bad value stops the run naming what it is not.
    template <class T>
    bool get_number(T& v, const char* what);

    const ListInput& in_;
    std::size_t line_;
    std::size_t pos_ = 0;
    bool one_line_;
    bool comma_ok_ = false;  // a comma after a value is its separator, not a null
    bool ended_ = false;     // a slash has ended the statement
    bool got_ = false;
};

// A text read as a keyword: the first item of line `line`. Empty when the line holds no
// readable text (a slash, a null or an unterminated quote first).
std::string list_first_text(const std::string& line);

}  // namespace wep
