// The stop of a run.
//
// A routine that meets bad data sends its message lines and the failure ending
// to the host, then throws RunStop. Only the program entry catches it: it flushes
// the output and exits with `exit_status`. Tests catch it to check the failure path.
#pragma once

#include <stdexcept>
#include <string>

namespace wep {

class RunStop : public std::runtime_error {
public:
    explicit RunStop(int exit_status = 1, const std::string& why = "run stopped")
        : std::runtime_error(why), exit_status_(exit_status) {}
    int exit_status() const { return exit_status_; }

private:
    int exit_status_;
};

}  // namespace wep
