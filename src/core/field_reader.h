// Fixed-column reading of the text run files.
//
//   parse_int / parse_real / parse_double / parse_logical
//       one field's text to a value; false on a malformed field
//   TextFile       sequential lines of a text file with the current line number
//   FieldCursor    takes fields of given widths from one line, left to right
//   read_real_list / read_int_list
//       a list laid out n values per line that continues on following lines
//
// Field rules: blanks in a numeric field are ignored and an all-blank field is 0;
// a real without a decimal point is a whole number (no implied decimals); E or D
// exponents (upper or lower case); an integer field holds a sign and digits only;
// a logical is true for T/t and false for F/f after an optional period, and an
// all-blank logical reads as false; a text field is exactly its width, blanks
// included. A line shorter than its layout reads as padded with blanks.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/io_error.h"

namespace wep {

bool parse_int(std::string_view field, int32_t& out);
bool parse_double(std::string_view field, double& out);
bool parse_real(std::string_view field, float& out);
bool parse_logical(std::string_view field, bool& out);

class TextFile {
public:
    TextFile() = default;
    explicit TextFile(const std::string& path) { open(path); }
    // Opens for reading; a missing or unreadable file throws IoError.
    void open(const std::string& path);
    bool is_open() const { return in_.is_open(); }
    void close() { in_.close(); }
    // Next line without its end-of-line characters; false at the end of the file.
    bool next(std::string& line);
    // Next line; throws EndOfFile at the end of the file.
    std::string line();
    long line_number() const { return line_no_; }
    const std::string& path() const { return path_; }

private:
    std::ifstream in_;
    std::string path_;
    long line_no_ = 0;
};

// Takes consecutive fields from one line. Malformed fields throw FieldError
// naming the file, line and column.
class FieldCursor {
public:
    FieldCursor(std::string_view line, std::string file = {}, long line_no = 0)
        : line_(line), file_(std::move(file)), line_no_(line_no) {}
    // Starts at the next line of f (throws EndOfFile at its end).
    explicit FieldCursor(TextFile& f);

    int32_t i(int w);
    float f(int w);
    double d(int w);
    bool l(int w);
    std::string a(int w);   // exactly w characters, blanks included
    void skip(int w) { pos_ += w; }
    int column() const { return pos_ + 1; }
    const std::string& line() const { return line_; }

private:
    std::string_view take(int w);
    // The next field of width w as parse reads it; a field it refuses stops at its column.
    template <class T>
    T typed(int w, bool (*parse)(std::string_view, T&));
    [[noreturn]] void fail(std::string_view text) const;
    std::string line_;
    std::string file_;
    long line_no_;
    int pos_ = 0;
};

// n values laid out `per_line` fields of width w per line; continues on as many lines as needed.
std::vector<float> read_real_list(TextFile& f, long n, int per_line, int w);
std::vector<double> read_double_list(TextFile& f, long n, int per_line, int w);
std::vector<int32_t> read_int_list(TextFile& f, long n, int per_line, int w);

}  // namespace wep
