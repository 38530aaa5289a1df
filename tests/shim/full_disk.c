/* A disk that fills up, for tests: preloaded into a program (LD_PRELOAD), it lets the
 * writes into files under one directory take a given number of bytes in all and then fails
 * them, as a full disk does. Files elsewhere (the terminal, pipes, the system's files) are
 * left alone.
 *
 * Environment:
 *   WEP_FULL_DISK_DIR    absolute path of the directory whose files fill the disk (unset: the
 *                        library does nothing)
 *   WEP_FULL_DISK_BYTES  bytes that the writes into those files take before the disk is full
 *   WEP_FULL_DISK_NAME   when set, only files whose name (last path component) holds this
 *                        text count and fail
 *   WEP_FULL_DISK_ERRNO  ENOSPC (default), EIO or EFBIG: the error of the failed calls
 *   WEP_FULL_DISK_REPORT when set, the path of a file that gets, at the program's exit, the
 *                        line "taken T refused R": the bytes the watched files took and the
 *                        number of calls refused
 *
 * Once the bytes are taken, a write that needs more takes what is left (a short write) and the
 * next one fails. A file that had a write refused also fails its fsync, fflush and close (the
 * descriptor is closed all the same, as the system does). Calls made through the C library's
 * buffered streams (fwrite, fflush, fclose) are judged at the call, by the bytes handed over.
 * Intercepted: open, open64, openat, openat64, creat, creat64, mkstemp, mkstemp64, mkostemp,
 * fopen, fopen64, write, writev, pwrite, pwrite64, fwrite, fflush, fsync, fdatasync, close, fclose.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum { max_fd = 4096 };
enum { fd_tracked = 1, fd_refused = 2 };

static unsigned char fd_state[max_fd]; /* fd_tracked | fd_refused per descriptor */
static long long bytes_left = -1;      /* bytes the disk still takes */
static long long bytes_taken = 0;      /* bytes the watched files took */
static long long calls_refused = 0;    /* calls failed for the full disk */
static int is_set_up = 0, is_active = 0, fail_errno = ENOSPC;
static char dir[PATH_MAX];
static size_t dir_len = 0;
static const char* name_part = NULL;

static void set_up(void) {
    if (is_set_up) return;
    is_set_up = 1;
    const char* d = getenv("WEP_FULL_DISK_DIR");
    const char* b = getenv("WEP_FULL_DISK_BYTES");
    if (d == NULL || d[0] != '/' || b == NULL) return;
    dir_len = strlen(d);
    if (dir_len >= sizeof dir - 1) return;
    memcpy(dir, d, dir_len + 1);
    while (dir_len > 1 && dir[dir_len - 1] == '/') dir[--dir_len] = '\0';
    bytes_left = atoll(b);
    name_part = getenv("WEP_FULL_DISK_NAME");
    if (name_part != NULL && name_part[0] == '\0') name_part = NULL;
    const char* e = getenv("WEP_FULL_DISK_ERRNO");
    if (e != NULL && strcmp(e, "EIO") == 0) fail_errno = EIO;
    if (e != NULL && strcmp(e, "EFBIG") == 0) fail_errno = EFBIG;
    is_active = 1;
}

/* The C library's own function of a name (looked up once). */
#define REAL(name)                                                      \
    ({                                                                  \
        static __typeof__(&name) real_fn = NULL;                        \
        if (real_fn == NULL) real_fn = (__typeof__(&name))dlsym(RTLD_NEXT, #name); \
        real_fn;                                                        \
    })

/* Whether a file opened by path (relative to the working directory) lies under the directory
 * and carries the name part. */
static int is_watched_path(const char* path) {
    set_up();
    if (!is_active || path == NULL) return 0;
    char full[PATH_MAX];
    if (path[0] == '/') {
        if (strlen(path) >= sizeof full) return 0;
        strcpy(full, path);
    } else {
        if (getcwd(full, sizeof full) == NULL) return 0;
        size_t n = strlen(full);
        if (n + 1 + strlen(path) >= sizeof full) return 0;
        full[n] = '/';
        strcpy(full + n + 1, path);
    }
    if (strncmp(full, dir, dir_len) != 0 || (full[dir_len] != '/' && dir_len > 1)) return 0;
    if (name_part != NULL) {
        const char* base = strrchr(full, '/');
        base = base == NULL ? full : base + 1;
        if (strstr(base, name_part) == NULL) return 0;
    }
    return 1;
}

static void track(int fd, const char* path) {
    if (fd >= 0 && fd < max_fd) fd_state[fd] = is_watched_path(path) ? fd_tracked : 0;
}

static void report(void);

/* A call refused for the full disk: the first one is reported at once (a program that ends
 * without its exit routines reports no more). */
static void refuse(int fd) {
    fd_state[fd] |= fd_refused;
    if (++calls_refused == 1) report();
    errno = fail_errno;
}

static int is_tracked(int fd) { return fd >= 0 && fd < max_fd && (fd_state[fd] & fd_tracked); }

/* The bytes of a write of n bytes on fd that the disk takes: n when the file is not watched;
 * fewer (the rest of the disk) or -1 (errno set) when the disk is full. */
static ssize_t allowed(int fd, size_t n) {
    if (!is_tracked(fd) || n == 0) return (ssize_t)n;
    if (bytes_left <= 0) {
        refuse(fd);
        return -1;
    }
    if ((long long)n > bytes_left) n = (size_t)bytes_left;
    bytes_left -= (long long)n;
    bytes_taken += (long long)n;
    return (ssize_t)n;
}

static int is_refused(int fd) { return is_tracked(fd) && (fd_state[fd] & fd_refused); }

static int mode_arg(int flags, va_list ap) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, int) : 0; }

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int mode = mode_arg(flags, ap);
    va_end(ap);
    const int fd = REAL(open)(path, flags, mode);
    track(fd, path);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int mode = mode_arg(flags, ap);
    va_end(ap);
    const int fd = REAL(open64)(path, flags, mode);
    track(fd, path);
    return fd;
}

/* openat: only paths relative to the working directory or absolute ones are judged. */
int openat(int at, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int mode = mode_arg(flags, ap);
    va_end(ap);
    const int fd = REAL(openat)(at, path, flags, mode);
    if (at == AT_FDCWD || path[0] == '/') track(fd, path);
    else if (fd >= 0 && fd < max_fd) fd_state[fd] = 0;
    return fd;
}

int openat64(int at, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int mode = mode_arg(flags, ap);
    va_end(ap);
    const int fd = REAL(openat64)(at, path, flags, mode);
    if (at == AT_FDCWD || path[0] == '/') track(fd, path);
    else if (fd >= 0 && fd < max_fd) fd_state[fd] = 0;
    return fd;
}

int creat(const char* path, mode_t mode) { return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int mkstemp(char* tmpl) {
    const int fd = REAL(mkstemp)(tmpl);
    track(fd, tmpl);
    return fd;
}

int mkstemp64(char* tmpl) {
    const int fd = REAL(mkstemp64)(tmpl);
    track(fd, tmpl);
    return fd;
}

int mkostemp(char* tmpl, int flags) {
    const int fd = REAL(mkostemp)(tmpl, flags);
    track(fd, tmpl);
    return fd;
}

FILE* fopen(const char* path, const char* mode) {
    FILE* f = REAL(fopen)(path, mode);
    if (f != NULL) track(fileno(f), path);
    return f;
}

FILE* fopen64(const char* path, const char* mode) {
    FILE* f = REAL(fopen64)(path, mode);
    if (f != NULL) track(fileno(f), path);
    return f;
}

ssize_t write(int fd, const void* buf, size_t n) {
    const ssize_t k = allowed(fd, n);
    if (k < 0) return -1;
    return REAL(write)(fd, buf, (size_t)k);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    const ssize_t k = allowed(fd, n);
    if (k < 0) return -1;
    return REAL(pwrite)(fd, buf, (size_t)k, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    const ssize_t k = allowed(fd, n);
    if (k < 0) return -1;
    return REAL(pwrite64)(fd, buf, (size_t)k, at);
}

/* A watched file's vector is written piece by piece through write, so that a short write
 * ends where the disk does. */
ssize_t writev(int fd, const struct iovec* v, int count) {
    if (!is_tracked(fd)) return REAL(writev)(fd, v, count);
    ssize_t done = 0;
    for (int i = 0; i < count; ++i) {
        if (v[i].iov_len == 0) continue;
        const ssize_t k = write(fd, v[i].iov_base, v[i].iov_len);
        if (k < 0) return done > 0 ? done : -1;
        done += k;
        if ((size_t)k < v[i].iov_len) break;
    }
    return done;
}

/* The buffered stream's error flag, as the C library keeps it. */
static void mark_stream_error(FILE* f) { f->_flags |= 0x20; /* _IO_ERR_SEEN */ }

size_t fwrite(const void* buf, size_t size, size_t count, FILE* f) {
    if (size == 0 || count == 0 || !is_tracked(fileno(f))) return REAL(fwrite)(buf, size, count, f);
    const ssize_t k = allowed(fileno(f), size * count);
    if (k < 0) {
        mark_stream_error(f);
        return 0;
    }
    const size_t whole = (size_t)k / size;
    const size_t w = REAL(fwrite)(buf, size, whole, f);
    if (whole < count) {
        refuse(fileno(f));
        mark_stream_error(f);
    }
    return w;
}

int fflush(FILE* f) {
    if (f != NULL && is_refused(fileno(f))) {
        REAL(fflush)(f);
        mark_stream_error(f);
        errno = fail_errno;
        return EOF;
    }
    return REAL(fflush)(f);
}

int fclose(FILE* f) {
    const int fd = f == NULL ? -1 : fileno(f);
    const int refused = is_refused(fd);
    if (fd >= 0 && fd < max_fd) fd_state[fd] = 0;
    const int r = REAL(fclose)(f);
    if (refused) {
        errno = fail_errno;
        return EOF;
    }
    return r;
}

int fsync(int fd) {
    if (is_tracked(fd) && bytes_left <= 0) {
        refuse(fd);
        return -1;
    }
    return REAL(fsync)(fd);
}

int fdatasync(int fd) {
    if (is_tracked(fd) && bytes_left <= 0) {
        refuse(fd);
        return -1;
    }
    return REAL(fdatasync)(fd);
}

int close(int fd) {
    const int refused = is_refused(fd);
    if (fd >= 0 && fd < max_fd) fd_state[fd] = 0;
    const int r = REAL(close)(fd);
    if (refused) {
        errno = fail_errno;
        return -1;
    }
    return r;
}

/* The report file's line; also at the program's exit. */
__attribute__((destructor)) static void report(void) {
    const int saved = errno;
    const char* path = getenv("WEP_FULL_DISK_REPORT");
    if (!is_active || path == NULL || path[0] == '\0') {
        errno = saved;
        return;
    }
    char text[96];
    const int n = snprintf(text, sizeof text, "taken %lld refused %lld\n", bytes_taken, calls_refused);
    const int fd = REAL(open)(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (REAL(write)(fd, text, (size_t)n) != n) {
    }
    REAL(close)(fd);
    errno = saved;
}
