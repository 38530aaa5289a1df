// Structures through the plan builder: bridges, culvert crossings, inline structures
// (with gates, culverts, an outlet rating curve, or on a family of rating curves),
// lateral structures, storage-area connections and pump stations. The geometry file
// is walked record by record by the column tables of the structure records, taking
// every count from the file; the table file's interior-boundary, family and node-map
// sections are decoded byte by byte; the two files must agree with each other and with
// the size records; family flows are checked against the weir and orifice formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/binary_stream.h"
#include "planbuilder/plan_writer.h"
#include "state/network_unknowns.h"
#include "test_util.h"
#include "tools/engine_read.h"
#include "tools/every_structure_plan.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

// ---- fields of a line
std::string col(const std::string& l, int from, int width) {  // columns from..from+width-1 (1-based)
    const std::size_t a = static_cast<std::size_t>(from - 1);
    return l.size() > a ? l.substr(a, static_cast<std::size_t>(width)) : std::string();
}
bool blank(const std::string& f) { return f.find_first_not_of(' ') == std::string::npos; }
int fi(const std::string& l, int k, int w = 8) {  // k-th field of width w as an integer
    const std::string f = col(l, 1 + (k - 1) * w, w);
    return blank(f) ? 0 : std::stoi(f);
}
double fr(const std::string& l, int k, int w = 8) {
    const std::string f = col(l, 1 + (k - 1) * w, w);
    return blank(f) ? 0.0 : std::stod(f);
}
bool fl(const std::string& l, int k) {
    std::string f = col(l, 1 + (k - 1) * 8, 8);
    const auto p = f.find_first_not_of(" .");
    if (p == std::string::npos) return false;
    EXPECT_TRUE(f[p] == 'T' || f[p] == 'F') << "logical field " << k << " of \"" << l << "\"";
    return f[p] == 'T';
}
// Real field that must hold a number (the culvert switches and gate station counts).
bool real_switch(const std::string& l, int k) {
    const std::string f = col(l, 1 + (k - 1) * 8, 8);
    EXPECT_NE(f.find('.'), std::string::npos) << "real field " << k << " of \"" << l << "\"";
    return !blank(f) && std::stod(f) != 0.0;
}
int lines_for(int n, int per_line) { return n < 1 ? 1 : (n + per_line - 1) / per_line; }

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// What the walk found.
struct Walk {
    int nodes = 0, xs = 0, se = 0, mann = 0, xs_pier = 0, ib = 0, br = 0, clvrt = 0, clvrt_tab = 0;
    int weir = 0, i_weir = 0, l_weir = 0, gate = 0, gate_rc = 0, pump = 0, frc = 0, nav = 0;
    std::map<int, int> node_type;                  // node -> type
    std::map<int, int> node_family;                // node -> family number (node order)
    std::vector<std::vector<std::pair<double, double>>> free;  // free-flow curves of the families
    std::vector<std::vector<double>> tw;           // tailwater of each submerged curve
    std::vector<std::vector<std::vector<std::pair<double, double>>>> sub;
    std::vector<std::pair<int, double>> lateral_hw;  // (node, station) of headwater points
    std::vector<int> encr_nodes, wsobs_nodes;
    int lateral_rc_points = 0;
    std::vector<std::pair<int, int>> rough_nodes;
    // Contracted-opening blocks of the bridges, as the 33 words of the parameter block
    // (switches as 0/1), placed from the four records by the block's word map.
    std::vector<std::array<double, 33>> co_words;
};

class Walker {
public:
    Walker(const std::vector<std::string>& g) : g_(g) {}
    const std::string& next() {
        EXPECT_LT(i_, g_.size()) << "file ends early";
        return i_ < g_.size() ? g_[i_++] : empty_;
    }
    void skip(int n) { i_ += static_cast<std::size_t>(n); }
    std::size_t at() const { return i_; }
    std::size_t size() const { return g_.size(); }

    // A list of n values, per_line to a line, field width w: returns the values.
    std::vector<double> reals(int n, int per_line = 10, int w = 8) {
        std::vector<double> v;
        const int nl = lines_for(n, per_line);
        for (int k = 0; k < nl; ++k) {
            const std::string& l = next();
            for (int j = 1; j <= per_line && static_cast<int>(v.size()) < n; ++j) v.push_back(fr(l, j, w));
        }
        return v;
    }
    void se_set(Walk& w) {
        const int np = fi(next(), 1);
        w.se += np;
        if (np > 0) reals(2 * np);
    }
    void xs(Walk& w) {
        ++w.xs;
        const int nsets = fi(next(), 1);
        EXPECT_GE(nsets, 1);
        EXPECT_LE(nsets, 3);
        for (int k = 0; k < nsets; ++k) se_set(w);
        next();  // text line
        const std::string& nl = next();
        const int nn = fi(nl, 1);
        EXPECT_FALSE(fl(nl, 3));  // n not varying with elevation
        w.mann += std::max(nn, 1);
        reals(2 * std::max(nn, 1));
        const std::string& lv = next();
        const bool qdist = fl(lv, 9), ice = fl(lv, 10);
        EXPECT_FALSE(qdist);
        EXPECT_FALSE(ice);
        const std::string& bl = next();
        EXPECT_EQ(fi(bl, 1), 0);
        EXPECT_EQ(fi(bl, 2), 0);
        EXPECT_FALSE(fl(bl, 3));
        const std::string& il = next();
        skip(fi(il, 1));
        EXPECT_FALSE(fl(il, 2));
        next();  // table line
    }
    void weir(Walk& w, bool* simple = nullptr) {
        ++w.weir;
        const std::string& l = next();
        EXPECT_GT(fr(l, 2), 0.0) << "weir coefficient";
        const bool s = fl(l, 7);
        for (int k : {1, 4, 8, 9, 10}) fl(l, k);
        if (s) next();
        if (simple) *simple = s;
    }
    void table_parameters() {
        const std::string& a = next();
        for (int k = 1; k <= 3; ++k) fi(a, k);
        for (int k = 4; k <= 7; ++k) fr(a, k);
        const std::string& b = next();
        for (int k = 1; k <= 4; ++k) fl(b, k);
    }
    void gate(Walk& w, int nprof, double crest_lo, double crest_hi) {
        ++w.gate;
        const std::string& id = next();
        EXPECT_TRUE(blank(col(id, 13, 4))) << "columns 13-16 of a gate line are blank";
        const int nopen = fi(id, 8);
        const bool rc = fl(id, 9);
        fl(id, 7);
        EXPECT_GT(fr(id, 3), 0.0) << "gate height";
        EXPECT_GT(fr(id, 4), 0.0) << "gate width";
        next();  // text line
        if (rc) {
            ++w.gate_rc;
            const std::string& c = next();
            const int ng = fi(c, 1), nw = fi(c, 2);
            EXPECT_GT(ng, 0);
            EXPECT_GT(nw, 0);
            reals(ng);
            for (int k = 0; k < nw; ++k) {
                next();
                reals(ng);
            }
        } else {
            const std::string& c = next();
            for (int k = 8; k <= 10; ++k) fl(c, k);
            const std::string& s = next();
            for (int k = 1; k <= 3; ++k) fl(s, k);
            fi(s, 4);
        }
        next();  // text line
        for (int k = 0; k < lines_for(nprof, 5); ++k) {
            const std::string& p = next();
            EXPECT_LE(fi(p, 1), nopen);
        }
        next();  // text line
        const std::string& cnt = next();
        EXPECT_TRUE(real_switch(cnt, 1));
        const int nsta = static_cast<int>(fr(cnt, 1));
        EXPECT_EQ(nsta, nopen);
        for (double st : reals(nsta)) {
            EXPECT_GE(st, crest_lo);
            EXPECT_LE(st, crest_hi);
        }
    }
    void culvert_groups(Walk& w, int n, bool global) {
        for (int k = 0; k < n; ++k) {
            if (global) ++w.clvrt;
            const std::string& id = next();
            const int shape = fi(id, 1), nb = fi(id, 2);
            EXPECT_GE(shape, 1);
            EXPECT_LE(shape, 9);
            EXPECT_GE(nb, 1);
            EXPECT_LE(nb, 25);
            EXPECT_TRUE(blank(col(id, 29, 4)));
            fl(id, 5);
            fl(id, 8);
            next();  // chart record
            const std::string& misc = next();
            EXPECT_GT(fr(misc, 4), 0.0) << "rise";
            EXPECT_GT(fr(misc, 6), 0.0) << "length";
            EXPECT_GT(fr(misc, 1), 0.0) << "n";
            reals(2 * nb);
            if (shape == 9) {
                ++w.clvrt_tab;
                const int np = fi(next(), 1);
                EXPECT_LE(np, 100);
                skip(std::max(np, 1));
            }
        }
    }
    void bridge(Walk& w) {
            ++w.br;
            const std::string& h = next();
            const bool pier = fl(h, 1);
            fl(h, 6);
            const std::string& meth = next();
            const bool co = fl(meth, 3);
            const std::string& len = next();
            EXPECT_GE(fr(len, 2), 0.0);
            if (co) {
                // Record 1: words 1-10; record 2: words 11-18 then word 33; record 3: word
                // 19, integer words 20-21, words 22-25 then 31; record 4: words 29, 30,
                // 26-28, 32.
                std::array<double, 33> wd{};
                const std::string& c1 = next();
                for (int k = 1; k <= 10; ++k) wd[k - 1] = fr(c1, k);
                const std::string& c2 = next();
                for (int k = 1; k <= 8; ++k) wd[10 + k - 1] = fr(c2, k);
                wd[32] = fl(c2, 9);
                const std::string& c3 = next();
                wd[18] = fr(c3, 1);
                for (int k : {2, 3}) {
                    EXPECT_EQ(col(c3, 1 + (k - 1) * 8, 8).find('.'), std::string::npos) << "integer field " << k << " of \"" << c3 << "\"";
                    wd[19 + k - 2] = fi(c3, k);
                }
                for (int k = 4; k <= 7; ++k) wd[21 + k - 4] = fl(c3, k);
                wd[30] = fl(c3, 8);
                const std::string& c4 = next();
                wd[28] = fl(c4, 1);
                wd[29] = fl(c4, 2);
                for (int k = 3; k <= 5; ++k) wd[25 + k - 3] = fl(c4, k);
                wd[31] = fl(c4, 6);
                w.co_words.push_back(wd);
            }
            bool deck_us = false, deck_ds = false;
            if (pier) {
                const std::string& p = next();
                deck_us = fl(p, 3);
                deck_ds = fl(p, 4);
            }
            for (int sct = 0; sct < 2; ++sct) {
                xs(w);
                const int nclip = fi(next(), 1);
                if (nclip > 0) reals(2 * nclip);
                if (pier) {
                    ++w.xs_pier;
                    se_set(w);
                    const int npc = fi(next(), 1);
                    if (npc > 0) reals(2 * npc);
                }
                se_set(w);  // deck set
                if (pier && (sct == 0 ? deck_us : deck_ds)) se_set(w);
            }
            const int npiers = fi(next(), 1);
            for (int k = 0; k < 2 * npiers; ++k) {
                const int nwid = fi(next(), 1);
                if (nwid >= 1) reals(2 * nwid);
            }

    }
    void culvert_opening(Walk& w) {
        const std::string& o = next();
        EXPECT_FALSE(fl(o, 5));
        culvert_groups(w, fi(o, 1), true);
    }
    void family(Walk& w, int node) {
        ++w.frc;
        w.node_family[node] = w.frc;
        if (!fl(next(), 1)) return;
        next();  // six values
        const std::string& c = next();
        const int nfree = fi(c, 1), ncurves = fi(c, 2);
        EXPECT_LE(nfree, 120);
        EXPECT_LE(ncurves, 60);
        next();  // direction, integer, two 16-column reals
        const auto fv = reals(2 * nfree, 10, 16);
        std::vector<std::pair<double, double>> f;
        for (int k = 0; k < nfree; ++k) f.push_back({fv[2 * k], fv[2 * k + 1]});
        w.free.push_back(f);
        std::vector<double> tws;
        std::vector<std::vector<std::pair<double, double>>> subs;
        for (int j = 0; j < ncurves; ++j) {
            const std::string& h = next();
            const int np = fi(h, 1);
            EXPECT_LE(np, 250);
            tws.push_back(fr(col(h, 9, 16), 1, 16));
            const auto v = reals(2 * np, 10, 16);
            std::vector<std::pair<double, double>> cv;
            for (int k = 0; k < np; ++k) cv.push_back({v[2 * k], v[2 * k + 1]});
            subs.push_back(cv);
        }
        w.tw.push_back(tws);
        w.sub.push_back(subs);
    }

private:
    const std::vector<std::string>& g_;
    std::size_t i_ = 0;
    std::string empty_;
};

// Walks the whole geometry file (plan header as the existing layout, then the nodes).
Walk walk(const std::vector<std::string>& g, int nprof) {
    Walk w;
    Walker r(g);
    r.skip(8);
    const std::string s1 = r.next();
    const int ncoef = fi(s1, 2), njunc = fi(s1, 3);
    EXPECT_EQ(njunc, 0);
    r.next();                                         // section 4
    r.skip(1 + lines_for(ncoef, 3));                  // section 5
    r.next();                                         // section 6 label
    r.reals(2 * fi(r.next(), 1));
    r.next();                                         // section 9 label
    const std::string s9 = r.next();
    const bool rough_flow = fl(s9, 4), rough_season = fl(s9, 5);
    r.next();                                         // section 12 label
    r.next();                                         // section 13 label
    const int nreach = fi(s1, 1);
    for (int k = 0; k < nreach; ++k) {
        const std::string& h = r.next();
        if (!fl(h, 1)) r.next();
        if (!fl(h, 2)) r.next();
    }
    // Sections 15-18, counted by the size records G6-G8.
    r.next();                                         // 15 label
    for (int k = 0; k < fi(g[5], 1); ++k) {
        const std::string& e = r.next();
        w.encr_nodes.push_back(fi(e, 1));
        fl(e, 2);
        r.skip(lines_for(nprof, 3));
    }
    r.next();                                         // 16 label
    int ratings = 0;
    for (int k = 0; k < fi(g[5], 3); ++k) {
        const std::string& o = r.next();
        w.wsobs_nodes.push_back(fi(o, 1));
        if (fl(o, 3)) {
            ++ratings;
            const int n = fi(r.next(), 1);
            EXPECT_LE(n, 100);
            r.reals(2 * n);
        } else {
            r.reals(nprof);
        }
    }
    EXPECT_EQ(ratings, fi(g[7], 1)) << "observed rating curves against G8";
    r.next();                                         // 17 label
    if (rough_flow || rough_season) {
        r.next();
        for (int k = 0; k < fi(g[6], 9); ++k) {
            const std::string& h = r.next();
            w.rough_nodes.push_back({fi(h, 1), fi(h, 2)});
            r.reals(2 * fi(h, 3));
        }
        for (int k = 0; k < fi(g[6], 10); ++k) {
            const std::string& h = r.next();
            w.rough_nodes.push_back({fi(h, 1), fi(h, 2)});
            const int n = fi(h, 3);
            for (int j = 0; j < std::max(n, 1); ++j) {
                const std::string& p = r.next();
                EXPECT_GE(fi(p, 1), 1);
                EXPECT_LE(fi(p, 1), 12);
            }
        }
    } else {
        EXPECT_EQ(fi(g[6], 9) + fi(g[6], 10), 0);
    }
    r.next();                                         // 18 label
    while (r.at() < r.size()) {
        const std::string nl = r.next();
        const int type = std::stoi(col(nl, 5, 4));
        const int node = ++w.nodes;
        w.node_type[node] = type;
        switch (type) {
            case 1: r.xs(w); break;
            case 8: {
                const std::string& h = r.next();
                const int nvol = fi(h, 3);
                if (nvol) r.reals(2 * nvol);
                break;
            }
            case 2:
            case 3: {
                ++w.ib;
                r.table_parameters();
                r.xs(w);
                r.xs(w);
                r.weir(w);  // one opening: one deck weir
                if (type == 2) {
                    const std::string& o = r.next();
                    const bool con = fl(o, 5);
                    EXPECT_FALSE(con);
                    r.culvert_groups(w, fi(o, 1), true);
                } else {
                    r.bridge(w);
                }
                break;
            }
            case 4: {
                ++w.ib;
                const std::string& c = r.next();
                const int nb = fi(c, 1), nc = fi(c, 2), nk = fi(c, 3);
                EXPECT_LE(nb, 7);
                EXPECT_LE(nc, 7);
                EXPECT_LE(nk, 2);
                EXPECT_LE(nb + nc + nk, 7);
                r.table_parameters();
                r.xs(w);
                r.xs(w);
                for (int k = 0; k < nb + nc; ++k) r.weir(w);
                int types[4] = {0, 0, 0, 0};
                for (int k = 0; k < std::max(nb + nc + nk, 1); ++k) {
                    const std::string& l = r.next();
                    if (nb + nc + nk == 0) break;
                    const int t = fi(l, 1);
                    EXPECT_TRUE(t >= 1 && t <= 3);
                    if (t >= 1 && t <= 3) ++types[t];
                    EXPECT_LE(fr(l, 2), fr(l, 3)) << "stagnation stations left to right";
                }
                EXPECT_EQ(types[1], nk);
                EXPECT_EQ(types[2], nc);
                EXPECT_EQ(types[3], nb);
                r.skip(nk);  // conveyance lengths
                for (int k = 0; k < nc; ++k) r.culvert_opening(w);
                for (int k = 0; k < nb; ++k) r.bridge(w);
                break;
            }
            case 5:
            case 10: {
                ++w.i_weir;
                if (type == 10) r.next();
                bool simple = false;
                r.weir(w, &simple);
                const std::string h = r.next();
                const bool gates = fl(h, 1), ht = fl(h, 8), nav = fl(h, 9), clv = fl(h, 10), rc = fl(h, 11), qts = fl(h, 12);
                const int ngate = fi(h, 2);
                EXPECT_FALSE(qts);
                r.next();  // text line
                if (gates)
                    for (int k = 0; k < ngate; ++k) r.gate(w, nprof, -1e30, 1e30);
                if (clv) {
                    r.next();
                    const std::string& c = r.next();
                    EXPECT_FALSE(real_switch(c, 2));  // culverts open to flow both ways
                    EXPECT_FALSE(real_switch(c, 3));
                    r.culvert_groups(w, fi(c, 1), false);
                }
                if (rc) {
                    r.next();
                    const int n = fi(r.next(), 1);
                    EXPECT_LE(n, 50);
                    r.reals(2 * n);
                }
                if (nav) {
                    ++w.nav;
                    r.next();         // navigation-dam record
                    r.reals(nprof);   // water surface at the dam per profile
                }
                r.xs(w);
                if (ht) {
                    r.table_parameters();
                    w.node_type[node] = 11;  // the reader turns the node into type 11
                }
                break;
            }
            case 11: break;  // a type 11 written in the file reads only its family
            case 6: {
                ++w.l_weir;
                r.weir(w);
                const std::string h1 = r.next();
                const std::string h2 = r.next();
                const int nse = fi(h1, 2), ngate = fi(h1, 7);
                const bool gates = fl(h1, 6), qfirst = fl(h1, 8), clv = fl(h1, 10), qts = fl(h1, 18), hws = fl(h1, 19);
                const int hw_store = fi(h1, 20);
                EXPECT_FALSE(qfirst);
                EXPECT_FALSE(qts);
                const bool tws = fl(h2, 1), rc = fl(h2, 5), rcw = fl(h2, 6), div = fl(h2, 7);
                const int tw_store = fi(h2, 2), nhw = fi(h2, 11), ntw = fi(h2, 12);
                EXPECT_EQ(hws, hw_store != 0);
                EXPECT_EQ(tws, tw_store != 0);
                EXPECT_FALSE(div);
                EXPECT_EQ(rc, rcw) << "a rating curve is written with its crest kept";
                const bool same = hws && tws && hw_store == tw_store;
                if (nhw > 0) {
                    const auto v = r.reals(2 * nhw);
                    for (int k = 0; k < nhw; ++k) w.lateral_hw.push_back({static_cast<int>(v[2 * k]), v[2 * k + 1]});
                    if (same) r.reals(nhw - 1);
                }
                if (ntw > 0) {
                    r.reals(2 * ntw);
                    if (same) r.reals(ntw - 1);
                }
                const auto crest = r.reals(2 * nse);
                r.reals(nprof);  // record 10
                r.next();        // record 11
                if (gates)
                    for (int k = 0; k < ngate; ++k) r.gate(w, nprof, crest.front(), crest[crest.size() - 2]);
                if (clv) {
                    const std::string& c = r.next();
                    EXPECT_FALSE(real_switch(c, 2));  // culverts open to flow both ways
                    EXPECT_FALSE(real_switch(c, 3));
                    r.culvert_groups(w, fi(c, 1), false);
                }
                if (rc) {
                    const std::string& h = r.next();
                    const int n = fi(h, 1);
                    EXPECT_LE(n, 50);
                    fl(h, 2);
                    const auto v = r.reals(2 * n);
                    w.lateral_rc_points += n;
                    for (int k = 1; k < n; ++k) EXPECT_GT(v[2 * k], v[2 * k - 2]) << "stages rise";
                }
                break;
            }
            case 12: {
                ++w.pump;
                const std::string& h = r.next();
                const int ngrp = fi(h, 1);
                EXPECT_FALSE(fl(h, 8));
                EXPECT_FALSE(fl(h, 11));
                r.next();  // discarded line
                for (int k = 0; k < ngrp; ++k) {
                    const std::string& gl = r.next();
                    const int npump = fi(col(gl, 17, 200), 1), npt = fi(col(gl, 17, 200), 2);
                    EXPECT_FALSE(fl(col(gl, 17, 200), 4));
                    r.reals(2 * npt);
                    r.skip(npump);
                }
                break;
            }
            default: ADD_FAILURE() << "node type " << type;
        }
        if (w.node_type[node] == 2 || w.node_type[node] == 3 || w.node_type[node] == 4 || w.node_type[node] == 9 || w.node_type[node] == 11)
            r.family(w, node);
    }
    return w;
}

// ---- the table file up to the node maps (sections 1-8 skipped by their counts)
struct Ibc {
    std::string river, reach, station, con_type, name, title;
    int plot_code = 0, con_id = 0, method = 0, i_up = 0, n_up = 0, n_river = 0, n_other = 0, itab = 0, kind = 0, node = 0, istruc = 0;
    float frac = 0;
};
struct TableTail {
    int ncs = 0, nrow = 0, nsa = 0;
    std::vector<int> noded;
    std::vector<Ibc> ibc;
    std::vector<std::array<float, 3>> sp;
    std::vector<int> list10;
    std::vector<int> ileft, ihigh, irowz, irowzsa;
    std::vector<std::vector<std::pair<double, double>>> free;
    std::vector<int> flow_dir;
    std::vector<std::vector<double>> tw;
    std::vector<std::vector<std::vector<std::pair<double, double>>>> sub;
    std::vector<int> node2ics, ics2node, node2ibc, node2nrc;
};

TableTail decode(const std::vector<uint8_t>& bytes) {
    wep::BinaryReader r(bytes, "table");
    TableTail t;
    r.skip(24);
    t.ncs = r.i4();
    for (int i = 0; i < t.ncs; ++i) {
        const int np = r.i4();
        r.skip(96 + 28 * static_cast<std::size_t>(np));
    }
    const int nrch = r.i4();
    t.nrow = r.i4();
    for (int k = 0; k < nrch; ++k) {
        r.skip(12);
        t.noded.push_back(r.i4());
        r.skip(4);
        const int nu = r.i4();
        r.skip(8 * static_cast<std::size_t>(nu + 1) + 4);
        const int nd = r.i4();
        r.skip(8 * static_cast<std::size_t>(nd + 1) + 4 * static_cast<std::size_t>(nu + 1 + nd + 1));
    }
    r.skip(32 * static_cast<std::size_t>(nrch));
    t.nsa = r.i4();
    r.skip(4 * static_cast<std::size_t>(r.i4()));
    for (int j = 0; j < t.nsa; ++j) {
        const int nsac = r.i4();
        r.skip(1 + 4 * static_cast<std::size_t>(nsac) + 20);
        const int nv = r.i4();
        r.skip(8 * static_cast<std::size_t>(nv) + 16);
    }
    const int nibc = r.i4(), msp = r.i4();
    for (int k = 0; k < nibc; ++k) {
        const std::vector<uint8_t> rec = r.bytes(1856);
        wep::BinaryReader b(rec, "ibc");
        Ibc c;
        auto trimmed = [&](std::size_t n) {
            std::string v = b.text(n);
            while (!v.empty() && v.back() == ' ') v.pop_back();
            return v;
        };
        c.river = trimmed(16);
        c.reach = trimmed(16);
        c.station = trimmed(8);
        b.skip(12);
        for (std::size_t z = 0; z < 1856; ++z)
            if ((z >= 40 && z < 52) || (z >= 55 && z < 58) || (z >= 138 && z < 1804) || z >= 1852) {
                EXPECT_EQ(rec[z], 0) << "unread byte " << z;
            }
        c.con_type = b.text(3);
        b.skip(3);
        c.name = trimmed(16);
        c.title = trimmed(64);
        b.skip(1804 - 138);
        c.plot_code = b.i4();
        c.con_id = b.i4();
        c.method = b.i4();
        c.i_up = b.i4();
        c.n_up = b.i4();
        c.n_river = b.i4();
        c.n_other = b.i4();
        c.itab = b.i4();
        c.frac = b.r4();
        c.kind = b.i4();
        c.node = b.i4();
        c.istruc = b.i4();
        b.skip(4);
        EXPECT_TRUE(b.at_end());
        t.ibc.push_back(c);
    }
    for (int k = 0; k < msp; ++k) {
        r.skip(4 * 1012);
        t.sp.push_back({r.r4(), r.r4(), r.r4()});
    }
    const int n10 = r.i4();
    EXPECT_EQ(n10, nibc);
    for (int k = 0; k < nibc; ++k) t.list10.push_back(r.i4());
    for (int n = 0; n < t.nrow; ++n) {
        t.ileft.push_back(r.i4());
        t.ihigh.push_back(r.i4());
        r.skip(8);
    }
    r.skip(4 * static_cast<std::size_t>(r.i4()));
    r.skip(4 * static_cast<std::size_t>(r.i4()));
    r.skip(4 * static_cast<std::size_t>(t.nrow));
    for (int n = 0; n < t.noded.back(); ++n) t.irowz.push_back(r.i4());
    for (int j = 0; j < t.nsa; ++j) t.irowzsa.push_back(r.i4());
    const int nrcf = r.i4();
    r.skip(4 * static_cast<std::size_t>(nrcf));
    for (int k = 0; k < nrcf; ++k) {
        r.skip(24);
        const int nc = r.i4();
        std::vector<std::pair<double, double>> f;
        for (int p = 0; p < nc; ++p) {
            const double h = r.r8(), q = r.r8();
            r.skip(4);
            f.push_back({h, q});
        }
        t.free.push_back(f);
        r.skip(8);
        t.flow_dir.push_back(r.i4());
        r.skip(4 + 8 + 60);
    }
    r.skip(4);
    std::vector<int> ncurves;
    for (int k = 0; k < nrcf; ++k) ncurves.push_back(r.i4());
    r.skip(4 * static_cast<std::size_t>(nrcf));
    for (int k = 0; k < nrcf; ++k) {
        std::vector<double> tws;
        std::vector<std::vector<std::pair<double, double>>> subs;
        for (int j = 0; j < ncurves[static_cast<std::size_t>(k)]; ++j) {
            const int np = r.i4();
            tws.push_back(r.r8());
            std::vector<std::pair<double, double>> cv;
            for (int p = 0; p < np; ++p) {
                const double h = r.r8(), q = r.r8();
                r.skip(4);
                cv.push_back({h, q});
            }
            subs.push_back(cv);
        }
        t.tw.push_back(tws);
        t.sub.push_back(subs);
    }
    const int nm = r.i4();
    for (auto* v : {&t.node2ics, &t.ics2node, &t.node2ibc, &t.node2nrc})
        for (int k = 0; k < nm; ++k) v->push_back(r.i4());
    EXPECT_TRUE(r.at_end()) << r.remaining() << " bytes left after the node maps";
    return t;
}

// ---- the description: one reach of six sections with every structure kind
using wep::test::every_structure::contracted_block;
using wep::test::every_structure::crest;
using wep::test::every_structure::description;
using wep::test::every_structure::rect;

}  // namespace

// The geometry file walked by the structure records' column tables ends at its last line,
// and every count the walk finds equals the size records and the model's own numbering
// (truth: the record layouts; the counts are taken from the file, not the builder).
TEST(PlanBuilderStructures, GeometryRecordsFollowTheirLayouts) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const auto g = lines_of(pb::geometry_file_text(m));
    const Walk w = walk(g, 1);
    EXPECT_EQ(w.nodes, static_cast<int>(m.nodes.size()));
    // G4: reaches, coefficient changes, junctions, n values, points
    EXPECT_EQ(fi(g[3], 4), w.mann);
    EXPECT_EQ(fi(g[3], 5), w.se);
    // G5: nodes, cross sections (internal ones included), pier sections, internal
    // boundaries, bridges, culverts, weirs
    EXPECT_EQ(fi(g[4], 1), w.nodes);
    EXPECT_EQ(fi(g[4], 2), w.xs);
    EXPECT_EQ(fi(g[4], 3), w.xs_pier);
    EXPECT_EQ(fi(g[4], 4), w.ib);
    EXPECT_EQ(fi(g[4], 5), w.br);
    EXPECT_EQ(fi(g[4], 6), w.clvrt);
    EXPECT_EQ(fi(g[4], 7), w.weir);
    // G6: inline weirs, lateral weirs, gate rating curves, storage areas; G7: tables, pumps
    EXPECT_EQ(fi(g[5], 2), w.i_weir);
    EXPECT_EQ(fi(g[5], 6), w.l_weir);
    EXPECT_EQ(fi(g[5], 8), w.gate_rc);
    EXPECT_EQ(fi(g[5], 9), 2);
    EXPECT_EQ(fi(g[6], 5), w.clvrt_tab);
    EXPECT_EQ(fi(g[6], 6), w.pump);
    // What the description holds, counted by hand: 6 sections + 2 per culvert crossing
    // + 4 per bridge + 1 per inline structure, the storage-area connection (an inline
    // structure between the two areas) included; one lateral structure.
    EXPECT_EQ(w.xs, 6 + 2 + 4 + 3 + 1);
    EXPECT_EQ(w.l_weir, 1);
    EXPECT_EQ(w.weir, 7);  // 2 deck weirs, 4 inline-structure weirs (the connection's too), 1 lateral
    EXPECT_EQ(w.nav, 1);
    EXPECT_EQ(w.xs_pier, 2);
    EXPECT_EQ(w.clvrt, 2);
    EXPECT_EQ(w.clvrt_tab, 1);
    EXPECT_EQ(w.gate, 4);
    EXPECT_EQ(w.gate_rc, 1);
    EXPECT_EQ(w.frc, 3);  // bridge, culvert crossing, inline structure on tables
    EXPECT_EQ(w.lateral_rc_points, 3);
    // The lateral structure's headwater points are the cross sections on either side.
    ASSERT_EQ(w.lateral_hw.size(), 2u);
    EXPECT_EQ(w.node_type.at(w.lateral_hw[0].first), 1);
    EXPECT_EQ(w.node_type.at(w.lateral_hw[1].first), 1);
    EXPECT_EQ(w.lateral_hw[1].first, pb::find_xs_node(m, "Creek", "Main", "3000"));
}

// The reach table of the geometry file spans the structure nodes, which lie between the
// cross sections their stations fall between (truth: the stations of the description).
TEST(PlanBuilderStructures, StructureNodesSitBetweenTheirCrossSections) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const auto g = lines_of(pb::geometry_file_text(m));
    // Node types from the walk against the model's nodes; stations fall along the reach.
    const Walk w = walk(g, 1);
    int prev_station = 1 << 30;
    for (const auto& [node, type] : w.node_type) {
        const auto& nd = m.nodes[static_cast<std::size_t>(node - 1)];
        EXPECT_EQ(nd.type, type) << "node " << node;
        if (!nd.reach) continue;
        const int st = nd.structure ? std::stoi(m.d.structures[static_cast<std::size_t>(nd.structure - 1)].station)
                                    : std::stoi(pb::section(m, nd.xs).station);
        EXPECT_LT(st, prev_station) << "river stations fall downstream through the node list";
        prev_station = st;
    }
    // Stand-alone structures come after the storage areas and before the reach.
    EXPECT_EQ(w.node_type.at(1), 8);
    EXPECT_EQ(w.node_type.at(2), 8);
    EXPECT_EQ(w.node_type.at(3), 10);  // the connection, an inline structure between the areas
    EXPECT_EQ(w.node_type.at(4), 12);
    EXPECT_EQ(m.reaches[0].first_node, 5);
    EXPECT_EQ(m.reaches[0].last_node, static_cast<int>(m.nodes.size()));
}

// The table file's interior-boundary connections, structure records, families and node
// maps agree with the geometry file (truth: node types and family blocks walked from the
// geometry file; the connection record's byte layout).
TEST(PlanBuilderStructures, TableFileAgreesWithTheGeometryFile) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const auto g = lines_of(pb::geometry_file_text(m));
    const Walk w = walk(g, 1);
    const TableTail t = decode(pb::table_file_bytes(m));
    ASSERT_EQ(t.ibc.size(), 8u);  // one connection per structure
    std::map<int, int> method_of_type = {{3, 5}, {2, 5}, {5, 2}, {6, 3}, {10, 8}, {11, 5}, {12, 7}};
    int sp_used = 0;
    for (std::size_t k = 0; k < t.ibc.size(); ++k) {
        const Ibc& c = t.ibc[k];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.con_id, static_cast<int>(k) + 1);
        EXPECT_EQ(c.plot_code, 2);
        EXPECT_EQ(c.con_type.size(), 3u);
        EXPECT_EQ(t.list10[k], c.node);
        EXPECT_EQ(w.node_type.at(c.node), c.kind) << "node type of the connection's node";
        EXPECT_EQ(t.node2ibc[static_cast<std::size_t>(c.node - 1)], static_cast<int>(k) + 1);
        EXPECT_EQ(c.method, method_of_type.at(c.kind));
        if (c.method == 5) {
            EXPECT_EQ(c.itab, w.node_family.at(c.node)) << "family of the node in the geometry file";
            EXPECT_EQ(t.node2nrc[static_cast<std::size_t>(c.node - 1)], c.itab);
        } else {
            EXPECT_EQ(t.node2nrc[static_cast<std::size_t>(c.node - 1)], 0);
        }
        if (c.method == 2 || c.method == 3 || c.method == 8) {
            ASSERT_GE(c.itab, 1);
            ASSERT_LE(c.itab, static_cast<int>(t.sp.size()));
            ++sp_used;
        }
        if (!c.river.empty()) {
            // A reach structure closes the segment between points n_up and n_up + 1,
            // the cross sections before and after its node; the node maps to the one before.
            EXPECT_EQ(t.node2ics[static_cast<std::size_t>(c.node - 1)], c.i_up);
            EXPECT_EQ(c.n_up, c.i_up);
            EXPECT_LT(t.ics2node[static_cast<std::size_t>(c.i_up - 1)], c.node);
            EXPECT_GT(t.ics2node[static_cast<std::size_t>(c.i_up)], c.node);
            EXPECT_EQ(c.river, "Creek");
        }
    }
    EXPECT_EQ(sp_used, static_cast<int>(t.sp.size()));
    for (const auto& sp : t.sp) {
        EXPECT_EQ(sp[0], 2.0f);  // the plan's weir and spillway stability factors
        EXPECT_EQ(sp[1], 2.0f);
    }
    // Families: the same numbers in both files (16-column fields and r8 values).
    ASSERT_EQ(t.free.size(), w.free.size());
    for (std::size_t k = 0; k < t.free.size(); ++k) {
        EXPECT_EQ(t.free[k], w.free[k]);
        EXPECT_EQ(t.tw[k], w.tw[k]);
        EXPECT_EQ(t.sub[k], w.sub[k]);
        EXPECT_EQ(t.flow_dir[k], 0);
        for (std::size_t p = 1; p < t.free[k].size(); ++p) {
            EXPECT_GT(t.free[k][p].first, t.free[k][p - 1].first);
            EXPECT_GE(t.free[k][p].second, t.free[k][p - 1].second);
        }
        for (std::size_t j = 1; j < t.tw[k].size(); ++j) EXPECT_GT(t.tw[k][j], t.tw[k][j - 1]);
    }
}

// Family flows against the formulas by hand: the culvert crossing (two 6-ft boxes with
// invert 98.4 and rise 4, one 3-ft user barrel with invert 98.6 and rise 3) has its
// opening from 98.4 to min(102.4, 101.6) = 101.6 with B = 2 x 6 + 3 = 15 ft, and passes
// 3.0 B (h - z0)^1.5 below that top; a submerged curve scales it by
// (1 - ((zw - z0)/(h - z0))^1.5)^0.385.
TEST(PlanBuilderStructures, FamilyFlowsFollowTheWeirFormula) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const TableTail t = decode(pb::table_file_bytes(m));
    const auto& f = t.free[1];  // the culvert crossing is the second family in node order
    const double z0 = 98.4, top = 101.6, B = 15;
    int checked = 0;
    for (const auto& [h, q] : f) {
        if (h <= z0 || h >= top) continue;
        EXPECT_REL(q, 3.0 * B * std::pow(h - z0, 1.5), 1e-6);
        ++checked;
    }
    EXPECT_GE(checked, 3);
    EXPECT_EQ(f.front().first, z0);
    EXPECT_EQ(f.front().second, 0.0);
    const auto& cv = t.sub[1][0];
    const double tw = t.tw[1][0];
    EXPECT_EQ(cv.front().second, 0.0);  // no flow at headwater = tailwater
    for (const auto& [h, q] : cv) {
        if (h <= tw || h >= top) continue;
        const double r = (tw - z0) / (h - z0);
        EXPECT_REL(q, 3.0 * B * std::pow(h - z0, 1.5) * std::pow(1 - std::pow(r, 1.5), 0.385), 1e-6);
    }
}

// Bad structure descriptions name the field and the reason, and nothing is built
// (truth: the checks of the description).
TEST(PlanBuilderStructures, BadStructuresNameFieldAndReason) {
    struct Bad {
        std::function<void(json&)> edit;
        std::string field, reason;
    };
    const std::vector<Bad> bad = {
        {[](json& d) { d["structures"][0]["station"] = "6500"; }, "structures[0].station", "strictly between two cross sections"},
        {[](json& d) { d["structures"][0]["station"] = "5000"; }, "structures[0].station", "strictly between"},
        {[](json& d) { d["structures"][1]["station"] = "5400"; }, "structures[1].station", "second inline structure, bridge or culvert"},
        {[](json& d) { d["structures"][0]["type"] = "aqueduct"; }, "structures[0].type", "unknown structure"},
        {[](json& d) { d["structures"][0]["reach"] = "Nowhere"; }, "structures[0].reach", "unknown reach"},
        {[](json& d) { d["structures"][1]["name"] = "Road bridge"; }, "structures[1].name", "given twice"},
        {[](json& d) { d["structures"][1]["culverts"][0]["barrels"] = 26; }, "structures[1].culverts[0].barrels", "1 to 25"},
        {[](json& d) { d["structures"][1]["culverts"][0]["stations"] = {{12, 12}}; }, "structures[1].culverts[0].stations", "one [upstream, downstream] pair per barrel"},
        {[](json& d) { d["structures"][1]["culverts"][1]["table"][2][0] = 1; }, "structures[1].culverts[1].table[2][0]", "depths out of order"},
        {[](json& d) { d["structures"][2]["gates"][0]["stations"] = {10}; }, "structures[2].gates[0].stations", "one station per opening"},
        {[](json& d) { d["structures"][2]["gates"][0]["stations"] = {10, 45}; }, "structures[2].gates[0].stations[1]", "outside the weir crest"},
        {[](json& d) { d["structures"][2]["gates"][1]["rating"]["rows"][1]["flows"] = {1, 2}; }, "structures[2].gates[1].rating.rows[1].flows", "one flow per opening"},
        {[](json& d) { d["structures"][2]["rating_curve"][1] = {97, 60}; }, "structures[2].rating_curve[1]", "points out of order"},
        {[](json& d) { d["structures"][2]["gates"][0]["initial_opening"] = 6; }, "structures[2].gates[0].initial_opening", "larger than the gate height"},
        {[](json& d) { d["structures"][2]["gates"][0]["overflow"] = 1; }, "structures[2].gates[0].overflow", "must be true or false"},
        {[](json& d) { d["structures"][2]["gates"][1]["overflow"] = true; }, "structures[2].gates[1].overflow", "not by a gate rating curve"},
        {[](json& d) { d["structures"][3]["gates"][0]["overflow"] = true; }, "structures[3].gates[0].overflow", "only the gate groups of an inline structure"},
        {[](json& d) { d["structures"][0]["piers"][0]["widths"][1][1] = 90; }, "structures[0].piers[0].widths[1]", "elevations out of order"},
        {[](json& d) { d["structures"][0]["weir"]["coefficient"] = 0; }, "structures[0].weir.coefficient", "must be positive"},
        {[](json& d) { d["structures"][0]["gates"] = json::array(); }, "structures[0].gates", "has no gates"},
        {[](json& d) { d["structures"][3]["to"] = "Sea"; }, "structures[3].to", "unknown storage area"},
        {[](json& d) { d["structures"][3]["tailwater"] = {{"river", "Creek"}, {"reach", "Main"}, {"station", "6000"}}; },
         "structures[3].tailwater", "one tailwater"},
        {[](json& d) {
             d["structures"][3].erase("to");
             d["structures"][3]["tailwater"] = {{"river", "Creek"}, {"reach", "Nowhere"}, {"station", "6000"}};
         },
         "structures[3].tailwater", "unknown reach"},
        {[](json& d) { d["structures"][6]["to"] = "Pond"; }, "structures[6].to", "two different storage areas"},
        {[](json& d) { d["structures"][7]["inlet"]["station"] = "1234"; }, "structures[7].inlet.station", "no cross section"},
        {[](json& d) { d["structures"][7]["groups"][0]["curve"][1][1] = 5; }, "structures[7].groups[0].curve[1]", "heads out of order"},
        {[](json& d) { d["structures"][7]["groups"][0]["pumps"][0]["name"] = std::string(17, 'x'); }, "structures[7].groups[0].pumps[0].name", "longer than 16"},
        {[](json& d) { d["structures"][2]["gates"][0]["series"][1][1] = 6; }, "structures[2].gates[0].series[1]", "outside 0 to the gate height"},
        {[](json& d) { d["structures"][2]["gates"][0]["rule"] = {{"rate_open", 1}}; }, "structures[2].gates[1].rule", "for every gate group of the structure or for none"},
        {[](json& d) { d["structures"][3]["gates"][0]["elevation_control"]["reference"]["station"] = "4001"; }, "structures[3].gates[0].elevation_control.reference.station", "no cross section"},
        {[](json& d) { d["structures"][3]["gates"][0]["elevation_control"]["max_opening"] = 4; }, "structures[3].gates[0].elevation_control.max_opening", "gate height"},
        {[](json& d) { d["structures"][3]["gates"][0]["elevation_control"].erase("difference_open"); }, "structures[3].gates[0].elevation_control.difference_open", "missing value"},
        {[](json& d) { d["structures"][1]["flow_series"] = {{0, 1}}; }, "structures[1].flow_series", "only inline and lateral"},
        {[](json& d) { d["structures"][7]["flow_series"] = {{0, 1}}; }, "structures[7].flow_series", "and connections take a flow series"},
        {[](json& d) {
             d["structures"][3]["rating_curve"] = {{100, 0}, {104, 50}};
             d["structures"][3]["rating_curve_on"] = "flow";
         },
         "structures[3].rating_curve_on", "only a connection's curve"},
        {[](json& d) {
             d["structures"][3]["rating_curve"] = {{100, 0}, {104, 50}};
             d["structures"][3]["rating_curve_on"] = "depth";
         },
         "structures[3].rating_curve_on", "must be \"stage\" or \"flow\""},
        {[](json& d) { d["structures"][6]["rating_curve_on"] = "stage"; }, "structures[6].rating_curve_on", "no outlet rating curve"},
        {[](json& d) { d["interior_hydrographs"][0]["series"][1] = {1, 101.5}; }, "interior_hydrographs[0].series[1]", "[time, stage, flow]"},
        {[](json& d) { d["interior_hydrographs"][1]["station"] = "2500"; }, "interior_hydrographs[1].station", "no cross section"},
        {[](json& d) { d["interior_hydrographs"][1]["kind"] = "rain"; }, "interior_hydrographs[1].kind", "unknown kind"},
        {[](json& d) { d["observed"][1]["quantity"] = "volume"; }, "observed[1].quantity", "stage or flow"},
        {[](json& d) { d["groundwater"][0]["to_station"] = "6000"; }, "groundwater[0].to_station", "must not lie upstream"},
        {[](json& d) { d["groundwater"][1]["conductivity"] = -1; }, "groundwater[1].conductivity", "must be positive"},
        {[](json& d) { d["structures"][2]["breach"]["center_station"] = 50; }, "structures[2].breach.center_station", "outside the weir crest"},
        {[](json& d) { d["structures"][2]["breach"]["trigger"] = json::object(); }, "structures[2].breach.trigger", "give elevation, time"},
        {[](json& d) { d["structures"][2]["breach"]["curve"][1] = {0.5, 1.2}; }, "structures[2].breach.curve[1]", "between 0 and 1"},
        {[](json& d) { d["structures"][0]["breach"] = d["structures"][2]["breach"]; }, "structures[0].breach", "only inline structures"},
        {[](json& d) { d["structures"][3]["breach"]["repair"].erase("time"); }, "structures[3].breach.repair.time", "missing value"},
        {[](json& d) { d["structures"][5]["gates"][0]["series"] = {{0, 1}}; }, "structures[5].gates[0]", "follow its operation only"},
        {[](json& d) { d["structures"][5]["navigation"]["hinge"][3][0] = 100; }, "structures[5].navigation.hinge[3][0]", "flows out of order"},
        {[](json& d) { d["structures"][5]["navigation"]["control_points"][0]["levels"] = {1, 2}; }, "structures[5].navigation.control_points[0].levels", "9 water surfaces"},
        {[](json& d) { d["structures"][5]["navigation"]["time_of_day"] = 1275; }, "structures[5].navigation.time_of_day", "hhmm"},
        {[](json& d) { d["structures"][5]["navigation"]["control_points"][0]["station"] = "2100"; }, "structures[5].navigation.control_points[0].station", "no cross section"},
        {[](json& d) { d["structures"][4]["navigation"] = d["structures"][5]["navigation"]; }, "structures[4].navigation", "only an inline structure with gates"},
        {[](json& d) { d["structures"][0]["rule_set"] = true; }, "structures[0].rule_set", "take rules"},
        {[](json& d) { d["interior_points"][0]["station"] = "5000"; }, "interior_points[0].station", "no interior hydrograph at this point"},
        {[](json& d) { d["interior_points"][1]["station"] = "6000"; }, "interior_points[1].station", "no observed series at this point"},
        {[](json& d) { d["interior_points"][0]["ungaged"]["laterals"][0]["to_station"] = "6000"; }, "interior_points[0].ungaged.laterals[0].to_station", "must lie downstream"},
        {[](json& d) { d["interior_points"][0]["ungaged"]["laterals"][1]["fraction"] = 1.5; }, "interior_points[0].ungaged.laterals[1].fraction", "between 0 and 1"},
        {[](json& d) { d["encroachments"][0]["station"] = "4100"; }, "encroachments[0].station", "no cross section"},
        {[](json& d) { d["observed_water_surfaces"][0].erase("wsel"); }, "observed_water_surfaces[0].wsel", "missing value"},
        {[](json& d) { d["roughness_tables"]["geometry"][0]["by_date"][1] = {13, 1, 1.0}; }, "roughness_tables.geometry[0].by_date[1]", "not a month and day"},
        {[](json& d) { d["roughness_tables"]["plan"][0]["to_station"] = "6000"; }, "roughness_tables.plan[0].to_station", "must not lie upstream"},
        {[](json& d) { d["roughness_tables"]["plan"][0]["by_date"] = {{1, 1, 1}}; }, "roughness_tables.plan[0].by_flow", "give by_flow or by_date"},
        {[](json& d) { d["calibration"]["sets"][0]["table"] = 0; }, "calibration.sets[0].table", "adjusts a table by flow"},
        {[](json& d) { d["structures"][0] = {{"type", "multiple_opening"}, {"name", "M"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "5500"},
                                             {"weir", {{"coefficient", 2}, {"crest", {{0, 1}, {1, 1}}}}},
                                             {"openings", json::array({json{{"type", "conveyance"}, {"stagnation", {0, 1, 0, 1}}, {"lengths", {1, 1, 1}}},
                                                                       json{{"type", "conveyance"}, {"stagnation", {0, 1, 0, 1}}, {"lengths", {1, 1, 1}}},
                                                                       json{{"type", "conveyance"}, {"stagnation", {0, 1, 0, 1}}, {"lengths", {1, 1, 1}}}})}}; },
         "structures[0].openings", "more than 2 conveyance sections"},
        {[](json& d) { d["structures"][0] = {{"type", "multiple_opening"}, {"name", "M"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "5500"},
                                             {"weir", {{"coefficient", 2}, {"crest", {{0, 1}, {1, 1}}}}},
                                             {"openings", json::array({json{{"type", "conveyance"}, {"stagnation", {2, 1, 0, 1}}, {"lengths", {1, 1, 1}}}})}}; },
         "structures[0].openings[0].stagnation", "left station right of the right one"},
        {[](json& d) { d["calibration"]["sets"][1]["table"] = 1; }, "calibration.sets[1].table", "no such roughness table"},
        {[](json& d) { d["calibration"]["sets"][1]["observed"] = 2; }, "calibration.sets[1].observed", "no such observed series"},
        {[](json& d) { d["simulation"]["time_slicing"]["window"]["end"] = 1; }, "simulation.time_slicing.window.end", "ends before it starts"},
        {[](json& d) { d["simulation"]["time_slicing"]["iteration_limit"] = 0; }, "simulation.time_slicing.iteration_limit", "at least 1"},
        {[](json& d) { d["structures"][0]["contracted_opening"] = contracted_block(); d["structures"][0]["contracted_opening"]["reals"].erase(0); },
         "structures[0].contracted_opening.reals", "19 values"},
        {[](json& d) { d["structures"][0]["contracted_opening"] = contracted_block(); d["structures"][0]["contracted_opening"]["integers"][1] = 2.5; },
         "structures[0].contracted_opening.integers[1]", "must be an integer"},
        {[](json& d) { d["structures"][0]["contracted_opening"] = contracted_block(); d["structures"][0]["contracted_opening"]["integers"][0] = 123456789; },
         "structures[0].contracted_opening.integers[0]", "8-column field"},
        {[](json& d) { d["structures"][0]["contracted_opening"] = contracted_block(); d["structures"][0]["contracted_opening"]["flags"][3] = 1; },
         "structures[0].contracted_opening.flags[3]", "true or false"},
        {[](json& d) { d["structures"][0]["contracted_opening"] = contracted_block(); d["structures"][0]["contracted_opening"].erase("flags"); },
         "structures[0].contracted_opening.flags", "missing value"},
        {[](json& d) { d["structures"][1]["contracted_opening"] = contracted_block(); }, "structures[1].contracted_opening", "only a bridge"},
        {[](json& d) { d["structures"][0]["high_flow_method"] = "momentum"; }, "structures[0].high_flow_method", "unknown method"},
        {[](json& d) { d["structures"][0]["orifice_coefficient"] = 0; }, "structures[0].orifice_coefficient", "0.001 to 1"},
        {[](json& d) { d["structures"][0]["sluice_coefficient"] = 1.2; }, "structures[0].sluice_coefficient", "0.001 to 1"},
        {[](json& d) { d["structures"][0]["sluice_curve"] = 1; }, "structures[0].sluice_curve", "true or false"},
        {[](json& d) { d["structures"][0]["pressure_elevation"] = "high"; }, "structures[0].pressure_elevation", "must be a number"},
        {[](json& d) { d["structures"][0]["pressure_head_share"] = 1.5; }, "structures[0].pressure_head_share", "0 to 1"},
        {[](json& d) { d["structures"][0]["tolerance"] = 0; }, "structures[0].tolerance", "non-positive tolerance"},
        {[](json& d) { d["structures"][0]["flow_tolerance"] = 1; }, "structures[0].flow_tolerance", "between 0 and 1"},
        {[](json& d) { d["structures"][0]["pier_coefficient"] = -1; }, "structures[0].pier_coefficient", "non-positive pier coefficient"},
        {[](json& d) { d["structures"][0]["drag_coefficient"] = 0; }, "structures[0].drag_coefficient", "non-positive drag coefficient"},
        {[](json& d) {
             d["structures"][0].erase("piers");
             d["structures"][0]["drag_coefficient"] = 1.5;
         },
         "structures[0].drag_coefficient", "only a bridge with piers"},
        {[](json& d) { d["structures"][6]["culvert_record"] = true; }, "structures[6].culverts", "needs culvert groups"},
        {[](json& d) {
             d["structures"][6]["culvert_record"] = true;
             d["structures"][6]["culverts"] = d["structures"][1]["culverts"];
             d["structures"][6]["rating_curve"] = {{99, 0}, {101, 20}};
         },
         "structures[6].rating_curve", "only its culverts and road weir"},
        {[](json& d) {
             d["structures"][6]["culvert_record"] = true;
             d["structures"][6]["culverts"] = d["structures"][1]["culverts"];
             d["structures"][6]["rule_set"] = true;
         },
         "structures[6].rule_set", "only its culverts and road weir"},
        {[](json& d) {
             d["structures"][6]["culvert_record"] = true;
             d["structures"][6]["culverts"] = d["structures"][1]["culverts"];
             d["structures"][6]["inline_record"] = true;
         },
         "structures[6].inline_record", "not with culvert_record"},
        {[](json& d) { d["structures"][6]["lateral_coefficient"] = {{"height", 2}, {"slope", 0.001}}; },
         "structures[6].lateral_coefficient", "only a lateral structure or a connection with a 2D line"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.field);
        json d = description();
        b.edit(d);
        try {
            pb::build_model(pb::parse_description(d));
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), b.field);
            EXPECT_NE(e.reason().find(b.reason), std::string::npos) << e.reason();
        }
    }
}

// The structures that join separate places couple their rows in the network matrix:
// the storage-area rows of the lateral structure, connection and pump reach the
// unknowns of their other ends inside the skyline profile (truth: the profile decoded
// from the table file; the points and areas from the connection records).
TEST(PlanBuilderStructures, CouplingsLieInsideTheProfile) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const TableTail t = decode(pb::table_file_bytes(m));
    auto in_profile = [&](int i, int j) {
        if (i < 1 || j < 1 || i > t.nrow || j > t.nrow) return false;
        if (j < i) return i - j <= t.ileft[static_cast<std::size_t>(i - 1)];
        return j - i <= t.ihigh[static_cast<std::size_t>(j - 1)];
    };
    for (int s : t.irowzsa) EXPECT_GT(s, 0) << "every storage area with a structure has a row";
    for (const Ibc& c : t.ibc) {
        SCOPED_TRACE(c.name);
        if (c.method == 3) {
            const int sa = t.irowzsa[static_cast<std::size_t>(c.n_other - 1)];
            for (int p = c.n_up; p <= c.n_river; ++p) {
                const int z = t.irowz[static_cast<std::size_t>(p - 1)];
                EXPECT_TRUE(in_profile(sa, z) && in_profile(z, sa) && in_profile(sa, z - 1));
            }
        } else if (c.method == 8) {
            const int a = t.irowzsa[static_cast<std::size_t>(c.n_up - 1)], b = t.irowzsa[static_cast<std::size_t>(c.n_other - 1)];
            EXPECT_TRUE(in_profile(a, b) && in_profile(b, a));
        } else if (c.method == 7) {
            const int z = t.irowz[static_cast<std::size_t>(c.n_up - 1)];
            const int lake = t.irowzsa[1];
            EXPECT_TRUE(in_profile(lake, z) && in_profile(z, lake));
        }
    }
}

// The plan with every structure kind, read through the engine: its matrix profile
// (with the couplings of lateral structures, connections and pumps) passes the
// engine's profile check.
TEST(PlanBuilderStructures, EngineReadsThePlanAndItsProfilePasses) {
    wep::test::read_through_engine(description());
    EXPECT_EQ(wep::mod_ccomp::sky_profile_problem(), "");
}

// The gate section walked by its layout: one block per structure with gates, at that
// structure's node, with as many groups as its geometry records; series, elevation and
// rule lines where the block's switches say; the section ends where the breach section
// starts (truth: the section's line tables; gates and nodes from the geometry walk).
TEST(PlanBuilderStructures, GateSectionFollowsItsLayout) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const Walk w = walk(lines_of(pb::geometry_file_text(m)), 1);
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "GATE OPERATIONS") ++i;
    ASSERT_LT(i + 1, u.size());
    const std::string& head = u[++i];
    const int groups = fi(head, 1), points = fi(head, 2), blocks = fi(head, 3), dams = fi(head, 4);
    EXPECT_EQ(groups, w.gate);
    EXPECT_EQ(blocks, 2);
    ++i;
    int seen_groups = 0, seen_points = 0, elv_blocks = 0;
    for (int b = 0; b < blocks; ++b) {
        ++i;  // label
        const std::string& s2 = u[i++];
        const int node = fi(s2, 1), g = fi(s2, 2);
        const bool ts = fl(s2, 3), elv = fl(s2, 4), rule = fl(s2, 5);
        const int type = w.node_type.at(node);
        EXPECT_TRUE(type == 5 || type == 6) << "node " << node << " is a structure with gates";
        const auto& st = m.d.structures[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(node - 1)].structure - 1)];
        EXPECT_EQ(g, static_cast<int>(st.gates.size()));
        seen_groups += g;
        if (ts)
            for (int j = 0; j < g; ++j) {
                ++i;
                const int n = fi(u[i++], 1);
                seen_points += n;
                std::vector<double> v;
                for (int k = 0; k < lines_for(2 * n, 10); ++k)
                    for (int f = 1; f <= 10 && static_cast<int>(v.size()) < 2 * n; ++f) v.push_back(fr(u[i + static_cast<std::size_t>(k)], f));
                i += static_cast<std::size_t>(lines_for(2 * n, 10));
                for (int k = 1; k < n; ++k) EXPECT_GT(v[2 * k], v[2 * k - 2]) << "series times rise";
            }
        if (elv) {
            ++elv_blocks;
            for (int j = 0; j < g; ++j) {
                ++i;
                const std::string& e2 = u[i++];
                const std::string& e3 = u[i++];
                // Lateral gate: opens at 105, closes at 103, max defaults to the gate height 3.
                EXPECT_EQ(fr(e2, 1), 105.0);
                EXPECT_EQ(fr(e2, 2), 103.0);
                EXPECT_EQ(fr(e2, 5), 3.0);
                EXPECT_EQ(fr(e2, 7), 0.5);
                EXPECT_TRUE(fl(e3, 1));
                EXPECT_TRUE(fl(e3, 2));
                EXPECT_EQ(fi(e3, 3), pb::find_xs_node(m, "Creek", "Main", "4000"));
                EXPECT_EQ(w.node_type.at(fi(e3, 4)), 8) << "reference 2 is the storage area's node";
                EXPECT_EQ(fr(e3, 5), 1.0);
                EXPECT_EQ(fr(e3, 6), 0.5);
            }
        }
        if (rule)
            for (int j = 0; j < g; ++j) {
                ++i;
                const std::string& r2 = u[i++];
                EXPECT_EQ(fr(r2, 1), 0.05);
                EXPECT_GE(fr(r2, 2), 1e38);  // undefined closing rate: at once
                EXPECT_EQ(fr(r2, 3), 2.5);
            }
    }
    // The navigation dam's block closes the section.
    ASSERT_EQ(dams, 1);
    ++i;  // label
    const int dam_node = fi(u[i++], 1);
    EXPECT_EQ(w.node_type.at(dam_node), 5);
    const std::string& n3 = u[i++];
    const int ncp = fi(n3, 1), nh = fi(n3, 2), nflow = fi(n3, 10);
    EXPECT_EQ(fr(n3, 3), 600.0);
    EXPECT_TRUE(fl(n3, 6));
    EXPECT_EQ(fr(n3, 8), 0.5);
    EXPECT_EQ(fr(n3, 9), 5.0);
    const std::string& n4 = u[i++];
    EXPECT_EQ(nflow, 1);
    EXPECT_EQ(fi(n4, 1), pb::find_xs_node(m, "Creek", "Main", "3000"));
    EXPECT_EQ(fr(u[i++], 1), 0.1);  // rates
    EXPECT_EQ(nh, 7);
    EXPECT_EQ(fr(u[i + 2], 1), 600.0) << "seven hinge points: three triples, three triples, one triple";
    EXPECT_TRUE(blank(col(u[i + 2], 25, 8)));
    i += static_cast<std::size_t>(lines_for(3 * nh, 9));
    ASSERT_EQ(ncp, 1);
    EXPECT_EQ(w.node_type.at(fi(u[i], 1)), 1);
    EXPECT_EQ(fr(u[i + 1], 9), 101.0);
    EXPECT_EQ(fr(u[i + 2], 6), 50.0);
    i += 3;
    EXPECT_EQ(seen_groups + 1, groups);  // the dam's one gate group
    EXPECT_EQ(seen_points, points);
    EXPECT_EQ(points, 6 + 1);  // the sluice's series, the radial gate's starting opening
    EXPECT_EQ(elv_blocks, 1);
    ASSERT_LT(i, u.size());
    EXPECT_EQ(u[i], "BREACHES");
}

// The boundary blocks after the reach ends walked by their layouts: interior hydrographs
// (pairs, or triples three to a line), groundwater stretches, the diversion switch,
// lateral inflows with the structure and observed series; every node they name has the
// type the geometry walk found, and the section ends where the ungaged areas start
// (truth: the block line tables; node types from the geometry file).
TEST(PlanBuilderStructures, InteriorGroundwaterAndStructureSeriesFollowTheirLayouts) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const Walk w = walk(lines_of(pb::geometry_file_text(m)), 1);
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "INTERIOR HYDROGRAPHS") ++i;
    ASSERT_LT(i + 1, u.size());
    const int nkib = fi(u[++i], 1);
    ++i;
    EXPECT_EQ(nkib, 2);
    std::vector<int> kinds_seen;
    for (int k = 0; k < nkib; ++k) {
        const std::string& k1 = u[i++];
        EXPECT_EQ(w.node_type.at(fi(k1, 1)), 1) << "an interior hydrograph sits at a cross section";
        const bool sf = fl(k1, 2), st = fl(k1, 3), fw = fl(k1, 4);
        EXPECT_EQ(sf + st + fw, 1);
        const std::string& k2 = u[i++];
        const int n = fi(k2, 1);
        const int per = sf ? 9 : 10, width = sf ? 3 : 2;
        if (sf) {
            EXPECT_EQ(fr(k2, 3), 2.0) << "switch time";
            EXPECT_EQ(fr(u[i], 4), 1.0);  // second triple starts at field 4
            EXPECT_EQ(fr(u[i], 6), 180.0);
            EXPECT_TRUE(blank(col(u[i], 73, 8))) << "three triples to a line";
        }
        i += static_cast<std::size_t>(lines_for(width * n, per));
        kinds_seen.push_back(sf ? 0 : st ? 1 : 2);
    }
    EXPECT_EQ(kinds_seen, (std::vector<int>{0, 2}));
    ASSERT_EQ(u[i], "GROUNDWATER INTERFLOW");
    const int ngw = fi(u[++i], 1);
    ++i;
    EXPECT_EQ(ngw, 2);
    for (int k = 0; k < ngw; ++k) {
        const std::string& g1 = u[i++];
        const int a = fi(g1, 1), b = fi(g1, 2);
        if (w.node_type.at(a) == 8) {
            EXPECT_EQ(b, 0);
        } else {
            EXPECT_EQ(w.node_type.at(b), 1);
            EXPECT_LT(a, b);
        }
        EXPECT_GT(fr(g1, 3), 0.0);
        ++i;  // label
        i += static_cast<std::size_t>(lines_for(2 * fi(u[i], 1), 10)) + 1;
    }
    ASSERT_EQ(u[i], "FLOW DIVERSION");
    EXPECT_FALSE(fl(u[++i], 1));
    ASSERT_EQ(u[++i], "LATERAL INFLOWS");
    const std::string& l0 = u[++i];
    ++i;
    const int nuser = fi(l0, 1), nunga = fi(l0, 2), nstruct = fi(l0, 3), nobs = fi(l0, 4);
    EXPECT_EQ(nunga, 2);  // the ungaged area's laterals
    EXPECT_EQ(nstruct, 1);
    EXPECT_EQ(nobs, 2);
    int structs = 0, obs = 0;
    for (int k = 0; k < nuser + nstruct + nobs; ++k) {
        const std::string& e1 = u[i++];
        const bool is_struct = fl(e1, 4), is_obs = fl(e1, 7);
        const int node = fi(e1, 1);
        if (is_struct) {
            ++structs;
            EXPECT_EQ(w.node_type.at(node), 6);
            EXPECT_EQ(col(e1, 33, 16), "Side spill      ");
        }
        if (is_obs) {
            ++obs;
            EXPECT_TRUE(w.node_type.at(node) == 1 || w.node_type.at(node) == 8);
        }
        ++i;  // label
        const int n = fi(u[i++], 1);
        i += static_cast<std::size_t>(lines_for(2 * n, 10));
        if (!is_obs) {
            if (is_struct) {
                EXPECT_EQ(fr(u[i], 1), 5.0) << "maximum flow change";
            }
            ++i;
        }
    }
    EXPECT_EQ(structs, 1);
    EXPECT_EQ(obs, 2);
    EXPECT_EQ(u[i], "UNGAGED AREAS");
}

// The breach section walked by its layout: the count, then per breach three lines of 16,
// 8 and 11 fields (no initial-phase line with method codes 0), the progression curve when
// its switch is set; exactly one trigger switch with its threshold, the unused
// thresholds undefined; the section ends where the boundary conditions start (truth: the
// breach line table; the description's breaches).
TEST(PlanBuilderStructures, BreachSectionFollowsItsLayout) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const Walk w = walk(lines_of(pb::geometry_file_text(m)), 1);
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "BREACHES") ++i;
    ASSERT_LT(i + 1, u.size());
    const int n = fi(u[++i], 1);
    ++i;
    ASSERT_EQ(n, 2);
    for (int k = 0; k < n; ++k) {
        const std::string b1 = u[i++];
        const int type = w.node_type.at(fi(b1, 1));
        EXPECT_TRUE(type == 5 || type == 6);
        const bool user = fl(b1, 4), repair = fl(b1, 5);
        EXPECT_EQ(fi(b1, 10), 0);
        EXPECT_EQ(fi(b1, 14), 0);  // no initial phase: no line B1b
        fl(b1, 11);
        fl(b1, 12);
        const std::string b2 = u[i++];
        const std::string b3 = u[i++];
        const bool te = fl(b3, 5), td = fl(b3, 6), tt = fl(b3, 7);
        EXPECT_EQ(te + td + tt, 1) << "one trigger";
        EXPECT_EQ(fr(b3, 1) >= 1e38, !te);
        EXPECT_EQ(fr(b3, 2) >= 1e38, !tt);
        EXPECT_EQ(fr(b3, 8) >= 1e38, !td);
        EXPECT_FALSE(fl(b3, 10));  // no velocity tables
        if (type == 5) {
            EXPECT_EQ(fr(b1, 2), 20.0);
            EXPECT_TRUE(te);
            EXPECT_EQ(fr(b3, 1), 104.0);
            EXPECT_EQ(fr(b2, 3), 102.0) << "the crest's lowest point";
            EXPECT_FALSE(repair);
        } else {
            EXPECT_TRUE(td);
            EXPECT_EQ(fr(b3, 8), 103.5);
            EXPECT_EQ(fr(b3, 9), 3.0);
            EXPECT_TRUE(repair);
            EXPECT_EQ(fr(b1, 6), 12.0);
            EXPECT_EQ(fr(b1, 7), 24.0);
            EXPECT_EQ(fr(b1, 8), 104.0);
            EXPECT_TRUE(fl(b2, 6)) << "piping";
        }
        if (user) {
            const int nc = fi(u[i++], 1);
            EXPECT_EQ(nc, 3);
            i += static_cast<std::size_t>(lines_for(2 * nc, 10));
        }
    }
    EXPECT_EQ(u[i], "BOUNDARY CONDITIONS");
}

// Time slicing, output locations and rule-set frames walked by their layouts: the flag,
// the settings with the window, the location count, one frame per structure with rules
// (kind line "PUMP" for the pump station) at that structure's node, then the custom
// flags (truth: the section line tables; node types from the geometry file).
TEST(PlanBuilderStructures, SlicingLocationsAndRuleFramesFollowTheirLayouts) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const Walk w = walk(lines_of(pb::geometry_file_text(m)), 1);
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "TIME SLICING") ++i;
    ASSERT_LT(i + 8, u.size());
    EXPECT_TRUE(fl(u[++i], 1));
    ++i;  // T1
    EXPECT_EQ(fr(u[++i], 1), 0.001);
    EXPECT_EQ(fi(u[i], 2), 8);
    ++i;  // T3
    EXPECT_TRUE(fl(u[++i], 1));
    const std::string& t5 = u[++i];
    EXPECT_EQ(fr(t5, 1), 2.0);
    EXPECT_EQ(fr(t5, 2), 4.0);
    EXPECT_EQ(fr(t5, 3), 0.002);
    ++i;  // T6
    EXPECT_FALSE(fl(u[++i], 1));
    ASSERT_EQ(u[++i], "OUTPUT LOCATIONS");
    const int nloc = fi(u[++i], 1);
    EXPECT_EQ(nloc, 0);
    ASSERT_EQ(u[++i], "OPERATION RULES");
    const int nsets = fi(u[++i], 1);
    EXPECT_EQ(nsets, 2);
    std::vector<int> types;
    for (int k = 0; k < nsets; ++k) {
        const std::string kind = u[++i];
        const std::string& r4 = u[++i];
        const int type = w.node_type.at(fi(r4, 1));
        types.push_back(type);
        EXPECT_EQ(kind == "PUMP", type == 12);
        EXPECT_EQ(fi(r4, 2), 0) << "no operations";
    }
    EXPECT_EQ(types, (std::vector<int>{12, 6}));  // node order: the pump station, then the reach's lateral structure
    EXPECT_EQ(u[++i], "CUSTOM FLAGS");
}

// The interior points and ungaged areas walked by their layout: counts, the estimation
// settings line (present with an area), per point its node and switches, per ungaged area
// its laterals with node, downstream node and uniform switch; then the time-slicing flag
// (truth: the section's line table; node types from the geometry file).
TEST(PlanBuilderStructures, UngagedAreasFollowTheirLayout) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const Walk w = walk(lines_of(pb::geometry_file_text(m)), 1);
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "UNGAGED AREAS") ++i;
    ASSERT_LT(i + 2, u.size());
    const std::string& z1 = u[++i];
    const int npoint = fi(z1, 1), nunga = fi(z1, 2);
    EXPECT_EQ(npoint, 2);
    EXPECT_EQ(nunga, 1);
    const std::string& z2 = u[++i];
    EXPECT_TRUE(fl(z2, 1));
    EXPECT_FALSE(fl(z2, 2));
    EXPECT_EQ(fi(z2, 3), 4);
    EXPECT_EQ(fr(z2, 4), 2.0);
    int areas = 0;
    for (int k = 0; k < npoint; ++k) {
        ++i;  // label
        const std::string& p1 = u[++i];
        EXPECT_EQ(w.node_type.at(fi(p1, 1)), 1);
        const bool ungaged = fl(p1, 2);
        fl(p1, 3);
        if (!ungaged) continue;
        ++areas;
        const std::string& u1 = u[++i];
        const int nlat = fi(u1, 1);
        EXPECT_EQ(nlat, 2);
        EXPECT_EQ(fr(u1, 2), 2.0);
        double frac = 0;
        for (int j = 0; j < nlat; ++j) {
            const std::string& u2 = u[++i];
            frac += fr(u2, 1);
            const int a = fi(u2, 5), b = fi(u2, 6);
            const bool uniform = fl(u2, 7);
            EXPECT_EQ(w.node_type.at(a), 1);
            EXPECT_EQ(uniform, b != 0);
            if (uniform) {
                EXPECT_GT(b, a);
                EXPECT_EQ(col(u2, 57, 11), "Side valley");
            } else {
                EXPECT_EQ(fr(u2, 4), 0.0) << "a lower limit of 0";
                EXPECT_GE(fr(u2, 3), 1e38) << "no upper limit";
            }
        }
        EXPECT_NEAR(frac, 1.0, 1e-12);
    }
    EXPECT_EQ(areas, nunga);
    EXPECT_EQ(u[++i], "MANNING N CALIBRATION");
}

// Stage-and-flow reach ends walked by the reach-end block layout: the kind switches, the
// label, the count, the switch time, the (time, stage, flow) triples three to a line, and
// no maximum-flow-change line; the steady start takes the first stage as a known water
// surface (truth: the block's line table; the description's series).
TEST(PlanBuilderStructures, StageAndFlowReachEnds) {
    json d = description();
    d.erase("structures");
    d.erase("interior_points");
    d.erase("interior_hydrographs");
    d["rivers"][0]["reaches"][0]["upstream"] = {{"type", "stage_and_flow"}, {"switch_time", 3},
                                                {"series", {{0, 103, 200}, {1, 103.5, 250}, {2, 104, 300}, {24, 104, 320}}}};
    d["rivers"][0]["reaches"][0]["downstream"] = {{"type", "stage_and_flow"}, {"series", {{0, 99, 200}, {24, 99.5, 260}}}};
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "BOUNDARY CONDITIONS") ++i;
    ASSERT_LT(i + 12, u.size());
    EXPECT_EQ(fi(u[++i], 1), 2);  // two hydrograph entries
    // upstream
    const std::string& u1 = u[++i];
    EXPECT_TRUE(fl(u1, 1));
    EXPECT_FALSE(fl(u1, 2));
    EXPECT_FALSE(fl(u1, 3));
    ++i;  // label
    EXPECT_EQ(fi(u[++i], 1), 4);
    EXPECT_EQ(fr(u[++i], 1), 3.0);
    const std::string& t1 = u[++i];
    EXPECT_EQ(fr(t1, 4), 1.0);
    EXPECT_EQ(fr(t1, 5), 103.5);
    EXPECT_EQ(fr(t1, 6), 250.0);
    EXPECT_TRUE(blank(col(t1, 73, 8)));
    EXPECT_EQ(fr(u[++i], 3), 320.0);  // the fourth triple on the second line
    // downstream: five kind switches, label, count, switch time, one line of triples
    const std::string& d1 = u[++i];
    EXPECT_TRUE(fl(d1, 1));
    for (int k = 2; k <= 5; ++k) EXPECT_FALSE(fl(d1, k));
    ++i;
    EXPECT_EQ(fi(u[++i], 1), 2);
    EXPECT_EQ(fr(u[++i], 1), 0.0);
    EXPECT_EQ(fr(u[++i], 6), 260.0);
    EXPECT_EQ(u[++i], "INTERIOR HYDROGRAPHS") << "no maximum-flow-change line after a stage-and-flow series";
    // Opening records: the steady boundary lines take type 1 with the first stage.
    std::vector<std::string> bnd;
    for (const auto& l : u) {
        if (l == "UNSTEADY RUN HEADER") break;
        if (col(l, 1, 8) == "       1" && (fr(l, 2) == 103.0 || fr(l, 2) == 99.0)) bnd.push_back(l);
    }
    EXPECT_EQ(bnd.size(), 2u);
}

// Encroachments, observed water surfaces and roughness tables of the plan header walked
// with the counts of the size records: every node they name is a cross section; the
// flow tables come before the seasonal ones; the plan's tables are in the unsteady file's
// opening records, counted by U3 and switched on by their switch line (truth: the
// section layouts; node types from the geometry walk).
TEST(PlanBuilderStructures, PlanHeaderTablesFollowTheirLayouts) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const auto g = lines_of(pb::geometry_file_text(m));
    const Walk w = walk(g, 1);
    EXPECT_EQ(fi(g[5], 1), 1);  // encroachments
    EXPECT_EQ(fi(g[5], 3), 2);  // observed water surfaces
    EXPECT_EQ(fi(g[7], 1), 1);  // of which rating curves
    EXPECT_EQ(fi(g[6], 9), 1);  // geometry flow tables
    EXPECT_EQ(fi(g[6], 10), 1); // geometry seasonal tables
    for (int n : w.encr_nodes) EXPECT_EQ(w.node_type.at(n), 1);
    for (int n : w.wsobs_nodes) EXPECT_EQ(w.node_type.at(n), 1);
    ASSERT_EQ(w.rough_nodes.size(), 2u);
    EXPECT_EQ(w.rough_nodes[0].first, pb::find_xs_node(m, "Creek", "Main", "3000")) << "the flow table first";
    EXPECT_EQ(w.rough_nodes[1].second, pb::find_xs_node(m, "Creek", "Main", "4000"));
    // The unsteady file: U3 counts the plan tables; the switch line; the table before
    // the storage areas' starting water surfaces.
    const auto u = lines_of(pb::unsteady_file_text(m));
    EXPECT_EQ(fi(u[2], 1), 1);
    EXPECT_EQ(fi(u[2], 2), 0);
    std::size_t i = 0;
    while (i < u.size() && u[i] != "PLAN ROUGHNESS TABLES") ++i;
    ASSERT_LT(i + 1, u.size());
    EXPECT_TRUE(fl(u[i + 1], 1));
    EXPECT_FALSE(fl(u[i + 1], 2));
    i += 2;
    i += 2;  // the two steady boundary lines of the one reach
    ASSERT_LT(i + 3, u.size());
    ++i;     // label
    const std::string& h = u[i++];
    EXPECT_EQ(fi(h, 1), pb::find_xs_node(m, "Creek", "Main", "5000"));
    EXPECT_EQ(fi(h, 3), 2);
    EXPECT_EQ(fr(u[i], 4), 0.8);
    ++i;
    EXPECT_EQ(fr(u[i], 1), 95.0) << "then Pond's starting water surface";
}

// The calibration section: declared by the count of calibration sets in the run-options
// record, it follows the ungaged areas with its settings line and one line per set naming
// the set's flow table (its number among the flow tables of its kind) and its observed
// series (numbered after the structure series), then the time-slicing flag (truth: the
// section layout; the numbering of the roughness tables and series of this plan).
TEST(PlanBuilderStructures, CalibrationSectionFollowsItsLayout) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(description()));
    const auto g = lines_of(pb::geometry_file_text(m));
    EXPECT_EQ(fi(g[8], 13), 2) << "calibration sets in the run-options record";
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "MANNING N CALIBRATION") ++i;
    ASSERT_LT(i + 4, u.size());
    const std::string& c2 = u[++i];
    EXPECT_EQ(fi(c2, 1), 6);
    EXPECT_EQ(fr(c2, 5), 0.05);
    EXPECT_TRUE(fl(c2, 6));
    EXPECT_EQ(fr(c2, 9), 1.0);
    EXPECT_EQ(fr(c2, 10), 20.0);
    const std::string& a = u[++i];
    EXPECT_EQ(fi(a, 1), 1);  // the geometry's first (and only) flow table
    EXPECT_EQ(fi(a, 2), 2);  // after the one structure series: observed series 1
    EXPECT_FALSE(fl(a, 3));
    const std::string& b = u[++i];
    EXPECT_EQ(fi(b, 1), 1);
    EXPECT_EQ(fi(b, 2), 3);
    EXPECT_TRUE(fl(b, 3));
    EXPECT_EQ(u[++i], "TIME SLICING");
}

// A multiple-opening structure (a bridge, a culvert opening with two groups, a conveyance
// section) walked by the internal-boundary layout: counts, table parameters, two internal
// sections, a deck weir per bridge or culvert opening, the openings with their stagnation
// stations, the lengths, the culvert opening and the bridge, then its family; its
// connection in the table file uses that family (truth: the record layouts; counts from
// the file).
TEST(PlanBuilderStructures, MultipleOpeningFollowsTheLayout) {
    json d = description();
    json box = d["structures"][1]["culverts"];
    d["structures"] = json::array({json{{"type", "multiple_opening"}, {"name", "Causeway"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
                                        {"weir", {{"coefficient", 2.7}, {"crest", crest(106)}}},
                                        {"openings", {{{"type", "bridge"}, {"stagnation", {0, 15, 0, 15}}, {"low_chord", {{0, 104}, {15, 104}}}, {"bridge_width", 20},
                                                       {"piers", {{{"centerline", 8}, {"widths", {{2, 98}, {2, 104}}}}}}},
                                                      {{"type", "culvert"}, {"stagnation", {15, 30, 15, 30}}, {"culverts", box}},
                                                      {{"type", "conveyance"}, {"stagnation", {30, 40, 30, 40}}, {"lengths", {400, 450, 500}}}}}}});
    d.erase("interior_points");
    d.erase("calibration");
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const auto g = lines_of(pb::geometry_file_text(m));
    const Walk w = walk(g, 1);
    EXPECT_EQ(w.nodes, static_cast<int>(m.nodes.size()));
    EXPECT_EQ(w.ib, 1);
    EXPECT_EQ(w.br, 1);
    EXPECT_EQ(w.clvrt, 2);
    EXPECT_EQ(w.weir, 2);
    EXPECT_EQ(w.xs, 6 + 2 + 2);
    EXPECT_EQ(w.frc, 1);
    EXPECT_EQ(fi(g[4], 2), w.xs);
    EXPECT_EQ(fi(g[4], 4), 1);
    EXPECT_EQ(fi(g[4], 6), 2);
    EXPECT_EQ(fi(g[4], 7), 2);
    const TableTail t = decode(pb::table_file_bytes(m));
    ASSERT_EQ(t.ibc.size(), 1u);
    EXPECT_EQ(t.ibc[0].kind, 4);
    EXPECT_EQ(t.ibc[0].method, 5);
    EXPECT_EQ(t.ibc[0].itab, 1);
    EXPECT_EQ(t.free[0], w.free[0]);
}

// A metric plan's structures reach the run files in feet and cfs: a weir coefficient of
// 1.7 (m^0.5/s) becomes 1.7 sqrt(1/0.3048) = 3.079 (ft^0.5/s), a crest at 30 m becomes
// 98.425 ft, and a gate rating flow of 10 m3/s becomes 353.1 cfs (truth: the unit factors).
TEST(PlanBuilderStructures, MetricStructuresInInternalUnits) {
    json d = description();
    d["units"] = "metric";
    d["structures"] = json::array({json{{"type", "inline"}, {"name", "Weir"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3500"},
                                        {"weir", {{"coefficient", 1.7}, {"crest", {{0, 36}, {0, 30}, {12, 30}, {12, 36}}}}},
                                        {"gates", {{{"name", "G"}, {"width", 2}, {"height", 1.5}, {"sill", 29}, {"stations", {6}},
                                                    {"rating", {{"openings", {0.5, 1}}, {"rows", {{{"elevation", 31}, {"flows", {5, 10}}}}}}}}}}}});
    for (const char* k : {"interior_points", "calibration", "interior_hydrographs", "observed", "groundwater", "encroachments", "observed_water_surfaces", "roughness_tables"})
        d.erase(k);
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const auto g = lines_of(pb::geometry_file_text(m));
    std::size_t i = 0;
    while (i < g.size() && col(g[i], 5, 4) != "   5") ++i;
    ASSERT_LT(i + 8, g.size());
    const std::string& weir = g[i + 1];
    EXPECT_REL(fr(weir, 2), 1.7 * std::sqrt(1 / 0.3048), 1e-4);
    // Gate group: height, width, sill in feet; the rating curve's flows in cfs.
    const std::string& gate = g[i + 4];
    EXPECT_REL(fr(gate, 3), 1.5 / 0.3048, 1e-5);
    EXPECT_REL(fr(gate, 5), 29 / 0.3048, 1e-5);
    EXPECT_REL(fr(g[i + 7], 1), 0.5 / 0.3048, 1e-5);   // openings
    EXPECT_REL(fr(g[i + 8], 1), 31 / 0.3048, 1e-5);    // headwater elevation
    EXPECT_REL(fr(g[i + 9], 2), 10 / 0.02831684, 1e-5);
    const TableTail t = decode(pb::table_file_bytes(m));
    ASSERT_EQ(t.ibc.size(), 1u);
    EXPECT_EQ(t.ibc[0].method, 2);
}

// A bridge's contracted-opening block: the method record's switch is set and the four
// records follow the length record; read back through the block's word map, every word
// is the one given (reals rounded to their 8-column field), for each switch set alone so
// that any swap of switches shows; a bridge opening of a multiple-opening structure
// carries the block the same way (truth: the record layout and the given values).
TEST(PlanBuilderStructures, ContractedOpeningBlockFollowsItsWordMap) {
    auto expect_words = [](const std::array<double, 33>& wd, const json& co) {
        for (int k = 0; k < 19; ++k) {
            SCOPED_TRACE("word " + std::to_string(k + 1));
            const double v = co["reals"][k].get<double>();
            if (k == 4) {
                EXPECT_EQ(wd[k], 1.234568);  // 8 columns hold 6 decimals of 1.23456789
            } else {
                EXPECT_EQ(wd[k], v);
            }
        }
        EXPECT_EQ(wd[19], co["integers"][0].get<int>());
        EXPECT_EQ(wd[20], co["integers"][1].get<int>());
        for (int k = 0; k < 12; ++k) EXPECT_EQ(wd[21 + k] != 0, co["flags"][k].get<bool>()) << "word " << 22 + k;
    };
    for (int on = -1; on < 12; ++on) {
        SCOPED_TRACE("switch " + std::to_string(on));
        json d = description();
        d["structures"][0]["contracted_opening"] = contracted_block(on);
        const pb::PlanModel m = pb::build_model(pb::parse_description(d));
        const auto g = lines_of(pb::geometry_file_text(m));
        const Walk w = walk(g, 1);
        EXPECT_EQ(w.nodes, static_cast<int>(m.nodes.size()));  // the walk ends at the last line
        ASSERT_EQ(w.co_words.size(), 1u);
        expect_words(w.co_words[0], d["structures"][0]["contracted_opening"]);
    }
    json d = description();
    d["structures"] = json::array({json{{"type", "multiple_opening"}, {"name", "Causeway"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
                                        {"weir", {{"coefficient", 2.7}, {"crest", crest(106)}}},
                                        {"openings", {{{"type", "bridge"}, {"stagnation", {0, 15, 0, 15}}, {"low_chord", {{0, 104}, {15, 104}}}, {"bridge_width", 20}},
                                                      {{"type", "bridge"}, {"stagnation", {15, 40, 15, 40}}, {"low_chord", {{15, 104}, {40, 104}}}, {"bridge_width", 20},
                                                       {"contracted_opening", contracted_block(11)}}}}}});
    d.erase("interior_points");
    d.erase("calibration");
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const auto g = lines_of(pb::geometry_file_text(m));
    const Walk w = walk(g, 1);
    EXPECT_EQ(w.br, 2);
    EXPECT_EQ(w.nodes, static_cast<int>(m.nodes.size()));
    ASSERT_EQ(w.co_words.size(), 1u);
    expect_words(w.co_words[0], d["structures"][0]["openings"][1]["contracted_opening"]);
    // A conveyance opening takes no block.
    d["structures"][0]["openings"][0] = {{"type", "conveyance"}, {"stagnation", {0, 15, 0, 15}}, {"lengths", {400, 450, 500}}, {"contracted_opening", contracted_block()}};
    try {
        pb::parse_description(d);
        ADD_FAILURE() << "accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "structures[0].openings[0].contracted_opening");
    }
}

// A lateral structure's rule operations walked by the rule section's line table: per
// operation the header (number in columns 5-8, next operations (an operation other than a
// comparison that gives one link goes to it on both results), kind switches, name in
// columns 73-104), then the declaration line; the count line, term lines and operator
// lines of an expression; comparison, joining and comparison lines between the four
// terms of a comparison; the table line, argument and value lines and a term per
// argument of a table; the head counts the table operations (truth: the line table and
// the values given).
TEST(PlanBuilderStructures, RuleOperationsFollowTheirLayout) {
    json d = description();
    d["structures"][3]["rules"] = json::array({
        {{"name", "Threshold"}, {"next_true", 2}, {"declare", {{"real", 5.5}}}},
        {{"name", "Count"}, {"next_false", 3}, {"declare", {{"integer", -3}}}},
        {{"next_true", 4}, {"declare", {{"logical", true}}}},
        {{"name", "Scaled"}, {"next_true", 5}, {"math", {{"terms", {{{"operation", 1}, {"coefficient", 2}}, {{"constant", 1.5}}}}, {"operators", {"/"}}, {"put", 2}}}},
        {{"name", "Test"}, {"next_true", 6}, {"next_false", 7},
         {"logic", {{"terms", {{{"operation", 4}}, {{"operation", 1}}, {{"operation", 2}, {"exponent", 2}}, {{"constant", 3}, {"exponent_operation", 1}}}},
                    {"comparisons", {">", "!="}}, {"join", "or"}}}},
        {{"name", "Lookup"}, {"next_true", 7}, {"table", {{"x", {0, 10, 20}}, {"y", {1, 2}}, {"values", {{0, 1, 2}, {3, 4, 5}}}, {"lookup", 3},
                                        {"terms", {{{"operation", 1}}, {{"operation", 2}}}}, {"put", 1}}}},
        {{"name", "End"}},
    });
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const auto u = lines_of(pb::unsteady_file_text(m));
    std::size_t i = 0;
    while (i < u.size() && u[i] != "OPERATION RULES") ++i;
    ASSERT_LT(i + 1, u.size());
    const std::string& head = u[++i];
    EXPECT_EQ(fi(head, 1), 2);  // the pump station's set and this one
    EXPECT_EQ(fi(head, 3), 1);  // one table operation
    ++i, ++i;                   // the pump station's set: kind line, node and no operations
    EXPECT_EQ(u[++i], "LATERAL STRUCTURE");
    EXPECT_EQ(fi(u[++i], 2), 7);
    struct Term {
        bool coef_given, op_given, expo_op_given, expo_given, const_given;
        double coef;
        int op, expo_op;
        double expo, constant;
    };
    auto term = [&] {
        const std::string& l = u[++i];
        EXPECT_TRUE(blank(col(l, 1, 8)));
        return Term{fl(l, 2), fl(l, 4), fl(l, 6), fl(l, 8), fl(l, 10), fr(l, 3), fi(l, 5), fi(l, 7), fr(l, 9), fr(l, 11)};
    };
    auto header = [&](int n, const std::string& name, std::array<bool, 6> kinds, int next_true = 0, int next_false = 0) {
        const std::string& h = u[++i];
        SCOPED_TRACE(h);
        EXPECT_TRUE(blank(col(h, 1, 4)));
        EXPECT_EQ(std::stoi(col(h, 5, 4)), n);
        EXPECT_EQ(fi(h, 2), next_true);
        EXPECT_EQ(fi(h, 3), next_false);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(fl(h, 4 + k), kinds[static_cast<std::size_t>(k)]) << "kind switch " << k + 1;
        std::string nm = col(h, 73, 32);
        nm.erase(nm.find_last_not_of(' ') + 1);
        EXPECT_EQ(nm, name);
    };
    // 1-3: declarations (real, integer, logical).
    header(1, "Threshold", {true, false, false, false, false, false}, 2, 2);
    std::string l = u[++i];
    EXPECT_TRUE(fl(l, 1) && !fl(l, 3) && !fl(l, 5));
    EXPECT_EQ(fr(l, 2), 5.5);
    header(2, "Count", {true, false, false, false, false, false}, 3, 3);
    l = u[++i];
    EXPECT_TRUE(!fl(l, 1) && fl(l, 3) && !fl(l, 5));
    EXPECT_EQ(fi(l, 4), -3);
    header(3, "", {true, false, false, false, false, false}, 4, 4);
    l = u[++i];
    EXPECT_TRUE(!fl(l, 1) && !fl(l, 3) && fl(l, 5) && fl(l, 6));
    // 4: expression 2 * op1 / 1.5 into operation 2.
    header(4, "Scaled", {false, false, false, false, true, false}, 5, 5);
    l = u[++i];
    EXPECT_EQ(fi(l, 1), 2);
    EXPECT_EQ(fi(l, 2), 2);
    Term t = term();
    EXPECT_TRUE(t.coef_given && t.op_given && !t.expo_given && !t.const_given);
    EXPECT_EQ(t.coef, 2);
    EXPECT_EQ(t.op, 1);
    l = u[++i];
    EXPECT_TRUE(!fl(l, 1) && !fl(l, 2) && !fl(l, 3) && fl(l, 4)) << "divide";
    t = term();
    EXPECT_TRUE(!t.coef_given && !t.op_given && t.const_given);
    EXPECT_EQ(t.constant, 1.5);
    // 5: (op4 > op1) or (op2^2 != 3^op1); the count line passes no value on.
    header(5, "Test", {false, false, false, true, false, false}, 6, 7);
    l = u[++i];
    EXPECT_EQ(fi(l, 1), 4);
    EXPECT_EQ(fi(l, 2), 0);
    EXPECT_EQ(term().op, 4);
    l = u[++i];
    EXPECT_TRUE(blank(col(l, 1, 8)));
    EXPECT_EQ(fi(l, 2), 3) << "greater";
    EXPECT_EQ(term().op, 1);
    EXPECT_TRUE(fl(u[++i], 1)) << "joined by or";
    t = term();
    EXPECT_TRUE(t.op_given && t.expo_given);
    EXPECT_EQ(t.expo, 2);
    l = u[++i];
    EXPECT_EQ(fi(l, 2), 6) << "not equal";
    t = term();
    EXPECT_TRUE(t.const_given && t.expo_op_given && !t.op_given);
    EXPECT_EQ(t.expo_op, 1);
    // 6: two-argument table, 3 x 2 values, look-up code 3, into operation 1.
    header(6, "Lookup", {false, false, false, false, false, true}, 7, 7);
    l = u[++i];
    EXPECT_TRUE(fl(l, 1));
    EXPECT_EQ(fi(l, 2), 3);
    EXPECT_EQ(fi(l, 3), 3);
    EXPECT_EQ(fi(l, 4), 2);
    EXPECT_EQ(fi(l, 5), 1);
    ++i;  // title
    l = u[++i];
    EXPECT_EQ(fr(l, 3), 20);
    ++i;  // title
    EXPECT_EQ(fr(u[++i], 2), 2);
    ++i;  // title
    EXPECT_EQ(fr(u[++i], 3), 2);
    EXPECT_EQ(fr(u[++i], 1), 3);
    EXPECT_EQ(term().op, 1);
    EXPECT_EQ(term().op, 2);
    // 7: empty operation, header only.
    header(7, "End", {false, false, false, false, false, false});
    EXPECT_EQ(u[++i], "CUSTOM FLAGS");
}

// Bad rule operations are refused naming the field and the reason.
TEST(PlanBuilderStructures, BadRuleOperationsNameFieldAndReason) {
    struct Bad {
        json rules;
        std::string field, reason;
    };
    const json t1 = {{"operation", 1}};
    const std::vector<Bad> bad = {
        {{{{"next_true", 3}}}, "structures[3].rules[0].next_true", "operation number"},
        {{{{"math", {{"terms", {t1, t1}}, {"operators", json::array()}}}}}, "structures[3].rules[0].math.operators", "one operator between"},
        {{{{"math", {{"terms", {t1, t1}}, {"operators", {"%"}}}}}}, "structures[3].rules[0].math.operators[0]", "must be"},
        {{{{"math", {{"terms", {t1, t1, t1, t1, t1}}, {"operators", {"+", "+", "+", "+"}}}}}}, "structures[3].rules[0].math.terms", "1 to 4 terms"},
        {{{{"logic", {{"terms", {t1, t1, t1}}, {"comparisons", {"<"}}}}}}, "structures[3].rules[0].logic.terms", "2 terms"},
        {{{{"logic", {{"terms", {t1, t1}}, {"comparisons", {"=<"}}}}}}, "structures[3].rules[0].logic.comparisons[0]", "must be"},
        {{{{"table", {{"x", {0, 1}}, {"values", {{0, 1}, {2, 3}}}, {"terms", {t1}}}}}}, "structures[3].rules[0].table.values", "one row"},
        {{{{"table", {{"x", {1, 0}}, {"values", {{0, 1}}}, {"terms", {t1}}}}}}, "structures[3].rules[0].table.x[1]", "out of order"},
        {{{{"table", {{"x", {0, 1}}, {"values", {{0, 1}}}, {"terms", {t1}}, {"lookup", 5}}}}}, "structures[3].rules[0].table.lookup", "1 to 4"},
        {{{{"declare", {{"integer", 1.5}}}}}, "structures[3].rules[0].declare.integer", "integer"},
        {{{{"declare", {{"real", 1}}}, {"math", {{"terms", {t1}}, {"operators", json::array()}}}}}, "structures[3].rules[0]", "one of declare"},
        {{{{"name", std::string(33, 'x')}}}, "structures[3].rules[0].name", "32 characters"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.field);
        json d = description();
        d["structures"][3]["rules"] = b.rules;
        try {
            pb::parse_description(d);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), b.field);
            EXPECT_NE(e.reason().find(b.reason), std::string::npos) << e.reason();
        }
    }
    json d = description();
    d["structures"][0]["rules"] = json::array();
    EXPECT_THROW(pb::parse_description(d), pb::DescriptionError);  // a bridge takes no rules
}

// Breach methods, the pilot phase and the velocity-rate tables walked by the breach
// section's line table: the method codes and the pilot values on line B1, line B1b with
// the pilot bottom only after a second method code 1, the velocity switch on line B3,
// then the down-cutting and widening tables (count line, pairs ten values a line) in
// place of the progression curve; a metric plan's tables arrive in feet (truth: the line
// table, the values given and the unit factor).
TEST(PlanBuilderStructures, BreachMethodsAndVelocityTablesFollowTheirLayout) {
    auto with_methods = [](json d) {
        d["structures"][2]["breach"]["method"] = 2;
        json& b = d["structures"][3]["breach"];
        b["method"] = 1;
        b["pipe_initial_size"] = 0.8;
        b["initial_phase"] = {{"width", 5}, {"time", 0.5}, {"bottom", 102}};
        b["velocity_rates"] = {{"downcutting", {{0, 0}, {5, 3.6}, {10, 7.2}}}, {"widening", {{0, 0}, {1, 0.5}, {2, 1}, {3, 2}, {4, 3}, {6, 5}}}};
        return d;
    };
    for (bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        json d = with_methods(description());
        if (metric) {
            d["units"] = "metric";
            for (const char* k : {"interior_points", "calibration", "observed", "encroachments", "observed_water_surfaces", "roughness_tables"}) d.erase(k);
        }
        const double L = metric ? 1 / 0.3048 : 1.0;
        const pb::PlanModel m = pb::build_model(pb::parse_description(d));
        const Walk w = walk(lines_of(pb::geometry_file_text(m)), 1);
        const auto u = lines_of(pb::unsteady_file_text(m));
        std::size_t i = 0;
        while (i < u.size() && u[i] != "BREACHES") ++i;
        ASSERT_LT(i + 1, u.size());
        ASSERT_EQ(fi(u[++i], 1), 2);
        ++i;
        for (int k = 0; k < 2; ++k) {
            const std::string b1 = u[i++];
            const int type = w.node_type.at(fi(b1, 1));
            if (type == 5) {
                EXPECT_EQ(fi(b1, 10), 2) << "embankment-erosion model";
                EXPECT_EQ(fi(b1, 14), 0);
                i += 2;  // B2, B3
                ++i;     // the progression curve's count line
                i += static_cast<std::size_t>(lines_for(6, 10));
                continue;
            }
            ASSERT_EQ(type, 6);
            EXPECT_EQ(fi(b1, 10), 1) << "simple start";
            EXPECT_FALSE(fl(b1, 4)) << "no progression curve";
            EXPECT_REL(fr(b1, 13), 0.8 * L, 1e-5);
            EXPECT_EQ(fi(b1, 14), 1) << "pilot phase";
            EXPECT_REL(fr(b1, 15), 5 * L, 1e-5);
            EXPECT_EQ(fr(b1, 16), 0.5) << "hours";
            EXPECT_REL(fr(u[i++], 1), 102 * L, 1e-6) << "B1b: pilot bottom";
            ++i;  // B2
            EXPECT_TRUE(fl(u[i++], 10)) << "B3: velocity rates";
            for (const auto& [count, values] : {std::pair{3, std::vector<double>{0, 0, 5, 3.6, 10, 7.2}},
                                                std::pair{6, std::vector<double>{0, 0, 1, 0.5, 2, 1, 3, 2, 4, 3, 6, 5}}}) {
                ASSERT_EQ(fi(u[i++], 1), count);
                for (std::size_t q = 0; q < values.size(); ++q) {
                    const std::string& l = u[i + q / 10];
                    EXPECT_NEAR(fr(l, static_cast<int>(q % 10) + 1), values[q] * L, 1e-5 * (1 + values[q] * L)) << "value " << q;
                }
                i += static_cast<std::size_t>(lines_for(2 * count, 10));
            }
        }
        EXPECT_EQ(u[i], "BOUNDARY CONDITIONS");
    }
    // Bad breach methods and tables name the field and the reason.
    struct Bad {
        std::function<void(json&)> edit;
        std::string field, reason;
    };
    const std::vector<Bad> bad = {
        {[](json& b) { b["method"] = 3; }, "method", "must be 0, 1"},
        {[](json& b) { b.erase("velocity_rates"); b.erase("initial_phase"); }, "method", "needs velocity_rates"},
        {[](json& b) { b["method"] = 0; b.erase("velocity_rates"); }, "initial_phase", "needs velocity_rates"},
        {[](json& b) { b["curve"] = {{0, 0}, {1, 1}}; }, "velocity_rates", "not both"},
        {[](json& b) { b["velocity_rates"]["widening"][2][0] = 0.5; }, "velocity_rates.widening[2]", "out of order"},
        {[](json& b) { b["velocity_rates"]["downcutting"][1][1] = -1; }, "velocity_rates.downcutting[1]", "must not be negative"},
        {[](json& b) { b["velocity_rates"].erase("widening"); }, "velocity_rates.widening", "missing value"},
        {[](json& b) { b["initial_phase"]["time"] = 0; }, "initial_phase.time", ""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.field);
        json d = with_methods(description());
        b.edit(d["structures"][3]["breach"]);
        try {
            pb::parse_description(d);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), "structures[3].breach." + b.field);
            EXPECT_NE(e.reason().find(b.reason), std::string::npos) << e.reason();
        }
    }
}
