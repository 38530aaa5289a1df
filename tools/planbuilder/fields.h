// Fixed-column fields of the text run files, as a writer puts them.
//
//   int_field(v, w)     integer right-justified in w columns
//   real_field(v, w)    real right-justified in w columns, the most digits that fit
//                       (fixed point when it fits, else an E exponent)
//   logical_field(b, w) "T" or "F" right-justified in w columns
//   text_field(s, w)    s left-justified, blank-padded (cut) to w columns
//   Line                builds one line field by field
//   Lines               a text file as a list of lines; values(...) writes a run-on list
//                       of fields, so many per line, the way the readers take lists
#pragma once

#include <string>
#include <vector>

namespace wep::planbuilder {

std::string int_field(long long v, int w = 8);
std::string real_field(double v, int w = 8);
std::string logical_field(bool b, int w = 8);
std::string text_field(const std::string& s, int w);

class Line {
public:
    Line& i(long long v, int w = 8) { s_ += int_field(v, w); return *this; }
    Line& r(double v, int w = 8) { s_ += real_field(v, w); return *this; }
    Line& l(bool b, int w = 8) { s_ += logical_field(b, w); return *this; }
    Line& t(const std::string& v, int w) { s_ += text_field(v, w); return *this; }
    Line& blank(int w) { s_ += std::string(static_cast<std::size_t>(w), ' '); return *this; }
    // Value of a labelled line: the label in columns 1-26, values from column 27.
    static Line labelled(const std::string& label) { Line l; l.t(label, 26); return l; }
    std::string str() const;  // trailing blanks dropped
private:
    std::string s_;
};

class Lines {
public:
    void add(const std::string& s) { lines_.push_back(s); }
    void add(const Line& l) { lines_.push_back(l.str()); }
    // A list of reals, `per_line` fields of width w to a line; an empty list is one empty line.
    void reals(const std::vector<double>& v, int per_line = 10, int w = 8);
    void ints(const std::vector<long long>& v, int per_line = 10, int w = 8);
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;  // lines joined with '\n', a final newline
private:
    std::vector<std::string> lines_;
};

}  // namespace wep::planbuilder
