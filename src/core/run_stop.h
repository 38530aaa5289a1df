// The stop of a run.
//
// A routine that meets bad data sends its message lines and the failure ending
// to the host, then throws RunStop. Only the program entry catches it: it flushes
// the output and exits with `exit_status`. Tests catch it to check the failure path.
#pragma once

#include <stdexcept>
#include <string>

namespace wep {

// Exit statuses of the program: a completed run, a stop on an error (RunStop's default), bad
// arguments, a run that went unstable (it ran its shut-down in full and saved its results,
// but they end where the solution broke down), and a run that finished its window with
// errors reported (values taken beyond a structure's rating curves or a storage area's
// curve: the run summary says "Unsteady Finished With Errors").
inline constexpr int exit_status_finished = 0;
inline constexpr int exit_status_error = 1;
inline constexpr int exit_status_usage = 2;
inline constexpr int exit_status_unstable = 3;
inline constexpr int exit_status_finished_with_errors = 4;

class RunStop : public std::runtime_error {
public:
    explicit RunStop(int exit_status = exit_status_error, const std::string& why = "run stopped")
        : std::runtime_error(why), exit_status_(exit_status) {}
    int exit_status() const { return exit_status_; }

private:
    int exit_status_;
};

}  // namespace wep
