// The elevation summary of a cross section (se_elmin, se_elm, wsbreaks) for the layers
// above the model state. It lives in state/xs_elev_summary.h, below the cross-section
// accessors that complete a section record with it.
#pragma once

#include "state/xs_elev_summary.h"
