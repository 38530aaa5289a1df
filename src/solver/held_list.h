// A list a grid record may hold or not (`HeldList<T>`), kept apart from the record: where most
// records of a large grid hold none of their lists (a cell table kept as single-precision
// rows holds none of its three lists of doubles, a cell without structures no side list), an
// empty list costs the record one pointer instead of a whole array. It reads and writes as the
// array it holds (indices from 1); a list that holds nothing has no elements (data() is null),
// and writing into it first gives it an empty array of its own. Copies are deep.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/array.h"

namespace wep {

template <class T>
class HeldList {
public:
    HeldList() = default;
    HeldList(const HeldList& o) : p_(o.p_ ? std::make_unique<Array1<T>>(*o.p_) : nullptr) {}
    HeldList(HeldList&&) noexcept = default;
    HeldList& operator=(const HeldList& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<Array1<T>>(*o.p_) : nullptr;
        return *this;
    }
    HeldList& operator=(HeldList&&) noexcept = default;
    HeldList& operator=(Array1<T>&& a) {
        list() = std::move(a);
        return *this;
    }
    HeldList& operator=(std::initializer_list<T> v) {
        list() = Array1<T>(v);
        return *this;
    }
    void allocate(long n) { list().allocate(n); }
    void deallocate() { p_.reset(); }
    bool allocated() const { return p_ && p_->allocated(); }
    long size() const { return p_ ? p_->size() : 0; }
    void fill(const T& v) { list().fill(v); }
    T& operator()(int32_t k) { return list()(k); }
    const T& operator()(int32_t k) const { return view()(k); }
    auto begin() { return list().begin(); }
    auto end() { return list().end(); }
    T* data() { return p_ ? p_->data() : nullptr; }
    const T* data() const { return p_ ? p_->data() : nullptr; }
    // the array held; a list that holds none has no elements to read (a fault of the caller)
    const Array1<T>& view() const {
        if (!p_) [[unlikely]]
            detail::array_bounds_fail("element of a list that holds none, index", 0, 1, 0);
        return *p_;
    }

private:
    Array1<T>& list() {
        if (!p_) p_ = std::make_unique<Array1<T>>();
        return *p_;
    }
    std::unique_ptr<Array1<T>> p_;
};

}  // namespace wep
