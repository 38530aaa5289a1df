// Fields of a record named by member pointers.
//
//   copy_fields(dst, src, &T::a, &T::b, ...)   dst.a = src.a, dst.b = src.b, ... in the order
//                                              named; the other fields of dst stay as they are
#pragma once

namespace wep {

template <class T, class... Field>
void copy_fields(T& dst, const T& src, Field T::*... field) {
    ((dst.*field = src.*field), ...);
}

}  // namespace wep
