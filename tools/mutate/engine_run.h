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
//     unstable       exit 3 (the unstable run's status), the run summary says the solution
//                    went unstable
//     status         exit 3 and a run summary that does not say so, or exit 0 and one that does
//     nan            exit 0, finished, NaN or infinity in the volume accounting, or a result
//                    dataset with a larger share of non-finite values than the same dataset
//                    of the seed's run (see NonFinite; without a seed run, any non-finite value)
//     volume         exit 0, the volume accounting error above the threshold (percent)
//     no_results     exit 0 or 3 without a run summary in the plan HDF5 file
//     ok             exit 0, finished, results finite, volume error within the threshold
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wep::mutate {

// The non-finite values a finished run left under /Results: per real dataset (its path under
// /Results) the number of NaN, of infinite and of all values, for the datasets that hold any
// non-finite value; and whether an attribute of the volume accounting is non-finite.
// Several result datasets hold NaN by design (no value where nothing was computed: a breach
// not yet started, a weir segment without flow), and how many depends on the run, so a
// mutant's run is judged against the run of its unchanged plan (the seed): see
// more_non_finite.
struct NonFinite {
    struct Count {
        uint64_t nan = 0, inf = 0, total = 0;
    };
    std::map<std::string, Count> datasets;
    bool volume_accounting = false;
};

// Where the run `run` holds non-finite values its seed's run `seed` does not explain:
// "volume accounting" when an attribute of the volume accounting is non-finite; else the
// first dataset that holds a non-finite value where the same dataset of the seed's run holds
// none, or that holds more infinite values than the seed's (a dataset with NaN by design is
// judged by its infinities only); "" when there is none. A dataset the seed's run lacks is
// compared with the seed's datasets whose paths differ from its path in one group name only
// (a renamed structure or reach), else counts as holding none. Without a seed (nullptr)
// every non-finite value counts.
std::string more_non_finite(const NonFinite& run, const NonFinite* seed);

struct Outcome {
    std::string cls;
    int exit_code = -1;            // -1 when ended by a signal or killed
    int signal = 0;
    double seconds = 0.0;
    std::string first_stderr;      // first line of the sanitizer report or of stderr
    std::string first_message;     // first message line of the engine's stop
    double vol_error_pct = 0.0;    // the run summary's volume accounting error, percent
    std::string solution;          // the run summary's "Solution"
    NonFinite non_finite;          // exit-0 runs: the non-finite values under /Results
    std::string nan_where;         // class nan: the dataset judged (see more_non_finite)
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

// Classifies a finished run; hdf_file is the plan HDF5 file in the run's directory; seed
// the non-finite values of the unchanged plan's run (nullptr: none known).
Outcome classify(const EngineRun& run, const std::string& hdf_file, const RunLimits& lim,
                 const NonFinite* seed = nullptr);

// Runs the engine to the end and classifies the run.
Outcome run_and_classify(const std::string& engine, const std::string& dir, const std::string& table_file,
                         const std::string& run_arg, const std::string& hdf_file, const RunLimits& lim,
                         const NonFinite* seed = nullptr);

// The non-finite values of the results in a plan HDF5 file (see NonFinite).
NonFinite scan_non_finite(const std::string& hdf_file);

}  // namespace wep::mutate
