// Independent decoder of the steady results file for the tests: the file's bytes read as
// 64-byte records of little-endian 4-byte words (record r and word f counted from 1).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wep::test {

struct Decoded {
    std::vector<unsigned char> b;
    explicit Decoded(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    const unsigned char* at(int r, int f) const { return b.data() + (static_cast<std::size_t>(r) - 1) * 64 + 4 * (f - 1); }
    uint32_t u(int r, int f) const {
        const unsigned char* p = at(r, f);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    int32_t i(int r, int f) const { return static_cast<int32_t>(u(r, f)); }
    float x(int r, int f) const {
        const uint32_t v = u(r, f);
        float y;
        std::memcpy(&y, &v, 4);
        return y;
    }
    std::string t(int r, int f, int n) const { return std::string(reinterpret_cast<const char*>(at(r, f)), static_cast<std::size_t>(n)); }
    long records() const { return static_cast<long>(b.size() / 64); }
};

// The undefined marker 3.4e38 as the file holds it.
inline constexpr uint32_t undefined_bits = 0x7F7FC99Eu;

}  // namespace wep::test
