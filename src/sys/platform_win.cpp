// The Windows half of platform.h. Names are UTF-8 inside the tool and wide
// at every system call, so that any file name works, not only those of the
// ANSI code page; files are opened in binary mode, as text mode would end a
// picture at its first 0x1A byte and turn the listing's CR LF into CR CR LF.
#include "platform.h"
#include "temp_name.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace platform {

namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], length);
  return wide;
}

std::string narrow(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

// The errno value for a Windows error code, so that messages read as they
// do on POSIX systems.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

int last_errno() { return errno_of(::GetLastError()); }

// What the open handle is: 0 and info, or the error. Pipes and devices
// have no file information; they are of the other kind.
int describe_handle(HANDLE handle, file_info& info) {
  info = file_info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION about;
  if (!::GetFileInformationByHandle(handle, &about)) return last_errno();
  info.identity.volume = about.dwVolumeSerialNumber;
  info.identity.file = (std::uint64_t{about.nFileIndexHigh} << 32) | about.nFileIndexLow;
  info.kind = about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? file_kind::directory
                                                                : file_kind::regular;
  info.size = static_cast<std::int64_t>((std::uint64_t{about.nFileSizeHigh} << 32) |
                                        about.nFileSizeLow);
  return 0;
}

// The temporary file's name, for the console handler: an interrupted run
// must not leave it behind. The handler runs on a thread of its own, so the
// file and its record are made and removed under the lock, which the handler
// takes too: it never sees a half-written name nor a file not yet recorded.
wchar_t pending_temp[32768];
SRWLOCK pending_lock = SRWLOCK_INIT;

class pending_held {
 public:
  pending_held() { ::AcquireSRWLockExclusive(&pending_lock); }
  pending_held(const pending_held&) = delete;
  pending_held& operator=(const pending_held&) = delete;
  ~pending_held() { ::ReleaseSRWLockExclusive(&pending_lock); }
};

// Runs when Ctrl+C or Ctrl+Break is pressed or the console is closed. The
// file is open, but shared for deletion, so it goes when the process ends.
// The process ends here, as Windows' default handler would end it and with
// its exit code (wine's default handler would exit with 0).
BOOL WINAPI remove_pending_temp(DWORD event) {
  (void)event;
  ::AcquireSRWLockExclusive(&pending_lock);
  if (pending_temp[0] != L'\0') ::DeleteFileW(pending_temp);
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

std::string error_text(int error) { return std::strerror(error); }

input_file::~input_file() {
  if (fd_ >= 0) ::_close(fd_);
}

// Opening never waits on Windows. Backup semantics let a directory be
// opened too, so that it is refused as on POSIX systems rather than failing.
int input_file::open(const std::string& name, file_info& info) {
  const HANDLE handle = ::CreateFileW(
      widen(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_errno();
  fd_ = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd_ < 0) {
    ::CloseHandle(handle);
    return EMFILE;
  }
  return describe_handle(handle, info);
}

int input_file::read_past_end(bool& more) {
  unsigned char byte;
  const int got = ::_read(fd_, &byte, 1);
  if (got < 0) return errno;
  more = got > 0;
  return 0;
}

// The file was opened for a sequential scan already.
void input_file::advise_sequential() {}

output_directory::~output_directory() = default;

// Names in the directory are joined to its path, which may come with or
// without its last separator, as on POSIX.
int output_directory::open(const std::string& directory) {
  path_ = directory;
  if (!path_.empty() && file_name_start(path_) != path_.size()) path_ += '\\';
  return 0;
}

// Opened with no access at all, only to ask what the entry is; backup
// semantics let a directory be opened too. Links are followed.
int output_directory::describe(const std::string& name, file_info& info) const {
  const HANDLE handle = ::CreateFileW(
      widen(path_ + name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_errno();
  const int error = describe_handle(handle, info);
  ::CloseHandle(handle);
  return error;
}

// CREATE_NEW fails on a name that is taken, so a new name is tried then.
temp_output::temp_output(const output_directory& directory, const std::string& target,
                         const char* prefix)
    : directory_(directory), target_(directory.path_ + target) {
  if (std::strlen(prefix) > MAX_TEMP_PREFIX) {
    error_ = ENAMETOOLONG;
    return;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char file[MAX_TEMP_PREFIX + TEMP_LETTERS + 1];
    make_temp_name(file, prefix, temp_seed(::GetCurrentProcessId(), attempt));
    name_ = directory.path_ + file;
    const std::wstring wide = widen(name_);
    if (wide.size() >= sizeof pending_temp / sizeof pending_temp[0]) {
      error_ = ENAMETOOLONG;
      return;
    }
    const pending_held held;
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      error_ = errno_of(error);
      return;
    }
    std::wmemcpy(pending_temp, wide.c_str(), wide.size() + 1);
    created_ = true;
    fd_ = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
      ::CloseHandle(handle);
      error_ = EMFILE;
    }
    return;
  }
  error_ = EEXIST;
}

temp_output::~temp_output() {
  if (fd_ >= 0) ::_close(fd_);
  const pending_held held;
  if (created_ && !committed_) ::DeleteFileW(widen(name_).c_str());
  pending_temp[0] = L'\0';
}

// The file has the attributes of any new file already. Every step is
// checked, the close included, as a full disk may show itself only there.
// MoveFileExW replaces an existing output, where rename would refuse.
int temp_output::commit() {
  const int fd = fd_;
  fd_ = -1;
  if (::_close(fd) != 0) return errno;
  if (!::MoveFileExW(widen(name_).c_str(), widen(target_).c_str(), MOVEFILE_REPLACE_EXISTING))
    return last_errno();
  committed_ = true;
  return 0;
}

void install_interrupt_cleanup() { ::SetConsoleCtrlHandler(remove_pending_temp, TRUE); }

// The file is open, but shared for deletion: it goes when the process ends.
void discard_temp_now() {
  const pending_held held;
  if (pending_temp[0] != L'\0') ::DeleteFileW(pending_temp);
  pending_temp[0] = L'\0';
}

// The Windows heap keeps the memory a run frees of its own accord.
void keep_freed_memory() {}

}  // namespace platform

// main.cpp's main under another name (see there): wmain takes the arguments
// as UTF-16, whatever the code page, and hands them on in UTF-8.
int platform_main(int argc, char** argv);

int wmain(int argc, wchar_t** wargv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(platform::narrow(wargv[i]));
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return platform_main(argc, argv.data());
}
