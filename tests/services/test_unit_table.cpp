// Unit table and the closing of the run's files. Truth: the open statuses
// (old / replace / keep), fixed-length direct records, and the closing rules
// (timing lines with a fake clock, fixed unit list, unopened units skipped).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/io_error.h"
#include "services/clock.h"
#include "model_services/close_files.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/shared_blocks.h"
#include "state/mod_hdf_output.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UnitTable : public ::testing::Test {
protected:
    void SetUp() override { units::close_all(); }
    void TearDown() override {
        units::close_all();
        mod_global::reset_mod_global();
    }
    test::TempDir dir;
};

// Read-only opens of a missing file fail; replace truncates; keep keeps the contents.
TEST_F(UnitTable, OpenStatuses) {
    EXPECT_THROW(units::open(39, dir.file("missing.b01"), UnitForm::text, OpenStatus::old), IoError);
    EXPECT_FALSE(units::is_open(39));

    const std::string p = dir.file("out.txt");
    { std::ofstream(p) << "old contents\n"; }
    units::open(16, p, UnitForm::text, OpenStatus::replace).write_line("new");
    units::close(16);
    EXPECT_EQ(slurp(p), "new\n");

    units::open(94, p, UnitForm::text, OpenStatus::keep);
    units::close(94);
    EXPECT_EQ(slurp(p), "new\n");
    units::open(94, dir.file("created.txt"), UnitForm::text, OpenStatus::keep);
    EXPECT_TRUE(units::is_open(94));
}

// A kept text file written from its start ends after the new lines (no stale tail).
TEST_F(UnitTable, TextWriteFromStartEndsTheFile) {
    const std::string p = dir.file("layers.txt");
    { std::ofstream(p) << "first old line\nsecond old line\n"; }
    UnitFile& f = units::open(94, p, UnitForm::text, OpenStatus::keep);
    f.write_line("new");
    f.flush();
    EXPECT_EQ(slurp(p), "new\n");
    f.write_line("more");
    f.rewind();
    f.write_line("again");
    units::close(94);
    EXPECT_EQ(slurp(p), "again\n");
}

// A text file opened read only reads line by line through its TextFile.
TEST_F(UnitTable, TextReadThroughUnit) {
    const std::string p = dir.file("demo.x01");
    { std::ofstream(p) << "line one\nline two\n"; }
    TextFile& f = units::open(51, p, UnitForm::text, OpenStatus::old).text_in();
    EXPECT_EQ(f.line(), "line one");
    EXPECT_EQ(f.line(), "line two");
    EXPECT_THROW(f.line(), EndOfFile);
    units::get(51).rewind();
    EXPECT_EQ(units::get(51).text_in().line(), "line one");
}

// Direct records sit at (rec-1)*length and are padded to the record length.
TEST_F(UnitTable, DirectRecords) {
    const std::string p = dir.file("demo.IC.O01");
    UnitFile& f = units::open(8, p, UnitForm::direct, OpenStatus::replace, 4);
    f.write_record(2, {1, 2, 3, 4});
    f.write_record(1, {9});
    f.flush();
    EXPECT_EQ(f.read_record(2), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(f.read_record(1), (std::vector<uint8_t>{9, 0, 0, 0}));
    EXPECT_THROW(f.write_record(1, {1, 2, 3, 4, 5}), IoError);
    EXPECT_THROW(f.write_record(0, {1}), IoError);
    EXPECT_THROW(f.read_record(3), EndOfFile);
    units::close(8);
    EXPECT_EQ(slurp(p).size(), 8u);
}


// Records written and read in order, out of order and in turn land where their numbers
// say: the file's bytes against the records written, and every record read back.
TEST_F(UnitTable, DirectRecordsInAnyOrder) {
    const std::string p = dir.file("mixed.IC.O01");
    UnitFile& f = units::open(8, p, UnitForm::direct, OpenStatus::replace, 2);
    for (uint8_t r = 1; r <= 4; ++r) f.write_record(r, {r, 10});      // in order
    f.write_record(2, {22, 20});                                       // back
    f.write_record(3, {33, 30});                                       // on from there
    EXPECT_EQ(f.read_record(1), (std::vector<uint8_t>{1, 10}));        // read after writes
    EXPECT_EQ(f.read_record(2), (std::vector<uint8_t>{22, 20}));       // in order
    f.write_record(3, {34, 31});                                       // write after a read
    EXPECT_EQ(f.read_record(4), (std::vector<uint8_t>{4, 10}));        // read after the write
    f.write_record(6, {6, 60});                                        // past the end
    f.write_record(5, {5, 50});
    for (const auto& [rec, want] : std::vector<std::pair<long, std::vector<uint8_t>>>{
             {1, {1, 10}}, {2, {22, 20}}, {3, {34, 31}}, {4, {4, 10}}, {5, {5, 50}}, {6, {6, 60}}})
        EXPECT_EQ(f.read_record(rec), want) << "record " << rec;
    f.rewind();
    f.write_record(1, {7, 70});
    units::close(8);
    EXPECT_EQ(slurp(p), std::string("\x07\x46\x16\x14\x22\x1f\x04\x0a\x05\x32\x06\x3c", 12));
}
// A file moved while its unit is open: records written before and after the move are in
// the file of the new name, which replaced the file that had that name; the unit reports the
// new name. A move into a missing directory fails naming both names and leaves the unit on
// its file. Truth: the bytes written.
TEST_F(UnitTable, RenameFileKeepsTheUnitOpenOnTheMovedFile) {
    const std::string part = dir.file("demo.IC.O01.part"), final = dir.file("demo.IC.O01");
    { std::ofstream(final) << "the earlier run's file"; }
    UnitFile& f = units::open(8, part, UnitForm::direct, OpenStatus::replace, 2);
    f.write_record(1, {1, 2});
    units::rename_file(8, final);
    EXPECT_EQ(units::get(8).path(), final);
    f.write_record(2, {3, 4});
    try {
        units::rename_file(8, dir.file("no such directory/demo.IC.O01"));
        ADD_FAILURE() << "moved into a missing directory";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("no such directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(units::get(8).path(), final);
    units::close(8);
    EXPECT_EQ(slurp(final), std::string("\x01\x02\x03\x04", 4));
    EXPECT_FALSE(std::filesystem::exists(part));
}

// Closing a unit that is not open does nothing; get() of such a unit is an error.
TEST_F(UnitTable, ClosingAndLookup) {
    units::close(33);
    EXPECT_THROW(units::get(33), IoError);
    units::open(9, dir.file("demo.log"), UnitForm::text, OpenStatus::replace);
    units::open(16, dir.file("demo.bco01"), UnitForm::text, OpenStatus::replace);
    units::close_all();
    EXPECT_FALSE(units::is_open(9));
    EXPECT_FALSE(units::is_open(16));
}

// fclose_unsteady closes the cio slots and the fixed list, but not the sediment units.
TEST_F(UnitTable, CloseUnsteadyClosesTheFixedList) {
    for (int u : {8, 9, 15, 16, 22, 39, 51, 70, 71, 92, 94, 98, 99})
        units::open(u, dir.file("f" + std::to_string(u)), UnitForm::text, OpenStatus::replace);
    for (int slot = 1; slot <= cio_unit_slots; ++slot) cio.slot(slot) = 0;
    cio.slot(1) = 15;
    cio.slot(2) = 16;
    cio.slot(12) = 22;
    test::CaptureOutput out;
    fclose_unsteady([] {});
    EXPECT_EQ(out.text(), "");  // no timing messages without "MESSAGE"
    for (int u : {8, 9, 15, 16, 22, 39, 51}) EXPECT_FALSE(units::is_open(u)) << u;
    for (int u : {70, 71, 92, 94, 98, 99}) EXPECT_TRUE(units::is_open(u)) << u;
}

// With "MESSAGE": the HDF5 close is bracketed by timing lines with the elapsed whole seconds.
TEST_F(UnitTable, CloseUnsteadyTimingLines) {
    FakeClock fake;
    ScopedClock scope(fake);
    fake.set_seconds(100.0);
    mod_global::global_iclock_org();
    bool units_open_at_hdf_close = false;
    units::open(39, dir.file("u39"), UnitForm::text, OpenStatus::replace);
    mod_un_custom::custom(12) = true;  // "MESSAGE"
    mod_hdf_output::is_use_hdf5 = true;
    const auto close_result_file = [&] {
        units_open_at_hdf_close = units::is_open(39);
        fake.advance(3.0);
    };
    fake.set_seconds(112.5);
    test::CaptureOutput out;
    fclose_unsteady(close_result_file);
    EXPECT_EQ(out.text(),
              "Calling HDF Close\n\nICLOCK A       12\nFinished HDF close\n\nICLOCK A       15\n");
    EXPECT_TRUE(units_open_at_hdf_close);  // the HDF5 file is closed before the units
    EXPECT_FALSE(units::is_open(39));
}

// Unit 6 is the host output, so a text written "to unit 6" reaches the sink.
TEST_F(UnitTable, UnitSixIsStandardOutput) {
    test::CaptureOutput out;
    units::write_line(6, "OPENED");
    EXPECT_EQ(out.text(), "OPENED\n");
}

}  // namespace
}  // namespace wep
