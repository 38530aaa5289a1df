// The table of open files by fixed unit number.
#include "services/unit_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/output_sink.h"
#include "core/state_reset.h"

namespace wep {

namespace {
std::map<int, std::unique_ptr<UnitFile>> open_units;  // unit number -> its open file
std::map<int, std::unique_ptr<UnitFile>>& table() { return open_units; }

std::string reason() { return errno ? std::string(std::strerror(errno)) : std::string("cannot open"); }
}  // namespace

UnitFile::UnitFile(int unit, std::string path, UnitForm form, OpenStatus status, int record_length)
    : unit_(unit), path_(std::move(path)), form_(form), status_(status), record_length_(record_length) {
    if (form_ == UnitForm::direct && record_length_ <= 0)
        throw IoError(path_, "direct file on unit " + std::to_string(unit_) + " needs a positive record length");
    if (form_ == UnitForm::text && status_ == OpenStatus::old) {
        reader_ = std::make_unique<TextFile>();
        reader_->open(path_);
        return;
    }
    const auto bin = form_ == UnitForm::text ? std::ios::openmode{} : std::ios::binary;
    errno = 0;
    switch (status_) {
    case OpenStatus::old:
        io_.open(path_, std::ios::in | bin);
        break;
    case OpenStatus::replace:
        io_.open(path_, std::ios::in | std::ios::out | std::ios::trunc | bin);
        break;
    case OpenStatus::keep:
        io_.open(path_, std::ios::in | std::ios::out | bin);
        if (!io_.is_open()) {
            errno = 0;
            io_.clear();
            io_.open(path_, std::ios::in | std::ios::out | std::ios::trunc | bin);
        }
        break;
    }
    if (!io_.is_open()) throw IoError(path_, "cannot open unit " + std::to_string(unit_) + " (" + reason() + ")");
    cut_on_write_ = form_ == UnitForm::text && status_ == OpenStatus::keep;
}

TextFile& UnitFile::text_in() {
    if (!reader_) throw IoError(path_, "unit " + std::to_string(unit_) + " is not a text file opened for reading");
    return *reader_;
}

void UnitFile::write_line(std::string_view line) {
    if (form_ != UnitForm::text || reader_)
        throw IoError(path_, "unit " + std::to_string(unit_) + " is not a text file opened for writing");
    next_write_rec_ = next_read_rec_ = 0;
    if (cut_on_write_) {
        cut_on_write_ = false;
        io_.flush();
        std::error_code ec;
        std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(io_.tellp()), ec);
        if (ec) throw IoError(path_, "cannot shorten unit " + std::to_string(unit_) + " (" + ec.message() + ")");
    }
    io_.write(line.data(), static_cast<std::streamsize>(line.size()));
    io_.put('\n');
    if (!io_) throw IoError(path_, "write failed on unit " + std::to_string(unit_));
}

void UnitFile::write_bytes(const std::vector<uint8_t>& bytes) {
    next_write_rec_ = next_read_rec_ = 0;
    io_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!io_) throw IoError(path_, "write failed on unit " + std::to_string(unit_));
}

std::vector<uint8_t> UnitFile::read_bytes(std::size_t n) {
    next_write_rec_ = next_read_rec_ = 0;
    std::vector<uint8_t> b(n);
    io_.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(n));
    if (static_cast<std::size_t>(io_.gcount()) != n) {
        io_.clear();
        throw EndOfFile(path_, "end of file on unit " + std::to_string(unit_));
    }
    return b;
}

void UnitFile::write_record(long rec, const std::vector<uint8_t>& bytes) {
    if (form_ != UnitForm::direct || rec < 1)
        throw IoError(path_, "bad record " + std::to_string(rec) + " on unit " + std::to_string(unit_));
    if (bytes.size() > static_cast<std::size_t>(record_length_))
        throw IoError(path_, "record longer than " + std::to_string(record_length_) + " bytes on unit " +
                                 std::to_string(unit_));
    std::vector<uint8_t> b(bytes);
    b.resize(static_cast<std::size_t>(record_length_), 0);
    io_.clear();
    if (rec != next_write_rec_) io_.seekp(static_cast<std::streamoff>(rec - 1) * record_length_);
    next_write_rec_ = next_read_rec_ = 0;
    io_.write(reinterpret_cast<const char*>(b.data()), record_length_);
    if (!io_) throw IoError(path_, "write failed on unit " + std::to_string(unit_));
    next_write_rec_ = rec + 1;
}

std::vector<uint8_t> UnitFile::read_record(long rec) {
    if (form_ != UnitForm::direct || rec < 1)
        throw IoError(path_, "bad record " + std::to_string(rec) + " on unit " + std::to_string(unit_));
    const bool in_order = rec == next_read_rec_;
    next_write_rec_ = next_read_rec_ = 0;
    io_.clear();
    if (!in_order) io_.seekg(static_cast<std::streamoff>(rec - 1) * record_length_);
    std::vector<uint8_t> b = read_bytes(static_cast<std::size_t>(record_length_));
    next_read_rec_ = rec + 1;
    return b;
}

void UnitFile::rewind() {
    if (reader_) {
        reader_->close();
        reader_ = std::make_unique<TextFile>();
        reader_->open(path_);
        return;
    }
    next_write_rec_ = next_read_rec_ = 0;
    io_.clear();
    io_.seekg(0);
    io_.seekp(0);
    if (form_ == UnitForm::text) cut_on_write_ = true;
}

void UnitFile::flush() {
    if (io_.is_open()) io_.flush();
}

void UnitFile::close() {
    if (reader_) reader_->close();
    if (io_.is_open()) io_.close();
}

namespace units {

UnitFile& open(int unit, const std::string& path, UnitForm form, OpenStatus status, int record_length) {
    close(unit);  // a unit opened again closes its former file first
    auto f = std::make_unique<UnitFile>(unit, path, form, status, record_length);
    UnitFile& r = *f;
    table()[unit] = std::move(f);
    return r;
}

bool is_open(int unit) { return table().count(unit) != 0; }

UnitFile& get(int unit) {
    auto it = table().find(unit);
    if (it == table().end()) throw IoError("unit " + std::to_string(unit), "unit is not open");
    return *it->second;
}

void close(int unit) {
    auto it = table().find(unit);
    if (it == table().end()) return;
    it->second->close();
    table().erase(it);
}

void close_all() {
    for (auto& [u, f] : table()) f->close();
    table().clear();
}

// A reset closes every file of the table: a new run opens its own.
WEP_KEEP_WITH(open_units, close_all);

void write_line(int unit, std::string_view line) {
    if (unit == 6) {
        host_line(line);
        return;
    }
    if (unit == 0) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        return;
    }
    get(unit).write_line(line);
}

}  // namespace units

}  // namespace wep
