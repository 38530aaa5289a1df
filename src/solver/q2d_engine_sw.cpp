// The shallow-water call points of the engine; see q2d_engine_sw.h.
#include "solver/q2d_engine_sw.h"

#include "services/mod_writ.h"

namespace wep::swstandin {

void not_available() {
    mod_writ::error_stop({"The shallow-water equations of 2D flow areas are not available in this version.",
                          "The computation cannot continue."});
}

}  // namespace wep::swstandin
