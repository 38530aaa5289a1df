// Default hooks of the result-file registration and layout.
#include "output/hdf_layout_standin.h"

namespace wep::hdf_layout_standin {

// Every hook is a replaceable std::function that the registration and layout call in place of a
// fixed routine. An empty one would throw std::bad_function_call when called, so reset() gives
// each of them a harmless default.
std::function<void(const job_c&, hdf_c_rec&)> jobinit_hdf_sed;
std::function<void(hdf_c_rec&)> jobinit_hdf_q2d;
std::function<bool()> sed_is_write_se;
std::function<int32_t()> sed_num_xs_out_incr;
std::function<int32_t()> sed_num_grain_class;
std::function<void()> hdf_open_comp_block;
std::function<void(int32_t)> hdf_open_sn;
std::function<void(int32_t)> hdf_open_sed;
std::function<void(int32_t)> hdf_open_un;
std::function<void(int32_t)> hdf_open_q2d;
std::function<void(int32_t)> hdf_open_time;
std::function<void()> hdf_header_geometry;

void reset() {
    jobinit_hdf_sed = [](const job_c&, hdf_c_rec&) {};
    jobinit_hdf_q2d = [](hdf_c_rec&) {};
    sed_is_write_se = [] { return false; };
    // The increment defaults to 1, while the grain class count below defaults to 0.
    sed_num_xs_out_incr = [] { return int32_t{1}; };
    sed_num_grain_class = [] { return int32_t{0}; };
    hdf_open_comp_block = [] {};
    hdf_open_sn = [](int32_t) {};
    hdf_open_sed = [](int32_t) {};
    hdf_open_un = [](int32_t) {};
    hdf_open_q2d = [](int32_t) {};
    hdf_open_time = [](int32_t) {};
    hdf_header_geometry = [] {};
}

namespace {
// Objects of one source file are constructed in order of definition, so this one must stay below
// the hooks it fills.
struct Init {
    Init() { reset(); }
} init;
}  // namespace

}  // namespace wep::hdf_layout_standin
