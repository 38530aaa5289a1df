// The trace unit of a run-control record opened on a temporary file, with the lines that
// were written to it and helpers to find expected lines among them.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/unit_table.h"
#include "state/node.h"
#include "test_util.h"

namespace wep::test {

class TraceUnit {
public:
    static constexpr int unit = 78;
    explicit TraceUnit(job_c& jc) : path_(dir_.file("trace.txt")) {
        units::open(unit, path_, UnitForm::text, OpenStatus::replace);
        jc.unit_log = unit;
    }
    ~TraceUnit() { units::close(unit); }
    TraceUnit(const TraceUnit&) = delete;
    TraceUnit& operator=(const TraceUnit&) = delete;
    // The lines written so far (the unit is flushed first).
    std::vector<std::string> lines() {
        units::get(unit).flush();
        std::ifstream f(path_);
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) v.push_back(l);
        return v;
    }

private:
    TempDir dir_;
    std::string path_;
};

// True when want appears in got as a block of consecutive lines.
inline bool has_block(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    if (want.size() > got.size()) return false;
    for (std::size_t i = 0; i + want.size() <= got.size(); ++i)
        if (std::equal(want.begin(), want.end(), got.begin() + static_cast<std::ptrdiff_t>(i))) return true;
    return false;
}

// True when the lines of want appear in got in this order (others may lie between).
inline bool has_in_order(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    std::size_t k = 0;
    for (const std::string& g : got)
        if (k < want.size() && g == want[k]) ++k;
    return k == want.size();
}

inline int count_line(const std::vector<std::string>& got, const std::string& line) {
    return static_cast<int>(std::count(got.begin(), got.end(), line));
}

}  // namespace wep::test
