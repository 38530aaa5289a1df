// Structure-results entry of a block. See hdf_structure_entry.h.
#include "output/hdf_structure_entry.h"

#include "output/hdf_gw_results.h"
#include "output/hdf_inline_results.h"
#include "output/hdf_lateral_results.h"
#include "output/hdf_pump_results.h"
#include "output/hdf_storage_results.h"
#include "state/mod_hdf_output.h"

namespace wep {

namespace {

// The structure families of a block in writing order: the block's switch, the opening and
// the writing of the family's results.
struct structure_family {
    bool ob::*is_on;
    void (*open)(int32_t);
    void (*write)(int32_t);
};
constexpr structure_family structure_families[] = {
    {&ob::is_fam_store, hdf_open_store, hdf_write_store},
    {&ob::is_fam_lat, hdf_open_lat_a, hdf_write_lat},
    {&ob::is_fam_i_weir, hdf_open_i_weir_a, hdf_write_i_weir},
    {&ob::is_fam_spec_con9, hdf_open_spec_con9, hdf_write_spec_con9},
    {&ob::is_fam_pump, hdf_open_pump_a, hdf_write_pump},
    {&ob::is_fam_gw, hdf_open_gw_a, hdf_write_gw},
};

}  // namespace

void hdf_open_ib(int32_t b) {
    const ob& block = mod_hdf_output::ob_a(b);
    for (const structure_family& f : structure_families)
        if (block.*f.is_on) f.open(b);
}

void hdf_write_ib(int32_t b) {
    const ob& block = mod_hdf_output::ob_a(b);
    for (const structure_family& f : structure_families)
        if (block.*f.is_on) f.write(b);
}

}  // namespace wep
