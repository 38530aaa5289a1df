#include "coupling/q1d_jobinit_tables.h"

namespace wep {

// Placeholders until the property tables are built: nothing is read or filled.
void jobinit_q1d_read_tables(int32_t /*njunctions*/, q1d_property_tables& /*t*/) {}
void jobinit_q1d_fill_tables(const q1d_property_tables& /*t*/, solverregion1d::SolverRegion1D& /*r*/) {}

}  // namespace wep
