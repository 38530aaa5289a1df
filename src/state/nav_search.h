// What each navigation dam keeps between calls of its gate search (`mod_nav`).
#pragma once

#include "core/array.h"
#include "core/markers.h"

namespace wep {

struct nav_search {
    float time_set_gate = undefined;  // time of the iteration-0 call that last started a search
    bool is_open_out_0 = false;       // is_open_out as it stood then
    bool is_close_out_0 = false;
    bool is_q_set_0 = false;
};
namespace mod_nav {
extern Array1<nav_search> search_a;  // one per navigation dam
}

}  // namespace wep
