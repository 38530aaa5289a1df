// Reading a hand-written geometry/plan run file and unsteady-flow file through the
// engine's geometry readers, for the input tests: the fixture files keep each file
// line between bars |...| (other lines are comments).
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "input/read_siz.h"
#include "input/readin.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "test_util.h"

namespace wep::test {

// The file lines of a fixture: the text between the bars of each |...| line.
inline std::vector<std::string> bar_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string s;
    while (std::getline(in, s))
        if (!s.empty() && s[0] == '|') out.push_back(s.substr(1, s.size() - 2));
    return out;
}

// Clears what an earlier read left: units, host protocol, message lines, sizes, and
// sets the run-control record's units of the two files (geometry 51, unsteady 39).
inline void reset_geometry_read(job_c& job) {
    units::close_all();
    reset_host_protocol();
    mod_writ::line_a.clear();
    mod_data::size = size_rec{};
    mod_data::job_c_sav = job_c{};
    job = job_c{};
    job.unit_un = 39;
    job.unit_geo = 51;
}

// Writes both files into dir, opens them, reads the sizes, allocates the tables and
// reads the geometry file (and the opening records of the unsteady-flow file).
inline void read_geometry_files(const TempDir& dir, job_c& job, const std::vector<std::string>& geo,
                                const std::vector<std::string>& un) {
    auto write = [&](const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream o(dir.file(name));
        for (const auto& l : lines) o << l << "\n";
    };
    write("s.x01", geo);
    write("s.b01", un);
    units::open(51, dir.file("s.x01"), UnitForm::text, OpenStatus::old);
    units::open(39, dir.file("s.b01"), UnitForm::text, OpenStatus::old);
    bool is_log = false;
    read_siz(job, is_log);
    mod_data::md_init();
    mod_data::md_init_reach_j_ws(mod_data::size.num_reach, mod_data::size.num_junction, mod_data::size.num_xs);
    mod_profile::md_prof_init();
    readin(job, mod_data::reach, mod_data::junction, mod_data::total);
}

}  // namespace wep::test
