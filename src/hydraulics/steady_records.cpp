// Records of the steady profile that travel between its routines.
#include "hydraulics/steady_records.h"

#include "state/fv_settings.h"
#include "state/xs_clip.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_split {
int32_t iter = 0;
}

bool node_is_dry(int32_t ns) {
    // The range test runs before the lookup because node numbers start at 1 and the array may
    // still be empty; a node outside it reads as not dry.
    return ns >= 1 && ns <= static_cast<int32_t>(mod_q1d::is_node_dry_a.size()) && mod_q1d::is_node_dry_a(ns);
}
void set_node_dry(int32_t ns, bool is_dry) {
    if (ns >= 1 && ns <= static_cast<int32_t>(mod_q1d::is_node_dry_a.size())) mod_q1d::is_node_dry_a(ns) = is_dry;
}

// Clears the four switches only; the sequence number and the two record numbers keep their values.
void u_op(op_rec& o) {
    o.is_restart = o.is_start = o.is_junction = o.is_junction_2 = false;
}

step_recs::step_recs() : xs(std::make_unique<xs_i>()), o(std::make_unique<xs_o>()) {}

void load_section(int32_t ns, step_recs& s) {
    md_xs_ss(ns, s.nd, s.ss, s.ci, s.co, *s.xs);
    // Derived from the ci that the fetch above has just filled, so it must follow it. The step
    // result, water-surface triple and flags are not reset here and still hold the previous
    // section's values.
    s.cc = crit_ctl_from(s.ci);
    u_xs_c(s.xc);
}

namespace {
// Group and index within the group of flag k (1..210).
bool* flag_slot(flag_set& f, int k) {
    // Each group counts from its own zero: flag 31 is warn[0], flag 151 is note[0]. Any number
    // outside 1..210 gives null, which the callers treat as no flag.
    if (k >= 1 && k <= 30) return &f.err[static_cast<std::size_t>(k - 1)];
    if (k >= 31 && k <= 150) return &f.warn[static_cast<std::size_t>(k - 31)];
    if (k >= 151 && k <= 210) return &f.note[static_cast<std::size_t>(k - 151)];
    return nullptr;
}

template <std::size_t N, std::size_t W>
void pack_group(const std::array<bool, N>& g, std::array<int32_t, W>& words) {
    words.fill(0);
    // Bit 0 stays unused, and the highest bit is 30, so a full word is 2^31 - 2 and still fits a
    // signed 32-bit integer. Flags 1 and 3 give 2 + 8 = 10; flag 31 starts the next word with 2.
    for (std::size_t k = 1; k <= N; ++k)
        if (g[k - 1]) words[(k - 1) / 30] += static_cast<int32_t>(1) << (((k - 1) % 30) + 1);
}

template <std::size_t N, std::size_t W>
void unpack_group(std::array<bool, N>& g, std::array<int32_t, W> words) {
    g.fill(false);
    for (std::size_t w = 1; w <= W; ++w)
        for (int pos = 30; pos >= 1; --pos) {
            const std::size_t k = (w - 1) * 30 + static_cast<std::size_t>(pos);
            const int32_t bit = static_cast<int32_t>(1) << pos;
            // Works only from the highest bit down, since each value found is subtracted: 10 sets
            // flag 3, leaves 2, then sets flag 1. Bits beyond the group's size are ignored.
            if (k <= N && words[w - 1] >= bit) {
                g[k - 1] = true;
                words[w - 1] -= bit;
            }
        }
}
}  // namespace

void f_set(flag_set& f, int k) {
    if (bool* b = flag_slot(f, k)) *b = true;
}
void f_clear(flag_set& f, int k) {
    if (bool* b = flag_slot(f, k)) *b = false;
}
bool f_has(const flag_set& f, int k) {
    bool* b = flag_slot(const_cast<flag_set&>(f), k);
    return b != nullptr && *b;
}

void f_pack(const flag_set& f, std::array<int32_t, 1>& err, std::array<int32_t, 4>& warn, std::array<int32_t, 2>& note) {
    pack_group(f.err, err);
    pack_group(f.warn, warn);
    pack_group(f.note, note);
}

std::array<int32_t, 8> flag_words(const flag_set& f) {
    std::array<int32_t, 1> e{};
    std::array<int32_t, 4> w{};
    std::array<int32_t, 2> n{};
    f_pack(f, e, w, n);
    return {e[0], 0, w[0], w[1], w[2], w[3], n[0], n[1]};
}

void f_unpack(flag_set& f, std::array<int32_t, 1> err, std::array<int32_t, 4> warn, std::array<int32_t, 2> note) {
    unpack_group(f.err, err);
    unpack_group(f.warn, warn);
    unpack_group(f.note, note);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_split::iter);
}  // namespace wep
