// Little-endian binary record streams, field by field.
//
//   BinaryReader   reads a file (through a window of it, so that a large table file is
//                  never held whole) or a byte buffer and decodes fields in order:
//                  i4, r4, r8, l4 (4-byte logical, true when the lowest bit is set),
//                  text(n) fixed-width text, bytes(n) opaque bytes, skip(n), block(n)
//                  the next n bytes in place
//   BinaryWriter   encodes the same fields into a byte buffer and writes it to a file
//                  (l4 writes true as all bits set, false as 0)
//   encode_* / decode_*  the same conversions on raw byte pointers, for record images
//
// A read past the end throws EndOfFile naming the file and the offset; a missing
// file throws IoError. Nothing is ever copied into a struct wholesale.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/io_error.h"

namespace wep {

inline void encode_i4(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
inline int32_t decode_i4(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(u);
}
inline void encode_r4(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    encode_i4(p, static_cast<int32_t>(u));
}
inline float decode_r4(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(decode_i4(p));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
inline void encode_r8(uint8_t* p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int k = 0; k < 8; ++k) p[k] = static_cast<uint8_t>(u >> (8 * k));
}
inline double decode_r8(const uint8_t* p) {
    uint64_t u = 0;
    for (int k = 0; k < 8; ++k) u |= static_cast<uint64_t>(p[k]) << (8 * k);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}
inline void encode_l4(uint8_t* p, bool v) { encode_i4(p, v ? -1 : 0); }
inline bool decode_l4(const uint8_t* p) { return (p[0] & 1u) != 0; }
// Fixed-width text: the first n characters of s, padded with blanks.
inline void encode_text(uint8_t* p, std::string_view s, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<uint8_t>(k < s.size() ? s[k] : ' ');
}
inline std::string decode_text(const uint8_t* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

class BinaryReader {
public:
    BinaryReader() = default;
    // Opens the file and takes its length; its bytes are read as the fields ask for
    // them. A missing or unreadable file throws IoError.
    explicit BinaryReader(const std::string& path);
    BinaryReader(std::vector<uint8_t> bytes, std::string name)
        : buf_(std::move(bytes)), size_(buf_.size()), name_(std::move(name)) {}

    int32_t i4() { return decode_i4(need(4)); }
    float r4() { return decode_r4(need(4)); }
    double r8() { return decode_r8(need(8)); }
    bool l4() { return decode_l4(need(4)); }
    std::string text(std::size_t n) { return decode_text(need(n), n); }
    std::vector<uint8_t> bytes(std::size_t n) {
        const uint8_t* p = need(n);
        return std::vector<uint8_t>(p, p + n);
    }
    void skip(std::size_t n) { need(n); }
    // The next n bytes, read at once: valid until the next read of this reader.
    const uint8_t* block(std::size_t n) { return need(n); }

    std::size_t offset() const { return pos_; }
    void seek(std::size_t pos);
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool at_end() const { return pos_ >= size_; }
    const std::string& name() const { return name_; }

    // Bytes of a file read at once (a field longer than this is read whole).
    static constexpr std::size_t window = std::size_t{1} << 20;

private:
    const uint8_t* need(std::size_t n);
    std::vector<uint8_t> buf_;  // the whole buffer, or the window of the file from offset base_
    std::size_t base_ = 0;      // offset of buf_[0]
    std::size_t size_ = 0;      // length of the file or buffer
    std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, &std::fclose};  // open file (none for a buffer)
    std::string name_;
    std::size_t pos_ = 0;
};

class BinaryWriter {
public:
    void i4(int32_t v) { encode_i4(grow(4), v); }
    void r4(float v) { encode_r4(grow(4), v); }
    void r8(double v) { encode_r8(grow(8), v); }
    void l4(bool v) { encode_l4(grow(4), v); }
    void text(std::string_view s, std::size_t n) { encode_text(grow(n), s, n); }
    void bytes(const std::vector<uint8_t>& b) {
        if (!b.empty()) std::memcpy(grow(b.size()), b.data(), b.size());
    }
    void zeros(std::size_t n) { std::memset(grow(n), 0, n); }

    const std::vector<uint8_t>& buffer() const { return buf_; }
    std::size_t size() const { return buf_.size(); }
    // Writes the buffer to path (replacing the file); throws IoError on failure.
    void save(const std::string& path) const;

private:
    uint8_t* grow(std::size_t n) {
        buf_.resize(buf_.size() + n);
        return buf_.data() + buf_.size() - n;
    }
    std::vector<uint8_t> buf_;
};

}  // namespace wep
