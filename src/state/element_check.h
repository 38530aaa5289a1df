// The check of an element number against the table it indexes.
//
//   check_element(a, i, what)  stops the run unless a.lbound() <= i <= a.ubound(), naming
//                              the element, the table (`what`) and its size
#pragma once

#include <string>

#include "services/mod_writ.h"

namespace wep {

// An element number outside its table stops the run instead of writing past the table.
template <class A>
void check_element(const A& a, long i, const char* what) {
    if (i >= a.lbound() && i <= a.ubound()) return;
    mod_writ::error_stop({std::string("Element ") + std::to_string(i) + " of " + what +
                          " lies outside the table of " + std::to_string(a.size()) + " elements."});
}

}  // namespace wep
