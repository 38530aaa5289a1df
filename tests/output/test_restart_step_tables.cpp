// The block of the solvers' step-to-step states: its layout decoded by hand from the layout
// of the header (not by the reader), a round trip through the writer and the reader (times on
// the continued run's clock), a file written before a field existed, and the refusals of a
// damaged block, each naming the file, the block, the item and the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/binary_stream.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "output/restart_file.h"
#include "output/restart_step_tables.h"
#include "test_util.h"

namespace wep {
namespace {

struct demo_rec {
    double stamp = -1.0e300;
    float share = 0.0f;
    int32_t count = 0;
    bool flag = false;
};

// A table "demo" of the records recs; with_count: the field "count" is one of them (a model
// before it was added has none).
step_table demo_table(std::vector<demo_rec>& recs, bool with_count = true) {
    step_table t;
    t.name = "demo";
    t.count = [&recs] { return static_cast<int32_t>(recs.size()); };
    t.fields = [&recs, with_count](int32_t k, std::vector<step_field>& f) {
        demo_rec& r = recs[static_cast<std::size_t>(k - 1)];
        f.push_back(step_time_field("stamp", r.stamp));
        f.push_back(step_field_of("share", r.share, 0.0, 1.0));
        if (with_count) f.push_back(step_field_of("count", r.count, 0, 100));
        f.push_back(step_field_of("flag", r.flag));
    };
    return t;
}

std::vector<uint8_t> block_of(std::vector<demo_rec>& recs, double clock, bool with_count = true) {
    BinaryWriter w;
    restart_step_tables_write(w, {demo_table(recs, with_count)}, clock);
    return w.buffer();
}

// Reads the block b into recs (the model's records), as the reader of the file's blocks does.
void read_block(const std::vector<uint8_t>& b, std::vector<demo_rec>& recs, bool with_count = true) {
    BinaryReader r(b, "given.rst");
    r.skip(restart_block_head_bytes);
    restart_step_tables_read(r, b.size(), {demo_table(recs, with_count)});
}

const std::vector<demo_rec> written = {{5.0, 0.25f, 3, true}, {4.5, 1.0f, 0, false}, {-1.0e300, 0.0f, 100, true}};

TEST(RestartStepTables, LayoutAndRoundTripOnTheContinuedClock) {
    std::vector<demo_rec> recs = written;
    const std::vector<uint8_t> b = block_of(recs, 5.0);
    // the head, the table's head and its fields, by the header's layout
    EXPECT_EQ(decode_text(b.data(), 8), "STEPSTAT");
    EXPECT_EQ(static_cast<std::size_t>(decode_i4(b.data() + 8)), b.size() - 12);
    EXPECT_EQ(decode_i4(b.data() + 12), 1);  // tables
    EXPECT_EQ(rtrim(decode_text(b.data() + 16, 16)), "demo");
    EXPECT_EQ(decode_i4(b.data() + 32), 3);  // records
    EXPECT_EQ(decode_i4(b.data() + 36), 4);  // fields
    const std::pair<const char*, int32_t> fields[] = {{"stamp", 1}, {"share", 2}, {"count", 3}, {"flag", 4}};
    std::size_t at = 40;
    for (const auto& [name, type] : fields) {
        EXPECT_EQ(rtrim(decode_text(b.data() + at, 32)), name);
        EXPECT_EQ(decode_i4(b.data() + at + 32), type);
        at += 36;
    }
    ASSERT_EQ(b.size(), at + 3 * (8 + 4 + 4 + 4));
    // the first record: the step that wrote the file is the continued run's time 0
    EXPECT_EQ(decode_r8(b.data() + at), 0.0);
    EXPECT_EQ(decode_r4(b.data() + at + 8), 0.25f);
    EXPECT_EQ(decode_i4(b.data() + at + 12), 3);
    EXPECT_EQ(decode_i4(b.data() + at + 16), -1);

    std::vector<demo_rec> back(3);
    read_block(b, back);
    const double stamps[] = {0.0, -0.5, -1.0e300};  // on the continued run's clock; not set stays so
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(back[k].stamp, stamps[k]);
        EXPECT_EQ(back[k].share, written[k].share);
        EXPECT_EQ(back[k].count, written[k].count);
        EXPECT_EQ(back[k].flag, written[k].flag);
    }
}

// A file whose records lack a field the model has (written before the field was added) reads:
// the field keeps its starting value; a table the run did not hold yet is written without
// records and leaves the model's records as they start.
TEST(RestartStepTables, FileWithoutAFieldOrItsRecordsReads) {
    std::vector<demo_rec> recs = written;
    const std::vector<uint8_t> older = block_of(recs, 5.0, false);
    std::vector<demo_rec> back(3, demo_rec{-1.0e300, 0.0f, 7, false});
    read_block(older, back);
    EXPECT_EQ(back[0].share, 0.25f);
    EXPECT_TRUE(back[0].flag);
    for (const demo_rec& r : back) EXPECT_EQ(r.count, 7);

    BinaryWriter w;
    step_table none = demo_table(recs);
    none.is_held = [] { return false; };
    restart_step_tables_write(w, {none}, 5.0);
    std::vector<demo_rec> start(3);
    read_block(w.buffer(), start);
    for (const demo_rec& r : start) EXPECT_EQ(r.count, 0);
}

// A file written while the records still held a field the model has since retired reads past
// its values; the same name of another type, or a field never retired, is still refused.
TEST(RestartStepTables, FileWithARetiredFieldReadsPastIt) {
    std::vector<demo_rec> recs = written;
    const std::vector<uint8_t> older = block_of(recs, 5.0);  // with "count"
    const auto read_retired = [&older](std::vector<demo_rec>& back, step_field::kind type) {
        step_table t = demo_table(back, false);
        t.retired = {{"count", type}};
        BinaryReader r(older, "given.rst");
        r.skip(restart_block_head_bytes);
        restart_step_tables_read(r, older.size(), {t});
    };
    std::vector<demo_rec> back(3);
    read_retired(back, step_field::kind::i4);
    const double stamps[] = {0.0, -0.5, -1.0e300};  // on the continued run's clock
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(back[k].stamp, stamps[k]);
        EXPECT_EQ(back[k].share, written[k].share);
        EXPECT_EQ(back[k].flag, written[k].flag);
        EXPECT_EQ(back[k].count, 0);
    }
    for (const bool is_retired : {false, true}) {
        SCOPED_TRACE(is_retired ? "retired as a logical" : "not retired");
        std::vector<demo_rec> other(3);
        test::CaptureOutput out;
        if (is_retired)
            EXPECT_THROW(read_retired(other, step_field::kind::l4), RunStop);
        else
            EXPECT_THROW(read_block(older, other, false), RunStop);
        EXPECT_NE(out.text().find("field \"count\""), std::string::npos) << out.text();
    }
}

TEST(RestartStepTables, DamagedBlocksAreRefusedNamingTheItem) {
    std::vector<demo_rec> recs = written;
    const std::vector<uint8_t> good = block_of(recs, 5.0);
    const std::size_t values = 40 + 4 * 36;
    const std::size_t rec2 = values + 20;  // the second record
    struct Case {
        const char* name;
        std::size_t offset;  // the word set
        int32_t word;
        std::string expect;
    };
    const Case cases[] = {
        {"a share beyond its range", rec2 + 8, static_cast<int32_t>(0x40000000u) /* 2.0f */,
         "block STEPSTAT, demo record 2, share = 2 (its range is 0 to 1)"},
        {"a count beyond its range", rec2 + 12, 101, "demo record 2, count = 101"},
        {"a share that is not a number", rec2 + 8, static_cast<int32_t>(0x7FC00000u), "demo record 2, share = "},
        {"a logical neither true nor false", rec2 + 16, 5, "demo record 2, flag (a logical: 0 or -1) = 5"},
        {"a field this model's records lack", 40, 0x7A7A7A7A /* "zzzz" */, "field \"zzzzp\""},
        {"a field of another type", 40 + 36 + 32, 1, "field \"share\" of type R8"},
        {"another count of records", 32, 2, "table \"demo\", records = 2 (the model has 3)"},
        {"a table this model lacks", 16, 0x6F6D6578 /* "xemo" */, "table \"xemo\" (not a table of this model)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = good;
        encode_i4(b.data() + c.offset, c.word);
        std::vector<demo_rec> back(3);
        test::CaptureOutput out;
        EXPECT_THROW(read_block(b, back), RunStop);
        EXPECT_NE(out.text().find("given.rst"), std::string::npos) << out.text();
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
    }
}

}  // namespace
}  // namespace wep
