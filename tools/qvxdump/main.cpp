// qvxdump: a look into a store file without the host, through the independent reader of
// the file layout (store_decode.h), not the library's readers.
//   qvxdump FILE            one line per record: pathname, record type, logical count
//   qvxdump FILE PATHNAME   the record's values: a regular series as time/value lines
//                           (missing values left out; a compressed block decoded from
//                           the layout of the compression), an irregular series point by
//                           point, paired data as rows of the ordinate columns; for a name
//                           the file does not hold, the nearest names it holds
//                           (nearest_names.h)
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "qvx/intervals.h"
#include "qvxdump/nearest_names.h"
#include "qvxdump/store_decode.h"
#include "services/calendar.h"

namespace {

namespace qc = wep::qvxdecode::cat;
namespace qf = wep::qvxdecode::file;
namespace qr = wep::qvxdecode::regular;
namespace qs = wep::qvxdecode::series;
namespace qd = wep::qvxdecode::compressed;

// What is printed goes here first: it is shown only when the file read was sound.
std::string out;
template <class... A>
void put(const char* format, A... a) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, a...);
    out += buf;
}

int damaged(const char* file, const std::string& what) {
    std::fprintf(stderr, "qvxdump: %s is damaged: %s\n", file, what.c_str());
    return 1;
}

// The information block of an entry and the areas it names lie inside the file.
bool entry_sound(const qc::Image& img, const qc::Entry& e) {
    if (!qc::in_file(img, e.info) || qc::word(img, e.info) != -9753) return false;
    const qc::Info i = qc::info_at(img, e.info);
    auto area = [&](int64_t a, int64_t n) { return n == 0 || (n > 0 && qc::in_file(img, a) && qc::in_file(img, a + n - 1)); };
    return i.length == e.length && area(i.ihead_addr, i.ihead_len) && area(i.chead_addr, i.chead_len) &&
           area(i.uhead_addr, i.uhead_len) && area(i.data_addr, i.data_len);
}

std::string time_text(int32_t jul, int32_t minutes) {
    wep::datcll(jul, minutes, jul, minutes);
    int32_t y = 0, m = 0, d = 0;
    wep::jliymd(jul, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", y, m, d, minutes / 60, minutes % 60);
    return buf;
}

// The numbers' byte order: the hash size (word 15) of a sound file lies in 1..16384.
bool numbers_big_endian(const qc::Image& img) {
    const int32_t h = qf::word_at(img, 15, false);
    return !(h >= 1 && h <= 16384);
}

std::vector<qc::Entry> live_entries(const qc::Image& img) {
    std::vector<qc::Entry> out;
    std::set<std::pair<int32_t, int32_t>> seen;  // hash codes may share a chain of bins
    const int32_t h = qc::hash_size(img);
    for (int32_t k = 1; k <= h && !qf::outside_read; ++k)
        for (const qc::Entry& e : qc::chain(img, k))
            if ((e.status == 1 || e.status == 11) && seen.insert({e.bin, e.pos}).second) out.push_back(e);
    std::sort(out.begin(), out.end(), [](const qc::Entry& a, const qc::Entry& b) { return a.path < b.path; });
    return out;
}

std::vector<std::string> parts_of(const std::string& path) {
    std::vector<std::string> p;
    std::size_t a = 1;
    while (a < path.size()) {
        const std::size_t b = path.find('/', a);
        if (b == std::string::npos) break;
        p.push_back(path.substr(a, b - a));
        a = b + 1;
    }
    return p;
}

int print_regular(const qc::Image& img, const std::string& path) {
    const auto b = qr::read_block(img, path);
    const auto parts = parts_of(path);
    if (!b || parts.size() != 6) return 1;
    std::vector<double> values = b->values;
    if (b->info.compression != 0) {
        const qd::Decoded d = qd::decode_block(img, b->info);
        if (d.status != 0) {
            std::fprintf(stderr, "qvxdump: compressed block not understood (%d): %s\n", d.status, path.c_str());
            return 1;
        }
        values.assign(d.values.begin(), d.values.end());
    }
    int32_t first = 0, status = 0;
    wep::datjul(parts[3], first, status);
    int32_t interval = 0, nvals = 0, mode = 1;
    std::string e = parts[4];
    wep::qvx::zgintl(interval, e, nvals, mode);
    if (status != 0 || mode != 0) {
        std::fprintf(stderr, "qvxdump: block date or interval not understood: %s\n", path.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (v == -901.0 || v == -902.0) continue;
        int32_t j = 0, m = 0;
        wep::inctim(interval, 0, static_cast<int32_t>(i) + 1, first, 0, j, m);
        if (b->offset != 0) {  // the value was given `interval - offset` minutes before its standard time
            int32_t j0 = 0, m0 = 0;
            wep::inctim(interval, 0, -1, j, m, j0, m0);
            wep::datcll(j0, m0 + b->offset, j, m);
        }
        put("%s  %.9g\n", time_text(j, m).c_str(), v);
    }
    return 0;
}

int print_record(const qc::Image& img, const qc::Entry& e) {
    const int32_t type = e.type;
    if (type == 100 || type == 105) return print_regular(img, e.path);
    if (type == 110 || type == 115) {
        const qs::IrBlock b = qs::ir_block(img, e.path);
        for (const qs::IrPoint& p : b.points)
            put("%s  %.*g\n", time_text(b.first_day, p.time).c_str(), type == 115 ? 17 : 9, p.value);
        return 0;
    }
    if (type == 200 || type == 205) {
        const qs::Paired p = qs::paired(img, e.path);
        if (p.nord < 0 || p.ncurve < 0 ||
            static_cast<std::size_t>(p.nord) * static_cast<std::size_t>(p.ncurve + 1) != p.values.size())
            return 1;
        const int prec = type == 205 ? 17 : 9;
        for (int32_t i = 0; i < p.nord; ++i) {
            for (int32_t c = 0; c <= p.ncurve; ++c)
                put("%s%.*g", c ? "  " : "", prec, p.values[static_cast<std::size_t>(c) * static_cast<std::size_t>(p.nord) + static_cast<std::size_t>(i)]);
            out += "\n";
        }
        return 0;
    }
    std::fprintf(stderr, "qvxdump: record type %d is not printed\n", type);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: qvxdump FILE [PATHNAME]\n");
        return 2;
    }
    const qc::Image img = qf::read_bytes(argv[1]);
    if (img.size() < 512 || qf::text_at(img, 1, 4) != "ZQVX") {
        std::fprintf(stderr, "qvxdump: %s is not a store file\n", argv[1]);
        return 1;
    }
    qc::big_endian = numbers_big_endian(img);
    if (qc::hash_size(img) < 1 || qc::hash_size(img) > 16384) {
        std::fprintf(stderr, "qvxdump: %s is damaged (hash table size %d)\n", argv[1], qc::hash_size(img));
        return 1;
    }
    const std::vector<qc::Entry> entries = live_entries(img);
    if (qf::outside_read) return damaged(argv[1], "its catalogue leads outside the file");
    for (const qc::Entry& e : entries)
        if (!entry_sound(img, e)) return damaged(argv[1], "record " + e.path + " lies outside the file");
    if (argc == 2) {
        for (const qc::Entry& e : entries) put("%s  %d  %d\n", e.path.c_str(), e.type, e.logical);
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    const std::string path = argv[2];
    for (const qc::Entry& e : entries)
        if (e.path == path) {
            const int status = print_record(img, e);
            if (qf::outside_read) return damaged(argv[1], "record " + path + " lies outside the file");
            if (status != 0) {
                std::fprintf(stderr, "qvxdump: %s could not be read\n", path.c_str());
                return 1;
            }
            std::fputs(out.c_str(), stdout);
            return 0;
        }
    std::fprintf(stderr, "qvxdump: no record %s\n", path.c_str());
    std::vector<std::string> names;
    for (const qc::Entry& e : entries) names.push_back(e.path);
    const std::vector<std::string> near = wep::qvxdump::nearest_names(path, names);
    if (!near.empty()) {
        std::fprintf(stderr, "the nearest names in %s:\n", argv[1]);
        for (const std::string& n : near) std::fprintf(stderr, "  %s\n", n.c_str());
    } else {
        std::fprintf(stderr, "%s holds %zu records (list them with: qvxdump %s)\n", argv[1], names.size(), argv[1]);
    }
    return 1;
}
