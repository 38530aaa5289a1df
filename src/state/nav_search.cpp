// What each navigation dam keeps between calls of its gate search (`mod_nav`).

#include "state/nav_search.h"

#include "core/state_reset.h"

namespace wep {

namespace mod_nav {
Array1<nav_search> search_a;
}
WEP_KEEP_INITIAL(mod_nav::search_a);

}  // namespace wep
