// Powers kept with the section under a bed update. A section whose hydraulics did not
// change since its last update asks the transport function and the equilibrium depth for
// the same powers again: each place in the update (a slot) keeps its last base and
// exponent, bit for bit, with their power, and gives that power again for the same two
// values. A kept power is the one std::pow gives; without a section in use every power is
// computed.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "state/sed_class_count.h"

namespace wep {

// Slots: the transport function's per subsection and class, the equilibrium depth's, the
// geometric mean diameter's.
constexpr int sed_pow_slot_transport = 0;                                       // + (subsection - 1) * classes + class - 1
constexpr int sed_pow_slot_equil = sed_pow_slot_transport + 3 * num_class_max;  // + the depth's own (below)
constexpr int sed_pow_slot_equil_count = num_class_max + 5;
constexpr int sed_pow_slot_mean_diameter = sed_pow_slot_equil + sed_pow_slot_equil_count;  // the geometric mean's
constexpr int sed_pow_slots = sed_pow_slot_mean_diameter + 1;

struct sed_pow_kept {
    // pow(+0, +0) = 1: a slot never used holds a true power.
    uint32_t x = 0, y = 0;
    float r = 1.0f;
};

struct sed_powers_kept {
    std::array<sed_pow_kept, sed_pow_slots> slot{};
};

namespace sed_powers_detail {
inline thread_local sed_powers_kept* in_use = nullptr;
}  // namespace sed_powers_detail

// x to the power y (std::pow), kept in slot s of the section in use.
inline float sed_pow_at(int s, float x, float y) {
    sed_powers_kept* p = sed_powers_detail::in_use;
    if (p == nullptr || s < 0 || s >= sed_pow_slots) return std::pow(x, y);
    sed_pow_kept& e = p->slot[static_cast<std::size_t>(s)];
    const uint32_t xb = std::bit_cast<uint32_t>(x), yb = std::bit_cast<uint32_t>(y);
    if (e.x == xb && e.y == yb) return e.r;
    e.x = xb;
    e.y = yb;
    e.r = std::pow(x, y);
    return e.r;
}

// The section whose powers are in use while it lives (none after).
class sed_powers_scope {
public:
    explicit sed_powers_scope(sed_powers_kept* p) { sed_powers_detail::in_use = p; }
    ~sed_powers_scope() { sed_powers_detail::in_use = nullptr; }
    sed_powers_scope(const sed_powers_scope&) = delete;
    sed_powers_scope& operator=(const sed_powers_scope&) = delete;
};

}  // namespace wep
