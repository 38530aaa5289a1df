// Closing the run's files.
#include "model_services/close_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "model_services/file_set.h"
#include "services/host_protocol.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_hdf_output.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"
#include "core/state_reset.h"

namespace wep {

namespace {

// Until a run hands over the result file's close, the failure ending closes the units.
const bool close_on_failure = (host_hooks::close_run_files = [] { fclose_unsteady({}); }, true);

// The two timing lines: a blank line 1 and "ICLOCK A " with the elapsed seconds in 8 columns.
void send_clock_lines() {
    mod_global::global_iclock();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8d", static_cast<int>(mod_global::iclock_delta));
    std::string v(buf);
    if (v.size() > 8) v.assign(8, '*');
    mod_writ::line_a(1) = "";
    mod_writ::line_a(2) = "ICLOCK A " + v;
    mod_writ::mwr_l_all(2);
}

bool hdf_closing = false;  // the HDF5 close may fail and stop the run, which closes the files again

void close_hdf(const std::function<void()>& close_result_file) {
    if (hdf_closing || !close_result_file) return;
    hdf_closing = true;
    struct Reset {
        ~Reset() { hdf_closing = false; }
    } reset;
    close_result_file();
}

// Closes a unit; a failure to write out what it holds (a full disk) joins failures.
void close_unit(int unit, std::vector<std::string>& failures) {
    try {
        units::close_checked(unit);
    } catch (const IoError& e) {
        failures.push_back(std::string(" ") + e.what());
    }
}

// Hands what an open unit holds to the system; a failure joins failures.
void flush_unit(int unit, std::vector<std::string>& failures) {
    if (!units::is_open(unit)) return;
    try {
        units::get(unit).flush();
    } catch (const IoError& e) {
        failures.push_back(std::string(" ") + e.what());
    }
}

// Files whose last data could not be written end the run on the failure path, naming each;
// inside the failure ending the lines are sent and the ending goes on.
void report_close_failures(std::vector<std::string> failures) {
    if (failures.empty()) return;
    failures.insert(failures.begin(), "Error!  The run's output could not be written completely:");
    if (wepapp_is_finishing()) {
        mod_writ::send_in_blocks(failures);
        return;
    }
    mod_writ::error_stop(failures);
}

}  // namespace

void fclose_unsteady(const std::function<void()>& close_result_file) {
    const bool is_message = mod_un_custom::custom(custom_slot::message);  // "MESSAGE"
    if (is_message) {
        mod_writ::line_a(1) = "Calling HDF Close";
        mod_writ::mwr_l_all(1);
        send_clock_lines();
    }
    if (mod_hdf_output::is_use_hdf5) close_hdf(close_result_file);
    if (is_message) {
        mod_writ::line_a(1) = "Finished HDF close";
        mod_writ::mwr_l_all(1);
        send_clock_lines();
    }
    std::vector<std::string> failures;
    static const int slots[] = {3, 6, 11, 4, 5, 1, 2, 12, 13, 14, 15, 7, 8, 9, 10};
    for (int s : slots) {
        const int32_t u = cio.slot(s);
        if (u != 0) close_unit(u, failures);
    }
    static const int fixed[] = {33, 34, 32, 49, 39, 57, 51, 14, 82, 83, 84, 28, 51, 9, 12, 8};
    for (int u : fixed) close_unit(u, failures);
    // The sediment units stay open to the program's end; what they hold reaches the system
    // here, where a failure can still end the run on its failure path.
    static const int kept_open[] = {70, 71, 92, 94, 98, 99};
    for (int u : kept_open) flush_unit(u, failures);
    // A run that stops before it has started leaves the outputs of an earlier run in place.
    file_set_discard_outputs();
    report_close_failures(failures);
}

void file_close(const std::function<void()>& close_result_file) {
    std::vector<std::string> failures;
    static const int fixed[] = {8, 9, 15, 49, 50, 70, 71};
    for (int u : fixed) close_unit(u, failures);
    report_close_failures(failures);
    if (mod_hdf_output::is_use_hdf5) close_hdf(close_result_file);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(hdf_closing, host_hooks::close_run_files);
}  // namespace wep
