// Compression of single-precision series blocks (see compression.h).
//
// Statuses by routine:
//   -1101..-1108 delta coding: -1101 more values than room for data words, -1102 no
//                values, -1103 precision exponent outside -6..6, -1104 range of
//                65535 units or more (or a code that would read as missing), -1105 a
//                given base above the largest value, -1106 no room for the codes,
//                -1107 a given base above the smallest value, -1108 a value (or a
//                given base) of 1e12 or more in magnitude, or not a finite number
//   -1301..-1305 the compressor: -1301 no values (or more than the values given),
//                -1302 no room for data, -1303 method outside 1..5, -1304 delta with
//                significant digits, -1305 room for fewer than 9 header words
//   -1401..-1403 repeat coding: -1401 no values, -1402 the bitmap does not fit the
//                header room, -1403 the values kept do not fit the room for data
//   -1501..-1503 significant digits: -1501 no values, -1502 a value without a 2-byte
//                code (not a number, or a negative value rounding to 1e19), -1503 no
//                room for the codes
//   -1601..-1603 header check: no header words, byte 2 not 16, sections out of place
//   -1701..-1704 header reading: method, delta with significant digits, N, no delta section
//   -1801..-1802 header set-up: size flag not 0, 1, 2 (delta) or not 2 (significant digits)
//   -2001..-2004 delta decoding: size outside 1..6 (outside 1..4 in place), no values,
//                codes beyond the data words, no room for in-place decoding
//   -2101..-2102 the decompressor: start index below 1, no room for N values
//   -2201..-2204 repeat decoding: no values kept, more kept values than data words,
//                N of 0 or less, a bitmap shorter than N bits
//   -2301..-2302 significant-digit decoding: no values, codes beyond the data words
//                or no room for in-place decoding
#include "qvx/compression.h"

#include <algorithm>
#include <cmath>

namespace wep::qvx {

namespace {

// Fixed byte positions of the initial header.
constexpr int32_t pos_c = 1, pos_d = 9, pos_s = 22, pos_r = 26, pos_bitmap = 33;
constexpr int32_t len_c = 8, len_d = 13, len_s = 4, len_r_plain = 7;
constexpr int32_t tag_c = 67, tag_d = 68, tag_s = 83, tag_r = 82, tag_e = 69, section_mark = 16;

int32_t ceil_div(int64_t a, int64_t b) { return static_cast<int32_t>((a + b - 1) / b); }

bool is_missing(float v) { return v == compression_missing || v == compression_missing_alt; }

float word_as_float(int32_t w) { return std::bit_cast<float>(w); }
int32_t float_as_word(float v) { return std::bit_cast<int32_t>(v); }

// Room of an area: the caller's count, never beyond the span.
int32_t room_of(int32_t k, std::size_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(k, 0, static_cast<int64_t>(size)));
}

// Rounds to a whole multiple of 1/f (halves away from zero), in single precision.
float round_to(float v, float f) { return std::round(v * f) / f; }

// Repeat coding: kept values go to data(1..), the bitmap to the header from byte 33.
void dcrept(std::span<const float> values, int32_t nvals, std::span<int32_t> data, int32_t room, const ByteArea& head,
            int32_t khead, int32_t& nkept, int32_t& nhead, int32_t& status) {
    if (nvals <= 0) {
        status = -1401;
        return;
    }
    const int32_t w = ceil_div(nvals, 32);
    if (compression_header_words + w > khead) {
        status = -1402;
        return;
    }
    nkept = 1;
    for (int32_t i = 2; i <= nvals; ++i)
        if (!(values[static_cast<std::size_t>(i - 1)] == values[static_cast<std::size_t>(i - 2)])) ++nkept;
    if (nkept > room) {
        status = -1403;
        return;
    }
    for (int64_t p = pos_bitmap; p < pos_bitmap + 4 * static_cast<int64_t>(w); ++p) head.put(p, 0);
    int32_t k = 0;
    data[0] = float_as_word(values[0]);
    ++k;
    for (int32_t i = 2; i <= nvals; ++i) {
        const float v = values[static_cast<std::size_t>(i - 1)];
        int32_t bit = v == values[static_cast<std::size_t>(i - 2)] ? 1 : 0;
        bits(head, static_cast<int64_t>(pos_bitmap - 1) * 8 + i, bit, 0);
        if (bit == 0) data[static_cast<std::size_t>(k++)] = float_as_word(v);
    }
    const int32_t len_r = 4 * w + 8;
    for (int64_t p = pos_r + len_r - 1; p <= pos_r + len_r + 2; ++p) head.put(p, 0);  // the last header word
    head.put(pos_r + 2, len_r % 256);
    head.put(pos_r + 3, nvals % 32);
    head.put(pos_r + 4, len_r > 255 ? len_r / 256 : 0);
    head.put(pos_r + len_r, tag_e);
    nhead = compression_header_words + w;
}

// Delta coding of n values (read through `value(i)`, i = 1..n) into code bytes.
template <class Get>
void dcdltr(Get value, int32_t n, int32_t precision, float& base, bool base_given, int32_t& size_flag,
            const ByteArea& out, int32_t room, int32_t& nwords, int32_t& status) {
    if (n > room) {
        status = -1101;
        return;
    }
    if (n <= 0) {
        status = -1102;
        return;
    }
    if (precision < -6 || precision > 6) {
        status = -1103;
        return;
    }
    const auto f = static_cast<float>(std::pow(10.0, -precision));
    if (base_given && !(base < 1e12f && base > -1e12f)) {
        status = -1108;
        return;
    }
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
        const float v = value(i);
        if (is_missing(v)) continue;
        if (!(v < 1e12f && v > -1e12f)) {
            status = -1108;
            return;
        }
        const float r = round_to(v, f);
        if (!any) {
            lo = hi = r;
            any = true;
        } else {
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
    }
    const float b = base_given ? round_to(base, f) : lo;
    const float range = (hi - b) * f;
    if (range >= 65535.0f) {
        status = -1104;
        return;
    }
    const auto count = static_cast<int64_t>(std::trunc(range + 1.0f));
    if (count < 0) {
        status = -1105;
        return;
    }
    // A base above the smallest value would give negative codes.
    if (any && b > lo) {
        status = -1107;
        return;
    }
    int32_t size = count <= 254 ? 1 : 2;
    if (size_flag == 1 || size_flag == 2) size = std::max(size, size_flag);
    const int32_t words = ceil_div(static_cast<int64_t>(n) * size, 4);
    if (words > room) {
        status = -1106;
        return;
    }
    const int64_t all_ones = (int64_t{1} << (8 * size)) - 1;
    auto code_of = [&](float v) { return static_cast<int64_t>(std::trunc(std::round((round_to(v, f) - b) * f))); };
    for (int32_t i = 1; i <= n; ++i) {
        const float v = value(i);
        if (!is_missing(v) && (code_of(v) >= all_ones || code_of(v) < 0)) {
            status = -1104;
            return;
        }
    }
    // Forward: code i ends at byte i*size, inside word i or before it.
    for (int32_t i = 1; i <= n; ++i) {
        const float v = value(i);
        const int64_t code = is_missing(v) ? all_ones : code_of(v);
        const int64_t first = static_cast<int64_t>(i - 1) * size + 1;
        for (int32_t k = 0; k < size; ++k) out.put(first + k, static_cast<int32_t>((code >> (8 * k)) & 0xFF));
    }
    // Unused bytes of the last word are cleared.
    for (int64_t p = static_cast<int64_t>(n) * size + 1; p <= static_cast<int64_t>(words) * 4; ++p) out.put(p, 0);
    size_flag = size;
    if (!base_given) base = b;
    nwords = words;
}

// Significant-digit coding of n values into 2-byte codes.
template <class Get>
void dcsd3r(Get value, int32_t n, const ByteArea& out, int32_t room, int32_t& nwords, int32_t& status) {
    if (n <= 0) {
        status = -1501;
        return;
    }
    const int32_t words = ceil_div(n, 2);
    if (words > room) {
        status = -1503;
        return;
    }
    for (int32_t i = 1; i <= n; ++i)
        if (r2sd3(value(i)) < 0) {
            status = -1502;
            return;
        }
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t code = r2sd3(value(i));
        out.put(2 * static_cast<int64_t>(i) - 1, code & 0xFF);
        out.put(2 * static_cast<int64_t>(i), (code >> 8) & 0xFF);
    }
    if (n % 2 == 1) {
        out.put(2 * static_cast<int64_t>(n) + 1, 0);
        out.put(2 * static_cast<int64_t>(n) + 2, 0);
    }
    nwords = words;
}

// Delta decoding of n codes, last to first; `store(i, v)` receives value i.
template <class Put>
void dudltr(const ConstByteArea& in, int32_t n, int32_t size, int32_t precision, float base, Put store,
            int32_t& status) {
    if (size < 1 || size > 6) {
        status = -2001;
        return;
    }
    if (n <= 0) {
        status = -2002;
        return;
    }
    const int64_t all_ones = (int64_t{1} << (8 * size)) - 1;
    const double step = std::pow(10.0, precision);
    for (int32_t i = n; i >= 1; --i) {
        const int64_t first = static_cast<int64_t>(i - 1) * size + 1;
        int64_t code = 0;
        for (int32_t k = 0; k < size; ++k) code |= static_cast<int64_t>(in.get(first + k)) << (8 * k);
        store(i, code == all_ones ? compression_missing
                                  : static_cast<float>(static_cast<float>(step * static_cast<double>(code)) + base));
    }
}

// Significant-digit decoding of n codes, last to first; `slot(i)` is value i.
template <class Slot>
void dusd3r(const ConstByteArea& in, int32_t n, Slot slot, int32_t& status) {
    if (n <= 0) {
        status = -2301;
        return;
    }
    for (int32_t i = n; i >= 1; --i) {
        const int32_t code = in.get(2 * static_cast<int64_t>(i) - 1) | (in.get(2 * static_cast<int64_t>(i)) << 8);
        float x = slot.get(i);
        sd32r(code, x);
        slot.set(i, x);
    }
}

// Repeat decoding: kept values from data(1..), bitmap from the header.
void durept(std::span<const int32_t> kept, int32_t nkept, const ConstByteArea& head, int32_t nvals,
            std::span<float> out, int32_t& status) {
    if (nkept <= 0) {
        status = -2201;
        return;
    }
    if (nvals <= 0) {
        status = -2203;
        return;
    }
    int32_t k = 1;
    out[0] = word_as_float(kept[0]);
    for (int32_t i = 2; i <= nvals; ++i) {
        const int64_t bit_pos = static_cast<int64_t>(pos_bitmap - 1) * 8 + i;
        const int32_t bit = (head.get((bit_pos - 1) / 8 + 1) >> ((bit_pos - 1) % 8)) & 1;
        if (bit == 1) {
            out[static_cast<std::size_t>(i - 1)] = out[static_cast<std::size_t>(i - 2)];
        } else {
            if (k >= nkept) {
                status = -2202;
                return;
            }
            out[static_cast<std::size_t>(i - 1)] = word_as_float(kept[static_cast<std::size_t>(k++)]);
        }
    }
}

}  // namespace

void bits(const ByteArea& area, int64_t pos, int32_t& value, int32_t mode) {
    const int64_t byte = (pos - 1) / 8 + 1;
    const int bit = static_cast<int>((pos - 1) % 8);
    const int32_t b = area.get(byte);
    if (mode == 0)
        area.put(byte, value != 0 ? (b | (1 << bit)) : (b & ~(1 << bit)));
    else
        value = (b >> bit) & 1;
}

int32_t lbtest(int32_t word, int32_t bit) { return static_cast<int32_t>((static_cast<uint32_t>(word) >> bit) & 1u); }

int32_t r2sd3(float x) {
    if (x == 0.0f) return 1001;
    if (std::isnan(x)) return -1;
    const bool neg = x < 0.0f;
    if (std::isinf(x)) return neg ? 1005 : 1004;
    const double a = std::fabs(static_cast<double>(x));
    int32_t e = static_cast<int32_t>(std::trunc(std::log10(a)));
    if (e + 13 <= 0) return neg ? 1003 : 1002;
    if (e + 13 > 31) return neg ? 1005 : 1004;
    auto m = static_cast<int64_t>(std::round(a / std::pow(10.0, e - 2)));
    if (m == 1000) {
        m = 100;
        ++e;
    }
    if (m > 1023) return -1;
    const int64_t code = static_cast<int64_t>(e + 13 + (neg ? 32 : 0)) * 1024 + m;
    return code > 65535 ? -1 : static_cast<int32_t>(code);
}

void sd32r(int32_t code, float& x) {
    if (code == 1001) {
        x = 0.0f;
    } else if (code >= 1024) {
        const int32_t b = code / 1024;
        const int32_t m = code % 1024;
        x = b <= 32 ? static_cast<float>(std::pow(10.0, b - 15) * m) : static_cast<float>(-std::pow(10.0, b - 47) * m);
    } else if (code == 1002) {
        x = 1e-38f;
    } else if (code == 1003) {
        x = -1e-38f;
    } else if (code == 1004) {
        x = 1e38f;
    } else if (code == 1005) {
        x = -1e38f;
    }
}

void dhinit(const ByteArea& h, int32_t& nhead, int32_t precision, int32_t size_flag, int32_t method, int32_t nvals,
            bool base_given, float base, bool repeat, bool delta, bool sigdig, int32_t& status) {
    (void)repeat;
    status = 0;
    if (delta && (size_flag < 0 || size_flag > 2)) {
        status = -1801;
        return;
    }
    if (sigdig && size_flag != 2) {
        status = -1802;
        return;
    }
    for (int64_t p = 1; p <= 4 * compression_header_words; ++p) h.put(p, 0);
    h.put(pos_c, tag_c);
    h.put(pos_c + 1, section_mark);
    h.put(pos_c + 2, len_c);
    h.put(pos_c + 3, method);
    h.put4(pos_c + 4, static_cast<uint32_t>(nvals));
    h.put(pos_d, tag_d);
    h.put(pos_d + 1, section_mark);
    h.put(pos_d + 2, len_d);
    h.put(pos_d + 3, size_flag);
    h.put(pos_d + 4, precision + 10);
    h.put(pos_d + 5, base_given ? 1 : 0);
    h.put(pos_d + 6, 4);
    h.put4(pos_d + 7, std::bit_cast<uint32_t>(base_given ? base : 0.0f));
    h.put(pos_s, tag_s);
    h.put(pos_s + 1, section_mark);
    h.put(pos_s + 2, len_s);
    h.put(pos_s + 3, size_flag);
    h.put(pos_r, tag_r);
    h.put(pos_r + 1, section_mark);
    h.put(pos_r + 2, len_r_plain);
    h.put(pos_r + len_r_plain, tag_e);
    nhead = compression_header_words;
}

CompressionSections dhchek(const ConstByteArea& h, int32_t nhead) {
    CompressionSections s;
    if (nhead <= 0) {
        s.status = -1601;
        return s;
    }
    const int64_t nbytes = std::min<int64_t>(static_cast<int64_t>(nhead) * 4, h.nbytes());
    if (nbytes < 2 || h.get(2) != section_mark) {
        s.status = -1602;
        return s;
    }
    constexpr std::array<int32_t, 5> tags{tag_c, tag_d, tag_s, tag_r, tag_e};
    int64_t pos = 1;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        const int64_t last_needed = k == 3 ? pos + 4 : (k == 4 ? pos : pos + 2);
        if (pos > nbytes || last_needed > nbytes || h.get(pos) != tags[k]) {
            s.status = -1603;
            return s;
        }
        s.start[k] = static_cast<int32_t>(pos);
        if (k == 4) break;
        const int64_t len = k == 3 ? h.get(pos + 2) + 256 * h.get(pos + 4) : h.get(pos + 2);
        if (len <= 0) {
            s.status = -1603;
            return s;
        }
        pos += len;
    }
    return s;
}

CompressionInfo dhinfo(const ConstByteArea& h, int32_t nhead) {
    CompressionInfo info;
    const CompressionSections s = dhchek(h, nhead);
    if (s.status != 0) {
        info.status = s.status;
        return info;
    }
    info.method = h.get(s.start[0] + 3);
    if (info.method < 1 || info.method > 5) {
        info.status = -1701;
        return info;
    }
    info.repeat = (info.method & 1) != 0;
    info.delta = (info.method & 2) != 0;
    info.sigdig = (info.method & 4) != 0;
    if (info.delta && info.sigdig) {
        info.status = -1702;
        return info;
    }
    info.nvals = static_cast<int32_t>(h.get4(s.start[0] + 4));
    if (info.nvals <= 0) {
        info.status = -1703;
        return info;
    }
    info.nkept = info.nvals;
    if (info.repeat) {
        // The bitmap lies inside the R section, before its last byte.
        const int64_t len_r = h.get(s.start[3] + 2) + 256 * h.get(s.start[3] + 4);
        const int64_t bitmap_bytes = len_r - 8;
        if (bitmap_bytes * 8 < info.nvals) {
            info.status = -2204;
            return info;
        }
        const int64_t first = s.start[3] + 7;
        int32_t zeros = 0;
        for (int32_t i = 1; i <= info.nvals; ++i)
            if (((h.get(first + (i - 1) / 8) >> ((i - 1) % 8)) & 1) == 0) ++zeros;
        info.nkept = zeros;
    }
    if (info.delta) {
        if (h.get(s.start[1]) != tag_d) {
            info.status = -1704;
            return info;
        }
        info.size = h.get(s.start[1] + 3);
        info.precision = h.get(s.start[1] + 4) - 10;
        info.base_given = h.get(s.start[1] + 5) == 1;
        info.base = std::bit_cast<float>(h.get4(s.start[1] + 7));
    }
    if (info.sigdig) info.size = h.get(s.start[2] + 3);
    return info;
}

void dcreal(std::span<const float> values, int32_t nvals, int32_t method, float& base, bool base_given,
            int32_t& size_flag, int32_t precision, std::span<int32_t> data, int32_t& ndata, int32_t kdata,
            std::span<int32_t> header, int32_t& nhead, int32_t khead, int32_t& status, bool other_endian) {
    status = 0;
    ndata = 0;
    nhead = 0;
    if (nvals <= 0 || static_cast<std::size_t>(nvals) > values.size()) {
        status = -1301;
        return;
    }
    const int32_t room = room_of(kdata, data.size());
    if (room <= 0) {
        status = -1302;
        return;
    }
    if (method < 1 || method > 5) {
        status = -1303;
        return;
    }
    const bool repeat = (method & 1) != 0, delta = (method & 2) != 0, sigdig = (method & 4) != 0;
    if (delta && sigdig) {
        status = -1304;
        return;
    }
    const int32_t hroom = room_of(khead, header.size());
    if (hroom < compression_header_words) {
        status = -1305;
        return;
    }
    const ByteArea head(header.first(static_cast<std::size_t>(hroom)), other_endian);
    const ByteArea out(data.first(static_cast<std::size_t>(room)), other_endian);
    int32_t nh = 0;
    dhinit(head, nh, precision, size_flag, method, nvals, base_given, base, repeat, delta, sigdig, status);
    if (status != 0) return;

    int32_t n = nvals;
    if (repeat) {
        dcrept(values, nvals, data, room, head, hroom, n, nh, status);
        if (status != 0) return;
        if (method == 1) {
            ndata = n;
            nhead = nh;
            return;
        }
    }
    // The values to code: the caller's, or the values kept, in place in the data words.
    auto from_values = [&](int32_t i) { return values[static_cast<std::size_t>(i - 1)]; };
    auto from_data = [&](int32_t i) { return word_as_float(data[static_cast<std::size_t>(i - 1)]); };
    int32_t nwords = 0;
    if (delta) {
        if (repeat)
            dcdltr(from_data, n, precision, base, base_given, size_flag, out, room, nwords, status);
        else
            dcdltr(from_values, n, precision, base, base_given, size_flag, out, room, nwords, status);
        if (status != 0) return;
        head.put(pos_d + 3, size_flag);
        if (!base_given) head.put4(pos_d + 7, std::bit_cast<uint32_t>(base));
    } else {
        if (repeat)
            dcsd3r(from_data, n, out, room, nwords, status);
        else
            dcsd3r(from_values, n, out, room, nwords, status);
        if (status != 0) return;
    }
    ndata = nwords;
    nhead = nh;
}

void dureal(std::span<float> values, int32_t kvals, int32_t start, int32_t& nvals, std::span<int32_t> data,
            int32_t ndata, std::span<const int32_t> header, int32_t nhead, int32_t& status, bool other_endian) {
    status = 0;
    if (start <= 0) {
        status = -2101;
        return;
    }
    const ConstByteArea head(header, other_endian);
    const CompressionInfo info = dhinfo(head, nhead);
    if (info.status != 0) {
        status = info.status;
        return;
    }
    const int64_t room = room_of(kvals, values.size());
    if (static_cast<int64_t>(start) - 1 + info.nvals > room) {
        status = -2102;
        return;
    }
    std::span<float> out = values.subspan(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(info.nvals));
    const int32_t nd = room_of(ndata, data.size());
    const int32_t n = info.nkept;  // codes stored (values kept, or N)

    if (info.delta || info.sigdig) {
        const int64_t code_bytes = static_cast<int64_t>(n) * (info.delta ? info.size : 2);
        const ConstByteArea codes(std::span<const int32_t>(data.data(), static_cast<std::size_t>(nd)), other_endian);
        if (info.delta && (info.size < 1 || info.size > 6 || (info.repeat && info.size > 4))) {
            status = -2001;
            return;
        }
        if (code_bytes > static_cast<int64_t>(nd) * 4) {
            status = info.delta ? -2003 : -2302;
            return;
        }
        if (info.repeat && static_cast<std::size_t>(n) > data.size()) {
            status = info.delta ? -2004 : -2302;
            return;
        }
        if (info.delta) {
            if (info.repeat)
                dudltr(codes, n, info.size, info.precision, info.base,
                       [&](int32_t i, float v) { data[static_cast<std::size_t>(i - 1)] = float_as_word(v); }, status);
            else
                dudltr(codes, n, info.size, info.precision, info.base,
                       [&](int32_t i, float v) { out[static_cast<std::size_t>(i - 1)] = v; }, status);
        } else if (info.repeat) {
            struct {
                std::span<int32_t> d;
                // In place the slot still holds codes: a code without a value decodes as 0.
                float get(int32_t) const { return 0.0f; }
                void set(int32_t i, float v) const { d[static_cast<std::size_t>(i - 1)] = float_as_word(v); }
            } slot{data};
            dusd3r(codes, n, slot, status);
        } else {
            struct {
                std::span<float> o;
                float get(int32_t i) const { return o[static_cast<std::size_t>(i - 1)]; }
                void set(int32_t i, float v) const { o[static_cast<std::size_t>(i - 1)] = v; }
            } slot{out};
            dusd3r(codes, n, slot, status);
        }
        if (status != 0) return;
    }
    if (info.repeat) {
        if (!info.delta && !info.sigdig && n > nd) {
            status = -2202;
            return;
        }
        durept(std::span<const int32_t>(data.data(), data.size()), n, head, info.nvals, out, status);
        if (status != 0) return;
    }
    nvals = info.nvals;
}

}  // namespace wep::qvx
