// Damaged copies of a sound store file, for the tests of the readers of damaged files
// (the store library, qvxdump, the export): each case changes the bytes of the file the
// way a damaged disk or an interrupted copy does, at the catalogue or at the record of one
// pathname. The addresses come from the layout tables through the independent decoder.
#pragma once

#include <cstdint>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "qvxdump/store_decode.h"

namespace wep::test::damage {

namespace qc = wep::qvxdecode::cat;
namespace qf = wep::qvxdecode::file;

struct Case {
    const char* name;
    // The store's own reading accepts the damage: a last record cut short reads as zeros
    // after the bytes that exist (the rule for the record that holds the end of the file).
    bool is_last_record_cut = false;
    // Changes img, a sound file holding the live record `path`; false when the file does
    // not have what the case needs.
    std::function<bool(qc::Image& img, const std::string& path)> apply;
    // Only a write refuses the damage: the word is one that reading a record does not use
    // (a reader of the file, such as qvxdump, reads it as sound).
    bool writer_only = false;
};

// File words of the record of `path`: the hash-table word of its hash code, the entry's
// information-block address, and the data address and length of its information block.
struct Words {
    int32_t hash_word = 0, entry_info = 0, entry_ndata = 0, info = 0, data_addr = 0, data_len = 0, version = 0;
};

inline bool words_of_record(const qc::Image& img, const std::string& path, Words& w) {
    const auto e = qc::find_live(img, path);
    if (!e) return false;
    const int32_t pw = qc::words_of(e->length);
    w.hash_word = 69 + e->hash;
    w.entry_info = e->bin + e->pos + 1 + pw;
    w.entry_ndata = e->bin + e->pos + 3 + pw;
    w.info = e->info;
    w.data_addr = e->info + pw + 5;
    w.data_len = e->info + pw + 6;
    w.version = e->info + pw + 8;
    return qc::table_kind(img) == 1;
}

// Addresses of table words of the permanent section.
inline constexpr int32_t nrec_word = 2;
inline constexpr int32_t hash_size_word = 15;
inline constexpr int32_t bins_per_block_word = 17;

// The word of `path`'s record chosen by `pick`, set to `value`.
inline std::function<bool(qc::Image&, const std::string&)> set_word(int32_t Words::*pick, int32_t value) {
    return [pick, value](qc::Image& img, const std::string& p) {
        Words w;
        if (!words_of_record(img, p, w)) return false;
        qf::put_word(img, w.*pick, value, qc::big_endian);
        return true;
    };
}

// The file cut after `bytes` bytes.
inline void cut(qc::Image& img, int64_t bytes) { img.resize(static_cast<std::size_t>(bytes)); }

inline void put(qc::Image& img, int32_t address, int32_t value) { qf::put_word(img, address, value, qc::big_endian); }

inline std::vector<Case> cases() {
    return {
        {"truncated in the hash table", false, [](qc::Image& img, const std::string&) { cut(img, 4000); return true; }},
        {"truncated in the first bin block", false,
         [](qc::Image& img, const std::string&) {
             cut(img, qf::byte_of_address(qc::first_bin(img)) + 200);
             return true;
         }},
        {"truncated in the record's data", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             const qc::Info i = qc::info_at(img, w.info);
             cut(img, qf::byte_of_address(i.data_addr + i.data_len / 2));
             return true;
         }},
        {"truncated by one word", true,
         [](qc::Image& img, const std::string&) {
             cut(img, qf::byte_of_address(qc::eof(img) - 1));
             return true;
         }},
        {"negative bin address", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             put(img, w.hash_word, -5);
             return true;
         }},
        {"bin address that overflows with the bin length", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             put(img, w.hash_word, 0x7fffffff - 5);
             return true;
         }},
        {"negative information-block address", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             put(img, w.entry_info, -100);
             return true;
         }},
        {"information-block address past the end", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             put(img, w.entry_info, qc::eof(img) + 100000);
             return true;
         }},
        {"data address that overflows with the data length", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             put(img, w.data_addr, 0x7fffffff - 10);
             return true;
         }},
        {"data length that overflows the record's area", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             put(img, w.data_len, 0x7ffffff0);
             return true;
         }},
        {"negative data length", false,
         [](qc::Image& img, const std::string& p) {
             Words w;
             if (!words_of_record(img, p, w)) return false;
             put(img, w.data_len, -8);
             return true;
         }},
        {"information-block address at the smallest integer", false, set_word(&Words::entry_info, INT32_MIN), false},
        {"information-block address at the largest integer", false, set_word(&Words::entry_info, INT32_MAX), false},
        // The entry's data count sizes the rewrite of the record.
        {"data count of the bin entry at the largest integer", false, set_word(&Words::entry_ndata, INT32_MAX), true},
        {"data count of the bin entry just below the largest integer", false, set_word(&Words::entry_ndata, 0x7fffff80), true},
        // A record's version number lies in 1..999; a rewrite raises it by 1.
        {"version number at the largest integer", false, set_word(&Words::version, INT32_MAX), true},
        {"version number 0", false, set_word(&Words::version, 0), true},
        {"hash size at the smallest integer", false,
         [](qc::Image& img, const std::string&) {
             put(img, hash_size_word, INT32_MIN);
             return true;
         }},
        {"bins per block at the largest integer", false,
         [](qc::Image& img, const std::string&) {
             put(img, bins_per_block_word, INT32_MAX);
             return true;
         },
         true},
        // A new record raises the count by 1.
        {"record count at the largest integer", false,
         [](qc::Image& img, const std::string&) {
             put(img, nrec_word, INT32_MAX);
             return true;
         },
         true},
    };
}

}  // namespace wep::test::damage
