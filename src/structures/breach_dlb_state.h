// The state of the embankment-erosion breach model lives in the model state
// (state/breach_dlb_state.h); this name stays for the callers that include it from here.
#pragma once

#include "state/breach_dlb_state.h"
