// Little-endian 4-byte words appended to the record image of a sediment output file (the
// binary result file and the transport-potential report).
//
//   add_i4   a 4-byte integer
//   add_r4   a 4-byte real
#pragma once

#include <cstdint>
#include <vector>

#include "core/binary_stream.h"

namespace wep::sed_words {

inline void add_i4(std::vector<uint8_t>& b, int32_t v) {
    uint8_t p[4];
    encode_i4(p, v);
    b.insert(b.end(), p, p + 4);
}

inline void add_r4(std::vector<uint8_t>& b, float v) {
    uint8_t p[4];
    encode_r4(p, v);
    b.insert(b.end(), p, p + 4);
}

}  // namespace wep::sed_words
