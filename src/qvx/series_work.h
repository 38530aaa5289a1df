// The work area of the series writers of the time-series store (one for the library):
// 500,000 words. The first 250,000 hold an uncompressed block (values, flags, double
// values in the block layouts), the words from 250,001 on compressed data: the
// compressor's output and a compressed block read from a file. The compression header
// of a block (at most 300 words) has an area of its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace wep::qvx {

inline constexpr int32_t series_work_words = 500000;
inline constexpr int32_t series_block_room = 250000;     // words of the uncompressed half
inline constexpr int32_t series_header_room = 300;       // words of a compression header

struct zqvxts_block {
    std::array<int32_t, series_work_words> words{};
    std::array<int32_t, series_header_room> header{};
    std::span<int32_t> block() { return std::span<int32_t>(words.data(), series_block_room); }
    std::span<int32_t> compressed() {
        return std::span<int32_t>(words.data() + series_block_room, series_work_words - series_block_room);
    }
};
extern zqvxts_block zqvxts;

}  // namespace wep::qvx
