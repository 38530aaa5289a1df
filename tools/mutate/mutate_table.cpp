// Mutations of the binary table file: one little-endian 4-byte word replaced.
#include <cstdio>
#include <cstring>
#include <string>

#include "mutate/mutation.h"

namespace wep::mutate {

std::string word_hex(uint32_t w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", w);
    return buf;
}

namespace {
uint32_t float_bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
}  // namespace

Mutation random_table_mutation(const std::vector<uint8_t>& bytes, std::mt19937_64& rng) {
    const std::size_t words = bytes.size() / 4;
    if (words == 0) throw StaleMutation("empty table file");
    // Half of the draws among the words that read as small positive integers (counts,
    // indices, section and point numbers), half among all words.
    std::vector<std::size_t> ints;
    for (std::size_t k = 0; k < words; ++k) {
        const auto v = static_cast<int32_t>(word_at(bytes, 4 * k));
        if (v >= 1 && v <= 100000) ints.push_back(k);
    }
    const std::size_t k = (!ints.empty() && pick(rng, 2) == 0) ? ints[pick(rng, ints.size())] : pick(rng, words);
    const uint32_t was = word_at(bytes, 4 * k);
    const auto iv = static_cast<int32_t>(was);
    const uint32_t choices[] = {
        0u,                                  // zero
        0xFFFFFFFFu,                         // -1
        static_cast<uint32_t>(iv + 1),       // off by one
        static_cast<uint32_t>(iv - 1),
        static_cast<uint32_t>(-iv),          // negative
        0x7FFFFFFFu,                         // largest int
        0x80000000u,                         // smallest int
        100000000u,                          // large count
        float_bits(1.5f),                    // a float's bits read as an int
        float_bits(3.0e38f),                 // huge real
        float_bits(-1.0f),
        0x7FC00000u,                         // NaN
        0x7F800000u,                         // +Inf
        0xFF800000u,                         // -Inf
    };
    uint32_t w = was;
    while (w == was) w = choices[pick(rng, sizeof choices / sizeof choices[0])];
    Mutation m;
    m["offset"] = 4 * k;
    m["op"] = "set";
    m["value"] = word_hex(w);
    m["was"] = word_hex(was);
    return m;
}

void apply_word_mutation(std::vector<uint8_t>& bytes, const Mutation& m, const std::string& file, bool is_aligned) {
    const std::size_t off = m.value("offset", std::size_t{0});
    if (m.value("op", "") != "set" || (is_aligned && off % 4 != 0) || off + 4 > bytes.size())
        throw StaleMutation("bad " + file + " mutation " + m.dump());
    if (word_hex(word_at(bytes, off)) != m.value("was", ""))
        throw StaleMutation(file + " word at " + std::to_string(off) + " changed: " + word_hex(word_at(bytes, off)));
    const auto w = static_cast<uint32_t>(std::stoul(m.value("value", "0"), nullptr, 16));
    for (int b = 0; b < 4; ++b) bytes[off + b] = static_cast<uint8_t>(w >> (8 * b));
}

void apply_cut_mutation(std::vector<uint8_t>& bytes, const Mutation& m, const std::string& file) {
    const std::size_t keep = m.value("value", std::size_t{0});
    if (m.value("was", std::size_t{0}) != bytes.size())
        throw StaleMutation(file + " file size changed: " + std::to_string(bytes.size()));
    if (keep >= bytes.size()) throw StaleMutation("bad " + file + " mutation " + m.dump());
    bytes.resize(keep);
}

void apply_table_mutation(std::vector<uint8_t>& bytes, const Mutation& m) { apply_word_mutation(bytes, m, "table"); }

}  // namespace wep::mutate
