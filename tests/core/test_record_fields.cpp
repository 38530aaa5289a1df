// Fields of a record named by member pointers. Truth: the values written into the source
// and the destination by hand.
#include <gtest/gtest.h>

#include <string>

#include "core/array.h"
#include "core/record_fields.h"

using namespace wep;

namespace {
struct rec {
    int n = 0;
    std::string name;
    Array1<float> list;
    bool flag = false;
};
}  // namespace

TEST(RecordFields, CopiesTheNamedFieldsOnly) {
    rec src;
    src.n = 7;
    src.name = "upper";
    src.list.allocate(3);
    src.list(2) = 2.5f;
    src.flag = true;
    rec dst;
    dst.name = "kept";
    copy_fields(dst, src, &rec::n, &rec::list, &rec::flag);
    EXPECT_EQ(dst.n, 7);
    EXPECT_TRUE(dst.flag);
    ASSERT_EQ(dst.list.size(), 3);
    EXPECT_EQ(dst.list(2), 2.5f);
    EXPECT_EQ(dst.name, "kept");
    // an own copy: the source's list changes alone
    src.list(2) = 9.0f;
    EXPECT_EQ(dst.list(2), 2.5f);
}
