// Program entry of the unsteady-flow engine.
//
// Usage: WepUnsteady <table file path> <unsteady run file extension>
// A run that stops on an error throws RunStop; it is caught only here, the
// output is flushed and the program exits with the status the stop carries.
// Exit statuses (core/run_stop.h): 0 the run finished, 1 it stopped on an error,
// 2 the arguments are wrong, 3 the run went unstable (its shut-down ran in full),
// 4 the run finished with errors reported.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "core/thread_waits.h"
#include "services/mod_writ.h"
#include "run/run_sequence.h"
#include "state/mod_hdf.h"

namespace {
// The exit with the run's status. When a result file's close failed (a full disk), the
// HDF5 library still holds that file and its own shut-down at exit would crash on it:
// the output is flushed and the program ends without the library's exit routines.
int leave(int status) {
    if (wep::mod_hdf::is_close_failed) {
        try {
            wep::output_sink()->flush();
        } catch (...) {
        }
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

void usage() {
    std::fprintf(stderr,
                 "usage: WepUnsteady TABLE_FILE RUN_EXTENSION\n"
                 "  TABLE_FILE     path of the plan's binary cross-section and structure table file\n"
                 "                 (for example /data/project/river.c01)\n"
                 "  RUN_EXTENSION  extension of the unsteady-flow run file (for example b01)\n");
}

// An exception other than RunStop (memory exhausted, a library failure) ends the run
// like a stop on an error: a message line, the red failure ending, exit status 1.
int stop_unexpected(const char* what) {
    try {
        wep::mod_writ::error_stop({std::string(" Error: the run stopped on an unexpected failure: ") + what});
    } catch (...) {
        // error_stop ends in RunStop; a failure inside the ending itself changes nothing here
    }
    try {
        wep::output_sink()->flush();
    } catch (...) {
    }
    std::fprintf(stderr, "WepUnsteady: %s\n", what);
    return wep::exit_status_error;
}
}  // namespace

int main(int argc, char** argv) {
    // Before anything is read or written: idle threads of the team sleep rather than spin,
    // unless the user chose how they wait (this may start the program image again).
    wep::threads::apply_wait_default(argv);
    try {
        if (argc != 3 || std::string(argv[1]).empty() || std::string(argv[2]).empty()) {
            usage();
            return wep::exit_status_usage;
        }
        // The run file's name is the table file's stem and the extension: one typed with its
        // dot, or longer than the three characters the names take, would be cut to another
        // file's name (".b01" to ".b0").
        const std::string ext = argv[2];
        if (ext.size() > 3 || ext.find_first_of("./\\ ") != std::string::npos) {
            std::fprintf(stderr, "WepUnsteady: RUN_EXTENSION \"%s\" is not an extension of 1 to 3 characters without its dot\n",
                         ext.c_str());
            usage();
            return wep::exit_status_usage;
        }
        // The whole run: file set, reading, set-up, initial conditions, time loop and
        // shut-down. 0 after a completed run, 3 after one that ended unstable, 4 after one
        // that finished with errors.
        return leave(wep::run_program({argv + 1, argv + argc}));
    } catch (const wep::RunStop& stop) {
        wep::output_sink()->flush();
        return leave(stop.exit_status());
    } catch (const std::exception& e) {
        return leave(stop_unexpected(e.what()));
    } catch (...) {
        return leave(stop_unexpected("unknown exception"));
    }
}
