// Little-endian 4-byte words appended to the record image of a sediment output file (the
// binary result file, the transport-potential report, the geometry index file).
//
//   add_i4        a 4-byte integer
//   add_r4        a 4-byte real
//   write_words   a record image into a direct file, one 4-byte record a word
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/binary_stream.h"
#include "services/unit_table.h"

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

// The words of bytes into f at record rec on, one 4-byte record each (the last holds what
// is left); returns the record after the last. A failed write reaches the caller as an
// IoError.
inline long write_words(UnitFile& f, long rec, const std::vector<uint8_t>& bytes) {
    for (std::size_t p = 0; p < bytes.size(); p += 4) {
        std::vector<uint8_t> r(bytes.begin() + static_cast<long>(p),
                               bytes.begin() + static_cast<long>(std::min(p + 4, bytes.size())));
        f.write_record(rec++, r);
    }
    return rec;
}

}  // namespace wep::sed_words
