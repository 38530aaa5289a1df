// The sediment data model lives in the model state (state/mod_sed.h); this name stays for
// the callers above this layer that include it from here.
#pragma once

#include "state/mod_sed.h"
