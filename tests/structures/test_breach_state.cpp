// Slots of the breach model state: pack then unpack restores every slot variable bit for
// bit, whatever other slots do in between; variables outside the slot are left alone.
#include <bit>
#include <cstring>

#include "state/breach_dlb_state.h"
#include "test_util.h"

namespace wep {
namespace {

// Fills every slot variable with a distinct value derived from `seed`.
void fill(dlb_state& s, int seed) {
    int k = 0;
#define WEP_FILL(type, name)                                                                     \
    ++k;                                                                                         \
    if constexpr (std::is_same_v<type, bool>) s.name = ((k + seed) % 2) == 0;                    \
    else if constexpr (std::is_same_v<type, float>) s.name = static_cast<float>(k * 1.25 + seed) / 3.0f; \
    else s.name = k * 7 + seed;
    WEP_DLB_SLOT_VARS(WEP_FILL)
#undef WEP_FILL
}

bool same_slot_vars(const dlb_state& a, const dlb_state& b) {
    bool ok = true;
#define WEP_SAME(type, name) ok = ok && std::memcmp(&a.name, &b.name, sizeof(type)) == 0;
    WEP_DLB_SLOT_VARS(WEP_SAME)
#undef WEP_SAME
    return ok;
}

TEST(BreachState, PackUnpackRestoresEverySlotVariable) {
    using namespace mod_dlbreach;
    dlbreach_mod_alloc(3);
    ASSERT_EQ(dlb_a.size(), 3u);
    dlb_state first, second;
    fill(first, 1);
    fill(second, 5);
    first.breachsideslope = 1.0e15f;  // a pipe's wall tangent
    first.zbbreach = -0.0f;           // the sign of zero survives too
    dlb = first;
    dlbreach_mod_pack(1);
    dlb = second;
    dlbreach_mod_pack(3);
    fill(dlb, 9);
    dlb.waveheight = 2.5f;  // outside the slot
    dlbreach_mod_unpack(1);
    EXPECT_TRUE(same_slot_vars(dlb, first));
    EXPECT_EQ(std::bit_cast<uint32_t>(dlb.zbbreach), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(dlb.waveheight, 2.5f);
    dlbreach_mod_unpack(3);
    EXPECT_TRUE(same_slot_vars(dlb, second));
}

TEST(BreachState, SlotWordsFollowTheLayout) {
    dlb_state s;
    s.overtop_pipe = 2;        // word 1
    s.headcut = true;          // word 6: a true logical is all bits set
    s.dtdlb = 30.0f;           // word 8
    s.covercoeftauc = 0.15f;   // word 141, the last
    dlb_slot slot{};
    dlb_pack(s, slot);
    EXPECT_EQ(slot[0], 2u);
    EXPECT_EQ(slot[5], 0xFFFFFFFFu);
    EXPECT_EQ(slot[6], 0u);
    EXPECT_EQ(slot[7], std::bit_cast<uint32_t>(30.0f));
    EXPECT_EQ(slot[140], std::bit_cast<uint32_t>(0.15f));
}

TEST(BreachState, AllocWithNoSlotsIsEmpty) {
    dlbreach_mod_alloc(-2);
    EXPECT_TRUE(mod_dlbreach::dlb_a.empty());
    dlbreach_mod_alloc(0);
    EXPECT_TRUE(mod_dlbreach::dlb_a.empty());
}

}  // namespace
}  // namespace wep
