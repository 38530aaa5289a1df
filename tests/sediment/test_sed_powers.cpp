// The powers kept with a section under a bed update: each slot gives std::pow's bits for
// its base and exponent, whether kept or computed, for a base or exponent that changed by
// one unit in the last place, for the values a float can take (zeros of both signs,
// subnormals, infinities, NaN), and with no section in use. Truth: std::pow itself.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sediment/sed_powers.h"

namespace wep {
namespace {

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

struct pow_case {
    float x, y;
};

std::vector<pow_case> cases() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float sub = std::numeric_limits<float>::denorm_min();
    std::vector<pow_case> c = {
        {0.0f, 0.0f},    {-0.0f, 1.5f},  {0.0f, 3.5f},    {2.0f, 0.0f},     {0.37f, 1.5f},    {0.37f, 2.0f / 7.0f},
        {12.5f, 3.0f},   {1.0e-20f, 3.0f}, {sub, 1.5f},   {-2.0f, 3.0f},    {-2.0f, 1.5f},    {inf, 1.5f},
        {-inf, 3.0f},    {nan, 1.5f},     {nan, 0.0f},    {10.0f, -2.75f},  {10.0f, nan},     {1.0f, inf},
        {std::nextafter(0.37f, 1.0f), 1.5f},              {0.37f, std::nextafter(1.5f, 2.0f)},
    };
    return c;
}

// Every case in one slot in turn, each asked twice, then again in the reverse order: the
// slot's kept power is given only for the same two values, bit for bit.
TEST(SedPowers, AKeptPowerIsStdPowForTheSameBaseAndExponentOnly) {
    sed_powers_kept kept;
    const sed_powers_scope scope(&kept);
    const std::vector<pow_case> c = cases();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < c.size(); ++i) {
            const pow_case& k = c[pass == 0 ? i : c.size() - 1 - i];
            const uint32_t truth = bits(std::pow(k.x, k.y));
            EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_equil, k.x, k.y)), truth) << k.x << " ^ " << k.y;
            EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_equil, k.x, k.y)), truth) << k.x << " ^ " << k.y << " kept";
        }
    }
}

// Slots keep their values apart, and the section in use decides whose they are: two
// sections alternating with their own bases each get their own powers; an unused slot
// gives pow(0, 0) = 1 from its start; slots outside the record and calls with no section in
// use are computed.
TEST(SedPowers, SlotsAndSectionsKeepTheirOwnPowers) {
    sed_powers_kept a, b;
    for (int round = 0; round < 3; ++round) {
        const float xa = 0.25f + static_cast<float>(round), xb = 3.0f - 0.5f * static_cast<float>(round);
        {
            const sed_powers_scope scope(&a);
            EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_transport + 5, xa, 1.5f)), bits(std::pow(xa, 1.5f)));
            EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_transport + 6, xb, 1.5f)), bits(std::pow(xb, 1.5f)));
        }
        {
            const sed_powers_scope scope(&b);
            EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_transport + 5, xb, 1.5f)), bits(std::pow(xb, 1.5f)));
            EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_transport + 6, xa, 1.5f)), bits(std::pow(xa, 1.5f)));
        }
    }
    {
        const sed_powers_scope scope(&a);
        EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_mean_diameter, 0.0f, 0.0f)), bits(1.0f));
        EXPECT_EQ(bits(sed_pow_at(sed_pow_slots, 0.5f, 1.5f)), bits(std::pow(0.5f, 1.5f)));
        EXPECT_EQ(bits(sed_pow_at(-1, 0.5f, 1.5f)), bits(std::pow(0.5f, 1.5f)));
    }
    // After the scope no section is in use: nothing is kept or read.
    const sed_powers_kept before = a;
    EXPECT_EQ(bits(sed_pow_at(sed_pow_slot_transport + 5, 7.0f, 1.5f)), bits(std::pow(7.0f, 1.5f)));
    EXPECT_EQ(a.slot[5].x, before.slot[5].x);
}

}  // namespace
}  // namespace wep
