// State of the embankment-erosion breach model: slot packing and the slots.
#include "state/breach_dlb_state.h"

#include <bit>
#include <cassert>
#include <cstdlib>

#include "core/state_reset.h"

namespace wep {

namespace {

uint32_t to_word(float v) { return std::bit_cast<uint32_t>(v); }
uint32_t to_word(int32_t v) { return static_cast<uint32_t>(v); }
// All ones is -1 when read as a signed integer; from_word tests only the lowest bit.
uint32_t to_word(bool v) { return v ? 0xFFFFFFFFu : 0u; }
void from_word(uint32_t w, float& v) { v = std::bit_cast<float>(w); }
void from_word(uint32_t w, int32_t& v) { v = static_cast<int32_t>(w); }
void from_word(uint32_t w, bool& v) { v = (w & 1u) != 0; }

#define WEP_DLB_COUNT(type, name) +1
// Each list entry expands to +1, so a variable added without raising dlb_slot_words stops the
// build instead of letting slot[i++] run past the array.
static_assert(0 WEP_DLB_SLOT_VARS(WEP_DLB_COUNT) == dlb_slot_words, "a slot holds 141 words");
#undef WEP_DLB_COUNT

// Slot k must exist; a bad k is a fault of the caller.
dlb_slot& slot_at(int k) {
    // Unlike an assert, this check also holds in release builds; with no slots allocated every k
    // aborts.
    if (k < 1 || k > static_cast<int>(mod_dlbreach::dlb_a.size())) std::abort();
    return mod_dlbreach::dlb_a[static_cast<std::size_t>(k - 1)];
}

}  // namespace

// Packing and unpacking expand the same list, which keeps their word order equal.
void dlb_pack(const dlb_state& s, dlb_slot& slot) {
    std::size_t i = 0;
#define WEP_DLB_PACK(type, name) slot[i++] = to_word(s.name);
    WEP_DLB_SLOT_VARS(WEP_DLB_PACK)
#undef WEP_DLB_PACK
}

// Only listed variables are overwritten; those shared by all breaches keep their present values.
void dlb_unpack(const dlb_slot& slot, dlb_state& s) {
    std::size_t i = 0;
#define WEP_DLB_UNPACK(type, name) from_word(slot[i++], s.name);
    WEP_DLB_SLOT_VARS(WEP_DLB_UNPACK)
#undef WEP_DLB_UNPACK
}

namespace mod_dlbreach {
dlb_state dlb;
std::vector<dlb_slot> dlb_a;
std::vector<int32_t> breach_slot;
std::vector<saved_model> saved_a;
}  // namespace mod_dlbreach
WEP_KEEP_INITIAL(mod_dlbreach::dlb, mod_dlbreach::dlb_a, mod_dlbreach::breach_slot, mod_dlbreach::saved_a);

// Discards earlier slot contents. Unpacking a fresh slot gives zeros and false, not a usable
// breach.
void dlbreach_mod_alloc(int n) { mod_dlbreach::dlb_a.assign(static_cast<std::size_t>(n > 0 ? n : 0), dlb_slot{}); }
void dlbreach_mod_pack(int k) { dlb_pack(mod_dlbreach::dlb, slot_at(k)); }
void dlbreach_mod_unpack(int k) { dlb_unpack(slot_at(k), mod_dlbreach::dlb); }

}  // namespace wep
