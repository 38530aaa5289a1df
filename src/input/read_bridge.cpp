// Bridge openings.
#include "input/read_bridge.h"

#include <algorithm>
#include <string>

#include "core/markers.h"
#include "input/read_geometry_common.h"
#include "input/read_xs.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

void pier_lines_start(PierLines& pl) {
    pl = PierLines{};
    pl.sta1 = {-undefined};
    pl.el1 = {-undefined};
    pl.sta2 = {-undefined};
    pl.el2 = {undefined};
}

// Adds the matching far-right points once the last pier is in. A face without piers then holds
// just two points per line.
void pier_lines_close(PierLines& pl) {
    pl.sta1.push_back(undefined);
    pl.el1.push_back(-undefined);
    pl.sta2.push_back(undefined);
    pl.el2.push_back(undefined);
}

namespace {
// Keeps the first and last points and every inner point that moves sideways on one side.
void clean_line(std::vector<float>& sta, std::vector<float>& el) {
    const std::size_t n = sta.size();
    if (n < 3) return;
    std::vector<float> s{sta[0]}, e{el[0]};
    // Compares with the neighbours in the unfiltered input, so the inner points of a vertical run
    // go and its two ends stay. Stations 9, 9, 9, 11, 11, 11 keep the first and third 9 and the
    // first and last 11.
    for (std::size_t p = 1; p + 1 < n; ++p)
        if (sta[p] > sta[p - 1] || sta[p] < sta[p + 1]) {
            s.push_back(sta[p]);
            e.push_back(el[p]);
        }
    s.push_back(sta[n - 1]);
    e.push_back(el[n - 1]);
    sta = s;
    el = e;
}
// Appends the mirror image about cl of the points from `from` on, last to first.
void mirror(std::vector<float>& sta, std::vector<float>& el, std::size_t from, float cl) {
    // The start index is taken once, before anything is appended, so the loop never mirrors its
    // own output. A point at 48 about centre 50 comes back at 52.
    for (std::size_t k = sta.size(); k-- > from;) {
        sta.push_back(2.0f * cl - sta[k]);
        el.push_back(el[k]);
    }
}
}  // namespace

void make_pier_line(const std::vector<float>& w, const std::vector<float>& e, float cl, PierLines& pl) {
    const std::size_t n = w.size();
    if (n == 0) return;
    // Line 1, bottom up.
    std::size_t from = pl.sta1.size();
    pl.sta1.push_back(cl - w[0] / 2.0f);
    pl.el1.push_back(-undefined);
    float wmin = w[0];
    for (std::size_t k = 0; k < n; ++k)
        if (w[k] <= wmin) {
            pl.sta1.push_back(cl - w[k] / 2.0f);
            pl.el1.push_back(e[k]);
            wmin = w[k];
        }
    mirror(pl.sta1, pl.el1, from, cl);
    // Line 2, top down.
    from = pl.sta2.size();
    pl.sta2.push_back(cl - w[n - 1] / 2.0f);
    pl.el2.push_back(undefined);
    wmin = w[n - 1];
    for (std::size_t k = n; k-- > 0;)
        if (w[k] <= wmin) {
            pl.sta2.push_back(cl - w[k] / 2.0f);
            pl.el2.push_back(e[k]);
            wmin = w[k];
        }
    mirror(pl.sta2, pl.el2, from, cl);
    clean_line(pl.sta1, pl.el1);
    clean_line(pl.sta2, pl.el2);
}

// Edits the ranges in place and returns how many remain, which can be 0. First ranges of zero
// length go, then touching neighbours are joined: 0-10, 15-15, 10-20 becomes the single range
// 0-20.
int32_t clip_normalise(float* a, float* b, int32_t n) {
    auto remove_at = [&](int32_t i) {
        for (int32_t k = i; k + 1 < n; ++k) {
            a[k] = a[k + 1];
            b[k] = b[k + 1];
        }
        --n;
    };
    for (bool again = true; again;) {
        again = false;
        for (int32_t i = 0; i < n; ++i)
            if (a[i] == b[i]) {
                remove_at(i);
                // Removal shifts the later ranges down and shortens the list, so the scan starts
                // afresh. Each restart follows a removal, which guarantees an end.
                again = true;
                break;
            }
    }
    for (bool again = true; again;) {
        again = false;
        for (int32_t i = 0; i + 1 < n; ++i)
            if (a[i + 1] <= b[i]) {
                b[i] = b[i + 1];
                remove_at(i + 1);
                again = true;
                break;
            }
    }
    return n;
}

// Stops the run at the first side, left then right, whose type is outside 1 to 4. The types must
// already be read, so read_br calls this after the last contracted-opening record.
void check_abutment_types(const co_i& co, std::string_view path, std::string_view reach, std::string_view rs) {
    for (int side = 1; side <= 2; ++side) {
        const int32_t t = co.co_i3(side);
        if (t >= 1 && t <= 4) continue;
        Block b = error_block(" An error occurred while reading contracted opening information at a bridge", rs, reach);
        b.insert(b.begin() + 1, " File " + std::string(path) + ": the " + (side == 1 ? "left" : "right") +
                                    " abutment type is " + std::to_string(t) + "; it must be 1, 2, 3 or 4");
        mod_writ::error_stop(b);
    }
}

namespace {

void read_clip(TextFile& f, const Block& b, clip& c) {
    int32_t n = 0;
    record(f, b, [&](FieldCursor& cur) { n = cur.i(8); });
    // A count of 0 or less means no value records follow, so nothing more is read and clipping is
    // switched off.
    if (n <= 0) {
        c.num = 0;
        c.is_on = false;
        return;
    }
    check_room(f, n, 1, clip_max, b, "clipping range count");
    const auto v = geo_read::reals(f, 2L * n, 10, 8, b);
    geo_read::split_pairs(v, n, c.sta_beg, c.sta_end);
    c.num = clip_normalise(c.sta_beg.data(), c.sta_end.data(), n);
    // Tested after normalising, because a list made only of zero-length ranges ends up empty.
    c.is_on = c.num > 0;
}

}  // namespace

// Reads one bridge in strict file order; the flags read early decide which later records exist, so
// a skipped or added read shifts everything after it. On entry nxs is the last section number in
// use, and the return value is the last one after the bridge.
int32_t read_br(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t nxs,
                node& nd, ib_br& entry, bool& is_q_dist) {
    using namespace mod_data;
    auto blk = [&](const char* m) { return error_block(m, rs, reach); };
    const Block bh = blk(" An error occurred while reading header information for a bridge");
    const Block bm = blk(" An error occurred while reading bridge method type at a bridge");
    const Block bl = blk(" An error occurred while reading bridge length or logical flags at a bridge");
    const Block bco = blk(" An error occurred while reading contracted opening information at a bridge");
    const Block bp = blk(" An error occurred while reading pier information at a bridge");
    const Block bc = blk(" An error occurred while reading clipping information at a bridge");

    br_i& br = br_i_a(entry.nbr);
    br.node_no = n;
    is_q_dist = false;
    bool deck_pier_us = false, deck_pier_ds = false;

    // 1-3: header, methods, lengths.
    record(f, bh, [&](FieldCursor& c) {
        br.is_pier = c.l(8);
        br.hdr_i1 = c.i(8);
        br.hdr_r1 = c.f(8);
        br.hdr_r2 = c.f(8);
        br.hdr_r3 = c.f(8);
        br.hdr_l2 = c.l(8);
        br.hdr_r4 = c.f(8);
        br.hdr_r5 = c.f(8);
        br.hdr_i2 = c.i(8);
    });
    br.method_l0 = false;
    record(f, bm, [&](FieldCursor& c) {
        br.method_l1 = c.l(8);
        br.method_l2 = c.l(8);
        br.is_co = c.l(8);
        br.method_l4 = c.l(8);
        br.method_l5 = c.l(8);
        br.method_r = c.f(8);
    });
    br.method_l1_c = br.method_l1;
    float len_ds = 0, len_br = 0, len_us = 0;
    record(f, bl, [&](FieldCursor& c) {
        len_ds = c.f(8);
        len_br = c.f(8);
        len_us = c.f(8);
        for (int k = 1; k <= 3; ++k) br.len_l(k) = c.l(8);
    });
    br.len_r(1) = len_br;  // kept second, third, first
    br.len_r(2) = len_us;
    br.len_r(3) = len_ds;

    // 4: contracted-opening block.
    if (br.is_co) {
        // These four records are present only when the method record set is_co.
        co_i& co = br.co;
        record(f, bco, [&](FieldCursor& c) {
            for (int k = 1; k <= 10; ++k) co.co_r1(k) = c.f(8);
        });
        record(f, bco, [&](FieldCursor& c) {
            for (int k = 1; k <= 8; ++k) co.co_r2(k) = c.f(8);
            co.co_l2 = c.l(8);
        });
        record(f, bco, [&](FieldCursor& c) {
            co.co_r3 = c.f(8);
            co.co_i3(1) = c.i(8);
            co.co_i3(2) = c.i(8);
            for (int k = 1; k <= 4; ++k) co.co_l3(k) = c.l(8);
            co.co_l3e = c.l(8);
        });
        record(f, bco, [&](FieldCursor& c) {
            co.co_l4b(1) = c.l(8);
            co.co_l4b(2) = c.l(8);
            for (int k = 1; k <= 3; ++k) co.co_l4a(k) = c.l(8);
            co.co_l4c = c.l(8);
        });
        check_abutment_types(co, f.path(), reach, rs);
    }

    // 5: pier coefficients.
    if (br.is_pier)
        record(f, bp, [&](FieldCursor& c) {
            br.pier_r(1) = c.f(8);
            br.pier_r(2) = c.f(8);
            deck_pier_us = c.l(8);
            deck_pier_ds = c.l(8);
        });

    // 6: the bridge's two sections.
    check_room(f, static_cast<long>(nxs) + 2, 1, size.num_xs, bh, "cross-section number");
    // The bridge takes two consecutive sections, the upstream face first: with nxs 10 on entry
    // they are 11 and 12.
    ++nxs;
    entry.nxs = nxs;
    nd.w04 = 0;
    br.nxs = nxs;
    br.nxs2 = nxs + 1;
    int32_t np_first = 0;
    for (int side = 0; side < 2; ++side) {
        const int32_t ns = nxs + side;
        num_se_a(ns) = 2;
        bool qd = false;
        read_xs(job, reach, rs, f, ns, qd);
        if (ice_i_a(ns).jam_word(18) == 0.0f) nd.w04 = 1;  // the section's second ice switch is off
        if (qd) is_q_dist = true;
        read_clip(f, bc, clip_a.edit(ns));
        int32_t np = 0;
        if (br.is_pier) {
            np = geo_read::next_number(f, total.num_xs_pier, std::min<long>(size.num_xs_pier, se_pt_ap.ubound(3)), bp,
                             "pier section number");
            if (side == 0) {
                np_first = np;
                entry.nxs_pier = np;
                br.nxs_pier = np;
                // Relies on the second face receiving the very next pier section number. The
                // outline storage below counts on the same with np_first + k, so nothing may
                // number a pier section in between.
                br.nxs_pier2 = np + 1;
            }
            read_se(reach, rs, f, se_pt_ap(1, 1, np), se_pt_ap(2, 1, np));
            read_clip(f, bc, clip_ap(np));
        }
        // Set again after read_xs, so that the count covers the second line read next, whatever
        // the section reader left there.
        num_se_a(ns) = 2;
        read_se(reach, rs, f, se_pt_a(1, 2, ns), se_pt_a(2, 2, ns));
        if (br.is_pier) {
            if ((side == 0 && deck_pier_us) || (side == 1 && deck_pier_ds)) {
                read_se(reach, rs, f, se_pt_ap(1, 2, np), se_pt_ap(2, 2, np));
            } else {
                // Without a deck line of its own, the pier section shares the one just read for
                // the plain section, which is why that read has to come first.
                se_pt_ap(1, 2, np) = se_pt_a(1, 2, ns);
                se_pt_ap(2, 2, np) = se_pt_a(2, 2, ns);
            }
        }
    }

    // 7-8: piers and their outlines, upstream face then downstream face of each pier.
    int32_t npier = 0;
    // The pier count is read even when is_pier is false, and so are any pier records, which keeps
    // the file position right for what follows.
    record(f, bp, [&](FieldCursor& c) { npier = c.i(8); });
    check_room(f, npier, 0, 100000, bp, "pier count");
    PierLines face[2];
    pier_lines_start(face[0]);
    pier_lines_start(face[1]);
    for (int32_t p = 1; p <= npier; ++p)
        for (auto& pl : face) {
            int32_t nw = 0;
            float cl = 0.0f;
            record(f, bp, [&](FieldCursor& c) {
                nw = c.i(8);
                cl = c.f(8);
            });
            check_room(f, nw, 0, se_line_max, bp, "pier width count");
            // A count of 0 has no width records, and this face gets no outline for the pier.
            if (nw < 1) continue;
            const auto v = geo_read::reals(f, 2L * nw, 10, 8, bp);
            std::vector<float> wd(nw), el(nw);
            for (int32_t k = 0; k < nw; ++k) {
                wd[k] = v[2 * k];
                el[k] = v[2 * k + 1];
            }
            make_pier_line(wd, el, cl, pl);
            // The extra 1 reserves room for the closing point that pier_lines_close still adds to
            // each line.
            if (static_cast<long>(pl.sta1.size()) + 1 > se_line_max ||
                static_cast<long>(pl.sta2.size()) + 1 > se_line_max) {
                Block lines = bp;
                lines.push_back(" File " + f.path() + ", line " + std::to_string(f.line_number()) +
                                ": the pier outlines of a bridge face exceed " + std::to_string(se_line_max) +
                                " points");
                mod_writ::error_stop(lines);
            }
        }
    for (auto& pl : face) pier_lines_close(pl);
    if (br.is_pier) {
        for (int k = 0; k < 2; ++k) {
            const int32_t np = np_first + k;
            const PierLines& pl = face[k];
            const int32_t n1 = static_cast<int32_t>(pl.sta1.size()), n2 = static_cast<int32_t>(pl.sta2.size());
            check_room(f, np, 1, pier_line_a.ubound(), bp, "pier line number");
            // Sized for the longer of the two lines, since both share one point array; num_1 and
            // num_2 tell how much of it each line uses.
            md_pier_line(np, std::max(n1, n2));
            pier_line& out = pier_line_a(np);
            out.num_1 = n1;
            out.num_2 = n2;
            for (int32_t i = 1; i <= n1; ++i) {
                out.pts(i, 1, 1) = pl.sta1[i - 1];
                out.pts(i, 2, 1) = pl.el1[i - 1];
            }
            for (int32_t i = 1; i <= n2; ++i) {
                out.pts(i, 1, 2) = pl.sta2[i - 1];
                out.pts(i, 2, 2) = pl.el2[i - 1];
            }
        }
    }
    // nxs was already advanced to the upstream section, so this is the downstream one: 12 for an
    // entry value of 10.
    return nxs + 1;
}

}  // namespace wep
