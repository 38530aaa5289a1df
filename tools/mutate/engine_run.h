// Running the engine on a plan's files in a directory of their own and classifying the run.
//
//   EngineRun        one engine process: started in the directory (stdout and stderr go to
//                    files there), polled, killed with its process group past its timeout
//   classify(...)    the class of a finished run:
//     timeout        past its processor-time limit (the timeout), or killed past the
//                    wall-clock limit (4 times the timeout plus 10 s)
//     sanitizer      a sanitizer report on stderr ("runtime error:", "Sanitizer")
//     crash          ended by a signal
//     clean_error    non-zero exit, the failure ending on stdout after message lines
//     alloc_error    as clean_error, but the stop came from a failed allocation (an
//                    allocation sized by an unchecked count)
//     bare_error     non-zero exit without message lines and the failure ending
//     unstable       exit 0, the run summary says the solution went unstable
//     nan            exit 0, finished, NaN or infinity in the results or the volume accounting
//     volume         exit 0, the volume accounting error above the threshold (percent)
//     no_results     exit 0 without a run summary in the plan HDF5 file
//     ok             exit 0, finished, results finite, volume error within the threshold
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace wep::mutate {

struct Outcome {
    std::string cls;
    int exit_code = -1;            // -1 when ended by a signal or killed
    int signal = 0;
    double seconds = 0.0;
    std::string first_stderr;      // first line of the sanitizer report or of stderr
    std::string first_message;     // first message line of the engine's stop
    double vol_error_pct = 0.0;    // the run summary's volume accounting error, percent
    std::string solution;          // the run summary's "Solution"
};

// The classes that fail a campaign by default, and all classes in report order.
const std::vector<std::string>& failing_classes();
const std::vector<std::string>& all_classes();
bool is_bad(const std::string& cls);   // a class whose mutants are kept (failing, nan, volume, ...)

struct RunLimits {
    double timeout_s = 5.0;        // processor time of one run (whole seconds)
    long mem_limit_mb = 4096;      // address-space limit of the engine; 0: none (ASan builds)
    double vol_threshold_pct = 1.0;
};

class EngineRun {
public:
    // Starts `engine table_file run_arg` in dir.
    void start(const std::string& engine, const std::string& dir, const std::string& table_file,
               const std::string& run_arg, const RunLimits& lim);
    // True once the process ended (killed when past its timeout).
    bool poll();
    // Blocks until the process ended.
    void wait();
    // Ends the process and its group now (poll then reports it ended).
    void kill();
    bool timed_out() const { return timed_out_; }
    int wait_status() const { return status_; }
    double seconds() const;
    const std::string& dir() const { return dir_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool timed_out_ = false;
    double start_ = 0.0, end_ = 0.0, timeout_ = 0.0;
    std::string dir_;
};

// Classifies a finished run; hdf_file is the plan HDF5 file in the run's directory.
Outcome classify(const EngineRun& run, const std::string& hdf_file, const RunLimits& lim);

// Runs the engine to the end and classifies the run.
Outcome run_and_classify(const std::string& engine, const std::string& dir, const std::string& table_file,
                         const std::string& run_arg, const std::string& hdf_file, const RunLimits& lim);

}  // namespace wep::mutate
