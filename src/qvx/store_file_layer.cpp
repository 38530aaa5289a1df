// POSIX file layer of the time-series store (see store_file_layer.h).
#include "qvx/store_file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/output_sink.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "services/clock.h"

namespace wep::qvx {

// Called by writf with the byte offset before the first write of each call; an empty hook is
// skipped.
std::function<void(int64_t offset)> write_hook;
std::function<void(int32_t handle)> flush_hook;

namespace {
}  // namespace

// The low two bits pick the access (0 read, 1 write, 2 both) and 8 adds creation, so 10 opens for
// reading and writing and creates a missing file. Failure gives handle -1 and status 1, without
// the errno value.
void openf(std::string_view name, int32_t flags, int32_t& handle, int32_t& status) {
    const std::string path = rtrim(name);
    int oflags = O_RDONLY;
    if ((flags & 3) == 1) oflags = O_WRONLY;
    else if ((flags & 3) == 2) oflags = O_RDWR;
    if (flags & 8) oflags |= O_CREAT;
    // Keeps the descriptor from staying open in a program started through exec.
    oflags |= O_CLOEXEC;
    int fd;
    do {
        fd = ::open(path.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        handle = -1;
        status = 1;
        return;
    }
    handle = fd;
    status = 0;
}

// Under POSIX, closing any descriptor of a file drops all fcntl locks the process holds on that
// file, including those set through another handle.
void closf(int32_t handle, int32_t& status) { status = ::close(handle) == 0 ? 0 : -1; }

void flushf(int32_t handle, int32_t& status) {
    if (flush_hook) flush_hook(handle);
    status = ::fsync(handle) == 0 ? 0 : -1;
}

// Meeting the end of the file is no error: asking for 500 bytes with 200 left gives status 0 and
// `nread` 200, so callers must compare the count. On failure the status is the errno value.
void readf(int32_t handle, void* buffer, int32_t nbytes, int64_t offset, int32_t& status, int32_t& nread) {
    nread = 0;
    status = 0;
    char* p = static_cast<char*>(buffer);
    while (nread < nbytes) {
        const ssize_t n = ::pread(handle, p + nread, static_cast<size_t>(nbytes - nread), static_cast<off_t>(offset + nread));
        if (n < 0) {
            if (errno == EINTR) continue;
            status = errno;
            return;
        }
        if (n == 0) return;  // end of file
        nread += static_cast<int32_t>(n);
    }
}

// Short writes are continued where they stopped. On failure `nwritten` tells how many bytes had
// already gone out.
void writf(int32_t handle, const void* buffer, int32_t nbytes, int64_t offset, int32_t& status, int32_t& nwritten) {
    if (write_hook) write_hook(offset);
    nwritten = 0;
    status = 0;
    const char* p = static_cast<const char*>(buffer);
    while (nwritten < nbytes) {
        const ssize_t n =
            ::pwrite(handle, p + nwritten, static_cast<size_t>(nbytes - nwritten), static_cast<off_t>(offset + nwritten));
        if (n < 0) {
            if (errno == EINTR) continue;
            status = -1;
            return;
        }
        // A write without progress counts as a failure; otherwise the loop could run forever.
        if (n == 0) {
            status = -1;
            return;
        }
        nwritten += static_cast<int32_t>(n);
    }
}

void filesizen(std::string_view name, int64_t& size, int32_t& error) {
    struct stat st {};
    if (::stat(rtrim(name).c_str(), &st) != 0) {
        size = -1;
        error = errno;
        return;
    }
    size = static_cast<int64_t>(st.st_size);
    error = 0;
}

// A length of 0 reaches to the end of the file however far it grows. Locks belong to the process,
// so its own locks never block it or show up in mode 3.
int32_t lockFile64(int32_t handle, int32_t mode, int64_t offset, int64_t length) {
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    switch (mode) {
    case 0:
        fl.l_type = F_UNLCK;
        return ::fcntl(handle, F_SETLK, &fl) == 0 ? 0 : -1;
    case 1: {
        fl.l_type = F_WRLCK;
        int rc;
        do {
            // Waits until the range is free, whereas mode 2 returns -1 at once when another
            // process holds it.
            rc = ::fcntl(handle, F_SETLKW, &fl);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            host_line("");
            host_line("Error: Lock Failed:");
            return -1;
        }
        return 0;
    }
    case 2:
        fl.l_type = F_WRLCK;
        return ::fcntl(handle, F_SETLK, &fl) == 0 ? 0 : -1;
    case 3:
        fl.l_type = F_WRLCK;
        if (::fcntl(handle, F_GETLK, &fl) != 0) return -1;
        // The query overwrites the type with F_UNLCK when nothing conflicts, so 0 means free and 1
        // held by another process.
        return fl.l_type == F_UNLCK ? 0 : 1;
    default: {
        host_line("");
        host_line("Invalid lock mode: " + std::to_string(mode));
        return -1;
    }
    }
}

void waits(double seconds) { wall_clock().sleep_seconds(seconds); }

std::string system_error_text(int32_t errnum) {
    std::string s = std::strerror(errnum);
    if (s.size() > 132) s.resize(132);
    return s;
}

}  // namespace wep::qvx

namespace wep::qvx {
// The write hook is a test injection: a state reset removes it.
WEP_KEEP_INITIAL(write_hook, flush_hook);
}  // namespace wep::qvx
