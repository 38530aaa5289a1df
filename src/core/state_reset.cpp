// The registry of module variables and reset routines, and the resets that use it.
#include "core/state_reset.h"

namespace wep {

namespace {

struct kept_variable {
    reset_kind kind;
    kept_range range;
    std::function<void()> restore;  // puts the initial value back
};

struct registry {
    std::vector<kept_variable> variables;
    std::vector<std::pair<reset_kind, std::function<void()>>> routines;
};

// Filled during static initialisation from every layer, so built on first use.
registry& the_registry() {
    static registry r;
    return r;
}

void reset(bool with_hooks) {
    registry& r = the_registry();
    // The routines first: they may need the present values (open handles, file units).
    for (auto& [kind, fn] : r.routines)
        if (with_hooks || kind == reset_kind::data) fn();
    for (auto& v : r.variables)
        if (with_hooks || v.kind == reset_kind::data) v.restore();
}

}  // namespace

namespace state_reset_detail {
void keep(reset_kind kind, const void* address, std::size_t size, std::function<void()> restore) {
    the_registry().variables.push_back({kind, {address, size}, std::move(restore)});
}
}  // namespace state_reset_detail

void on_reset(reset_kind kind, std::function<void()> fn) { the_registry().routines.emplace_back(kind, std::move(fn)); }

void reset_model_state() { reset(true); }

void reset_run_state() { reset(false); }

std::vector<kept_range> kept_ranges() {
    std::vector<kept_range> out;
    for (const auto& v : the_registry().variables) out.push_back(v.range);
    return out;
}

}  // namespace wep
