// One reset of the module state, so that every test and every further run in one
// process starts from the state a fresh process has.
//
//   keep_initial(vars...)   remembers the present values of module variables as the values
//                           a reset puts back; called once at static initialisation, right
//                           after the definitions, through WEP_KEEP_INITIAL; a work
//                           record held by a unique_ptr (it is large) gets a fresh record
//   keep_with(var, fn)      a variable that cannot be copied, reset by a routine of its own
//   on_reset(kind, fn)      a reset routine of a module whose state is more than values
//                           (open files, a cache keyed by file), through WEP_ON_RESET
//   reset_model_state()     everything back: data, hooks and the injected clock and sink
//                           (what every test starts from)
//   reset_run_state()       the data only; hooks and injections the caller installed stay
//                           (what a run starts from)
//   kept_ranges()           the address ranges of the remembered variables
//
// Kinds: a std::function variable is a hook (an upper layer or a test installs it); the
// current clock and output sink are injections and register as hooks too; everything
// else is data. The variables of a module register in the .cpp that defines them, so
// the registry sees every layer without an include going up.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace wep {

enum class reset_kind { data, hook };

void on_reset(reset_kind kind, std::function<void()> fn);
void reset_model_state();
void reset_run_state();

struct kept_range {
    const void* address;  // first byte of the variable
    std::size_t size;     // its size (bytes)
};
std::vector<kept_range> kept_ranges();

namespace state_reset_detail {

void keep(reset_kind kind, const void* address, std::size_t size, std::function<void()> restore);

template <class T>
struct is_function_hook : std::bool_constant<std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>> {};

template <class T>
struct is_unique_record : std::false_type {};
template <class U>
struct is_unique_record<std::unique_ptr<U>> : std::true_type {};
template <class R, class... A>
struct is_function_hook<std::function<R(A...)>> : std::true_type {};

template <class T>
void keep_one(T& var, reset_kind kind) {
    if constexpr (std::is_const_v<T>) {
        // Constant after its initialisation: nothing to put back.
        keep(kind, &var, sizeof(T), [] {});
    } else if constexpr (std::is_array_v<T>) {
        // A plain array: its elements are copied back one by one.
        using E = std::remove_all_extents_t<T>;
        constexpr std::size_t n = sizeof(T) / sizeof(E);
        E* first = reinterpret_cast<E*>(&var);
        std::array<E, n> init;
        for (std::size_t k = 0; k < n; ++k) init[k] = first[k];
        keep(kind, &var, sizeof(T), [first, init] {
            for (std::size_t k = 0; k < n; ++k) first[k] = init[k];
        });
    } else if constexpr (std::is_copy_constructible_v<T>) {
        if (is_function_hook<T>::value) kind = reset_kind::hook;
        keep(kind, &var, sizeof(T), [&var, init = var] { var = init; });
    } else if constexpr (is_unique_record<T>::value) {
        // A record held on the heap: a fresh record if it started with one, else none.
        if (var) keep(kind, &var, sizeof(T), [&var] { var = std::make_unique<typename T::element_type>(); });
        else keep(kind, &var, sizeof(T), [&var] { var.reset(); });
    } else {
        // Not copyable (open streams): its initial value is the default-constructed one.
        static_assert(std::is_default_constructible_v<T> && std::is_move_assignable_v<T>,
                      "a module variable that can be neither copied nor default-constructed needs its own reset routine");
        keep(kind, &var, sizeof(T), [&var] { var = T{}; });
    }
}

}  // namespace state_reset_detail

// Data variables (std::function and function-pointer variables are taken as hooks).
template <class... T>
bool keep_initial(T&... vars) {
    (state_reset_detail::keep_one(vars, reset_kind::data), ...);
    return true;
}

// A data variable that cannot be copied and whose reset is a routine of its own (a
// solver handle that releases its factorisation).
template <class T>
bool keep_with(T& var, std::function<void()> restore) {
    state_reset_detail::keep(reset_kind::data, &var, sizeof(T), std::move(restore));
    return true;
}

// Injections (the current clock, the output sink): put back by reset_model_state only.
template <class... T>
bool keep_initial_hooks(T&... vars) {
    (state_reset_detail::keep_one(vars, reset_kind::hook), ...);
    return true;
}

}  // namespace wep

#define WEP_RESET_CAT2(a, b) a##b
#define WEP_RESET_CAT(a, b) WEP_RESET_CAT2(a, b)
// Registers the listed module variables (defined above it in the same .cpp) with their
// present, initial values. Use at namespace scope.
#define WEP_KEEP_INITIAL(...) \
    [[maybe_unused]] static const bool WEP_RESET_CAT(wep_keep_initial_, __COUNTER__) = ::wep::keep_initial(__VA_ARGS__)
#define WEP_KEEP_INITIAL_HOOKS(...)                                                          \
    [[maybe_unused]] static const bool WEP_RESET_CAT(wep_keep_initial_, __COUNTER__) = \
        ::wep::keep_initial_hooks(__VA_ARGS__)
// Registers a variable that cannot be copied with the routine that resets it.
#define WEP_KEEP_WITH(var, ...) \
    [[maybe_unused]] static const bool WEP_RESET_CAT(wep_keep_initial_, __COUNTER__) = ::wep::keep_with(var, __VA_ARGS__)
// Registers a reset routine of the given kind. Use at namespace scope.
#define WEP_ON_RESET(kind, ...)                                                           \
    [[maybe_unused]] static const bool WEP_RESET_CAT(wep_on_reset_, __COUNTER__) = [] { \
        ::wep::on_reset(kind, __VA_ARGS__);                                               \
        return true;                                                                      \
    }()
