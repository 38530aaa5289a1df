// Empty writers of the export's object kinds and of the plot definitions, until their
// own files exist: each writes nothing. A file that brings a writer removes it here.
#include "output/qvx_export.h"

namespace wep {
namespace qvx_export {

void qvx_write_hydro_store(hdf_c_rec&, ob&, int32_t, block_clock&) {}
void qvx_write_hydro_store_old(hdf_c_rec&, ob&, int32_t, block_clock&) {}
void qvx_write_hydro_spec_con9(hdf_c_rec&, ob&, int32_t) {}
void qvx_write_hydro_q2d_bc_hdf(hdf_c_rec&, ob&, int32_t, int32_t) {}
void qvx_write_hydro_pump(hdf_c_rec&, ob&, int32_t, const pump_i&, int32_t) {}
void qvx_write_hydro_gw(hdf_c_rec&, ob&, int32_t) {}
void qvx_write_hydro_i_weir(hdf_c_rec&, ob&, int32_t, const i_weir_i&, int32_t) {}
void qvx_write_hydro_lat(hdf_c_rec&, ob&, int32_t, const l_weir_i&, int32_t) {}

}  // namespace qvx_export

}  // namespace wep
