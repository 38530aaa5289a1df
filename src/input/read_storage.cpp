// Storage-area records: header line, water surface per profile (unsteady-flow
// file), elevation-volume table (8-column pairs), point table (16-column pairs).
#include "input/read_storage.h"

#include <string>

#include "core/markers.h"
#include "input/read_geometry_common.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/scratch.h"

namespace wep {

using geo_read::check_room;
using geo_read::error_block;
using geo_read::record;

// Builds one storage-area record from two files: the geometry file gives the header, the
// elevation-volume table and the points, and the unsteady-flow file gives the water surface of
// each profile. Every read moves its file on, so the order of the steps is the order of the
// records. A 2D area takes no tables from here, but it turns on the shared 2D switches. Counts are
// checked before they are used as sizes or indexes, and each stage has its own message block
// naming the river station and reach.
void read_sto(job_c& job, std::string_view reach, std::string_view rs, node& nd, TextFile& geo, TextFile& un) {
    using namespace mod_data;
    const auto bh = error_block(" An error occurred while reading the header information for a storage area", rs, reach);
    const auto bw = error_block(" An error occurred while reading the wsel information for a storage area", rs, reach);
    const auto bv =
        error_block(" An error occurred while reading the wsel/volume information for a storage area", rs, reach);

    // The limit is the smaller of the announced count and the room in store_a: with 12 announced
    // and room for 10, it is 10.
    const int32_t s = geo_read::next_number(geo, total.num_store, std::min<long>(size.num_store, store_a.size()), bh,
                                            "storage-area number");
    nd.type_pt = s;
    ::wep::store& st = store_a(s);
    // Clears whatever the slot held before, so the code below only has to turn flags on. It must
    // come before the allocations, which it would otherwise discard.
    st = ::wep::store{};
    st.ncon_max = store_con_alloc;
    st.con_q_a.allocate(store_con_alloc);
    st.con_w_a.allocate_fill(1, store_con_alloc, undefined);
    st.con_type_a.allocate(store_con_alloc);
    st.con_str_a.allocate(store_con_alloc);
    st.con_node_a.allocate(store_con_alloc);
    st.con_is_ds_a.allocate(store_con_alloc);
    st.con_name_a.allocate_fill(1, store_con_alloc, std::string(16, ' '));
    st.ns = s;

    int32_t num_vol = 0, num_sta = 0;
    record(geo, bh, [&](FieldCursor& c) {
        // Each call moves the cursor one 8-column field on, so these calls must stay in field
        // order.
        st.area = c.f(8);
        st.el_min = c.f(8);
        num_vol = c.i(8);
        num_sta = c.i(8);
        st.is_q2d = c.l(8);
    });
    if (st.is_q2d) {
        is_q2d = true;
        is_1d_only = false;
        is_1d_q2d = is_1d;
        job.is_q2d = true;
        job_c_sav.is_q2d = true;
        // The saved copy takes the count that job reaches on the next line: after 2 earlier 2D
        // areas, both end at 3.
        job_c_sav.num_q2d = job.num_q2d + 1;
        job.num_q2d += 1;
    }

    if (!(st.is_q2d && is_dll)) {
        auto& wp = mod_profile::store_wsel_prof_a;
        if (job.num_prof > 0) {
            check_room(un, job.num_prof, 0, wp.ubound(1), bw, "profile count of the storage-area water surfaces");
            check_room(un, s, 1, wp.ubound(2), bw, "storage-area number of the profile water surfaces");
        }
        const auto v = geo_read::reals_min1(un, job.num_prof, 10, 8, bw);
        for (int32_t p = 1; p <= job.num_prof; ++p) wp(p, s) = v[p - 1];
        if (job.num_prof >= 1) {
            // Above 99990 the first profile counts as not given, and the area starts at the
            // header's lowest elevation: 99999 with el_min 512.5 gives 512.5. Later profiles keep
            // their values as read.
            if (wp(1, s) > store_wsel_missing && !st.is_q2d) {
                st.is_wsel_default = true;
                wp(1, s) = st.el_min;
                mod_storage::is_store_wsel_init = true;
            }
            st.wsel = wp(1, s);
        }
    }

    if (!st.is_q2d) {
        // Tested against 0, not for being positive, so that a negative count reaches the range
        // check instead of passing as no table.
        if (num_vol != 0) {
            check_room(geo, num_vol, 1, store_vol_max, bv, "elevation-volume point count");
            st.is_curve = true;
            st.num_pt = num_vol;
            const auto v = geo_read::reals(geo, 2L * num_vol, 10, 8, bv);
            const long first_line = geo.line_number() - (2L * num_vol - 1) / 10;
            for (int32_t k = 1; k <= num_vol; ++k) {
                st.el_a(k) = v[2 * (k - 1)];
                st.vol_a(k) = v[2 * (k - 1) + 1];
                const long line = first_line + (2L * (k - 1)) / 10;
                // the stage is found from the volume between points: elevations rise from
                // point to point, volumes are at or above 0 and do not fall
                geo_read::check_coordinate(geo, st.el_a(k), geo_read::elevation_limit, bv, "curve elevation", line);
                geo_read::check_not_negative(geo, st.vol_a(k), bv, "curve volume");
                // The negated comparison also stops on an equal elevation, whereas equal volumes
                // pass the test further down.
                if (k > 1 && !(st.el_a(k) > st.el_a(k - 1)))
                    geo_read::stop_at(geo, bv, "curve point " + std::to_string(k) + ": elevation " + std::to_string(st.el_a(k)) +
                                                   " not above the " + std::to_string(st.el_a(k - 1)) + " of the point before",
                                      line);
                if (k > 1 && st.vol_a(k) < st.vol_a(k - 1))
                    geo_read::stop_at(geo, bv, "curve point " + std::to_string(k) + ": volume " + std::to_string(st.vol_a(k)) +
                                                   " below the " + std::to_string(st.vol_a(k - 1)) + " of the point before",
                                      line);
            }
            // Elevations rise, so the first point is the lowest and replaces the header value. A
            // default water surface was set earlier and keeps the header value.
            st.el_min = st.el_a(1);
        }
        if (num_sta > 0) {
            // Ten 16-column numbers make five points a line. With 4 lines left, count_room allows
            // 5 * (4 + 1) = 25 points, which bounds the two allocations that follow.
            check_room(geo, num_sta, 1, read_support::count_room(geo, 5), bv, "storage-area point count");
            mod_qvx::mqvx_init_dd1(2 * num_sta);
            md_init_store_sta(s, num_sta);
            const auto v = geo_read::doubles(geo, 2L * num_sta, 10, 16, bv);
            for (int32_t k = 1; k <= num_sta; ++k) {
                // The points are held in double precision in the scratch array, two entries each,
                // and as floats in the area's own table. Point 3 takes v[4] and v[5] into dd1_a(5)
                // and dd1_a(6).
                mod_qvx::dd1_a(2 * k - 1) = v[2 * (k - 1)];
                mod_qvx::dd1_a(2 * k) = v[2 * (k - 1) + 1];
                st.sta_a(k, 1) = static_cast<float>(v[2 * (k - 1)]);
                st.sta_a(k, 2) = static_cast<float>(v[2 * (k - 1) + 1]);
            }
        }
    }
    st.name = nd.node_name;
    total.op_pos += 11;
}

}  // namespace wep
