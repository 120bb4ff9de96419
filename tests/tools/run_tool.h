// Runs the real tools for the tool tests, on POSIX: in a directory, with
// limits, signals, a fault shim or ptrace as a test asks, its standard
// output and error captured.
#ifndef TESTS_RUN_TOOL_H
#define TESTS_RUN_TOOL_H

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

struct run_result {
  int status;  // exit status, or -1 when the process did not exit normally
  int signal;  // the signal that ended the process, or 0
  std::string out;
  std::string err;
};

struct run_options {
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t open_files = RLIM_INFINITY;
  rlim_t address_space = RLIM_INFINITY;
  mode_t umask = 022;
  bool ignore_sigxfsz = true;
  std::string fault;                 // PCXARRAY_FAULT for the shim; runs the dynamic copy
  std::vector<int> ignored_signals;  // set to SIG_IGN before the tool starts
  bool close_stdin = false;
  bool stderr_to_closed_pipe = false;
  bool as_nobody = false;  // run as user and group 65534
  std::string root;        // chroot here first (needs root and the static binary)
  bool traced = false;     // stop at exec, for trace_until
  unsigned alarm_seconds = 0;  // SIGALRM ends a hung run after this long (0: never)
};

constexpr uid_t NOBODY = 65534;

// Where a run's standard output and error go: beside the test directory, so
// that they are not among its entries.
inline fs::path capture_path(const fs::path& cwd, const char* stream) {
  return cwd.parent_path() / (cwd.filename().string() + "." + stream);
}

// Starts binary in cwd, as options say; with a fault, the shim is preloaded
// into it (it must then be a dynamically linked copy of a tool).
inline pid_t start_tool(const char* binary, const fs::path& cwd,
                        const std::vector<std::string>& args, const run_options& options) {
  const bool shimmed = !options.fault.empty();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const int out = ::open(capture_path(cwd, "stdout").c_str(), flags, 0600);
    const int err = ::open(capture_path(cwd, "stderr").c_str(), flags, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0)
      ::_exit(127);
    if (options.stderr_to_closed_pipe) {
      int ends[2];
      if (::pipe(ends) != 0 || ::dup2(ends[1], 2) < 0) ::_exit(127);
      ::close(ends[0]);
    }
    const int program = ::open(binary, O_RDONLY | O_CLOEXEC);
    // Nothing but the standard streams goes into the tool.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != program) ::close(fd);
    if (options.close_stdin) ::close(0);
    if (options.alarm_seconds != 0) ::alarm(options.alarm_seconds);
    ::umask(options.umask);
    // A full disk, as far as the tool can tell.
    ::signal(SIGXFSZ, options.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
    // What the test's own parent ignored (a shell ignores SIGINT and SIGQUIT
    // for a background job) is not passed on, only what the test asks for.
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                          SIGVTALRM, SIGPROF, SIGXCPU})
      ::signal(sig, SIG_DFL);
    for (const int sig : options.ignored_signals) ::signal(sig, SIG_IGN);
    const rlimit size{options.file_size_limit, options.file_size_limit};
    const rlimit files{options.open_files, options.open_files};
    const rlimit memory{options.address_space, options.address_space};
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::setrlimit(RLIMIT_AS, &memory);
    if (!options.root.empty() && (::chroot(options.root.c_str()) != 0 || ::chdir("/") != 0))
      ::_exit(127);
    if (options.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
      ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string preload = std::string("LD_PRELOAD=") + PCXARRAY_FAULT_SHIM;
    std::string fault = "PCXARRAY_FAULT=" + options.fault;
    // A sanitizer build's runtime would refuse to come after the shim.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    std::string asan = std::string("ASAN_OPTIONS=") + (asan_options ? asan_options : "") +
                       ":verify_asan_link_order=0";
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (!shimmed || std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.push_back(*e);
    if (shimmed) {
      env.push_back(&preload[0]);
      env.push_back(&fault[0]);
      env.push_back(&asan[0]);
    }
    env.push_back(nullptr);
    if (options.traced) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::fexecve(program, argv.data(), env.data());
    ::_exit(127);
  }
  if (options.traced) {
    // The child stops with SIGTRAP once it has exec'd.
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  }
  return pid;
}

inline run_result finish_tool(const fs::path& cwd, pid_t pid) {
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  run_result r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1,
               WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0,
               read_file(capture_path(cwd, "stdout")),
               read_file(capture_path(cwd, "stderr"))};
  fs::remove(capture_path(cwd, "stdout"));
  fs::remove(capture_path(cwd, "stderr"));
  return r;
}

inline run_result run(const char* binary, const fs::path& cwd,
                      const std::vector<std::string>& args, const run_options& options) {
  return finish_tool(cwd, start_tool(binary, cwd, args, options));
}

// A plain run, ended by SIGALRM after 20 s if it hangs, which fails the test
// instead of holding up the suite; a file-size limit stands for a full disk,
// an address-space limit makes memory run out.
inline run_result run(const char* binary, const fs::path& cwd,
                      const std::vector<std::string>& args,
                      rlim_t file_size_limit = RLIM_INFINITY,
                      rlim_t address_space = RLIM_INFINITY) {
  run_options options;
  options.file_size_limit = file_size_limit;
  options.address_space = address_space;
  options.alarm_seconds = 20;
  return run(binary, cwd, args, options);
}

#endif
