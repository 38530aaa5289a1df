// Pump-station and storage-area records, pump run-time state and storage-area arrays.
#include "state/pump_storage.h"

namespace wep {

namespace mod_data {
Array1<pump_i> pump_i_a;
Array1<store> store_a;
}  // namespace mod_data

namespace mod_storage {
int32_t nsa = 0;
Array1<float> zsa;
Array1<double> zsa_d_a;
Array1<float> dzsa, vsa, dvsa, qsa, sfareal, dzsacorl, surfa, z0sa;
Array2<float> zsavol, volsa;
Array1<int32_t> nsavol;
Array1<float> csaovf, zsaovf, dzsaovf, qsaovf;
Array1<int32_t> nsac, idsaentered, nodesa;
Array1<std::string> saname, satyp;
Array2<int32_t> nsacon;
bool is_store_gw = false;
bool is_store_wsel_init = false;
int32_t store_ncon_max = 0;
}  // namespace mod_storage

namespace mod_pump {
int32_t num_pump = 0;
Array1<pump_c> pump_c_a;
bool is_pump_finished = false;
}  // namespace mod_pump

}  // namespace wep
