// The POSIX half of platform.h.
#include "platform.h"
#include "temp_name.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

// The signals that end a run and that a user or the system can send; each
// removes the temporary file before the run ends as the signal would end it.
// SIGPIPE is among them: it can come only from standard error, and a
// message is printed only once the temporary file is gone, but a failure is
// never to leave the file behind. SIGKILL cannot be caught (and SIGSTOP only
// stops); the README says what is left then.
constexpr int cleanup_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

// The temporary file, for the signal handler: its directory and its name,
// which has a fixed length. Set and cleared with the signals blocked, so the
// handler never sees a half-made record or a file that is not there yet.
int pending_directory = -1;
char pending_name[32];

sigset_t cleanup_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : cleanup_signals) sigaddset(&set, sig);
  return set;
}

// Holds the cleanup signals back for its lifetime, so that the file and its
// record come and go together.
class signals_held {
 public:
  signals_held() {
    const sigset_t set = cleanup_set();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  ~signals_held() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Installed with SA_RESETHAND, so raising the signal again ends the process
// the way the signal would have, once the handler returns.
extern "C" void remove_pending_temp(int sig) {
  const int saved = errno;
  discard_temp_now();
  ::raise(sig);
  errno = saved;
}

file_info info_of(const struct stat& st) {
  file_info info;
  info.identity.volume = static_cast<std::uint64_t>(st.st_dev);
  info.identity.file = static_cast<std::uint64_t>(st.st_ino);
  info.kind = S_ISREG(st.st_mode)   ? file_kind::regular
              : S_ISDIR(st.st_mode) ? file_kind::directory
                                    : file_kind::other;
  info.size = static_cast<std::int64_t>(st.st_size);
  return info;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string error_text(int error) { return std::strerror(error); }

input_file::~input_file() {
  if (fd_ >= 0) ::close(fd_);
}

// Opened without blocking, so that a FIFO with no writer or a device cannot
// hold the run up; the flag is cleared only for a regular file, the one kind
// that is read from.
int input_file::open(const std::string& name, file_info& info) {
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) return errno;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno;
  info = info_of(st);
  if (info.kind == file_kind::regular) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  }
  return 0;
}

int input_file::read_past_end(bool& more) {
  unsigned char byte;
  for (;;) {
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    more = got > 0;
    return 0;
  }
}

void input_file::advise_sequential() { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

output_directory::~output_directory() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// Opened to look up and make names in, so that renaming the directory, or
// one above it, during a run moves the run's files along with it.
int output_directory::open(const std::string& directory) {
#ifdef O_PATH
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), flags);
  if (fd < 0) return errno;
  handle_ = fd;
  return 0;
}

int output_directory::describe(const std::string& name, file_info& info) const {
  struct stat st;
  if (::fstatat(static_cast<int>(handle_), name.c_str(), &st, 0) != 0) return errno;
  info = info_of(st);
  return 0;
}

// The file is made 0600; commit gives it what a newly created file gets.
temp_output::temp_output(const output_directory& directory, const std::string& target,
                         const char* prefix)
    : directory_(directory), target_(target) {
  static_assert(MAX_TEMP_PREFIX + TEMP_LETTERS < sizeof pending_name, "the record holds the name");
  if (std::strlen(prefix) > MAX_TEMP_PREFIX) {
    error_ = ENAMETOOLONG;
    return;
  }
  const int dir = static_cast<int>(directory.handle_);
  char name[sizeof pending_name] = {};
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    make_temp_name(name, prefix, temp_seed(static_cast<unsigned long long>(::getpid()), attempt));
    const signals_held held;
    fd_ = ::openat(dir, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ >= 0) {
      pending_directory = dir;
      std::memcpy(pending_name, name, sizeof name);
      name_ = name;
      created_ = true;
      return;
    }
    error_ = errno;
    if (error_ != EEXIST) return;
  }
}

temp_output::~temp_output() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !committed_) {
    const signals_held held;
    ::unlinkat(static_cast<int>(directory_.handle_), name_.c_str(), 0);
    pending_name[0] = '\0';
  }
}

// Every step is checked, the close included, as a full disk may show itself
// only there. The file is not synced before the rename: README.md says why.
int temp_output::commit() {
  if (::fchmod(fd_, new_file_mode()) != 0) return errno;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return errno;
  const int dir = static_cast<int>(directory_.handle_);
  const signals_held held;
  if (::renameat(dir, name_.c_str(), dir, target_.c_str()) != 0) return errno;
  committed_ = true;
  pending_name[0] = '\0';
  return 0;
}

void discard_temp_now() {
  if (pending_name[0] != '\0') ::unlinkat(pending_directory, pending_name, 0);
  pending_name[0] = '\0';
}

void install_interrupt_cleanup() {
  // A file-size limit should end in a message and a removed temporary file,
  // not in a kill by SIGXFSZ.
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction cleanup {};
  cleanup.sa_handler = remove_pending_temp;
  cleanup.sa_flags = static_cast<int>(SA_RESETHAND);
  cleanup.sa_mask = cleanup_set();
  // A signal that was ignored when the run started (nohup, or a shell
  // running the tool in the background) stays ignored. The handler goes in
  // first and back out if so, one call for the usual case; the signals are
  // held meanwhile, and giving an ignored one back its SIG_IGN drops any of
  // it that came in between.
  const signals_held held;
  for (const int sig : cleanup_signals) {
    struct sigaction old {};
    if (::sigaction(sig, &cleanup, &old) == 0 && old.sa_handler == SIG_IGN)
      ::sigaction(sig, &old, nullptr);
  }
}

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Blocks up to the largest glibc allows come from the heap, and a freed
  // top of the heap stays until it passes 64 MiB. mallopt gives 0 when it
  // refuses a value; the run then goes on as the library's own settings
  // would have it, only slower.
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0) return;
  if (mallopt(M_TRIM_THRESHOLD, 64 << 20) == 0) return;
#endif
}

}  // namespace platform
