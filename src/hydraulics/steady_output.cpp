// Steady output of a node and the stop on a missing coefficient.
#include "hydraulics/steady_output.h"

#include <string>
#include <vector>

#include "services/mod_writ.h"
#include "services/unit_table.h"

namespace wep {

void steady_trace(const job_c& jc, int threshold, std::string_view line) {
    if (jc.log_level > threshold && units::is_open(jc.unit_log)) units::write_line(jc.unit_log, line);
}

void s_stop(const job_c& jc, int code) {
    std::vector<std::string> lines;
    switch (code) {
        case 3: lines = {"PIER COEFFICIENT FOR YARNELL METHOD IS UNDEFINED", "YARNELL METHOD CANNOT BE PERFORMED", "PROGRAM ABORTED"}; break;
        case 4:
            lines = {"PIER DRAG COEFFICIENT FOR MOMENTUM METHOD IS ", "UNDEFINED",
                     "THE DRAG COEFFICIENT IS REQUIRED FOR THE MOMENTUM METHOD", "IT IS ALSO REQUIRED FOR CLASS B FLOW"};
            break;
        case 5: lines = {"YARNELL METHOD HAS BEEN SELECTED", "HOWEVER, THE BRIDGE HAS NO PIERS", "PROGRAM ABORTED"}; break;
        case 6:
            lines = {"FULL PRESSURE ORIFICE COEFFICIENT IS ", "UNDEFINED", "ORIFICE COEFFICIENT IS REQUIRED FOR PRESSURE FLOW"};
            break;
        case 7:
            lines = {"SLUICE ORIFICE COEFFICIENT IS ", "UNDEFINED", "ORIFICE COEFFICIENT IS REQUIRED FOR PRESSURE FLOW",
                     "EITHER THE COEFFICIENT MUST BE DEFINED, OR ", "THE SLUICE TABLE SHOULD BE TURNED ON"};
            break;
        case 8:
            lines = {"SLOPE CONVEYANCE STARTING METHOD HAS BEEN ", "CHOOSEN", "HOWEVER, THE SLOPE HAS NOT BEEN DEFINED"};
            break;
        default: lines = {"PROGRAM ABORTED"}; break;
    }
    if (jc.log_level > 0 && units::is_open(jc.unit_log)) {
        const int u = jc.unit_log;
        const std::string sep = "  " + std::string(78, '*');
        for (const std::string& l : {std::string(), std::string(), sep, std::string(), std::string()}) units::write_line(u, l);
        units::write_line(u, "");
        units::write_line(u, "");
        const bool join = code == 4 || code == 6 || code == 7 || code == 8;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (join && i == 0) {
                units::write_line(u, "    " + lines[0] + lines[1]);
                ++i;
                continue;
            }
            units::write_line(u, "    " + lines[i]);
        }
        units::write_line(u, "");
        units::write_line(u, "");
        for (const std::string& l : {std::string(), std::string(), sep, std::string(), std::string()}) units::write_line(u, l);
    }
    mod_writ::error_stop(lines);
}

}  // namespace wep
