// A fault-injection shim for the tools' error paths, loaded with LD_PRELOAD
// into the tests' dynamically linked copies of them (pcxarray_dynamic and
// cgapcx_dynamic; the tools themselves are static, and a static program has
// no LD_PRELOAD).
//
// PCXARRAY_FAULT holds items separated by commas:
//   CALL:N:ERRNO  the Nth call (from 1) of CALL fails with errno ERRNO
//   short-read:N  every read returns at most N bytes
//   short-write:N every write writes at most N bytes
//   size:N        fstat gives every regular file the size N
//   dev:N         fstatat gives every file the device number N
//   noise:1       every call that succeeds leaves errno at ENOTTY, as a
//                 successful call may; the tool must not look at it then
// CALL is one of open, fstat, fcntl, read, write, close, fchmod, openat,
// fstatat, renameat, unlinkat, malloc; open counts open and open64
// together, and so on. Calls that the C library or the loader make inside
// themselves are not seen, only the tool's own, except for malloc, which
// the C library calls through its public name too.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

enum call { c_open, c_fstat, c_fcntl, c_read, c_write, c_close, c_fchmod, c_openat, c_fstatat,
            c_renameat, c_unlinkat, c_malloc, call_count };
const char* const call_names[call_count] = {"open",  "fstat",  "fcntl",   "read",
                                            "write", "close",  "fchmod",  "openat",
                                            "fstatat", "renameat", "unlinkat", "malloc"};

struct fault {
  long nth = 0;  // 0: none
  int error = 0;
};

struct config {
  bool loaded = false;
  fault faults[call_count];
  long calls[call_count] = {};
  long short_read = 0;
  long short_write = 0;
  long long size = -1;
  long long dev = -1;
  bool noise = false;
};

config& settings() {
  static config c;
  if (!c.loaded) {
    c.loaded = true;
    const char* rest = std::getenv("PCXARRAY_FAULT");
    while (rest != nullptr && *rest != '\0') {
      const char* end = std::strchr(rest, ',');
      const std::size_t len = end ? static_cast<std::size_t>(end - rest) : std::strlen(rest);
      char item[64] = {};
      std::memcpy(item, rest, len < sizeof item - 1 ? len : sizeof item - 1);
      char* first = std::strchr(item, ':');
      if (first != nullptr) {
        *first++ = '\0';
        if (std::strcmp(item, "short-read") == 0) {
          c.short_read = std::atol(first);
        } else if (std::strcmp(item, "short-write") == 0) {
          c.short_write = std::atol(first);
        } else if (std::strcmp(item, "size") == 0) {
          c.size = std::atoll(first);
        } else if (std::strcmp(item, "dev") == 0) {
          c.dev = std::atoll(first);
        } else if (std::strcmp(item, "noise") == 0) {
          c.noise = std::atoi(first) != 0;
        } else {
          char* second = std::strchr(first, ':');
          for (int k = 0; k < call_count && second != nullptr; ++k) {
            if (std::strcmp(item, call_names[k]) == 0) {
              c.faults[k].nth = std::atol(first);
              c.faults[k].error = std::atoi(second + 1);
            }
          }
        }
      }
      rest = end ? end + 1 : nullptr;
    }
  }
  return c;
}

// True when this call is to fail; errno is set then.
bool fails(call k) {
  config& c = settings();
  const long n = ++c.calls[k];
  if (c.faults[k].nth != n) return false;
  errno = c.faults[k].error;
  return true;
}

// A call's result, with errno made noise when it succeeded and asked to.
template <typename R>
R done(R result) {
  if (result >= 0 && settings().noise) errno = ENOTTY;
  return result;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int sized(int result, struct stat* st) {
  if (result == 0 && settings().size >= 0 && S_ISREG(st->st_mode))
    st->st_size = static_cast<off_t>(settings().size);
  return done(result);
}

int on_device(int result, struct stat* st) {
  if (result == 0 && settings().dev >= 0) st->st_dev = static_cast<dev_t>(settings().dev);
  return done(result);
}

}  // namespace

// The mode that open and openat take after flags, only when they create.
#define SHIM_MODE_AFTER_FLAGS                              \
  mode_t mode = 0;                                         \
  if (flags & (O_CREAT | O_TMPFILE)) {                     \
    va_list ap;                                            \
    va_start(ap, flags);                                   \
    mode = static_cast<mode_t>(va_arg(ap, unsigned));      \
    va_end(ap);                                            \
  }

#define SHIM_OPEN(name)                                                            \
  extern "C" int name(const char* path, int flags, ...) {                          \
    SHIM_MODE_AFTER_FLAGS                                                          \
    if (fails(c_open)) return -1;                                                  \
    return done(next<int (*)(const char*, int, ...)>(#name)(path, flags, mode));   \
  }
SHIM_OPEN(open)
SHIM_OPEN(open64)

#define SHIM_OPENAT(name)                                                                  \
  extern "C" int name(int dir, const char* path, int flags, ...) {                         \
    SHIM_MODE_AFTER_FLAGS                                                                  \
    if (fails(c_openat)) return -1;                                                        \
    return done(next<int (*)(int, const char*, int, ...)>(#name)(dir, path, flags, mode)); \
  }
SHIM_OPENAT(openat)
SHIM_OPENAT(openat64)

#define SHIM_FCNTL(name)                                                 \
  extern "C" int name(int fd, int cmd, ...) {                            \
    va_list ap;                                                          \
    va_start(ap, cmd);                                                   \
    const long arg = va_arg(ap, long);                                   \
    va_end(ap);                                                          \
    if (fails(c_fcntl)) return -1;                                       \
    return done(next<int (*)(int, int, ...)>(#name)(fd, cmd, arg));      \
  }
SHIM_FCNTL(fcntl)
SHIM_FCNTL(fcntl64)

#define SHIM_FSTAT(name, type)                                              \
  extern "C" int name(int fd, struct type* st) {                            \
    if (fails(c_fstat)) return -1;                                          \
    const int result = next<int (*)(int, struct type*)>(#name)(fd, st);     \
    return sized(result, reinterpret_cast<struct stat*>(st));               \
  }
SHIM_FSTAT(fstat, stat)
SHIM_FSTAT(fstat64, stat64)

#define SHIM_FSTATAT(name, type)                                                         \
  extern "C" int name(int dir, const char* path, struct type* st, int flags) {           \
    if (fails(c_fstatat)) return -1;                                                     \
    const int result =                                                                   \
        next<int (*)(int, const char*, struct type*, int)>(#name)(dir, path, st, flags); \
    return on_device(result, reinterpret_cast<struct stat*>(st));                        \
  }
SHIM_FSTATAT(fstatat, stat)
SHIM_FSTATAT(fstatat64, stat64)

extern "C" ssize_t read(int fd, void* buf, size_t n) {
  if (fails(c_read)) return -1;
  const long most = settings().short_read;
  if (most > 0 && n > static_cast<size_t>(most)) n = static_cast<size_t>(most);
  return done(next<ssize_t (*)(int, void*, size_t)>("read")(fd, buf, n));
}

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  if (fails(c_write)) return -1;
  const long most = settings().short_write;
  if (most > 0 && n > static_cast<size_t>(most)) n = static_cast<size_t>(most);
  return done(next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, n));
}

// A failed close still closes, as on Linux.
extern "C" int close(int fd) {
  const bool fail = fails(c_close);
  const int saved = errno;
  const int result = next<int (*)(int)>("close")(fd);
  if (!fail) return done(result);
  errno = saved;
  return -1;
}

extern "C" int fchmod(int fd, mode_t mode) {
  if (fails(c_fchmod)) return -1;
  return done(next<int (*)(int, mode_t)>("fchmod")(fd, mode));
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (fails(c_renameat)) return -1;
  return done(next<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from,
                                                                          to_dir, to));
}

extern "C" int unlinkat(int dir, const char* path, int flags) {
  if (fails(c_unlinkat)) return -1;
  return done(next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags));
}

// A sanitizer's runtime has a malloc of its own, which this would bypass.
#ifndef __SANITIZE_ADDRESS__
extern "C" void* __libc_malloc(size_t n);

extern "C" void* malloc(size_t n) {
  if (fails(c_malloc)) return nullptr;
  return __libc_malloc(n);
}
#endif
