// The catalogue of a store file (see store_catalogue.h).
#include "qvx/store_catalogue.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <unordered_map>
#include <vector>

#include "qvx/intervals.h"
#include "qvx/pathnames.h"
#include "qvx/store_buffers.h"
#include "qvx/store_locking.h"
#include "qvx/store_params.h"
#include "core/state_reset.h"
#include "core/text.h"

namespace wep::qvx {

zqvxhz_block zqvxhz;

namespace {

// The pathname of the current lookup, packed into the words of a bin entry.
std::array<int32_t, 100> packed(std::string_view path, int32_t n, bool swapped) {
    std::array<int32_t, 100> words{};
    const int32_t w = pathname_words(n);
    pack_text(path.substr(0, static_cast<std::size_t>(n)), std::span<int32_t>(words.data(), static_cast<std::size_t>(w)),
              swapped);
    return words;
}

bool same_words(const int32_t* a, const int32_t* b, int32_t w) { return std::equal(a, a + w, b); }

// A bin address is usable when the whole bin lies in the file's bin area.
bool bin_address_ok(FileTable& t, int32_t address) {
    return address >= t(pm::first_bin) && int64_t{address} + t(pm::bin_words) - 1 < int64_t{t(pm::eof)};
}

}  // namespace

bool table_words_ok(FileTable& t) {
    const int64_t blen = t(pm::bin_words);
    const int64_t h = t(pm::hash_size);
    const int64_t first = t(pm::first_bin);
    if (blen < 14 || blen > bin_length || h < 1 || first < 1) return false;
    // A dynamic table's hash table lies between the permanent section and the first bin;
    // the H bins of a stable table lie in the file.
    // The bin that the next bin is taken from or after lies in the file; so does a dynamic
    // table's bin block.
    const int64_t eof = t(pm::eof);
    const int64_t next = t(pm::next_bin);
    if (next < first || next + blen - 1 >= eof) return false;
    if (t(pm::table_kind) == 1) {
        const int64_t per_block = t(pm::bins_per_block);
        return perm_length + h < first && per_block >= 1 && first + per_block * blen - 1 < eof &&
               t(pm::bins_left) >= 0 && t(pm::bins_left) <= per_block;
    }
    if (t(pm::table_kind) == 2) return first + h * blen - 1 < eof;
    return true;
}

namespace {

void damaged_chain(std::span<int32_t> ifltab, std::string_view what, int32_t address) {
    zerror(ifltab, 11, "ZCHECK", std::string(what) + ", address " + std::to_string(address), "", 0);
}

// Copies of the pathname bins of the file held for exclusive access, so that a lookup
// walks its bin chain in memory: no other process can change the file while it is held,
// and this process changes a bin only through the catalogue's bin writes, which keep the
// copy equal to the bin. The copies follow the copies of the file's records
// (record_copies_generation): when those are dropped or cleared (another handle wrote,
// the file was closed), these are forgotten too.
struct BinCopies {
    int32_t handle = -1;       // the file's handle
    uint32_t generation = 0;   // its record copies' generation when these were taken
    // A bin (127 words) starts in a record no other bin starts in: the copies are found by
    // the record of their first word.
    std::vector<int32_t> slot_of_record;                    // 1-based slot, 0 none (by record - 1)
    std::vector<int32_t> address_of_slot;                   // bin address of each slot
    std::deque<std::array<int32_t, bin_length>> words;      // the copies (stay where they are)
    // What the copies tell of the chains walked to their end: for each bin of such a chain
    // its hash code, the prints of its entries and its continuation; for each such chain
    // the prints of all its entries (of any status), their number and where a walk ends.
    struct BinChain {
        int32_t hash = 0;              // hash code of the chain the bin is in, 0 none known
        int32_t next = 0;              // its continuation bin, 0 none
        std::vector<uint64_t> prints;  // prints of its entries
    };
    std::deque<BinChain> bin_chain;    // by slot
    struct Chain {
        bool known = false;            // every bin of the chain is described
        int32_t tail_bin = 0;          // the bin where a walk that finds nothing ends
        int32_t tail_position = 0;     // and the position it ends at
        int32_t entries = 0;           // entries of the chain
        std::unordered_map<uint64_t, int32_t> prints;  // entries by print
    };
    std::vector<Chain> chains;                          // by hash code
    std::unordered_map<int32_t, int32_t> pending_bin;   // continuation bins not yet copied -> hash code
    void clear() {
        slot_of_record.clear();
        address_of_slot.clear();
        words.clear();
        bin_chain.clear();
        chains.clear();
        pending_bin.clear();
    }
};
BinCopies bin_copies;
constexpr std::size_t most_bin_copies = 1 << 19;  // 266 MB at most (4 million records)

// The copies of this file, when usable (emptied when they no longer are its).
BinCopies* copies_of(FileTable& t) {
    if (t(ft::kmult) != 4 || t(ft::klock) != 2 || t(ft::memory) == 1) return nullptr;
    const uint32_t g = record_copies_generation(t(ft::handle));
    if (g == 0) return nullptr;
    BinCopies& c = bin_copies;
    if (c.handle != t(ft::handle) || c.generation != g) {
        c.clear();
        c.handle = t(ft::handle);
        c.generation = g;
    }
    return &c;
}


int32_t slot_of(BinCopies& c, int32_t address) {
    if (address < 1) return 0;
    const auto r = static_cast<std::size_t>((address - 1) / words_per_record);
    if (r >= c.slot_of_record.size()) return 0;
    const int32_t slot = c.slot_of_record[r];
    return slot != 0 && c.address_of_slot[static_cast<std::size_t>(slot - 1)] == address ? slot : 0;
}

// The print of a pathname of n characters packed in w words (equal pathnames, equal prints).
uint64_t print_of(const int32_t* words, int32_t w, int32_t n) {
    uint64_t h = 1469598103934665603ull ^ static_cast<uint32_t>(n);
    for (int32_t i = 0; i < w; ++i) {
        h ^= static_cast<uint32_t>(words[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The entries of one bin as the lookup walks them: their prints, the continuation bin (0
// none) and the position where a walk ends in it; false for an entry the walk would
// report as damaged.
struct BinScan {
    std::vector<uint64_t> prints;
    int32_t next = 0;
    int32_t end_position = 0;
};
bool scan_bin(const int32_t* bin, int32_t blen, BinScan& scan) {
    scan = BinScan{};
    int32_t p = 1;
    for (;;) {
        const int32_t s = bin[p - 1];
        if (s == 0) {
            scan.end_position = p;
            return true;
        }
        if (s == -1) {
            scan.next = bin[blen - 2];
            return true;
        }
        const int32_t n = bin[p];
        const int32_t we = n >= 1 ? pathname_words(n) : 0;
        const bool known = s == 1 || s == 11 || s == 2 || s == 12 || s == 3 || s == 13 || s == 4 || s == 14;
        if (!known || n < 1 || n > max_pathname || p + entry::words(we) - 1 > blen - 2) return false;
        scan.prints.push_back(print_of(bin + (p + entry::path - 1), we, n));
        p += entry::words(we);
        if (p > blen - 2) {
            scan.end_position = p;
            return true;
        }
    }
}

BinCopies::Chain& chain_of(BinCopies& c, int32_t hash) {
    if (static_cast<std::size_t>(hash) >= c.chains.size()) c.chains.resize(static_cast<std::size_t>(hash) + 1);
    return c.chains[static_cast<std::size_t>(hash)];
}

void forget_chain(BinCopies& c, int32_t hash) {
    BinCopies::Chain& ch = chain_of(c, hash);
    ch = BinCopies::Chain{};
}

// Bin `address` (slot) of chain `hash` now holds `words`: its entries replace the ones it
// had in the chain's description; a new continuation becomes the chain's end.
void describe_bin(BinCopies& c, int32_t slot, int32_t address, int32_t hash, const int32_t* words, int32_t blen) {
    BinCopies::Chain& ch = chain_of(c, hash);
    BinCopies::BinChain& b = c.bin_chain[static_cast<std::size_t>(slot - 1)];
    BinScan scan;
    if (!scan_bin(words, blen, scan)) {
        forget_chain(c, hash);
        b = BinCopies::BinChain{};
        return;
    }
    if (b.hash == hash) {
        for (uint64_t fp : b.prints) {
            auto it = ch.prints.find(fp);
            if (it != ch.prints.end() && --it->second == 0) ch.prints.erase(it);
        }
        ch.entries -= static_cast<int32_t>(b.prints.size());
    }
    for (uint64_t fp : scan.prints) ++ch.prints[fp];
    ch.entries += static_cast<int32_t>(scan.prints.size());
    if (scan.next == 0) {
        ch.tail_bin = address;  // a bin without a continuation ends its chain
        ch.tail_position = scan.end_position;
    } else if (scan.next != b.next || b.hash != hash) {
        ch.tail_bin = scan.next;  // a new continuation, still empty
        ch.tail_position = 1;
        c.pending_bin[scan.next] = hash;
    }
    b.hash = hash;
    b.next = scan.next;
    b.prints = std::move(scan.prints);
}

void keep_copy(FileTable& t, int32_t address, const int32_t* words) {
    BinCopies* c = copies_of(t);
    if (!c || address < 1) return;
    int32_t slot = slot_of(*c, address);
    if (slot == 0) {
        if (c->words.size() >= most_bin_copies) {
            c->chains.clear();  // a chain may lose track of a bin: nothing is described any more
            return;
        }
        const auto r = static_cast<std::size_t>((address - 1) / words_per_record);
        if (r >= c->slot_of_record.size()) c->slot_of_record.resize(r + 1 + r / 2, 0);
        c->words.emplace_back();
        c->bin_chain.emplace_back();
        c->address_of_slot.push_back(address);
        slot = static_cast<int32_t>(c->words.size());
        c->slot_of_record[r] = slot;
        const auto pending = c->pending_bin.find(address);
        if (pending != c->pending_bin.end()) {
            c->bin_chain.back().hash = pending->second;
            c->pending_bin.erase(pending);
        }
    }
    std::copy(words, words + t(pm::bin_words), c->words[static_cast<std::size_t>(slot - 1)].data());
    const int32_t hash = c->bin_chain[static_cast<std::size_t>(slot - 1)].hash;
    if (hash != 0 && chain_of(*c, hash).known) describe_bin(*c, slot, address, hash, words, t(pm::bin_words));
}

// A walk of chain `hash` found nothing after the bins at `visited`: every bin of the
// chain is then known, and the chain is described for the lookups that follow.
void learn_chain(FileTable& t, int32_t hash, const std::vector<int32_t>& visited) {
    BinCopies* c = copies_of(t);
    if (!c) return;
    forget_chain(*c, hash);
    const int32_t blen = t(pm::bin_words);
    for (int32_t address : visited) {
        const int32_t slot = slot_of(*c, address);
        BinScan scan;
        if (slot == 0 || !scan_bin(c->words[static_cast<std::size_t>(slot - 1)].data(), blen, scan)) return;
        c->bin_chain[static_cast<std::size_t>(slot - 1)] = BinCopies::BinChain{};
    }
    for (int32_t address : visited) {
        const int32_t slot = slot_of(*c, address);
        describe_bin(*c, slot, address, hash, c->words[static_cast<std::size_t>(slot - 1)].data(), blen);
    }
    for (int32_t address : visited) c->pending_bin.erase(address);
    chain_of(*c, hash).known = true;
}

// The words of the bin at `address`: its copy, or the bin read into the bin buffer.
const int32_t* bin_words_at(std::span<int32_t> ifltab, int32_t address) {
    FileTable t(ifltab);
    if (BinCopies* c = copies_of(t))
        if (const int32_t slot = slot_of(*c, address)) return c->words[static_cast<std::size_t>(slot - 1)].data();
    zgtrec(ifltab, std::span<int32_t>(zqvxhz.bin.data(), bin_length), t(pm::bin_words), address, false);
    zqvxhz.bin_address = address;
    if (t(ft::status) == 0) keep_copy(t, address, zqvxhz.bin.data());
    return zqvxhz.bin.data();
}

// The bin at `address` in the bin buffer.
void read_bin(std::span<int32_t> ifltab, int32_t address) {
    FileTable t(ifltab);
    const int32_t* w = bin_words_at(ifltab, address);
    if (w != zqvxhz.bin.data()) std::copy(w, w + t(pm::bin_words), zqvxhz.bin.begin());
    zqvxhz.bin_address = address;
}

void write_bin(std::span<int32_t> ifltab) {
    FileTable t(ifltab);
    zptrec(ifltab, std::span<const int32_t>(zqvxhz.bin.data(), bin_length), t(pm::bin_words), zqvxhz.bin_address,
           false);
    keep_copy(t, zqvxhz.bin_address, zqvxhz.bin.data());
}

void store_last(FileTable& t, const std::array<int32_t, 100>& words, int32_t n) {
    const auto w = static_cast<std::size_t>(std::min(pathname_words(n), 98));
    const std::span<int32_t> last = t.words(ft::last_path, 98);
    std::copy(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(w), last.begin());
    std::fill_n(last.begin() + static_cast<std::ptrdiff_t>(w), 98 - w, 0);
    t(117) = n;
}

}  // namespace

void catalogue_write_bin(std::span<int32_t> ifltab) { write_bin(ifltab); }

void write_perm(std::span<int32_t> ifltab) {
    FileTable t(ifltab);
    zptrec(ifltab, t.words(pm::ident, perm_length), perm_length, 1, false);
}

int32_t zhash(std::string_view pathname, int32_t n, int32_t hash_size) {
    int b = 9;
    while (b < 14 && (int64_t{1} << b) < hash_size) ++b;
    // The bytes form one bit stream, most significant bit first, cut into b-bit chunks (the
    // last one padded with zero bits) that are combined by exclusive or.
    const uint32_t mask = (uint32_t{1} << b) - 1;
    uint32_t combined = 0;
    uint64_t acc = 0;  // bits not yet in a chunk, in its low `held` bits
    int held = 0;
    for (int32_t i = 0; i < n; ++i) {
        acc = (acc << 8) | static_cast<unsigned char>(pathname[static_cast<std::size_t>(i)]);
        held += 8;
        while (held >= b) {
            held -= b;
            combined ^= static_cast<uint32_t>(acc >> held) & mask;
        }
        acc &= (uint64_t{1} << held) - 1;
    }
    if (held > 0) combined ^= static_cast<uint32_t>(acc << (b - held)) & mask;
    const int32_t code = static_cast<int32_t>(combined % static_cast<uint32_t>(hash_size)) + 1;
    if (at_level(12))
        zmessage(" -----QVX---ZHASH:  Table size:" + fmt_i(hash_size, 6) + ",  Hash:" + fmt_i(code, 6) +
                 ",  Pathname: " + std::string(pathname.substr(0, static_cast<std::size_t>(n))));
    return code;
}

void zckmul(std::span<int32_t> ifltab) {
    FileTable t(ifltab);
    if (t(ft::memory) == 1 || t(ft::stamped) != 1 || t(ft::kmult) != 3) return;
    int32_t held = 0;
    lockqvx(t(ft::handle), 3, static_cast<int64_t>(t(ft::lock_base)) + 4, 4, held);
    if (held == 0) return;
    t(ft::kmult) = 2;
    if (at_level(1)) zmessage(" -----QVX--- ZCKMUL, File set to multi-user access, unit:" + fmt_i(t(ft::unit), 6));
    if (t(ft::klock) == 2 && !zqvxhz.writing) zmultu(ifltab, false, true);
}

void zcheck(std::span<int32_t> ifltab, std::string& pathname, int32_t& npath, int32_t& nuhead, int32_t& ndata,
            bool& found) {
    FileTable t(ifltab);
    nuhead = 0;
    ndata = 0;
    found = false;
    zqvxhz.found = false;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZCHECK", "", "", 0);
        return;
    }
    const bool swapped = t.swapped();
    t(ft::status) = 0;  // the status of this lookup; reads below leave theirs here
    // Table words no file can have: nothing is hashed or walked with them.
    if (!table_words_ok(t)) {
        zerror(ifltab, 100, "ZCHECK", "", "", 0);
        return;
    }
    if (npath < 1 || npath > static_cast<int32_t>(pathname.size())) npath = static_cast<int32_t>(pathname.size());
    int32_t w = pathname_words(std::max(npath, 1));
    if (npath < 1 || t(pm::bin_words) < w + 13 || npath > 400) {
        if (at_level(1)) {
            zmessage(" -----QVX---ERROR:  Length of pathname is too long for this file.");
            zmessage(" Length: " + fmt_i(npath, 5) + ",  Pathname: " + pathname.substr(0, std::min<std::size_t>(pathname.size(), 400)));
        }
        t(ft::status) = 340;
        return;
    }
    for (int32_t i = 0; i < npath; ++i) {
        char& c = pathname[static_cast<std::size_t>(i)];
        const auto u = static_cast<unsigned char>(c);
        if (u < 32) {
            if (at_level(9)) zmessage(" Illegal Pathname Character at " + fmt_i(i + 1, 4) + fmt_i(u, 5));
            c = '?';
        } else if (std::islower(u)) {
            if (at_level(14)) zmessage(" Lowercase Pathname Character at " + fmt_i(i + 1, 4) + fmt_i(u, 5));
            c = static_cast<char>(std::toupper(u));
        }
    }
    std::string path = pathname.substr(0, static_cast<std::size_t>(npath));
    const auto tilde = path.find("/~");
    if (tilde != std::string::npos && tilde + 1 > 5) {
        std::string converted(path.size() + 16, ' ');
        int32_t interval = 0;
        int32_t status = 0;
        zpseudorts(path, converted, interval, 1, status);
        if (status == 0) {
            path = rtrim_blanks(converted);
            npath = static_cast<int32_t>(path.size());
            w = pathname_words(npath);
        }
    }
    zqvxhz.path = path;
    zqvxcz.last_pathname = path;
    zqvxhz.npathw = w;
    const auto words = packed(path, npath, swapped);

    // Repeat shortcut: the pathname looked up last.
    if (t(117) == npath && same_words(&t(ft::last_path), words.data(), w)) {
        zqvxhz.in_table = t(116) == 1;
        if (t(115) == 1) {
            const int32_t address = t(111);
            if ((t(pm::eof) >= address || zqvxhz.writing) && bin_address_ok(t, address)) {
                read_bin(ifltab, address);
                if (t(ft::status) != 0 && t(ft::status) != 11) return;
                const int32_t p = t(112);
                if (p >= 1 && p + 1 <= bin_length) {
                    const int32_t s = zqvxhz.at(p);
                    if (s != 0 && s != 2 && zqvxhz.at(p + 1) == npath) {
                        zqvxhz.position = p;
                        nuhead = t(113);
                        ndata = t(114);
                        found = true;
                        zqvxhz.found = true;
                        return;
                    }
                }
            }
        } else if (!zqvxhz.writing) {
            return;
        }
    }

    if (!zqvxhz.writing) {
        zckmul(ifltab);
        if (t(ft::kmult) == 2) zrdprm(ifltab, false);
    }
    zqvxhz.in_table = false;
    zqvxhz.examined = 0;

    std::string collection;
    int32_t collection_flag = 0;
    zcolpath(path, npath, collection, collection_flag);
    if (collection_flag == 1) {
        if (t(pm::collection) == 0) {
            if (zqvxhz.writing) {
                t(pm::collection) = 1;
                write_perm(ifltab);
            } else if (t(ft::klock) == 1) {
                zmultu(ifltab, true, true);
                zrdprm(ifltab, false);
                t(pm::collection) = 1;
                write_perm(ifltab);
                zmultu(ifltab, false, true);
            } else {
                t(pm::collection) = 1;
                write_perm(ifltab);
                zbdump(ifltab, 1);
            }
        }
        const std::string c = rtrim_blanks(collection);
        zqvxhz.hash = zhash(c, static_cast<int32_t>(c.size()), t(pm::hash_size));
    } else {
        zqvxhz.hash = zhash(path, npath, t(pm::hash_size));
    }

    auto absent = [&]() {
        t(115) = 0;
        t(116) = zqvxhz.in_table ? 1 : 0;
        store_last(t, words, npath);
    };

    // A file held for exclusive access knows the chains it has walked to their end: when
    // no entry of the chain has this pathname (of any status), the walk would examine every
    // entry and end at the chain's end, which is where this lookup ends at once.
    const uint64_t print = print_of(words.data(), w, npath);
    BinCopies* copies = copies_of(t);
    if (copies && static_cast<std::size_t>(zqvxhz.hash) < copies->chains.size()) {
        const BinCopies::Chain& ch = copies->chains[static_cast<std::size_t>(zqvxhz.hash)];
        if (ch.known && ch.prints.find(print) == ch.prints.end()) {
            const int32_t tail = ch.tail_bin;
            const int32_t examined = ch.entries;
            const int32_t position = ch.tail_position;
            read_bin(ifltab, tail);
            if (t(ft::status) != 0) return;
            zqvxhz.in_table = true;
            zqvxhz.examined = examined;
            zqvxhz.position = position;
            absent();
            return;
        }
    }
    const bool learn = copies && !(static_cast<std::size_t>(zqvxhz.hash) < copies->chains.size() &&
                                   copies->chains[static_cast<std::size_t>(zqvxhz.hash)].known);
    std::vector<int32_t> visited;  // bins of the chain walked, when it is to be learnt

    int32_t address = 0;
    const int32_t kind = t(pm::table_kind);
    if (kind == 1) {
        int32_t word = 0;
        zgtrec(ifltab, std::span<int32_t>(&word, 1), 1, perm_length + zqvxhz.hash, false);
        if (t(ft::status) != 0) return;
        if (word == 0) {
            zqvxhz.position = 1;
            absent();
            return;
        }
        address = word;
    } else if (kind == 2) {
        address = t(pm::first_bin) + (zqvxhz.hash - 1) * t(pm::bin_words);
    } else {
        zmessage(" IFLTAB CORRUPT IN ZCHECK, KTABLE DOES NOT MATCH" + fmt_i(kind, 8));
        zerror(ifltab, 100, "ZCHECK", "", "", 0);
        return;
    }
    zqvxhz.in_table = true;

    // Bin walk. No chain can hold more bins than the file has room for.
    const int32_t blen = t(pm::bin_words);
    int32_t bins_walked = 0;
    for (;;) {
        if (t(pm::eof) < address && !zqvxhz.writing) zrdprm(ifltab, false);
        const int32_t max_bins = t(pm::eof) / std::max(blen, 1) + 1;
        if (!bin_address_ok(t, address) || ++bins_walked > max_bins) {
            damaged_chain(ifltab, "pathname bin chain", address);
            return;
        }
        // The walk reads the bin where it is (its copy, or the bin buffer); the bin where
        // the lookup ends is left in the bin buffer.
        const int32_t* bin = bin_words_at(ifltab, address);
        if (t(ft::status) != 0) return;
        if (learn) visited.push_back(address);
        auto bw = [bin](int32_t i) { return bin[i - 1]; };  // word i of the bin
        auto hold = [&]() {
            if (bin != zqvxhz.bin.data()) std::copy(bin, bin + blen, zqvxhz.bin.begin());
            zqvxhz.bin_address = address;
        };
        int32_t p = 1;
        bool next_bin = false;
        while (!next_bin) {
            const int32_t s = bw(p);
            if (s == 0) {
                hold();
                zqvxhz.position = p;
                absent();
                if (learn) learn_chain(t, zqvxhz.hash, visited);
                return;
            }
            if (s == -1) {
                address = bw(blen - 1);
                next_bin = true;
                break;
            }
            const int32_t n = bw(p + 1);
            const int32_t we = n >= 1 ? pathname_words(n) : 0;
            const bool known = s == 1 || s == 11 || s == 2 || s == 12 || s == 3 || s == 13 || s == 4 || s == 14;
            if (!known || n < 1 || n > max_pathname || p + entry::words(we) - 1 > blen - 2) {
                damaged_chain(ifltab, "pathname bin entry", address);
                return;
            }
            ++zqvxhz.examined;
            if (n == npath && same_words(bin + (p + entry::path - 1), words.data(), w)) {
                hold();
                if (s == 1 || s == 11) {
                    zqvxhz.position = p;
                    nuhead = zqvxhz.at(p + entry::uhead(w));
                    ndata = zqvxhz.at(p + entry::ndata(w));
                    found = true;
                    zqvxhz.found = true;
                    t(109) = zqvxhz.at(p + entry::info(w));
                    t(110) = zqvxhz.at(p + entry::type(w));
                    t(111) = address;
                    t(112) = p;
                    t(113) = nuhead;
                    t(114) = ndata;
                    t(115) = 1;
                    t(116) = 1;
                    store_last(t, words, npath);
                    if (t(pm::eof) < t(109) && !zqvxhz.writing) zrdprm(ifltab, false);
                    // The entry's header and data counts size the record's rewrite: counts
                    // that no record of this file can have are damage.
                    if (nuhead < 0 || ndata < 0 || int64_t{nuhead} + ndata >= int64_t{t(pm::eof)}) {
                        found = false;
                        zqvxhz.found = false;
                        nuhead = 0;
                        ndata = 0;
                        damaged_chain(ifltab, "counts of the pathname bin entry", address);
                    }
                    return;
                }
                if ((s == 2 || s == 12) && zqvxhz.writing) {
                    zqvxhz.at(p) = s + 2;
                    write_bin(ifltab);
                    const int32_t info = zqvxhz.at(p + entry::info(w));
                    if (info >= 1 && info + 1 < t(pm::eof)) {
                        std::array<int32_t, 2> head{};
                        zgtrec(ifltab, head, 2, info, false);
                        if (head[0] == info_flag && head[1] == 2) {
                            head[1] = s + 2;
                            zptrec(ifltab, head, 2, info, false);
                        }
                    }
                }
            }
            p += entry::words(we);
            if (p > blen - 2) {
                hold();
                zqvxhz.position = p;
                absent();
                if (learn) learn_chain(t, zqvxhz.hash, visited);
                return;
            }
        }
    }
}

void znwbin(std::span<int32_t> ifltab) {
    FileTable t(ifltab);
    const int32_t blen = t(pm::bin_words);
    t(pm::bins_used) += 1;
    if (t(pm::bins_left) < 1) {
        const int32_t zero = 0;
        zptrec(ifltab, std::span<const int32_t>(&zero, 1), 1, t(pm::eof), false);
        const RecordWord rw = zgetrw(t(pm::eof));
        if (rw.word != 1) t(pm::eof) = zgetad(rw.record + 1, 1);
    }
    if (zqvxhz.in_table) {
        zqvxhz.at(blen - 1) = t(pm::bins_left) >= 1 ? t(pm::next_bin) : t(pm::eof);
        write_bin(ifltab);
        t(pm::counters) += 1;
    }
    if (t(pm::bins_left) >= 1) {
        t(pm::bins_left) -= 1;
    } else {
        std::array<int32_t, bin_length> last{};
        zgtrec(ifltab, last, blen, t(pm::next_bin), false);
        last[static_cast<std::size_t>(blen - 1)] = t(pm::eof);
        zptrec(ifltab, last, blen, t(pm::next_bin), false);
        keep_copy(t, t(pm::next_bin), last.data());
        t(pm::bins_left) = t(pm::bins_per_block) - 1;
        t(pm::next_bin) = t(pm::eof);
        const int32_t nzero = t(pm::bins_per_block) * blen;
        zptrec(ifltab, std::span<const int32_t>(&nzero, 1), -1, t(pm::next_bin), false);
        t(pm::eof) += nzero;
        t(ft::high_water) += nzero;
    }
    zqvxhz.bin.fill(0);
    zqvxhz.position = 1;
    zqvxhz.bin_address = t(pm::next_bin);
    if (t(pm::bins_left) >= 1) t(pm::next_bin) += blen;
}

std::string zgetag(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath) {
    FileTable t(ifltab);
    std::string tag;
    if (t(pm::tag_scheme) < 1) {
        t(pm::last_tag) += 1;
        tag = "T" + std::to_string(t(pm::last_tag));
        return tag.substr(0, 8);
    }
    std::array<std::string, 6> parts;
    std::array<int32_t, 6> lengths{};
    int32_t status = 0;
    for (auto& p : parts) p.assign(64, ' ');
    zufpn(pathname, npath, parts, lengths, status);
    const std::string separators = " -@&_+.:;";
    for (int i = 0; i < 8; ++i) {
        const int32_t k = t(pm::tag_scheme + 2 * i);
        const int32_t j = t(pm::tag_scheme + 2 * i + 1);
        char c = ' ';
        if (k >= 7) {
            c = static_cast<char>(k & 0xFF);
        } else if (k >= 1) {
            const auto& part = parts[static_cast<std::size_t>(k - 1)];
            const int32_t len = lengths[static_cast<std::size_t>(k - 1)];
            if (j >= 1 && len >= j) c = part[static_cast<std::size_t>(j - 1)];
        } else if (k <= -1 && k >= -6) {
            const auto& part = parts[static_cast<std::size_t>(-k - 1)];
            const int32_t len = lengths[static_cast<std::size_t>(-k - 1)];
            const std::string used = part.substr(0, static_cast<std::size_t>(std::max(len, 0)));
            const auto sep = used.find_first_of(separators);
            if (sep != std::string::npos && j >= 1) {
                const std::size_t at = sep + static_cast<std::size_t>(j);
                if (at < used.size()) c = used[at];
            }
        }
        if (c != ' ') tag.push_back(c);
    }
    return tag;
}

void zsetfi(std::span<int32_t> ifltab, std::string_view keyword, std::string_view text, int32_t number,
            int32_t& status) {
    FileTable t(ifltab);
    status = 0;
    if (t(ft::version) != table_version) {
        if (at_level(4)) zmessage(" ----ZSETFI - Invalid call: JOV-QVX File not opened");
        return;
    }
    const std::string key = upper(keyword.substr(0, std::min<std::size_t>(keyword.size(), 4)));
    if (key == "MULT") {
        if (number == 1) {
            zbdump(ifltab, 1);
            t(ft::kmult) = 1;
            t(ft::read_only) = 1;
        } else if (number == 2 && t(ft::kmult) == 3) {
            t(ft::kmult) = 2;
            if (at_level(1)) zmessage(" -----QVX--- File set to multi-user access, unit:" + fmt_i(t(ft::unit), 6));
        } else if (number != 2) {
            if (at_level(6)) zmessage(" ----ZSETFI - Invalid multi-user access: " + fmt_i(number, 6));
            status = -1;
        }
    } else if (key == "FMUL") {
        // The switch needs no place in the file: it only moves on-demand access to
        // multi-user access.
        if (t(ft::kmult) == 3) t(ft::kmult) = 2;
    } else if (key == "PSEU") {
        zmultu(ifltab, true, true);
        std::string path(text);
        int32_t n = static_cast<int32_t>(path.size());
        int32_t nuhead = 0;
        int32_t ndata = 0;
        bool found = false;
        zqvxhz.writing = true;
        zcheck(ifltab, path, n, nuhead, ndata, found);
        zqvxhz.writing = false;
        if (found) {
            const int32_t at = zqvxhz.position + entry::pseudo(zqvxhz.npathw);
            if (zqvxhz.at(at) != number) {
                zqvxhz.at(at) = number;
                write_bin(ifltab);
            }
        } else {
            status = -1;
        }
        zmultu(ifltab, false, true);
    } else {
        if (at_level(6)) zmessage(" ----ZSETFI - Unrecognized Setting: " + key);
        status = -20;
    }
}

}  // namespace wep::qvx

namespace wep::qvx {
WEP_KEEP_INITIAL(zqvxhz);
WEP_KEEP_WITH(bin_copies, [] { bin_copies = BinCopies{}; });
}  // namespace wep::qvx
