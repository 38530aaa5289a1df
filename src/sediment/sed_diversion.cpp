// Lateral-structure diversion of sediment and the waiting extra mass.
#include "sediment/sed_diversion.h"

namespace wep {

// Not yet built.
void sed_seg_lw(const job_c& /*job*/, const sed_con_rec& /*con*/, const sed_t_ct& /*ct*/, sed_t_mass_rec& /*mass*/,
                const Array1<sed_lw_exchange>& /*lw_a*/, Array1<sed_store>& /*store_a*/) {}
void sed_seg_mass_extra(const job_c& /*job*/, const sed_con_rec& /*con*/, const sed_t_ct& /*ct*/,
                        sed_t_mass_rec& /*mass*/) {}

}  // namespace wep
