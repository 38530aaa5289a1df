// Damaged copies of a sound store file, for the tests of the readers of damaged files
// (the store library, qvxdump, the export): each case changes the bytes of the file the
// way a damaged disk or an interrupted copy does, at the catalogue or at the record of one
// pathname. The addresses come from the layout tables through the independent decoder.
#pragma once

#include <cstdint>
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
};

// File words of the record of `path`: the hash-table word of its hash code, the entry's
// information-block address, and the data address and length of its information block.
struct Words {
    int32_t hash_word = 0, entry_info = 0, info = 0, data_addr = 0, data_len = 0;
};

inline bool words_of_record(const qc::Image& img, const std::string& path, Words& w) {
    const auto e = qc::find_live(img, path);
    if (!e) return false;
    const int32_t pw = qc::words_of(e->length);
    w.hash_word = 69 + e->hash;
    w.entry_info = e->bin + e->pos + 1 + pw;
    w.info = e->info;
    w.data_addr = e->info + pw + 5;
    w.data_len = e->info + pw + 6;
    return qc::table_kind(img) == 1;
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
    };
}

}  // namespace wep::test::damage
