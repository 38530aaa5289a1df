// Annotated golden files of the plan-builder tests: "|content|" lines, "#" comments and
// empty lines skipped.
//
//   golden_lines(path)   the contents of the "|...|" lines, in order
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace wep::test {

inline std::vector<std::string> golden_lines(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> out;
    std::string l;
    while (std::getline(in, l)) {
        if (l.empty() || l[0] == '#') continue;
        EXPECT_TRUE(l.size() >= 2 && l.front() == '|' && l.back() == '|') << "malformed golden line: " << l;
        out.push_back(l.substr(1, l.size() - 2));
    }
    return out;
}

}  // namespace wep::test
