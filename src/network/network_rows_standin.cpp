/*
 * Turns a call for missing row equations into a fatal error stop, whichever reach asks.
 */
#include "network/network_rows_standin.h"

#include <string>

#include "services/mod_writ.h"

namespace wep {

namespace {
// The text continues "equations of", so what must be a noun phrase; error_stop must not return.
[[noreturn]] void not_available(const std::string& what) {
    mod_writ::error_stop({"The unsteady network equations of " + what + " are not available in this version.",
                          "The computation cannot continue."});
}
}  // namespace

void matrix_modpuls_standin(int32_t /*reach*/) { not_available("Modified Puls reaches"); }

}  // namespace wep
