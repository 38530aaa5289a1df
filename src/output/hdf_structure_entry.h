// Entry of the structure and storage-area results of a block: the families in the tree are
// laid out and written in the entry's order (storage areas, lateral structures, inline
// structures, storage-area connections, pump stations, groundwater interflow).
//
//   hdf_open_ib(b)    layout of the block's families below its structure parent
//   hdf_write_ib(b)   one row of each family at an output of the block
#pragma once

#include <cstdint>

namespace wep {

void hdf_open_ib(int32_t b);
void hdf_write_ib(int32_t b);

}  // namespace wep
