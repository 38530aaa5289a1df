// Non-owning 1-based view of a contiguous run of elements of a mesh record.
//
//   GridView<T>     pointer and length; v(k) for k = 1..size(), checked in the test build
//   grid_view(a)    the view of a whole Array1 (lower bound 1)
//
// The connectivity queries of the mesh hand these out: they copy nothing, allocate
// nothing, and stay valid until the record that owns the elements is reallocated or
// released.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

template <class T>
class GridView {
public:
    GridView() = default;
    GridView(T* p, int32_t n) : p_(p), n_(n < 0 ? 0 : n) {}
    T& operator()(int32_t k) const {
        WEP_ARRAY_CHECK("GridView", k, 1, n_);
        return p_[k - 1];
    }
    int32_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* begin() const { return p_; }
    T* end() const { return p_ + n_; }
    T* data() const { return p_; }

private:
    T* p_ = nullptr;
    int32_t n_ = 0;
};

template <class T>
GridView<const T> grid_view(const Array1<T>& a) {
    return GridView<const T>(a.data(), static_cast<int32_t>(a.size()));
}
template <class T>
GridView<T> grid_view(Array1<T>& a) {
    return GridView<T>(a.data(), static_cast<int32_t>(a.size()));
}

}  // namespace wep
