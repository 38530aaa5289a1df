// The result records of the structure computations of a steady profile, held as the
// numbered 4-byte values the results file carries, the output records of pump stations,
// and module mod_op: the records of the node being written (each hand-off of the
// hydraulics' steady output overwrites the records it copies). Flows cfs, stages ft.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/markers.h"
#include "state/pump_storage.h"

namespace wep {

// A result record of a structure computation held as its numbered 4-byte values
// (1..N): reals, integers, logicals (true = all bits set) and texts of 4 characters a
// value, exactly as the results file carries them.
template <int N>
struct value_rec {
    std::array<uint32_t, N> w{};
    static constexpr int size = N;
    float r4(int k) const { return std::bit_cast<float>(w[idx(k)]); }
    int32_t i4(int k) const { return static_cast<int32_t>(w[idx(k)]); }
    bool l4(int k) const { return (w[idx(k)] & 1u) != 0; }
    uint32_t raw(int k) const { return w[idx(k)]; }
    void set_r4(int k, float v) { w[idx(k)] = std::bit_cast<uint32_t>(v); }
    void set_i4(int k, int32_t v) { w[idx(k)] = static_cast<uint32_t>(v); }
    void set_l4(int k, bool v) { w[idx(k)] = v ? 0xFFFFFFFFu : 0u; }
    // Text of n characters from value k on (4 characters a value, blank-padded).
    std::string text(int k, int n) const {
        std::string t;
        for (int j = 0; j < n; ++j) t += static_cast<char>((w[idx(k + j / 4)] >> (8 * (j % 4))) & 0xFFu);
        return t;
    }
    void set_text(int k, std::string_view s, int n) {
        for (int j = 0; j < n; ++j) {
            const uint32_t c = static_cast<unsigned char>(j < static_cast<int>(s.size()) ? s[j] : ' ');
            uint32_t& x = w[idx(k + j / 4)];
            x = (x & ~(0xFFu << (8 * (j % 4)))) | (c << (8 * (j % 4)));
        }
    }
    void fill_undefined() { w.fill(std::bit_cast<uint32_t>(undefined)); }
    static std::size_t idx(int k) {
        WEP_ARRAY_CHECK("value_rec", k, 1, N);
        if (k < 1 || k > N) k = 1;  // callers index within the record's layout
        return static_cast<std::size_t>(k - 1);
    }
};

// Result records of the structure computations, by their value numbers:
using weir_o_rec = value_rec<17>;       // weir crest: 1 total flow, 6 crest length with flow, 7 flow
                                        // area, 8-9 start/end stations, 10 largest and 11 mean depth,
                                        // 13 submergence, 14 coefficient
using br_o_rec = value_rec<809>;        // bridge crossing (flag words 781-788)
using cuv_o_rec = value_rec<37>;        // culvert crossing: 1 total flow, 2 culvert flow, 22 volume
                                        // in the barrels, 23 groups, 25 update mode, 26-33 flags,
                                        // 34 weir flow switch
using clvrt_o_rec = value_rec<99>;      // culvert group: 1 flow, 31-46 distances and 47-62 water
                                        // surfaces along the barrel, 82 barrels, 83-90 flags, 97-99 name
using i_weir_o_rec = value_rec<1399>;   // inline structure: 20 gate groups of 18 values, 10 culvert
                                        // groups of 99 from value 361, then its own values
using l_weir_o_rec = value_rec<1406>;   // lateral structure, arranged like the inline structure
using ib_o_rec = value_rec<72>;         // internal boundary (flag words 48-55)

// Output of one pump.
struct pump_sub_o {
    float q = 0.0f;      // flow of the pump
    float q_aux = 0.0f;  // further value (not written by the flow computation)
};

// Output of one pump group.
struct pump_grp_o {
    Fixed1<pump_sub_o, pumps_of_group_max> pump{};
    float q = 0.0f;         // group flow
    float dq_dzin = 0.0f;   // group dQ/dZ of the inlet stage
    float dq_dzout = 0.0f;  // group dQ/dZ of the outlet stage
    float capacity = 0.0f;  // flow with every pump of the group at full speed
    float q_aux = 0.0f;     // further value (not written by the flow computation)
    int32_t num_pump = 0;   // pumps of the group
    int32_t num_on = 0;     // pumps switched on
    std::string name;       // group name (16 characters)
};

// Output of one pump station (filled by pump_q_t; the flag words by the steady profile).
struct pump_o {
    Fixed1<pump_grp_o, pump_groups_max> grp{};
    float q = 0.0f;          // station flow
    float dq_dzin = 0.0f;    // station dQ/dZ of the inlet stage
    float dq_dzout = 0.0f;   // station dQ/dZ of the outlet stage
    float head = 0.0f;       // head of the last group (3.4e38 when not positive)
    float wsel_in = 0.0f;    // inlet water surface
    float wsel_out = 0.0f;   // outlet water surface
    float wsel_tw = 0.0f;    // tailwater water surface
    float capacity = 0.0f;   // flow with every pump at full speed
    float q_full = 0.0f;     // full-speed total of the running pumps
    int32_t num_grp = 0;     // groups of the station
    Fixed1<int32_t, 2> err{};   // packed error flags
    Fixed1<int32_t, 4> warn{};  // packed warning flags
    Fixed1<int32_t, 2> note{};  // packed note flags
};

// mod_op: the records of the node being written, one of each; each hand-off overwrites
// the records it copies and leaves the others as the last hand-off of their kind left
// them. (A cross section's records are written straight from the caller's step records.)
namespace mod_op {
extern weir_o_rec op_weir_o;
extern br_o_rec op_br_o;
extern cuv_o_rec op_cuv_o;
extern std::array<clvrt_o_rec, 10> op_clvrt_o_a;  // groups 1..10 at [0..9]
extern i_weir_o_rec op_i_weir_o;
extern l_weir_o_rec op_l_weir_o;
extern ib_o_rec op_ib_o;
extern pump_o op_pump_o;
extern store op_store;
}  // namespace mod_op

}  // namespace wep
