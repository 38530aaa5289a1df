// Message text as the host shows it, for comparing captured output with expected lines.
//
//   host(text)    the text with every line right-trimmed of blanks (lines end in "\n")
//   lines(v)      the lines of v, each ended by "\n"
#pragma once

#include <string>
#include <vector>

namespace wep::test {

inline std::string host(const std::string& text) {
    std::string r, line;
    for (char ch : text) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        r += line + "\n";
        line.clear();
    }
    return r;
}

inline std::string lines(const std::vector<std::string>& v) {
    std::string r;
    for (const auto& l : v) r += l + "\n";
    return r;
}

}  // namespace wep::test
