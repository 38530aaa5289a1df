// Empty writers of the export's object kinds and of the plot definitions, until their
// own files exist: each writes nothing. A file that brings a writer removes it here.
#include "output/qvx_export.h"

namespace wep {
namespace qvx_export {


}  // namespace qvx_export

}  // namespace wep
