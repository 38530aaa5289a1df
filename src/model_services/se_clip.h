// The station-elevation geometry of this name lives with the cross-section accessors of
// the model state, which call it; this header keeps the includes of the upper layers.
#pragma once

#include "state/se_clip.h"
