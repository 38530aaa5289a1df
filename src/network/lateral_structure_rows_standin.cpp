// Rows of lateral structures (stand-in). See the header.
#include "network/lateral_structure_rows_standin.h"

namespace wep {

void latspw(int32_t, int32_t, double) {}

}  // namespace wep
