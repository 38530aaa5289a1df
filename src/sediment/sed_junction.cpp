// Sediment routing through junctions.
#include "sediment/sed_junction.h"

namespace wep {

// Not yet built.
sed_junc_flow sed_junc_flows(const job_c& /*job*/, int32_t /*nj*/, sed_junction& /*sj*/) { return {}; }
void sed_trans_us_load(const job_c& /*job*/, const sed_con_rec& /*con*/, const sed_tran& /*tran*/,
                       const sed_xs& /*first*/, sed_t_mass_rec& /*mass*/) {}
void sed_load_junc(const job_c& /*job*/, const sed_con_rec& /*con*/, const sed_tran& /*tran*/,
                   sed_t_mass_rec& /*mass*/, sed_junction& /*sj*/, int32_t /*nj*/) {}
void sed_load_junc_solve(const job_c& /*job*/, const sed_con_rec& /*con*/, sed_junction& /*sj*/, int32_t /*nj*/) {}

}  // namespace wep
