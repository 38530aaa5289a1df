// Text utilities on fixed-length texts.
#include "services/text_utils.h"

#include <string>

#include "core/field_reader.h"
#include "services/unit_table.h"

namespace wep {

namespace {
// Only the space and NUL count; a tab is an ordinary character to the routines that use this test.
bool blank_or_nul(char c) { return c == ' ' || c == '\0'; }

// The span from the first to the last character neither blank nor NUL.
std::string_view significant_span(std::string_view t) {
    std::size_t a = 0, b = t.size();
    while (a < b && blank_or_nul(t[a])) ++a;
    while (b > a && blank_or_nul(t[b - 1])) --b;
    // For a text of blanks only, a has reached the end and b stops at a, so the result is an empty
    // view.
    return t.substr(a, b - a);
}
}  // namespace

int lchar(std::string_view t) {
    for (std::size_t k = t.size(); k > 0; --k)
        if (!blank_or_nul(t[k - 1])) return static_cast<int>(k);
    // A blank or empty text gives the same 1 as a text with one character in front, so the result
    // alone does not tell them apart.
    return 1;
}

int i1char(std::string_view t) {
    for (std::size_t k = 0; k < t.size(); ++k)
        if (!blank_or_nul(t[k])) return static_cast<int>(k + 1);
    // With nothing found the result is the text's length, which is 0 for an empty text.
    return static_cast<int>(t.size());
}

void left_justify(std::string& t) {
    std::size_t s = 0;
    while (s < t.size() && blank_or_nul(t[s])) ++s;
    // A text of blanks and NULs only is left as it is, NULs included.
    if (s == 0 || s == t.size()) return;
    const std::size_t n = t.size();
    t = t.substr(s);
    t.resize(n, ' ');
}

// Works on the first n characters and leaves the rest alone: "AB   " with n = 5 becomes "   AB".
// Here only the space is a blank, so a NUL in position n stops the move.
void string_flush_r(std::string& t, int n) {
    if (n > static_cast<int>(t.size())) n = static_cast<int>(t.size());
    if (n <= 0 || t[n - 1] != ' ') return;
    int k = n;
    while (k > 0 && t[k - 1] == ' ') --k;
    if (k == 0) return;
    // The copy is needed because the old and new places can overlap: for "ABC  " the blank fill
    // below already overwrites A and B.
    const std::string body = t.substr(0, k);
    for (int i = 0; i < n - k; ++i) t[i] = ' ';
    for (int i = 0; i < k; ++i) t[n - k + i] = body[i];
}

void remove_blanks(std::string& t) {
    std::string r;
    r.reserve(t.size());
    for (char c : t)
        if (!blank_or_nul(c)) r.push_back(c);
    r.resize(t.size(), ' ');
    t = r;
}

void del_mul_blanks(std::string& t) {
    const int e = lchar(t);
    // lchar gives 1 for a blank text and for a lone first character; neither has an inner run to
    // collapse.
    if (e < 2) return;
    // Leading blanks keep their number and place; NULs among them become spaces.
    std::size_t s = 0;
    while (s < t.size() && blank_or_nul(t[s])) t[s++] = ' ';
    // w never gets ahead of the reading index k, so the text can be packed in place.
    std::size_t w = s;         // next position to write
    char last = '\0';          // last character copied that is neither blank nor NUL
    int run = 0;               // length of the current run of blanks
    for (std::size_t k = s; k < static_cast<std::size_t>(e); ++k) {
        const char c = t[k];
        if (blank_or_nul(c)) {
            ++run;
            // "A   B" becomes "A B", but "A.   B" becomes "A.  B": the second blank is kept only
            // when the run follows a period.
            if (run == 1 || (run == 2 && last == '.')) t[w++] = ' ';
        } else {
            run = 0;
            last = c;
            t[w++] = c;
        }
    }
    for (; w < t.size(); ++w) t[w] = ' ';
}

// A leading run also shrinks to one blank, and characters behind the first n do not move: "A   B"
// with n = 5 becomes "A B  " and n becomes 3.
void delmulblank(std::string& t, int& n) {
    if (n > static_cast<int>(t.size())) n = static_cast<int>(t.size());
    if (n <= 0) return;
    std::string head = t.substr(0, n);
    std::string r;
    bool prev_blank = false;
    for (char c : head) {
        const bool b = c == ' ';
        if (b && prev_blank) continue;
        r.push_back(c);
        prev_blank = b;
    }
    const int removed = n - static_cast<int>(r.size());
    r.resize(n, ' ');
    t.replace(0, n, r);
    n -= removed;
}

void upcase_unsteady(std::string& t) {
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

namespace {
// One number read from a field by the parser of its type: status 0 and the value, or
// status 1 and the value a failed read gives.
template <class T>
T number_or(bool (*parse)(std::string_view, T&), std::string_view t, T failed, int32_t& status) {
    // Whatever the parser leaves in v on a failure is dropped; the caller gets the failed value
    // instead.
    T v{};
    if (!parse(t, v)) {
        status = 1;
        return failed;
    }
    status = 0;
    return v;
}
}  // namespace

// A field may itself hold -901, so status, not the value, tells a failed read.
double xreal8(std::string_view t, int32_t& status) { return number_or(parse_double, t, -901.0, status); }

float real_no(std::string_view t, int32_t& status) {
    // Outer blanks and NULs are stripped only from texts of 20 characters or more; shorter ones
    // reach the parser as they are.
    return number_or(parse_real, t.size() >= 20 ? significant_span(t) : t, 0.0f, status);
}

int32_t integer_no(std::string_view t, int32_t& status) {
    return number_or(parse_int, t.size() >= 20 ? significant_span(t) : t, int32_t{0}, status);
}

void ch_int_write_left(int32_t i, std::string& t) {
    const std::string d = std::to_string(i);
    for (std::size_t k = 0; k < t.size(); ++k) t[k] = k < d.size() ? d[k] : ' ';
    // A number that does not fit leaves no partial digits: 1234 in three characters gives "***",
    // while -12 in four gives "-12 ".
    if (d.size() > t.size())
        for (char& c : t) c = '*';
}

// A count of zero or less writes nothing; units other than 0 and 6 must be open, or write_line
// throws.
void spaces(int unit, int n) {
    for (int k = 0; k < n; ++k) units::write_line(unit, " ");
}

}  // namespace wep
