// Byte offsets of the binary table file's sections, found by walking a file as the
// engine's reader reads it, for tests that change one value of a builder's file.
//
//   walk_table(bytes)   the offsets of one file
//   put_i4 / get_i4     a 4-byte integer written at / read from a byte offset
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/binary_stream.h"

namespace wep::test {

struct TableLayout {
    int ncs = 0;                     // cross sections
    int nrch = 0, nrow = 0;          // reaches, matrix rows
    std::size_t reaches = 0;         // first reach block
    std::size_t nsa = 0;             // storage-area count
    int nibc = 0, msp = 0;           // interior-boundary connections, structure records
    std::size_t ibc_records = 0;     // first connection record (1856 bytes each)
    std::size_t rows = 0;            // first matrix row (16 bytes each)
    std::size_t row_points = 0;      // rows of the computation points (4 bytes each)
    int npts = 0;                    // computation points
    std::size_t row_areas = 0;       // rows of the storage areas
    std::size_t node_maps = 0;       // node count of the maps; node -> section from +4
    int num_node = 0;

    // Byte offset of connection k's field at byte `field` of its record.
    std::size_t ibc_field(int k, std::size_t field) const {
        return ibc_records + 1856 * static_cast<std::size_t>(k - 1) + field;
    }
    // Byte offset of the section that node n maps to.
    std::size_t node2ics(int n) const { return node_maps + 4 * static_cast<std::size_t>(n); }
    // Byte offset of the node that section i maps back to (the second map follows the
    // first; nm is the count at node_maps).
    std::size_t ics2node(int nm, int i) const {
        return node_maps + 4 * static_cast<std::size_t>(nm) + 4 * static_cast<std::size_t>(i);
    }
};

inline void put_i4(std::vector<uint8_t>& b, std::size_t at, int32_t v) { encode_i4(b.data() + at, v); }
inline int32_t get_i4(const std::vector<uint8_t>& b, std::size_t at) { return decode_i4(b.data() + at); }

inline TableLayout walk_table(const std::vector<uint8_t>& b) {
    TableLayout s;
    BinaryReader r(b, "walk");
    auto skip = [&r](long n) { r.skip(static_cast<std::size_t>(n)); };
    skip(24);
    s.ncs = r.i4();
    for (int i = 0; i < s.ncs; ++i) skip(96 + 28L * r.i4());
    s.nrch = r.i4();
    s.nrow = r.i4();
    s.reaches = r.offset();
    for (int k = 0; k < s.nrch; ++k) {
        skip(12);
        s.npts = r.i4();  // last computation point of the reach
        skip(4);
        const int nu = r.i4();
        skip(8L * (nu + 1) + 4);
        const int nd = r.i4();
        skip(8L * (nd + 1) + 4L * (nu + nd + 2));
    }
    skip(32L * s.nrch);
    s.nsa = r.offset();
    const int nsa = r.i4();
    skip(4L * r.i4());
    for (int j = 0; j < nsa; ++j) {
        const int nsac = r.i4();
        skip(1 + 4L * nsac + 20);
        skip(8L * r.i4() + 16);
    }
    s.nibc = r.i4();
    s.msp = r.i4();
    s.ibc_records = r.offset();
    skip(1856L * s.nibc + 4060L * s.msp + 4 + 4L * s.nibc);
    s.rows = r.offset();
    skip(16L * s.nrow);
    skip(4L * r.i4());
    skip(4L * r.i4());
    skip(4L * s.nrow);
    s.row_points = r.offset();
    s.row_areas = s.row_points + 4 * static_cast<std::size_t>(s.npts);
    r.seek(s.row_areas + 4 * static_cast<std::size_t>(nsa));
    const int nrcf = r.i4();
    skip(4L * nrcf);
    for (int i = 0; i < nrcf; ++i) {
        skip(24);
        skip(20L * r.i4() + 84);
    }
    skip(4);
    std::vector<int> curves;
    for (int i = 0; i < nrcf; ++i) curves.push_back(r.i4());
    skip(4L * nrcf);
    for (int c : curves)
        for (int j = 0; j < c; ++j) {
            const int np = r.i4();
            skip(8 + 20L * np);
        }
    s.node_maps = r.offset();
    s.num_node = r.i4();
    return s;
}

}  // namespace wep::test
