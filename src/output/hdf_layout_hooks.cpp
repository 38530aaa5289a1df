// The default 1D and 2D block writers of the result-file layout and writing.
#include "output/hdf_layout_hooks.h"

#include "output/hdf_2d_layout.h"
#include "output/hdf_2d_write.h"
#include "output/hdf_diagnostics.h"
#include "output/hdf_maxima.h"
#include "output/hdf_steady_results.h"
#include "output/hdf_xs_results.h"

namespace wep {

namespace ho = mod_hdf_output;

hdf_block_writers::hdf_block_writers() {
    open_comp_block = [] { hdf_open_un_run(ho::hdf_c); };
    open_un = [](int32_t b) { hdf_open_un(ho::hdf_c, ho::ob_a(b), b); };
    open_q2d = [](int32_t b) { hdf_open_q2d(ho::hdf_c, ho::ob_a(b), b); };
    write_un = [](int32_t b) { hdf_un_write(ho::hdf_c, ho::ob_a(b), b); };
    write_nt_1d = [](int32_t b) { hdf_un_write_non_time(ho::hdf_c, ho::ob_a(b), b); };
}
}  // namespace wep
