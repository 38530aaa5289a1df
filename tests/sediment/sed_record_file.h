// Test-side reader of the sediment files written in 4-byte little-endian records (the binary
// result file, the geometry files, the transport-potential file), records numbered from 1.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wep::test {

struct SedRecordFile {
    std::vector<unsigned char> b;
    explicit SedRecordFile(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(f), {});
    }
    long count() const { return static_cast<long>(b.size() / 4); }
    int32_t i(long n) const {
        const std::size_t at = static_cast<std::size_t>(4 * (n - 1));
        b.at(at + 3);
        return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                    (static_cast<uint32_t>(b[at + 3]) << 24));
    }
    float r(long n) const {
        const int32_t v = i(n);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // len characters from record n on, as stored.
    std::string s(long n, std::size_t len) const {
        const std::size_t at = static_cast<std::size_t>(4 * (n - 1));
        b.at(at + len - 1);
        return std::string(reinterpret_cast<const char*>(&b[at]), len);
    }
    // The same without trailing blanks.
    std::string text(long n, std::size_t len) const {
        std::string t = s(n, len);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    std::string title(long n) const { return s(n, 32); }
};

}  // namespace wep::test
