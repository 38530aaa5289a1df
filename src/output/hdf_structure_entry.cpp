// Structure-results entry of a block. See hdf_structure_entry.h.
#include "output/hdf_structure_entry.h"

#include "output/hdf_gw_results.h"
#include "output/hdf_inline_results.h"
#include "output/hdf_lateral_results.h"
#include "output/hdf_pump_results.h"
#include "output/hdf_storage_results.h"
#include "state/mod_hdf_output.h"

namespace wep {

void hdf_open_ib(int32_t b) {
    const ob& block = mod_hdf_output::ob_a(b);
    if (block.is_fam_store) hdf_open_store(b);
    if (block.is_fam_lat) hdf_open_lat_a(b);
    if (block.is_fam_i_weir) hdf_open_i_weir_a(b);
    if (block.is_fam_spec_con9) hdf_open_spec_con9(b);
    if (block.is_fam_pump) hdf_open_pump_a(b);
    if (block.is_fam_gw) hdf_open_gw_a(b);
}

void hdf_write_ib(int32_t b) {
    const ob& block = mod_hdf_output::ob_a(b);
    if (block.is_fam_store) hdf_write_store(b);
    if (block.is_fam_lat) hdf_write_lat(b);
    if (block.is_fam_i_weir) hdf_write_i_weir(b);
    if (block.is_fam_spec_con9) hdf_write_spec_con9(b);
    if (block.is_fam_pump) hdf_write_pump(b);
    if (block.is_fam_gw) hdf_write_gw(b);
}

}  // namespace wep
