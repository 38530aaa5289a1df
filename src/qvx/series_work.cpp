// The work area of the series writers (see series_work.h).
#include "qvx/series_work.h"

#include "core/state_reset.h"

namespace wep::qvx {

zqvxts_block zqvxts;

}  // namespace wep::qvx

namespace wep::qvx {
WEP_KEEP_WITH(zqvxts, [] {
    zqvxts.words.fill(0);
    zqvxts.header.fill(0);
});
}  // namespace wep::qvx
