// The values of the plan HDF5 reader live with the model state; this header keeps the
// includes of the upper layers.
#pragma once

#include "state/plan_hdf_values.h"
