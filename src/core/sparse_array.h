// One-dimensional array a(1:n) of large records of which few differ from the initial
// record: only those are stored, so an array over every cross section costs one word
// per section plus the records in use.
//
//   allocate(n)   n elements, all in the initial state (what was held is discarded)
//   a(i)          element i for reading (the initial record when i has none of its own)
//   a.edit(i)     element i for writing: i gets a record of its own, a copy of the
//                 initial one, on first use; the reference stays valid until allocate
//   a.set(i, v)   element i becomes v (no record is made for the initial record)
//   lbound(), ubound(), size(), allocated(), stored()   bounds, extent, records held
//
// Indices are checked as those of Array1 (test build).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/array.h"

namespace wep {

template <class T>
class SparseArray1 {
public:
    void allocate(long n) {
        slot_.assign(static_cast<std::size_t>(std::max(n, 0L)), 0);
        records_.clear();
        allocated_ = true;
    }
    const T& operator()(long i) const {
        WEP_ARRAY_CHECK("SparseArray1", i, 1L, ubound());
        const int32_t s = slot_[static_cast<std::size_t>(i - 1)];
        return s == 0 ? initial_ : records_[static_cast<std::size_t>(s - 1)];
    }
    T& edit(long i) {
        WEP_ARRAY_CHECK("SparseArray1", i, 1L, ubound());
        int32_t& s = slot_[static_cast<std::size_t>(i - 1)];
        if (s == 0) {
            records_.push_back(initial_);
            s = static_cast<int32_t>(records_.size());
        }
        return records_[static_cast<std::size_t>(s - 1)];
    }
    void set(long i, const T& v) {
        if (!(v == initial_) || !((*this)(i) == initial_)) edit(i) = v;
    }
    long lbound() const { return 1; }
    long ubound() const { return static_cast<long>(slot_.size()); }
    long size() const { return ubound(); }
    bool allocated() const { return allocated_; }
    std::size_t stored() const { return records_.size(); }
    bool operator==(const SparseArray1& o) const {
        if (size() != o.size() || allocated_ != o.allocated_) return false;
        for (long i = 1; i <= size(); ++i)
            if (!((*this)(i) == o(i))) return false;
        return true;
    }

private:
    std::vector<int32_t> slot_;  // per element: its record (from 1), 0 for the initial one
    std::deque<T> records_;      // the records of the elements written (a deque keeps references)
    T initial_{};
    bool allocated_ = false;
};

}  // namespace wep
