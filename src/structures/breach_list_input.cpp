// Free-format reading of the breach model's card and side files.
#include "structures/breach_list_input.h"

#include <charconv>
#include <fstream>
#include <system_error>
#include <type_traits>

#include "services/mod_writ.h"

namespace wep {

namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

// A quoted text from s[pos] (the opening quote); pos moves past the closing quote.
// Returns false when the quote is not closed on the line.
bool quoted(const std::string& s, std::size_t& pos, std::string& out) {
    // A doubled quote inside the text stands for one quote character, so 'it''s' yields it's. On
    // failure pos is left at the opening quote.
    const char q = s[pos];
    out.clear();
    std::size_t i = pos + 1;
    while (i < s.size()) {
        if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q) {
                out.push_back(q);
                i += 2;
                continue;
            }
            pos = i + 1;
            return true;
        }
        out.push_back(s[i++]);
    }
    return false;
}

// Stops at the delimiter without consuming it, so next() still sees the comma or slash. An
// unquoted a/b therefore yields only a.
std::string plain(const std::string& s, std::size_t& pos) {
    const std::size_t b = pos;
    while (pos < s.size() && !is_blank_char(s[pos]) && s[pos] != ',' && s[pos] != '/') ++pos;
    return s.substr(b, pos - b);
}

}  // namespace

ListInput::ListInput(std::vector<std::string> lines, std::string shown_name)
    : lines_(std::move(lines)), name_(std::move(shown_name)) {
    // The extra one per line accounts for the line end that getline removed.
    for (const auto& l : lines_) chars_ += l.size() + 1;
}

ListInput ListInput::open(const std::string& path, const std::string& shown_name) {
    std::ifstream f(path, std::ios::in);  // read-only: a missing file is not created
    if (!f) mod_writ::error_stop({"Could not open the breach model file " + shown_name});
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(f, l)) lines.push_back(l);
    // The loop ends both at the end of the file and on a read error; bad() singles out the latter,
    // so a partly read file is not accepted.
    if (f.bad()) mod_writ::error_stop({"Could not read the breach model file " + shown_name});
    return ListInput(std::move(lines), shown_name);
}

void ListInput::fail(std::size_t line, const std::string& what) const {
    // Lines are indexed from 0 inside and reported from 1.
    mod_writ::error_stop({"Error reading the breach model file " + name_,
                          "line " + std::to_string(line + 1) + ": " + what});
}

ListRead::ListRead(const ListInput& in, std::size_t line, bool one_line) : in_(in), line_(line), one_line_(one_line) {}

ListRead::item ListRead::next(std::string& text) {
    for (;;) {
        // Running out of lines is reported against the last existing line, or index 0 for an empty
        // file, where subtracting one would wrap around.
        if (line_ >= in_.line_count()) in_.fail(in_.line_count() - (in_.line_count() > 0 ? 1 : 0), "the file ends before the values are complete");
        const std::string& s = in_.line(line_);
        while (pos_ < s.size() && is_blank_char(s[pos_])) ++pos_;
        // Values may continue on following lines unless the reader is bound to one line. comma_ok_
        // survives the move, so a comma opening the next line can still close the previous value.
        if (pos_ >= s.size()) {
            if (one_line_) in_.fail(line_, "these values must stand on the line of their keyword");
            ++line_;
            pos_ = 0;
            continue;
        }
        const char c = s[pos_];
        if (c == ',') {
            ++pos_;
            // The first comma after a value only separates it; a further one marks an omitted
            // value. Thus 5,,7 reads as 5, null, 7.
            if (comma_ok_) {
                comma_ok_ = false;
                continue;
            }
            return item::null;
        }
        // The slash is not consumed. take() records it in ended_, and later requests then return
        // at once without reading on.
        if (c == '/') return item::slash;
        comma_ok_ = true;
        if (is_quote(c)) {
            if (!quoted(s, pos_, text)) in_.fail(line_, "a quoted text is not closed");
            return item::value;
        }
        text = plain(s, pos_);
        // Repeat counts such as 3*0.5 are refused rather than expanded; a quoted text may contain
        // an asterisk, since it has returned above.
        if (text.find('*') != std::string::npos) in_.fail(line_, "\"" + text + "\" is not a value of this card");
        return item::value;
    }
}

ListRead::item ListRead::take(std::string& t) {
    // Cleared on every request, so got_ tells whether the latest one stored a value, which the
    // return value alone does not.
    got_ = false;
    if (ended_) return item::slash;
    const item k = next(t);
    if (k == item::slash) ended_ = true;
    return k;
}

template <class T>
bool ListRead::get_number(T& v, const char* what) {
    std::string t;
    const item k = take(t);
    // A null item returns true and a slash false; both leave v untouched, so the caller's default
    // stands.
    if (k != item::value) return k == item::null;
    std::string u = t;
    if constexpr (std::is_floating_point_v<T>) {
        // a D exponent reads as an E exponent
        for (char& c : u)
            if (c == 'd' || c == 'D') c = 'e';
    }
    // from_chars does not accept a leading plus sign, so it is skipped here.
    std::size_t b = (!u.empty() && u[0] == '+') ? 1 : 0;
    T x{};
    const auto r = std::from_chars(u.data() + b, u.data() + u.size(), x);
    // The whole token must be used up: 3.5 read as an integer stops at the point and fails, as
    // does a number out of range for T.
    if (u.size() == b || r.ec != std::errc() || r.ptr != u.data() + u.size())
        in_.fail(line_, "\"" + t + "\" is not " + what);
    v = x;
    got_ = true;
    return true;
}

bool ListRead::get(int32_t& v) { return get_number(v, "an integer"); }

bool ListRead::get(float& v) { return get_number(v, "a number"); }

bool ListRead::get_text(std::string& v) {
    std::string t;
    const item k = take(t);
    if (k != item::value) return k == item::null;
    v = t;
    got_ = true;
    return true;
}

// Looks at the first item without a reader or any stored position. An empty result can mean a
// blank line, a leading comma or slash, or an unclosed quote.
std::string list_first_text(const std::string& s) {
    std::size_t pos = 0;
    while (pos < s.size() && is_blank_char(s[pos])) ++pos;
    if (pos >= s.size() || s[pos] == ',' || s[pos] == '/') return {};
    std::string t;
    if (is_quote(s[pos])) return quoted(s, pos, t) ? t : std::string{};
    return plain(s, pos);
}

}  // namespace wep
