// Run values set by the unsteady header and custom-flag readers whose owning modules
// have no field for them yet (read_un_values, kept with the model state in
// state/run_values.h).
#pragma once

#include "state/run_values.h"
