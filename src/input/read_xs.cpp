// Cross-section records of the geometry/plan run file.
//
// Record order of one section: set count; the station-elevation sets; a text line;
// roughness header and values (by station, or varying with elevation); levee and
// bank-station line; block and rating-curve counts; blocks (clipping when the
// elevation is above 3.0e38, encroachment otherwise); inline rating curve;
// ineffective areas; flow-distribution entry; ice; pier debris; pilot channel;
// property-table line.
#include "input/read_xs.h"

#include <bit>
#include <string>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "input/read_geometry_common.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"

namespace wep {

using geo_read::Block;
using geo_read::check_room;
using geo_read::record;

namespace {

const char* const msg_se = " An error occurred while reading station/elevation data";
const char* const msg_sets = " An error occurred while reading the number of sections at cross section";
const char* const msg_mann = " An error occurred while reading the Mannings N information at a cross section";
const char* const msg_levee = " An error occurred reading the levee, channel stations, and/or flow distribution flag";
const char* const msg_blocks = " An error occurred while reading the encroachment or clipping block information";
const char* const msg_in_rc = " An error occurred reading the inline rating curve information at a cross section";
const char* const msg_ineff = " An error occurred while reading the ineffective flow information";
const char* const msg_q_dist = " An error occurred while reading the flow distribution information";
const char* const msg_ice = " An error occurred while reading the ice information at a cross section";
const char* const msg_debris = " An error occurred while reading pier debris at a cross section";
const char* const msg_pilot = " An error occurred while reading pilot channel at a cross section";
const char* const msg_ht = " An error occurred while reading the hydraulic table information at a cross section";

std::string f10(float v) { return fmt::F(v, 10, 2); }

// The largest Manning's n (or roughness height, ft) a section can hold: far above any
// natural or blocking roughness, small enough that conveyance and friction slope stay
// numbers in single precision.
constexpr float max_roughness = 1000.0f;

// Checks the points of one set pair by pair: order, duplicates, walls without width.
void check_se_points(std::string_view reach, std::string_view rs, int32_t start, int32_t n) {
    using mod_data::se_el_a;
    using mod_data::se_sta_a;
    const std::string loc = read_support::location_line(rs, reach);
    for (int32_t p = start; p <= start + n - 2; ++p) {
        const int32_t q = p + 1;
        const float sp = se_sta_a(p), sq = se_sta_a(q);
        const float ep = se_el_a(p), eq = se_el_a(q);
        if (sp != sq && sp > sq)
            mod_writ::error_stop(std::vector<std::string>{"The GUI sent the station/elevation points out of order.", loc,
                                                          f10(sp) + " " + f10(sq), " "});
        if (sp == sq && ep == eq)
            mod_writ::error_stop(std::vector<std::string>{"The GUI sent the same station/elevation point twice.",
                                                          f10(sp) + f10(ep), loc,
                                                          std::string(read_support::review_line)});
        if (sp == sq && p > start) {
            const int32_t o = p - 1;
            const float eo = se_el_a(o);
            if (se_sta_a(o) == sp && ((ep > eo && ep > eq) || (ep < eo && ep < eq)))
                mod_writ::error_stop(std::vector<std::string>{
                    "The GUI sent a vertical wall that has no width.",
                    "The wall goes up and then down (or down and up) without moving sideways.", "",
                    f10(se_sta_a(o)) + f10(eo) + f10(sp) + f10(ep) + f10(sq) + f10(eq), "",
                    "The computational engine cannot handle this situation.",
                    "Please remove a point, or add a horizontal spacing.",
                    "If this cross section is an internal boundary (bridge, culvert, etc.),",
                    "examine the deck and piers for coding mistakes.", loc});
        }
    }
}

}  // namespace

void read_se(std::string_view reach, std::string_view rs, TextFile& f, int32_t& start, int32_t& n, bool is_ground) {
    using mod_data::total;
    const Block block{msg_se, read_support::location_line(rs, reach), "",
                      std::string(read_support::review_line)};
    int32_t count = 0;
    record(f, block, [&](FieldCursor& c) { count = c.i(8); });
    n = count;
    if (count == 0) return;
    if (count > se_line_max)
        mod_writ::error_stop(std::vector<std::string>{
            " The GUI sent a cross section with" + fmt::I(count - se_line_max, 5) + " too many points",
            read_support::location_line(rs, reach), "", std::string(read_support::review_line)});
    check_room(f, count, 1, se_line_max, block, "station-elevation point count");
    check_room(f, static_cast<long>(total.next_se) + count - 1, 1, mod_data::size.num_se, block,
               "last station-elevation pool slot");
    start = total.next_se;
    total.next_se += count;
    const auto v = geo_read::reals(f, 2L * count, 10, 8, block);
    const long first_line = f.line_number() - std::max(0L, (2L * count - 1) / 10);
    for (int32_t k = 0; k < count; ++k) {
        mod_data::se_sta_a(start + k) = v[2 * k];
        mod_data::se_el_a(start + k) = v[2 * k + 1];
        // Widths, areas and volumes are computed from these in single precision.
        const long line = first_line + (2L * k) / 10;
        geo_read::check_coordinate(f, v[2 * k], geo_read::station_limit, block, "station", line);
        if (is_ground)
            geo_read::check_coordinate(f, v[2 * k + 1], geo_read::elevation_limit, block, "ground elevation", line);
    }
    check_se_points(reach, rs, start, count);
}

namespace {

// What every phase of reading one section works with.
struct xs_reader {
    std::string_view reach, rs;
    TextFile& f;
    int32_t nxs;  // the section's number
    geo_read::BlockRef blk(const char* m) const { return geo_read::BlockRef(m, rs, reach); }
};

// Manning's conveyance 1.486/n * A * R^(2/3) of every slice divides by n: a value of 0
// (a blank field) would give the slice an infinite conveyance.
void check_manning_n(const xs_reader& r, float v) {
    geo_read::check_not_negative(r.f, v, r.blk(msg_mann), "Manning's n value");
    geo_read::check_coordinate(r.f, v, max_roughness, r.blk(msg_mann), "Manning's n value");
    if (v == 0.0f)
        geo_read::stop_at(r.f, r.blk(msg_mann),
                          "Manning's n value 0 is not above 0 (a region without roughness would carry an "
                          "infinite conveyance)");
}

// 1-3: the sets and their points, then a text line. Returns the property-table switch
// of the set-count line.
bool read_sets(const xs_reader& r) {
    using namespace mod_data;
    int32_t nsets = 0;
    bool ht_opt = false;
    record(r.f, r.blk(msg_sets), [&](FieldCursor& c) {
        nsets = c.i(8);
        ht_opt = c.l(8);
    });
    check_room(r.f, nsets, 0, se_set_max, r.blk(msg_sets), "station-elevation set count");
    num_se_a(r.nxs) = nsets;
    for (int k = 1; k <= nsets; ++k)
        read_se(r.reach, r.rs, r.f, se_pt_a(1, k, r.nxs), se_pt_a(2, k, r.nxs), k == 1);
    record(r.f, r.blk(msg_sets), [](FieldCursor&) {});
    return ht_opt;
}

// 5 (elevation-varying form): the table's switch line, the n stations, the num_v
// elevations and a row of num_v values for each of the n_read stations.
void read_roughness_by_elevation(const xs_reader& r, int32_t start, int32_t n, int32_t n_read, int32_t num_v) {
    using namespace mod_data;
    const int32_t nmv = geo_read::next_number(r.f, total.num_mann_v, size.num_mann_v, r.blk(msg_mann),
                                    "elevation-varying roughness table number");
    check_room(r.f, num_v, 0, mann_v_max, r.blk(msg_mann), "roughness elevation count");
    mann_pt_a(4, r.nxs) = nmv;
    ::wep::mann_v& t = mann_v_a(nmv);
    bool mv_opt = false;
    record(r.f, r.blk(msg_mann), [&](FieldCursor& c) { mv_opt = c.l(8); });
    const auto sta = geo_read::reals_min1(r.f, n, 10, 8, r.blk(msg_mann));
    for (int32_t k = 0; k < static_cast<int32_t>(sta.size()); ++k) mann_sta_a(start + k) = sta[k];
    const auto el = geo_read::reals_min1(r.f, num_v, 10, 8, r.blk(msg_mann));
    for (int32_t k = 0; k < static_cast<int32_t>(el.size()); ++k) t.el(k + 1) = el[k];
    for (int32_t i = 1; i <= n_read; ++i) {
        const auto vals = geo_read::reals_min1(r.f, num_v, 10, 8, r.blk(msg_mann));
        for (int32_t k = 0; k < static_cast<int32_t>(vals.size()); ++k) {
            check_manning_n(r, vals[k]);
            t.n_el(i, k + 1) = vals[k];
        }
    }
    t.num_el = num_v;
    t.num_sta = n_read;
    t.w423 = mv_opt ? 1.0f : 0.0f;
}

// 4-6: the roughness header, then the values by station (Manning's n or roughness
// heights) or varying with elevation.
void read_roughness(const xs_reader& r) {
    using namespace mod_data;
    int32_t n_read = 0, num_v = 0;
    bool is_k = false, is_vert = false;
    record(r.f, r.blk(msg_mann), [&](FieldCursor& c) {
        n_read = c.i(8);
        is_k = c.l(8);
        is_vert = c.l(8);
        num_v = c.i(8);
    });
    if (n_read > mann_n_max)
        mod_writ::error_stop(std::vector<std::string>{"The GUI sent more than 20 Mannings N stations and values",
                                                      std::string(r.rs) + " " + std::string(r.reach)});
    check_room(r.f, n_read, 0, mann_n_max, r.blk(msg_mann), "roughness station count");
    const int32_t n = n_read == 0 ? 1 : n_read;
    check_room(r.f, static_cast<long>(total.next_mann) + n - 1, 1, size.num_mann, r.blk(msg_mann),
               "last roughness pool slot");
    const int32_t start = total.next_mann;
    mann_pt_a(1, r.nxs) = start;
    mann_pt_a(2, r.nxs) = n;
    mann_pt_a(3, r.nxs) = 0;
    mann_pt_a(4, r.nxs) = 0;
    total.next_mann += n;
    if (is_vert) {
        read_roughness_by_elevation(r, start, n, n_read, num_v);
    } else if (n_read <= 0) {
        mann_sta_a(start) = -1.0e38f;
        mann_val_a(start) = 1.0f;
    } else {
        if (is_k) mann_pt_a(3, r.nxs) = 1;
        const auto v = geo_read::reals(r.f, 2L * n, 10, 8, r.blk(msg_mann));
        for (int32_t k = 0; k < n; ++k) {
            mann_sta_a(start + k) = v[2 * k];
            mann_val_a(start + k) = v[2 * k + 1];
            if (is_k) {
                geo_read::check_not_negative(r.f, v[2 * k + 1], r.blk(msg_mann), "roughness height");
                geo_read::check_coordinate(r.f, v[2 * k + 1], max_roughness, r.blk(msg_mann), "roughness height");
            } else {
                check_manning_n(r, v[2 * k + 1]);
            }
        }
    }
}

// The switches of the levee line that select records further on.
struct levee_switches {
    bool is_q_dist = false;  // a flow-distribution entry follows (12)
    bool is_ice = false;     // ice lines follow (13)
};

// 7: levees, bank stations, flow-distribution and ice switches.
levee_switches read_levees(const xs_reader& r) {
    using namespace mod_data;
    ::wep::levee lv;
    levee_switches sw;
    record(r.f, r.blk(msg_levee), [&](FieldCursor& c) {
        lv.sta_l = c.f(8);
        lv.el_l = c.f(8);
        lv.sta_r = c.f(8);
        lv.el_r = c.f(8);
        lv.is_l = c.l(8);
        lv.is_r = c.l(8);
        chst_l_a(r.nxs) = c.f(8);
        chst_r_a(r.nxs) = c.f(8);
        sw.is_q_dist = c.l(8);
        sw.is_ice = c.l(8);
    });
    if (!lv.is_l) lv.el_l = undefined;
    if (!lv.is_r) lv.el_r = undefined;
    levee_a(1, r.nxs) = lv;
    p_debris_pt_a(r.nxs).is_on = false;
    return sw;
}

// The counts of the block line that select records further on.
struct block_counts {
    int32_t nrc = 0;         // points of the inline rating curve (10)
    bool is_debris = false;  // pier debris follows (14)
};

// 8-9: blocks: clipping when the elevation is above 3.0e38, encroachment otherwise.
block_counts read_blocks(const xs_reader& r) {
    using namespace mod_data;
    int32_t nbl = 0;
    block_counts bc;
    record(r.f, r.blk(msg_blocks), [&](FieldCursor& c) {
        nbl = c.i(8);
        bc.nrc = c.i(8);
        bc.is_debris = c.l(8);
    });
    p_debris_pt_a(r.nxs).is_on = bc.is_debris;
    ::wep::encrbl eb;
    ::wep::clip cb;
    if (nbl > 0) {
        check_room(r.f, nbl, 1, encr_bl_max + clip_max, r.blk(msg_blocks), "block count");
        const auto v = geo_read::reals(r.f, 3L * nbl, 9, 8, r.blk(msg_blocks));
        for (int32_t k = 0; k < nbl; ++k) {
            const float a = v[3 * k], b = v[3 * k + 1], e = v[3 * k + 2];
            if (e > 3.0e38f) {
                check_room(r.f, cb.num + 1, 1, clip_max, r.blk(msg_blocks), "clipping block count");
                ++cb.num;
                cb.sta_beg(cb.num) = a;
                cb.sta_end(cb.num) = b;
                cb.is_on = true;
            } else {
                check_room(r.f, eb.num_bl + 1, 1, encr_bl_max, r.blk(msg_blocks), "encroachment block count");
                ++eb.num_bl;
                eb.bl_sta_beg(eb.num_bl) = a;
                eb.bl_sta_end(eb.num_bl) = b;
                eb.bl_el(eb.num_bl) = e;
                eb.is_bl = true;
            }
        }
    }
    encrbl_a.set(r.nxs, eb);
    clip_b_a.set(r.nxs, cb);
    return bc;
}

// 10: the inline rating curve of nrc points (none when nrc is 0).
void read_inline_rating_curve(const xs_reader& r, int32_t nrc) {
    using namespace mod_data;
    if (nrc == 0) {
        in_rc_pt_a(r.nxs) = 0;
        return;
    }
    check_room(r.f, nrc, 1, in_rc_max, r.blk(msg_in_rc), "inline rating-curve point count");
    const int32_t k =
        geo_read::next_number(r.f, total.num_in_rc, size.num_in_rc, r.blk(msg_in_rc), "inline rating-curve number");
    in_rc_pt_a(r.nxs) = k;
    ::wep::in_rc rc;
    rc.num = nrc;
    record(r.f, r.blk(msg_in_rc), [&](FieldCursor& c) { rc.is_not_below = c.l(8); });
    const auto v = geo_read::reals(r.f, 2L * nrc, 10, 8, r.blk(msg_in_rc));
    for (int32_t j = 0; j < nrc; ++j) {
        rc.el(j + 1) = v[2 * j];
        rc.q(j + 1) = v[2 * j + 1];
    }
    rc.is_on = true;
    in_rc_a(k) = rc;
}

// 11: ineffective areas. Returns the pilot-channel switch of their count line.
bool read_ineffective_areas(const xs_reader& r) {
    using namespace mod_data;
    ::wep::ineff ie;
    int32_t nineff = 0;
    bool is_pilot = false;
    record(r.f, r.blk(msg_ineff), [&](FieldCursor& c) {
        nineff = c.i(8);
        is_pilot = c.l(8);
    });
    ie.el.fill(undefined);
    if (nineff >= 1) {
        check_room(r.f, nineff, 1, ineff_max, r.blk(msg_ineff), "ineffective-area count");
        ie.is_on = true;
        ie.num = nineff;
        for (int32_t k = 1; k <= nineff; ++k)
            record(r.f, r.blk(msg_ineff), [&](FieldCursor& c) {
                ie.sta_beg(k) = c.f(8);
                ie.sta_end(k) = c.f(8);
                ie.el(k) = c.f(8);
                ie.is_perm(k) = c.l(8);
            });
    }
    ineff_a(r.nxs) = ie;
    return is_pilot;
}

// 12: the flow-distribution entry: subdivision counts, or its own stations.
void read_flow_distribution(const xs_reader& r) {
    using namespace mod_data;
    check_room(r.f, static_cast<long>(total.num_q_dist) + 1, 1, size.num_q_dist, r.blk(msg_q_dist),
               "flow-distribution location number");
    int32_t nsta = 0, nl = 0, nc = 0, nr = 0;
    record(r.f, r.blk(msg_q_dist), [&](FieldCursor& c) {
        nsta = c.i(8);
        nl = c.i(8);
        nc = c.i(8);
        nr = c.i(8);
    });
    const int32_t loc = ++total.num_q_dist;
    q_dist_pt_a(1, loc) = r.nxs;
    if (nsta < 1) {
        q_dist_pt_a(2, loc) = nl;
        q_dist_pt_a(3, loc) = nc;
        q_dist_pt_a(4, loc) = nr;
        q_dist_pt_a(5, loc) = 2;
        return;
    }
    check_room(r.f, nsta, 1, q_dist_sta_max, r.blk(msg_q_dist), "flow-distribution station count");
    check_room(r.f, static_cast<long>(total.next_q_dist_sta) + nsta - 1, 1, size.num_q_dist_sta, r.blk(msg_q_dist),
               "last flow-distribution station slot");
    const int32_t first = total.next_q_dist_sta;
    total.next_q_dist_sta += nsta;
    q_dist_pt_a(2, loc) = first;
    q_dist_pt_a(3, loc) = nsta;
    q_dist_pt_a(4, loc) = 0;
    q_dist_pt_a(5, loc) = 1;
    const auto v = geo_read::reals(r.f, nsta, 10, 8, r.blk(msg_q_dist));
    for (int32_t k = 0; k < nsta; ++k) q_dist_sta_a(first + k) = v[k];
}

// 13: ice (its two lines when is_ice). Thicknesses of the three subsections go to words
// 2-4, their ice roughness to words 6-8, the specific gravity to word 9, the jam's
// friction angle, porosity, K1 and largest velocity to words 10-13, the further value to
// word 15 (word 14 cleared); the switches (as 1/0): whole-section jam to word 19, section
// in a jam to word 18, given channel ice n kept to word 17.
void read_ice(const xs_reader& r, bool is_ice) {
    using namespace mod_data;
    ::wep::ice_i ice;
    if (is_ice) {
        float v[13] = {};
        bool s[4] = {};
        record(r.f, r.blk(msg_ice), [&](FieldCursor& c) {
            for (int k = 1; k <= 6; ++k) v[k] = c.f(8);
        });
        record(r.f, r.blk(msg_ice), [&](FieldCursor& c) {
            for (int k = 7; k <= 11; ++k) v[k] = c.f(8);
            s[1] = c.l(8);
            s[2] = c.l(8);
            v[12] = c.f(8);
            s[3] = c.l(8);
        });
        for (int k = 1; k <= 3; ++k) ice.val(k + 1) = v[k];
        for (int k = 4; k <= 6; ++k) ice.val(k + 2) = v[k];
        ice.sg = v[7];
        for (int k = 8; k <= 11; ++k) ice.jam_word(k + 2) = v[k];
        ice.jam_word(14) = 0.0f;
        ice.jam_word(15) = v[12];
        ice.jam_word(19) = s[1] ? 1.0f : 0.0f;
        ice.jam_word(18) = s[2] ? 1.0f : 0.0f;
        ice.jam_word(17) = s[3] ? 1.0f : 0.0f;
        for (int k = 1; k <= 3; ++k) ice.is_thick(k) = v[k] > 0.0f && v[k] <= 3.0e38f;
        ice.is_ice = ice.is_thick(1) || ice.is_thick(2) || ice.is_thick(3);
        ice.is_ice_2 = true;  // the ice lines were read
    }
    ice_i_a(r.nxs) = ice;
}

// 14: pier debris: the pier count, then one line per pier.
void read_pier_debris(const xs_reader& r) {
    using namespace mod_data;
    const int32_t ds =
        geo_read::next_number(r.f, total.num_p_debris, size.num_p_debris, r.blk(msg_debris), "pier-debris set number");
    p_debris_pt_a(r.nxs).index = ds;
    ::wep::p_debris_set pd;
    pd.is_on = true;
    int32_t npier = 0;
    record(r.f, r.blk(msg_debris), [&](FieldCursor& c) { npier = c.i(8); });
    check_room(r.f, npier, 0, pier_max, r.blk(msg_debris), "pier count");
    pd.num = npier;
    for (int32_t k = 1; k <= npier; ++k)
        record(r.f, r.blk(msg_debris), [&](FieldCursor& c) {
            pd.sta(k) = c.f(8);
            pd.val_2(k) = c.f(8);
            pd.half_width(k) = c.f(8);
            pd.el_beg(k) = c.f(8);
        });
    p_debris_a(ds) = pd;
}

// 15: the pilot channel (its line when is_pilot), stored in reverse order of the file.
void read_pilot_channel(const xs_reader& r, bool is_pilot) {
    ::wep::pilot pl;
    if (is_pilot) {
        record(r.f, r.blk(msg_pilot), [&](FieldCursor& c) {
            pl.el = c.f(8);
            pl.width = c.f(8);
            pl.n_pilot = c.f(8);
        });
        pl.is_pilot = true;
    }
    mod_data::pilot_a(r.nxs) = pl;
}

// 16: the property-table line: words (rows, start, increment as bits, switch).
void read_table_line(const xs_reader& r, bool ht_opt) {
    float ht_a = 0.0f, ht_b = 0.0f;
    int32_t ht_n = 0;
    record(r.f, r.blk(msg_ht), [&](FieldCursor& c) {
        ht_a = c.f(8);
        ht_b = c.f(8);
        ht_n = c.i(8);
    });
    ::wep::ht_xs_i ht;
    ht.w[0] = ht_n;
    ht.w[1] = std::bit_cast<int32_t>(ht_a);
    ht.w[2] = std::bit_cast<int32_t>(ht_b);
    ht.w[3] = ht_opt ? -1 : 0;
    mod_data::ht_xs_i_a(r.nxs) = ht;
}

}  // namespace

void read_xs(const job_c& /*job*/, std::string_view reach, std::string_view rs, TextFile& f, int32_t nxs,
             bool& is_q_dist) {
    const xs_reader r{reach, rs, f, nxs};
    check_room(f, nxs, 1, mod_data::size.num_xs, r.blk(msg_sets), "cross-section number");
    const bool ht_opt = read_sets(r);                       // 1-3
    read_roughness(r);                                      // 4-6
    const levee_switches sw = read_levees(r);               // 7
    is_q_dist = sw.is_q_dist;
    const block_counts bc = read_blocks(r);                 // 8-9
    read_inline_rating_curve(r, bc.nrc);                    // 10
    const bool is_pilot = read_ineffective_areas(r);        // 11
    if (sw.is_q_dist) read_flow_distribution(r);            // 12
    read_ice(r, sw.is_ice);                                 // 13
    if (bc.is_debris) read_pier_debris(r);                  // 14
    read_pilot_channel(r, is_pilot);                        // 15
    read_table_line(r, ht_opt);                             // 16
}

}  // namespace wep
