// Empty writers of the export's object kinds and of the plot definitions, until their
// own files exist: each writes nothing. A file that brings a writer removes it here.
#include "output/qvx_export.h"

namespace wep {
namespace qvx_export {

void qvx_write_prof_norm(hdf_c_rec&, ob&, int32_t) {}
void qvx_write_prof_norm_summary(hdf_c_rec&, ob&, int32_t) {}

}  // namespace qvx_export

void hplotd(std::string_view) {}

}  // namespace wep
