// Runs the real tools for cgapcx's tool tests, on POSIX.
#ifndef CGAPCX_RUN_TOOL_H
#define CGAPCX_RUN_TOOL_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

struct run_result {
  int status;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
  int signal = 0;  // the signal that ended the process, or 0
};

// Runs a binary in cwd, its output captured in files beside cwd. A hung run
// is ended by SIGALRM after 20 s, which fails the test instead of holding up
// the suite. A file-size limit stands for a full disk, as far as the tool can
// tell (SIGXFSZ is ignored, so writes past it fail); an address-space limit
// makes memory run out.
inline run_result run(const char* binary, const std::filesystem::path& cwd,
                      const std::vector<std::string>& args,
                      rlim_t file_size_limit = RLIM_INFINITY,
                      rlim_t address_space = RLIM_INFINITY) {
  const std::filesystem::path out_path = cwd.string() + ".stdout",
                              err_path = cwd.string() + ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const int out = ::open(out_path.c_str(), flags, 0600);
    const int err = ::open(err_path.c_str(), flags, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0)
      ::_exit(127);
    ::alarm(20);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{file_size_limit, file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const rlimit memory{address_space, address_space};
    ::setrlimit(RLIMIT_AS, &memory);
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary, argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  run_result r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, read_file(out_path),
               read_file(err_path), WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0};
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return r;
}

#endif
