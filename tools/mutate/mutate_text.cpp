// Mutations of the fixed-column text files (geometry/plan and unsteady-flow run files).
//
// A line's fields are its whitespace-separated tokens; a numeric or logical token is a
// field worth changing. The new text is right-aligned where the token ended (the files'
// numeric fields are right-aligned), never reaching into the token before it, so the
// other fields of the line stay in their columns.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mutate/mutation.h"

namespace wep::mutate {

namespace {

struct Token {
    std::size_t begin = 0, end = 0;   // columns [begin, end)
    std::size_t room = 0;             // first column the new text may use
    std::string text;
    bool is_int = false, is_real = false, is_logical = false;
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;   // a text ending in a newline ends with an empty element
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string t;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) t += '\n';
        t += lines[i];
    }
    return t;
}

bool all_digits(const std::string& s, std::size_t from) {
    if (from >= s.size()) return false;
    for (std::size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::vector<Token> tokens_of(const std::string& line) {
    std::vector<Token> out;
    std::size_t prev_end = 0, i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        Token t;
        t.begin = i;
        while (i < line.size() && line[i] != ' ') ++i;
        t.end = i;
        t.room = prev_end;
        t.text = line.substr(t.begin, t.end - t.begin);
        t.is_int = all_digits(t.text, (t.text[0] == '-' || t.text[0] == '+') ? 1 : 0);
        if (!t.is_int) {
            char* e = nullptr;
            std::strtod(t.text.c_str(), &e);
            t.is_real = e && *e == '\0' && (t.text.find('.') != std::string::npos);
        }
        t.is_logical = t.text == "T" || t.text == "F";
        prev_end = t.end;
        out.push_back(t);
    }
    return out;
}

bool is_field(const Token& t) { return t.is_int || t.is_real || t.is_logical; }

std::string real_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    std::string s(buf);
    if (s.find_first_of(".eEn") == std::string::npos) s += '.';
    return s;
}

// Candidate new texts of a field for an operation, the first that fits is used.
std::vector<std::string> new_texts(const Token& t, const std::string& op) {
    if (t.is_logical) {
        if (op == "flip") return {t.text == "T" ? "F" : "T"};
        return {"X"};
    }
    const bool i = t.is_int;
    const double v = std::strtod(t.text.c_str(), nullptr);
    if (op == "zero") return {i ? "0" : "0."};
    if (op == "minus_one") return {i ? "-1" : "-1."};
    if (op == "huge") return i ? std::vector<std::string>{"2147483647", "99999999", "9999999", "999999", "99999", "9999"}
                               : std::vector<std::string>{"1.E+38", "1E38", "9E9", "9E9"};
    if (op == "negative") return {t.text[0] == '-' ? t.text.substr(1) : "-" + t.text};
    if (op == "plus_one") return {i ? std::to_string(std::strtoll(t.text.c_str(), nullptr, 10) + 1) : real_text(v + 1.0)};
    if (op == "less_one") return {i ? std::to_string(std::strtoll(t.text.c_str(), nullptr, 10) - 1) : real_text(v - 1.0)};
    return {"NaN", "Inf", "-Inf", "******", "1.2.3", "abc", "*"};   // nan_text
}

std::string place(std::string line, const Token& t, const std::string& value) {
    if (value.size() > t.end - t.room) throw StaleMutation("value \"" + value + "\" does not fit the field");
    const std::size_t from = std::min(t.begin, t.end - value.size());
    line.replace(from, t.end - from, std::string(t.end - from - value.size(), ' ') + value);
    return line;
}

}  // namespace

Mutation random_text_mutation(const std::string& text, std::mt19937_64& rng, std::size_t first_line) {
    const std::vector<std::string> lines = split_lines(text);
    std::size_t nlines = lines.size();
    if (nlines > 1 && lines.back().empty()) --nlines;
    const std::size_t first = first_line > 0 ? first_line - 1 : 0;   // the first line drawn (0-based)
    if (nlines <= first) throw StaleMutation(first ? "no line past line " + std::to_string(first) : "empty text file");
    Mutation m;
    const std::size_t r = pick(rng, 100);
    if (r < 20) {
        const std::size_t ln = first + pick(rng, nlines - first);
        m["line"] = ln + 1;
        m["field"] = 0;
        m["was"] = lines[ln];
        if (r < 12 || lines[ln].empty()) {
            m["op"] = "drop";
        } else {
            m["op"] = "truncate";
            m["value"] = pick(rng, lines[ln].size());
        }
        return m;
    }
    // Fields: half of the draws among the integer fields (counts and indices, the
    // fields most likely to size or index something), half among all.
    std::vector<std::pair<std::size_t, std::size_t>> all, ints;
    for (std::size_t ln = first; ln < nlines; ++ln) {
        const auto toks = tokens_of(lines[ln]);
        for (std::size_t k = 0; k < toks.size(); ++k) {
            if (!is_field(toks[k])) continue;
            all.emplace_back(ln, k);
            if (toks[k].is_int) ints.emplace_back(ln, k);
        }
    }
    if (all.empty()) throw StaleMutation("no field in the text file");
    static const char* numeric_ops[] = {"zero", "minus_one", "huge", "nan_text", "negative", "plus_one", "less_one", "blank"};
    static const char* logical_ops[] = {"flip", "garbage", "blank"};
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto& pool = (!ints.empty() && pick(rng, 2) == 0) ? ints : all;
        const auto [ln, k] = pool[pick(rng, pool.size())];
        const Token t = tokens_of(lines[ln])[k];
        const std::string op = t.is_logical ? logical_ops[pick(rng, 3)] : numeric_ops[pick(rng, 8)];
        m = Mutation();
        m["line"] = ln + 1;
        m["field"] = k + 1;
        m["was"] = t.text;
        if (op == "blank") {
            m["op"] = "blank";
            return m;
        }
        std::vector<std::string> cands = new_texts(t, op);
        if (op == "nan_text") {
            // one of the texts at random, then the shorter ones when it does not fit
            const std::size_t first = pick(rng, cands.size());
            std::rotate(cands.begin(), cands.begin() + static_cast<std::ptrdiff_t>(first), cands.end());
        }
        for (const std::string& c : cands) {
            if (c.size() <= t.end - t.room && c != t.text) {
                m["op"] = "set";
                m["value"] = c;
                return m;
            }
        }
    }
    throw StaleMutation("no field change fits");
}

std::string apply_text_mutation(const std::string& text, const Mutation& m) {
    std::vector<std::string> lines = split_lines(text);
    const std::size_t ln = m.value("line", std::size_t{0});
    if (ln < 1 || ln > lines.size()) throw StaleMutation("no line " + std::to_string(ln));
    std::string& line = lines[ln - 1];
    const std::string op = m.value("op", "");
    const std::size_t field = m.value("field", std::size_t{0});
    if (field == 0) {
        if (m.value("was", "") != line) throw StaleMutation("line " + std::to_string(ln) + " changed: " + line);
        if (op == "drop") {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(ln - 1));
        } else if (op == "truncate") {
            line = line.substr(0, std::min(line.size(), m.value("value", std::size_t{0})));
        } else {
            throw StaleMutation("unknown line op \"" + op + "\"");
        }
        return join_lines(lines);
    }
    const auto toks = tokens_of(line);
    if (field > toks.size() || toks[field - 1].text != m.value("was", ""))
        throw StaleMutation("line " + std::to_string(ln) + " field " + std::to_string(field) + " changed: " + line);
    const Token& t = toks[field - 1];
    if (op == "blank") line = place(line, t, "");
    else if (op == "set") line = place(line, t, m.value("value", ""));
    else throw StaleMutation("unknown field op \"" + op + "\"");
    return join_lines(lines);
}

}  // namespace wep::mutate
