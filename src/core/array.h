// Arrays with a lower bound per dimension (default 1) and column-major storage.
//
//   Array1<T>  one dimension,  a(i),      i in [lo, hi]
//   Array2<T>  two dimensions, a(i, j),   first index fastest (column-major)
//   Array3<T>  three dimensions, a(i, j, k), first index fastest
//
// Operations matching how the model state is allocated:
//   allocate(...)     discard the contents and size anew (elements value-initialised)
//   reallocate(...)   size anew, keeping the elements whose indices lie in both shapes
//   grow(...)         reallocate only when the new extent is larger (scratch buffers)
//   deallocate()      release; allocated() tells whether it holds storage
//                     (deallocate_all(a, b, ...) releases several, in order;
//                     allocate_all(n, a, b, ...) sizes several alike, fill_all(v, a, b, ...)
//                     sets the elements of several to v)
// Copying an array copies its elements (value semantics).
//
// Element access is a raw pointer offset; with WEP_BOUNDS_CHECK defined every
// access is checked against the bounds and a violation aborts with the index.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>

#include <sys/mman.h>

namespace wep {

namespace detail {
[[noreturn]] inline void array_bounds_fail(const char* what, long idx, long lo, long hi) {
    std::fprintf(stderr, "array bounds violation: %s index %ld outside [%ld, %ld]\n", what, idx, lo, hi);
    std::abort();
}

// Storage of arithmetic elements is taken so that an array filled with zeros (every
// allocation, value-initialised) gets zeroed memory without writing it: a large block
// (mapped_bytes or more) is mapped from the system, whose pages read as zeros and become
// resident only when written, and is returned to the system when released; a smaller one
// comes from calloc. So an array sized to the mesh of which a run uses a part (partial
// grids, spans, outputs not asked for) costs the memory of that part. The elements hold
// the same values either way.
template <class T>
inline constexpr bool zeroed_storage = std::is_arithmetic_v<T>;
inline constexpr std::size_t mapped_bytes = std::size_t{1} << 18;

// n > 0 elements, uninitialised (arithmetic types: zero when zero is set); never null.
template <class T>
T* buffer_new(std::size_t n, bool zero) {
    if constexpr (zeroed_storage<T>) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= mapped_bytes) {
            p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) p = nullptr;
        } else {
            p = zero ? std::calloc(n, sizeof(T)) : std::malloc(bytes);
        }
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    } else {
        (void)zero;
        return new T[n];
    }
}

// Releases what buffer_new(n, ...) returned (null: nothing).
template <class T>
void buffer_delete(T* p, std::size_t n) noexcept {
    if (p == nullptr) return;
    if constexpr (zeroed_storage<T>) {
        if (n * sizeof(T) >= mapped_bytes) munmap(p, n * sizeof(T));
        else std::free(p);
    } else {
        (void)n;
        delete[] p;
    }
}

// v has every bit zero (so zeroed memory holds it; -0.0 does not).
template <class T>
bool all_bits_zero(const T& v) {
    if constexpr (zeroed_storage<T>) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (unsigned char c : b)
            if (c != 0) return false;
        return true;
    } else {
        return false;
    }
}

// Contiguous owned storage with deep copy; unlike std::vector it also holds
// bool as plain bytes, so every element type gives a real reference and pointer.
template <class T>
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer& o) : p_(o.n_ ? buffer_new<T>(o.n_, false) : nullptr), n_(o.n_) {
        std::copy(o.p_, o.p_ + n_, p_);
    }
    Buffer(Buffer&& o) noexcept : p_(o.p_), n_(o.n_) {
        o.p_ = nullptr;
        o.n_ = 0;
    }
    ~Buffer() { buffer_delete(p_, n_); }
    Buffer& operator=(const Buffer& o) {
        if (this != &o) { Buffer t(o); *this = std::move(t); }
        return *this;
    }
    Buffer& operator=(Buffer&& o) noexcept {
        if (this != &o) {
            buffer_delete(p_, n_);
            p_ = o.p_;
            n_ = o.n_;
            o.p_ = nullptr;
            o.n_ = 0;
        }
        return *this;
    }
    void assign(std::size_t n, const T& v) {
        const T val = v;  // v may be an element of the old storage, which goes first
        const bool zero = all_bits_zero(val);
        clear();
        if (n == 0) return;
        p_ = buffer_new<T>(n, zero);
        n_ = n;
        if (!zero) std::fill(p_, p_ + n_, val);
    }
    void clear() {
        buffer_delete(p_, n_);
        p_ = nullptr;
        n_ = 0;
    }
    void shrink_to_fit() {}
    std::size_t size() const { return n_; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }
    bool operator==(const Buffer& o) const { return n_ == o.n_ && std::equal(begin(), end(), o.begin()); }

private:
    T* p_ = nullptr;
    std::size_t n_ = 0;
};
}  // namespace detail

#ifdef WEP_BOUNDS_CHECK
#define WEP_ARRAY_CHECK(what, idx, lo, hi)                                                     \
    do {                                                                                       \
        if ((idx) < (lo) || (idx) > (hi)) ::wep::detail::array_bounds_fail(what, idx, lo, hi); \
    } while (0)
#else
#define WEP_ARRAY_CHECK(what, idx, lo, hi) ((void)0)
#endif

// One-dimensional array a(lo:hi).
template <class T>
class Array1 {
public:
    Array1() = default;
    explicit Array1(long n) { allocate(n); }
    Array1(long lo, long hi) { allocate(lo, hi); }
    Array1(std::initializer_list<T> init) {
        allocate(static_cast<long>(init.size()));
        std::copy(init.begin(), init.end(), data_.begin());
    }

    void allocate(long n) { allocate(1, n); }
    void allocate(long lo, long hi) {
        lo_ = lo;
        hi_ = std::max(hi, lo - 1);
        data_.assign(static_cast<std::size_t>(hi_ - lo_ + 1), T{});
        is_alloc_ = true;
    }
    // Allocate and fill every element with v.
    void allocate_fill(long lo, long hi, const T& v) {
        allocate(lo, hi);
        fill(v);
    }
    void reallocate(long n) { reallocate(1, n); }
    void reallocate(long lo, long hi) {
        Array1 old = std::move(*this);
        allocate(lo, hi);
        if (old.is_alloc_) {
            for (long i = std::max(lo_, old.lo_); i <= std::min(hi_, old.hi_); ++i) (*this)(i) = std::move(old(i));
        }
    }
    // Grow-only: reallocate keeping contents when the upper bound must rise.
    void grow(long hi) {
        if (!is_alloc_) {
            allocate(1, hi);
        } else if (hi > hi_) {
            reallocate(lo_, hi);
        }
    }
    void deallocate() {
        data_.clear();
        data_.shrink_to_fit();
        lo_ = 1;
        hi_ = 0;
        is_alloc_ = false;
    }
    bool allocated() const { return is_alloc_; }

    T& operator()(long i) {
        WEP_ARRAY_CHECK("Array1", i, lo_, hi_);
        return data_[static_cast<std::size_t>(i - lo_)];
    }
    const T& operator()(long i) const {
        WEP_ARRAY_CHECK("Array1", i, lo_, hi_);
        return data_[static_cast<std::size_t>(i - lo_)];
    }
    T& operator[](long i) { return (*this)(i); }
    const T& operator[](long i) const { return (*this)(i); }

    long lbound() const { return lo_; }
    long ubound() const { return hi_; }
    long size() const { return hi_ - lo_ + 1; }
    bool empty() const { return size() <= 0; }
    void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    auto begin() { return data_.begin(); }
    auto end() { return data_.end(); }
    auto begin() const { return data_.begin(); }
    auto end() const { return data_.end(); }

    bool operator==(const Array1& o) const { return lo_ == o.lo_ && hi_ == o.hi_ && data_ == o.data_; }

private:
    detail::Buffer<T> data_;
    long lo_ = 1;
    long hi_ = 0;
    bool is_alloc_ = false;
};

// Two-dimensional column-major array a(lo1:hi1, lo2:hi2).
template <class T>
class Array2 {
public:
    Array2() = default;
    Array2(long n1, long n2) { allocate(n1, n2); }

    void allocate(long n1, long n2) { allocate(1, n1, 1, n2); }
    void allocate(long lo1, long hi1, long lo2, long hi2) {
        lo1_ = lo1;
        hi1_ = std::max(hi1, lo1 - 1);
        lo2_ = lo2;
        hi2_ = std::max(hi2, lo2 - 1);
        n1_ = hi1_ - lo1_ + 1;
        data_.assign(static_cast<std::size_t>(n1_ * (hi2_ - lo2_ + 1)), T{});
        is_alloc_ = true;
    }
    void reallocate(long n1, long n2) { reallocate(1, n1, 1, n2); }
    void reallocate(long lo1, long hi1, long lo2, long hi2) {
        Array2 old = std::move(*this);
        allocate(lo1, hi1, lo2, hi2);
        if (!old.is_alloc_) return;
        for (long j = std::max(lo2_, old.lo2_); j <= std::min(hi2_, old.hi2_); ++j)
            for (long i = std::max(lo1_, old.lo1_); i <= std::min(hi1_, old.hi1_); ++i)
                (*this)(i, j) = std::move(old(i, j));
    }
    // Grow-only in either extent, keeping contents.
    void grow(long hi1, long hi2) {
        if (!is_alloc_) {
            allocate(1, hi1, 1, hi2);
        } else if (hi1 > hi1_ || hi2 > hi2_) {
            reallocate(lo1_, std::max(hi1, hi1_), lo2_, std::max(hi2, hi2_));
        }
    }
    void deallocate() {
        data_.clear();
        data_.shrink_to_fit();
        lo1_ = lo2_ = 1;
        hi1_ = hi2_ = 0;
        n1_ = 0;
        is_alloc_ = false;
    }
    bool allocated() const { return is_alloc_; }

    T& operator()(long i, long j) {
        WEP_ARRAY_CHECK("Array2 dim 1", i, lo1_, hi1_);
        WEP_ARRAY_CHECK("Array2 dim 2", j, lo2_, hi2_);
        return data_[static_cast<std::size_t>((i - lo1_) + (j - lo2_) * n1_)];
    }
    const T& operator()(long i, long j) const {
        WEP_ARRAY_CHECK("Array2 dim 1", i, lo1_, hi1_);
        WEP_ARRAY_CHECK("Array2 dim 2", j, lo2_, hi2_);
        return data_[static_cast<std::size_t>((i - lo1_) + (j - lo2_) * n1_)];
    }
    // Pointer to the first element of column j (contiguous in the first index).
    T* column(long j) { return &(*this)(lo1_, j); }
    const T* column(long j) const { return &(*this)(lo1_, j); }

    long lbound(int dim) const { return dim == 1 ? lo1_ : lo2_; }
    long ubound(int dim) const { return dim == 1 ? hi1_ : hi2_; }
    long extent(int dim) const { return ubound(dim) - lbound(dim) + 1; }
    long size() const { return static_cast<long>(data_.size()); }
    void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }

    bool operator==(const Array2& o) const {
        return lo1_ == o.lo1_ && hi1_ == o.hi1_ && lo2_ == o.lo2_ && hi2_ == o.hi2_ && data_ == o.data_;
    }

private:
    detail::Buffer<T> data_;
    long lo1_ = 1, hi1_ = 0, lo2_ = 1, hi2_ = 0;
    long n1_ = 0;
    bool is_alloc_ = false;
};

// Three-dimensional column-major array a(lo1:hi1, lo2:hi2, lo3:hi3).
template <class T>
class Array3 {
public:
    Array3() = default;
    Array3(long n1, long n2, long n3) { allocate(n1, n2, n3); }

    void allocate(long n1, long n2, long n3) { allocate(1, n1, 1, n2, 1, n3); }
    void allocate(long lo1, long hi1, long lo2, long hi2, long lo3, long hi3) {
        lo_[0] = lo1;
        lo_[1] = lo2;
        lo_[2] = lo3;
        hi_[0] = std::max(hi1, lo1 - 1);
        hi_[1] = std::max(hi2, lo2 - 1);
        hi_[2] = std::max(hi3, lo3 - 1);
        n1_ = hi_[0] - lo_[0] + 1;
        n12_ = n1_ * (hi_[1] - lo_[1] + 1);
        data_.assign(static_cast<std::size_t>(n12_ * (hi_[2] - lo_[2] + 1)), T{});
        is_alloc_ = true;
    }
    void reallocate(long lo1, long hi1, long lo2, long hi2, long lo3, long hi3) {
        Array3 old = std::move(*this);
        allocate(lo1, hi1, lo2, hi2, lo3, hi3);
        if (!old.is_alloc_) return;
        for (long k = std::max(lo_[2], old.lo_[2]); k <= std::min(hi_[2], old.hi_[2]); ++k)
            for (long j = std::max(lo_[1], old.lo_[1]); j <= std::min(hi_[1], old.hi_[1]); ++j)
                for (long i = std::max(lo_[0], old.lo_[0]); i <= std::min(hi_[0], old.hi_[0]); ++i)
                    (*this)(i, j, k) = std::move(old(i, j, k));
    }
    void deallocate() {
        data_.clear();
        data_.shrink_to_fit();
        lo_[0] = lo_[1] = lo_[2] = 1;
        hi_[0] = hi_[1] = hi_[2] = 0;
        n1_ = n12_ = 0;
        is_alloc_ = false;
    }
    bool allocated() const { return is_alloc_; }

    T& operator()(long i, long j, long k) {
        WEP_ARRAY_CHECK("Array3 dim 1", i, lo_[0], hi_[0]);
        WEP_ARRAY_CHECK("Array3 dim 2", j, lo_[1], hi_[1]);
        WEP_ARRAY_CHECK("Array3 dim 3", k, lo_[2], hi_[2]);
        return data_[static_cast<std::size_t>((i - lo_[0]) + (j - lo_[1]) * n1_ + (k - lo_[2]) * n12_)];
    }
    const T& operator()(long i, long j, long k) const {
        WEP_ARRAY_CHECK("Array3 dim 1", i, lo_[0], hi_[0]);
        WEP_ARRAY_CHECK("Array3 dim 2", j, lo_[1], hi_[1]);
        WEP_ARRAY_CHECK("Array3 dim 3", k, lo_[2], hi_[2]);
        return data_[static_cast<std::size_t>((i - lo_[0]) + (j - lo_[1]) * n1_ + (k - lo_[2]) * n12_)];
    }

    long lbound(int dim) const { return lo_[dim - 1]; }
    long ubound(int dim) const { return hi_[dim - 1]; }
    long extent(int dim) const { return ubound(dim) - lbound(dim) + 1; }
    long size() const { return static_cast<long>(data_.size()); }
    void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }

    bool operator==(const Array3& o) const {
        return std::equal(lo_, lo_ + 3, o.lo_) && std::equal(hi_, hi_ + 3, o.hi_) && data_ == o.data_;
    }

private:
    detail::Buffer<T> data_;
    long lo_[3] = {1, 1, 1};
    long hi_[3] = {0, 0, 0};
    long n1_ = 0, n12_ = 0;
    bool is_alloc_ = false;
};

// Releases every array named, in the order named (a record's lists released together).
template <class... A>
void deallocate_all(A&... a) {
    (a.deallocate(), ...);
}

// Allocates every array named with the same n elements, in the order named (a record's lists
// sized together).
template <class... A>
void allocate_all(long n, A&... a) {
    (a.allocate(n), ...);
}

// Sets every element of every array named (or of any record with fill) to v, in the order
// named (a record's lists reset together).
template <class V, class... A>
void fill_all(const V& v, A&... a) {
    (a.fill(v), ...);
}

// Copies the elements of the index range both arrays share, without reallocating (both sized
// at set-up): one block copy, as these copies run every iteration over every section and an
// element loop is memory bound below the block copy's rate.
template <class T>
void copy_into(Array1<T>& dst, const Array1<T>& src) {
    const long lo = std::max(dst.lbound(), src.lbound());
    const long hi = std::min(dst.ubound(), src.ubound());
    if (hi < lo) return;
    std::copy_n(&src(lo), hi - lo + 1, &dst(lo));
}

}  // namespace wep
