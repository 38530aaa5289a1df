#include "core/binary_stream.h"

#include <cstdio>
#include <memory>

namespace wep {

BinaryReader::BinaryReader(const std::string& path) : name_(path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw IoError(path, "cannot open file for reading");
    uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) buf_.insert(buf_.end(), chunk, chunk + n);
    if (std::ferror(f.get())) throw IoError(path, "cannot read file");
}

const uint8_t* BinaryReader::need(std::size_t n) {
    if (n > buf_.size() - pos_)
        throw EndOfFile(name_, "short read: " + std::to_string(n) + " bytes wanted at offset " + std::to_string(pos_) +
                                   ", " + std::to_string(buf_.size() - pos_) + " left");
    const uint8_t* p = buf_.data() + pos_;
    pos_ += n;
    return p;
}

void BinaryReader::seek(std::size_t pos) {
    if (pos > buf_.size()) throw EndOfFile(name_, "seek beyond the end to offset " + std::to_string(pos));
    pos_ = pos;
}

void BinaryWriter::save(const std::string& path) const {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) throw IoError(path, "cannot open file for writing");
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f.get()) != buf_.size())
        throw IoError(path, "cannot write file");
    if (std::fflush(f.get()) != 0) throw IoError(path, "cannot write file");
}

}  // namespace wep
