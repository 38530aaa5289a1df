// Mutations of the time-series store file that a run exports into: the file a run of the
// unchanged plan left, damaged in one place before the mutant's run starts. Either one
// little-endian 4-byte word gets another value, or the file is cut short.
//
// The words drawn hold small integers: the addresses and counts of the file's catalogue,
// its bins and information blocks (texts, dates and times and the series' reals read as
// integers far outside that range, so the draws also keep off the date and time a write
// stamps, which differ from one run to the next). They take the values an address goes
// wrong by: 0, -1, one off, negated, one past the end of the file, extreme integers. A cut
// keeps a whole number of records, or a part of a record.
#include <string>

#include "mutate/mutation.h"

namespace wep::mutate {

namespace {
constexpr std::size_t record_bytes = 512;   // 127 addressed words and a filler word
constexpr int32_t words_per_record = 127;
}  // namespace

Mutation random_store_mutation(const std::vector<uint8_t>& bytes, std::mt19937_64& rng) {
    const std::size_t words = bytes.size() / 4;
    if (words == 0) throw StaleMutation("empty store file");
    Mutation m;
    if (pick(rng, 5) == 0) {   // a fifth of the draws cut the file
        const std::size_t records = (bytes.size() + record_bytes - 1) / record_bytes;
        std::size_t keep = pick(rng, 2) == 0 && records > 1 ? record_bytes * (1 + pick(rng, records - 1))
                                                           : pick(rng, bytes.size());
        if (keep >= bytes.size()) keep = bytes.size() - 1;
        m["op"] = "truncate";
        m["value"] = keep;
        m["was"] = bytes.size();
        return m;
    }
    const int32_t past_end = static_cast<int32_t>((bytes.size() / record_bytes + 1) * words_per_record + 1);
    std::vector<std::size_t> small;
    for (std::size_t k = 0; k < words; ++k) {
        const auto v = static_cast<int32_t>(word_at(bytes, 4 * k));
        if (v >= 1 && v <= 10000000) small.push_back(k);
    }
    if (small.empty()) throw StaleMutation("no address word in the store file");
    const std::size_t k = small[pick(rng, small.size())];
    const uint32_t was = word_at(bytes, 4 * k);
    const auto iv = static_cast<int32_t>(was);
    const uint32_t choices[] = {
        0u,                                   // zero
        0xFFFFFFFFu,                          // -1
        static_cast<uint32_t>(iv + 1),        // off by one
        static_cast<uint32_t>(iv - 1),
        static_cast<uint32_t>(-iv),           // negative
        static_cast<uint32_t>(past_end),      // past the end of the file
        0x7FFFFFFFu,                          // largest int
        0x80000000u,                          // smallest int
        0x7FFFFF80u,                          // near the largest: an address sum overflows
        100000000u,                           // large count
    };
    uint32_t w = was;
    while (w == was) w = choices[pick(rng, sizeof choices / sizeof choices[0])];
    m["offset"] = 4 * k;
    m["op"] = "set";
    m["value"] = word_hex(w);
    m["was"] = word_hex(was);
    return m;
}

void apply_store_mutation(std::vector<uint8_t>& bytes, const Mutation& m) {
    const std::string op = m.value("op", "");
    if (op == "truncate") return apply_cut_mutation(bytes, m, "store");
    apply_word_mutation(bytes, m, "store");
}

}  // namespace wep::mutate
