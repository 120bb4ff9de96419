// The real pcxarray binary, run in a temporary directory; for the faults
// that only a shim can cause, its dynamically linked copy with the shim
// tests/fault_shim.cpp preloaded; and for what must happen at one point of a
// run (a name swapped, a directory renamed, a signal), the binary stopped at
// that system call with ptrace, so that no test depends on timing.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "c_writer.h"
#include "listing_stream.h"
#include "printf_listing.h"
#include "run_tool.h"
#include "test_support.h"

namespace {


// pcxarray, or with a fault its dynamically linked copy.
pid_t start_tool(const fs::path& cwd, const std::vector<std::string>& args,
                 const run_options& options) {
  return start_tool(options.fault.empty() ? PCXARRAY_BINARY : PCXARRAY_DYNAMIC_BINARY, cwd, args,
                    options);
}

run_result run_tool(const fs::path& cwd, const std::vector<std::string>& args,
                    const run_options& options = {}) {
  return finish_tool(cwd, start_tool(cwd, args, options));
}

// A system call of a traced run, at its entry or its exit.
struct syscall_stop {
  bool entry;
  long number;
  std::uint64_t args[6];
};

// The NUL-terminated string at address in the traced process.
std::string traced_string(pid_t pid, std::uint64_t address) {
  char buffer[4096] = {};
  iovec local{buffer, sizeof buffer - 1};
  iovec remote{reinterpret_cast<void*>(address), sizeof buffer - 1};
  ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
  return buffer;
}

// Lets a run started with traced set go on from one system call stop to the
// next until at_stop returns true, and leaves it stopped there; false when
// the run ended first.
bool trace_until(pid_t pid, const std::function<bool(const syscall_stop&)>& at_stop) {
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(deliver)) != 0)
      return false;
    deliver = 0;
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid || !WIFSTOPPED(wstatus)) return false;
    if (WSTOPSIG(wstatus) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(wstatus);
      continue;
    }
    __ptrace_syscall_info info{};
    ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info);
    syscall_stop stop{info.op == PTRACE_SYSCALL_INFO_ENTRY, 0, {}};
    if (stop.entry) {
      stop.number = static_cast<long>(info.entry.nr);
      std::memcpy(stop.args, info.entry.args, sizeof stop.args);
    } else if (info.op != PTRACE_SYSCALL_INFO_EXIT) {
      continue;
    }
    if (at_stop(stop)) return true;
  }
}

// Stops a traced run where it first writes to its temporary file, the
// first write to a descriptor past the standard streams.
bool stop_at_first_write(pid_t pid) {
  return trace_until(pid, [](const syscall_stop& s) {
    return s.entry && s.number == SYS_write && s.args[0] > 2;
  });
}

// Stops a traced run just after its first open of path has returned.
bool stop_after_opening(pid_t pid, const std::string& path) {
  bool opening = false;
  return trace_until(pid, [&](const syscall_stop& s) {
    if (s.entry) {
      opening = (s.number == SYS_openat && traced_string(pid, s.args[1]) == path) ||
#ifdef SYS_open
                (s.number == SYS_open && traced_string(pid, s.args[0]) == path) ||
#endif
                false;
      return false;
    }
    return opening;
  });
}

// Lets a stopped traced run go on untraced.
void detach(pid_t pid) { ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr); }

// Waits for a run at most the given time; kills it and fails the test if it
// has not ended by then, so that a hang cannot hold up the suite.
run_result finish_within(const fs::path& cwd, pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0)
      break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "the run did not end within " << limit.count() << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return finish_tool(cwd, pid);
}

std::string expected_source(const std::string& symbol, const bytes& data) {
  return format_declarations(symbol, static_cast<std::int64_t>(data.size())) +
         printf_listing(data);
}

const bytes logo_data = {10, 193, 255};
const std::string logo_source =
    "int LOGO_SIZE = 3 ;\r\n\r\nunsigned char far LOGO[3]={\r\n 10, 193, 255};";

class tool_test : public temp_dir_test {
 protected:
  // Runs a conversion that must fail: exit 1, exactly one message line and
  // nothing else in the directory than before.
  void expect_failure(const std::vector<std::string>& args, const std::string& message,
                      const run_options& options = {}) {
    const auto before = entries();
    const run_result r = run_tool(dir, args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(entries(), before) << "a file was added or removed";
  }
};

TEST_F(tool_test, writes_the_source_beside_the_picture) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  const run_result r = run_tool(dir, {"LOGO.PCX"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
  EXPECT_EQ(entries(), (std::vector<std::string>{"LOGO.PCX", "LOGO.c"}));
}

TEST_F(tool_test, lists_a_full_screen_of_either_layout) {
  for (const bool wide : {false, true}) {
    bytes data(32000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
    write_file(dir / "SCREEN.PCX", picture(data, wide));
    ASSERT_EQ(run_tool(dir, {"SCREEN.PCX"}).status, 0);
    EXPECT_TRUE(read_file(dir / "SCREEN.c") == expected_source("SCREEN", data)) << wide;
  }
}

TEST_F(tool_test, other_argument_counts_do_nothing) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"LOGO.PCX", "LOGO.PCX"}}) {
    const run_result r = run_tool(dir, args);
    EXPECT_EQ(r.status, 0) << args.size();
    EXPECT_EQ(r.out + r.err, "") << args.size();
    EXPECT_EQ(entries(), std::vector<std::string>{"LOGO.PCX"}) << args.size();
  }
}

TEST_F(tool_test, refused_pictures_are_silent_and_change_nothing) {
  bytes refused = picture(logo_data);
  refused[65] = 4;
  write_file(dir / "PLANES.PCX", refused);
  write_file(dir / "PLANES.c", std::string("older output"));
  write_file(dir / "EMPTY.PCX", bytes{});
  for (const char* name : {"PLANES.PCX", "EMPTY.PCX", "MISSING.PCX", "."}) {
    const run_result r = run_tool(dir, {name});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out + r.err, "") << name;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"EMPTY.PCX", "PLANES.PCX", "PLANES.c"}));
  EXPECT_EQ(read_file(dir / "PLANES.c"), "older output");
}

TEST_F(tool_test, replaces_an_older_output_whole) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  write_file(dir / "LOGO.c", std::string(10000, 'x'));
  ASSERT_EQ(run_tool(dir, {"LOGO.PCX"}).status, 0);
  EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
}

TEST_F(tool_test, short_accepted_files_declare_no_data) {
  for (const std::size_t size : {68, 127, 128}) {
    bytes h = valid_header();
    h.resize(size);
    write_file(dir / "BARE.PCX", h);
    ASSERT_EQ(run_tool(dir, {"BARE.PCX"}).status, 0) << size;
    EXPECT_EQ(read_file(dir / "BARE.c"),
              "int BARE_SIZE = 0 ;\r\n\r\nunsigned char far BARE[0]={\r\n};")
        << size;
  }
}

TEST_F(tool_test, names_the_output_and_the_symbols_after_the_picture) {
  fs::create_directories(dir / "sub" / "dir.d");
  const struct {
    const char* argument;
    const char* output;
    const char* symbol;
  } cases[] = {
      {"TITLE.PCX", "TITLE.c", "TITLE"},
      {"A.B.PCX", "A.c", "A"},
      {"LOGO", "LOGO.c", "LOGO"},
      {".hidden.pcx", ".hidden.c", "_hidden"},
      {"MY PIC.PCX", "MY.c", "MY"},
      {"my-pic.pcx", "my-pic.c", "my_pic"},
      {"9lives.pcx", "9lives.c", "_9lives"},
      {"a\\b.pcx", "a\\b.c", "a_b"},
      {"sub/dir.d/LOGO.PCX", "sub/dir.d/LOGO.c", "LOGO"},
      {"./sub/PIC.PCX", "sub/PIC.c", "PIC"},
      {"sub/../9.pcx", "9.c", "_9"},
      {"sub/.hidden.pcx", "sub/.hidden.c", "_hidden"},
      {"0start.pcx", "0start.c", "_0start"},
      {"8.pcx", "8.c", "_8"},
      {"Zz09.pcx", "Zz09.c", "Zz09"},
      {"a`{|}~b.pcx", "a`{|}~b.c", "a_____b"},
      {"...", "....c", "___"},
      {"  ", "  .c", "__"},
  };
  for (const auto& c : cases) {
    write_file(dir / c.argument, picture(logo_data));
    const run_result r = run_tool(dir, {c.argument});
    EXPECT_EQ(r.status, 0) << c.argument;
    EXPECT_EQ(read_file(dir / c.output), expected_source(c.symbol, logo_data)) << c.argument;
    fs::remove(dir / c.output);
  }
}

TEST_F(tool_test, takes_an_absolute_path_and_long_names) {
  const std::string long_name(200, 'n');
  fs::create_directories(dir / long_name);
  const fs::path picture_path = dir / long_name / (long_name + ".pcx");
  write_file(picture_path, picture(logo_data));
  ASSERT_EQ(run_tool(dir, {picture_path.string()}).status, 0);
  EXPECT_EQ(read_file(dir / long_name / (long_name + ".c")),
            expected_source(long_name, logo_data));
}

TEST_F(tool_test, never_overwrites_the_picture) {
  const bytes pic = picture(logo_data);
  write_file(dir / "X.c", pic);
  expect_failure({"X.c"}, "pcxarray: X.c: output would overwrite the picture");
  EXPECT_EQ(read_file(dir / "X.c"), std::string(pic.begin(), pic.end()));

  write_file(dir / "LOGO.PCX", pic);
  fs::create_symlink("LOGO.PCX", dir / "LOGO.c");
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: output would overwrite the picture");
  EXPECT_TRUE(fs::is_symlink(dir / "LOGO.c"));
  fs::remove(dir / "LOGO.c");

  fs::create_hard_link(dir / "LOGO.PCX", dir / "LOGO.c");
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: output would overwrite the picture");
  EXPECT_EQ(read_file(dir / "LOGO.PCX"), std::string(pic.begin(), pic.end()));
  EXPECT_EQ(fs::hard_link_count(dir / "LOGO.PCX"), 2u);
}

TEST_F(tool_test, reports_an_output_name_taken_by_a_directory) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  fs::create_directory(dir / "LOGO.c");
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: Is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "LOGO.c"));
}

TEST_F(tool_test, a_full_disk_keeps_the_older_output) {
  write_file(dir / "LOGO.PCX", picture(bytes(4000, 0x55)));
  write_file(dir / "LOGO.c", std::string("older output"));
  // The tool ignores SIGXFSZ itself, so a limit is a failed write either way.
  for (const bool ignored : {true, false}) {
    run_options small;
    small.file_size_limit = 4096;
    small.ignore_sigxfsz = ignored;
    expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: File too large", small);
    EXPECT_EQ(read_file(dir / "LOGO.c"), "older output");
  }
}

TEST_F(tool_test, output_gets_the_permissions_of_a_new_file) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
    run_options options;
    options.umask = mask;
    ASSERT_EQ(run_tool(dir, {"LOGO.PCX"}, options).status, 0);
    EXPECT_EQ(fs::status(dir / "LOGO.c").permissions(),
              static_cast<fs::perms>(0666 & ~mask))
        << std::oct << mask;
  }
}

// The same run with a traced tool: it is stopped at its first write to the
// temporary file, then let go. What the test does in between is the point.
class traced_run {
 public:
  traced_run(const fs::path& cwd, const std::vector<std::string>& args, run_options options = {})
      : cwd_(cwd) {
    options.traced = true;
    pid_ = start_tool(cwd, args, options);
  }
  bool stop_at_first_write() { return ::stop_at_first_write(pid_); }
  bool stop_after_opening(const std::string& path) { return ::stop_after_opening(pid_, path); }
  pid_t pid() const { return pid_; }
  run_result finish() {
    detach(pid_);
    return finish_tool(cwd_, pid_);
  }

 private:
  fs::path cwd_;
  pid_t pid_;
};

const bytes screen_data = [] {
  bytes data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 % 256);
  return data;
}();

bytes refused_picture(const bytes& data) {
  bytes p = picture(data);
  p[65] = 4;
  return p;
}

// Fault 1: the file that was checked is the file that is converted.
TEST_F(tool_test, converts_the_file_it_checked_when_the_name_is_swapped) {
  const bytes good = picture(logo_data);
  const bytes bad = refused_picture(bytes(50, 7));
  const struct {
    const char* what;
    bytes first;
    bytes swapped_in;
    bool written;
  } cases[] = {{"an unchecked file swapped in after the check", good, bad, true},
               {"a good file swapped in after a refusal", bad, good, false}};
  for (const auto& c : cases) {
    write_file(dir / "PIC.PCX", c.first);
    write_file(dir / "NEXT.PCX", c.swapped_in);
    traced_run run(dir, {"PIC.PCX"});
    ASSERT_TRUE(run.stop_after_opening("PIC.PCX")) << c.what;
    fs::rename(dir / "NEXT.PCX", dir / "PIC.PCX");
    const run_result r = run.finish();
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    if (c.written)
      EXPECT_EQ(read_file(dir / "PIC.c"), expected_source("PIC", logo_data)) << c.what;
    else
      EXPECT_FALSE(fs::exists(dir / "PIC.c")) << c.what;
    fs::remove(dir / "PIC.c");
  }
}

// Fault 2: anything but a regular file is refused unread, at once.
TEST_F(tool_test, refuses_fifos_and_devices_without_waiting) {
  const bytes header = valid_header();
  const struct {
    const char* what;
    bool writer;
    std::size_t sent;  // bytes the writer sends, and then it stays open
  } cases[] = {{"a FIFO with no writer", false, 0},
               {"a FIFO whose writer sends a passing header", true, header.size()},
               {"a FIFO whose writer sends 100 bytes", true, 100}};
  for (const auto& c : cases) {
    ASSERT_EQ(::mkfifo((dir / "PIPE.PCX").c_str(), 0600), 0);
    int writer = -1;
    if (c.writer) {
      // Read and write, so that the open does not wait for a reader.
      writer = ::open((dir / "PIPE.PCX").c_str(), O_RDWR | O_NONBLOCK);
      ASSERT_EQ(::write(writer, header.data(), c.sent), static_cast<ssize_t>(c.sent));
    }
    const run_result r = finish_within(dir, start_tool(dir, {"PIPE.PCX"}, {}),
                                       std::chrono::seconds(20));
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out + r.err, "") << c.what;
    EXPECT_EQ(entries(), std::vector<std::string>{"PIPE.PCX"}) << c.what;
    if (writer >= 0) {
      // The tool took none of the writer's bytes.
      char buffer[256];
      EXPECT_EQ(::read(writer, buffer, sizeof buffer), static_cast<ssize_t>(c.sent)) << c.what;
      ::close(writer);
    }
    fs::remove(dir / "PIPE.PCX");
  }
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    fs::create_symlink(device, dir / "DEV.PCX");
    const run_result r = finish_within(dir, start_tool(dir, {"DEV.PCX"}, {}),
                                       std::chrono::seconds(20));
    EXPECT_EQ(r.status, 0) << device;
    EXPECT_EQ(r.out + r.err, "") << device;
    EXPECT_EQ(entries(), std::vector<std::string>{"DEV.PCX"}) << device;
    fs::remove(dir / "DEV.PCX");
  }
}

// Fault 3: the temporary file is gone before the message, even when writing
// the message kills the run.
TEST_F(tool_test, a_full_disk_with_standard_error_a_closed_pipe_leaves_no_temporary_file) {
  write_file(dir / "LOGO.PCX", picture(bytes(4000, 0x55)));
  write_file(dir / "LOGO.c", std::string("older output"));
  run_options options;
  options.file_size_limit = 4096;
  options.stderr_to_closed_pipe = true;
  const auto before = entries();
  const run_result r = run_tool(dir, {"LOGO.PCX"}, options);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file(dir / "LOGO.c"), "older output");
}

const int terminating_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

// Each signal that ends a run removes the temporary file first. The run is
// stopped at its first write, when the file is certainly there.
TEST_F(tool_test, an_interrupted_run_leaves_no_temporary_file) {
  write_file(dir / "BIG.PCX", picture(screen_data));
  write_file(dir / "BIG.c", std::string("older output"));
  const auto before = entries();
  for (const int sig : terminating_signals) {
    traced_run run(dir, {"BIG.PCX"});
    ASSERT_TRUE(run.stop_at_first_write()) << strsignal(sig);
    EXPECT_EQ(entries().size(), before.size() + 1) << "no temporary file; " << strsignal(sig);
    ::kill(run.pid(), sig);
    const run_result r = run.finish();
    EXPECT_EQ(r.signal, sig) << strsignal(sig);
    EXPECT_EQ(entries(), before) << strsignal(sig);
    EXPECT_TRUE(read_file(dir / "BIG.c") == "older output") << strsignal(sig);
  }
}

// Fault 4: a signal ignored by the caller (nohup) stays ignored.
TEST_F(tool_test, signals_ignored_at_start_stay_ignored) {
  write_file(dir / "BIG.PCX", picture(screen_data));
  for (const int sig : terminating_signals) {
    run_options options;
    options.ignored_signals = {sig};
    traced_run run(dir, {"BIG.PCX"}, options);
    ASSERT_TRUE(run.stop_at_first_write()) << strsignal(sig);
    ::kill(run.pid(), sig);
    const run_result r = run.finish();
    EXPECT_EQ(r.status, 0) << strsignal(sig);
    EXPECT_TRUE(read_file(dir / "BIG.c") == expected_source("BIG", screen_data)) << strsignal(sig);
    fs::remove(dir / "BIG.c");
  }
}

// Fault 5: the run works in its directory, not by its path.
TEST_F(tool_test, a_directory_renamed_during_a_run_keeps_the_run_in_it) {
  for (const bool interrupted : {true, false}) {
    fs::create_directory(dir / "art");
    write_file(dir / "art" / "BIG.PCX", picture(screen_data));
    traced_run run(dir, {"art/BIG.PCX"});
    ASSERT_TRUE(run.stop_at_first_write());
    fs::rename(dir / "art", dir / "moved");
    if (interrupted) ::kill(run.pid(), SIGTERM);
    const run_result r = run.finish();
    if (interrupted) {
      EXPECT_EQ(r.signal, SIGTERM);
      EXPECT_EQ(entries(), std::vector<std::string>{"moved"});
      EXPECT_EQ(fs::directory_iterator(dir / "moved")->path().filename(), "BIG.PCX");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir / "moved"), {}), 1);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(read_file(dir / "moved" / "BIG.c") == expected_source("BIG", screen_data));
      EXPECT_EQ(entries(), std::vector<std::string>{"moved"});
      EXPECT_EQ(std::distance(fs::directory_iterator(dir / "moved"), {}), 2);
    }
    fs::remove_all(dir / "moved");
  }
}

TEST_F(tool_test, makes_the_temporary_file_beside_the_output) {
  fs::create_directories(dir / "a" / "b");
  write_file(dir / "a" / "b" / "BIG.PCX", picture(screen_data));
  traced_run run(dir, {"a/b/BIG.PCX"});
  ASSERT_TRUE(run.stop_at_first_write());
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir / "a" / "b"))
    beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  ASSERT_EQ(beside.size(), 2u);
  EXPECT_EQ(beside[0].substr(0, 10), ".pcxarray-");
  EXPECT_EQ(beside[0].size(), 16u);
  // Private until it is complete.
  EXPECT_EQ(fs::status(dir / "a" / "b" / beside[0]).permissions(), fs::perms(0600));
  EXPECT_EQ(beside[1], "BIG.PCX");
  EXPECT_EQ(entries(), std::vector<std::string>{"a"});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a"), {}), 1);
  EXPECT_EQ(run.finish().status, 0);
}

// The six letters differ from run to run; a name cut short by a stray NUL,
// or holding a byte from outside the letters, shows in some of 64 runs.
TEST_F(tool_test, temporary_names_hold_six_letters_or_digits) {
  write_file(dir / "BIG.PCX", picture(screen_data));
  for (int i = 0; i < 64; ++i) {
    traced_run run(dir, {"BIG.PCX"});
    ASSERT_TRUE(run.stop_at_first_write());
    std::string temp;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name != "BIG.PCX" && name != "BIG.c") temp = name;
    }
    ASSERT_EQ(run.finish().status, 0);
    ASSERT_EQ(temp.size(), 16u) << temp;
    EXPECT_EQ(temp.substr(0, 10), ".pcxarray-");
    for (const char c : temp.substr(10))
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) != 0) << temp;
  }
}

TEST_F(tool_test, messages_stay_on_one_line_whatever_the_name) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"line\nfeed.pcx", "line\\nfeed.pcx"},  {"tab\there.pcx", "tab\\there.pcx"},
               {"cr\r.pcx", "cr\\r.pcx"},               {"esc\x1b[2J.pcx", "esc\\x1b[2J.pcx"},
               {"del\x7f.pcx", "del\\x7f.pcx"},         {"back\\slash.pcx", "back\\\\slash.pcx"},
               {"\x01\x1f.pcx", "\\x01\\x1f.pcx"},      {"caf\xc3\xa9.pcx", "caf\xc3\xa9.pcx"},
               {"a space.pcx", "a space.pcx"},         {"~!\"#$%&'()*+,-:;<=>?@[]^`{|}", "~!\"#$%&'()*+,-:;<=>?@[]^`{|}"}};
  for (const auto& c : cases) {
    // A link to itself: it is there, and cannot be opened.
    fs::create_symlink(c.name, dir / c.name);
    expect_failure({c.name},
                   std::string("pcxarray: ") + c.shown + ": " + std::strerror(ELOOP));
    fs::remove(dir / c.name);
  }
  // A name longer than the message's buffer, escapes across its end.
  std::string long_dir, shown;
  for (int i = 0; i < 5; ++i) {
    long_dir += std::string(150, 'd') + "\t/";
    shown += std::string(150, 'd') + "\\t/";
  }
  long_dir.pop_back();
  shown.pop_back();
  fs::create_directories(dir / long_dir);
  fs::create_symlink("LOOP.PCX", dir / long_dir / "LOOP.PCX");
  expect_failure({long_dir + "/LOOP.PCX"},
                 "pcxarray: " + shown + "/LOOP.PCX: " + std::strerror(ELOOP));
}

// A picture that is there but cannot be opened is a failure, not a refusal;
// only a missing one is silent.
TEST_F(tool_test, a_picture_that_cannot_be_opened_is_a_failure) {
  fs::create_symlink("LOOP.PCX", dir / "LOOP.PCX");
  expect_failure({"LOOP.PCX"}, "pcxarray: LOOP.PCX: Too many levels of symbolic links");

  const std::string long_name(300, 'n');
  expect_failure({long_name + ".pcx"}, "pcxarray: " + long_name + ".pcx: File name too long");

  write_file(dir / "LOGO.PCX", picture(logo_data));
  run_options no_descriptor;
  if (PCXARRAY_STATIC_BINARY)
    no_descriptor.open_files = 3;  // just the standard streams
  else
    no_descriptor.fault = "open:1:" + std::to_string(EMFILE);  // the loader needs one
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.PCX: Too many open files", no_descriptor);

  run_options shimmed;
  shimmed.fault = "open:1:" + std::to_string(EACCES);
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.PCX: Permission denied", shimmed);

  if (::geteuid() == 0) {
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(dir / "LOGO.PCX", fs::perms::none);
    run_options unprivileged;
    unprivileged.as_nobody = true;
    expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.PCX: Permission denied", unprivileged);
  }

  // Not there, by either error.
  for (const char* missing : {"MISSING.PCX", "LOGO.PCX/LOGO.PCX", "nodir/LOGO.PCX", ""}) {
    const run_result r = run_tool(dir, {missing});
    EXPECT_EQ(r.status, 0) << missing;
    EXPECT_EQ(r.out + r.err, "") << missing;
  }
}

// Each system call that can fail is made to fail once, through the shim in
// the tool's dynamic copy: the run exits 1 with one line naming the file,
// keeps the older output and leaves no file behind.
TEST_F(tool_test, every_failing_call_is_reported_and_changes_nothing) {
  const struct {
    const char* fault;
    int error;
    const char* named;  // the picture or the output
  } cases[] = {
      {"fstat:1", EIO, "BIG.PCX"},      // describing the open picture
      {"fcntl:1", EBADF, "BIG.PCX"},    // making it ready to read
      {"fcntl:2", EINVAL, "BIG.PCX"},
      {"read:1", EIO, "BIG.PCX"},       // reading the header
      {"open:2", EACCES, "BIG.c"},      // opening the output's directory
      {"fstatat:1", EIO, "BIG.c"},      // looking at the output's name
      {"openat:1", EROFS, "BIG.c"},     // creating the temporary file
      {"openat:1", ENOSPC, "BIG.c"},
      {"read:2", EIO, "BIG.PCX"},       // the first block of data
      {"read:4", EIO, "BIG.PCX"},       // a block in the middle
      {"read:5", EIO, "BIG.PCX"},       // the last block
      {"read:6", EIO, "BIG.PCX"},       // reading past the end
      // A block's third read, after two have brought part of it.
      {"short-read:1000,read:4", EIO, "BIG.PCX"},
      {"write:1", ENOSPC, "BIG.c"},
      {"write:3", EIO, "BIG.c"},
      {"fchmod:1", EPERM, "BIG.c"},     // committing
      {"close:1", EIO, "BIG.c"},
      {"renameat:1", EXDEV, "BIG.c"},
  };
  // 200000 bytes of data are four blocks after the header's read, so read 6
  // is the one past the end.
  write_file(dir / "BIG.PCX", picture(screen_data));
  write_file(dir / "BIG.c", std::string("older output"));
  for (const auto& c : cases) {
    run_options options;
    options.fault = c.fault + (":" + std::to_string(c.error));
    expect_failure({"BIG.PCX"}, std::string("pcxarray: ") + c.named + ": " + std::strerror(c.error),
                   options);
    EXPECT_TRUE(read_file(dir / "BIG.c") == "older output") << c.fault;
  }
  // The same calls, none failing, convert the picture.
  run_options none;
  none.fault = "read:99:5";
  ASSERT_EQ(run_tool(dir, {"BIG.PCX"}, none).status, 0);
  EXPECT_TRUE(read_file(dir / "BIG.c") == expected_source("BIG", screen_data));
}

TEST_F(tool_test, failing_to_create_the_temporary_file_is_a_failure) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  write_file(dir / "LOGO.c", std::string("older output"));
  // Standard streams, the picture and the directory take five descriptors.
  for (const rlim_t limit : {rlim_t{4}, rlim_t{5}}) {
    run_options options;
    options.open_files = limit;
    expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: Too many open files", options);
  }
  if (::geteuid() == 0) {
    // A directory the user cannot write to; the picture in a writable one
    // below it still works, as the temporary file goes beside the output.
    fs::permissions(dir, fs::perms(0755));
    run_options unprivileged;
    unprivileged.as_nobody = true;
    expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: Permission denied", unprivileged);
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms(0777));
    write_file(dir / "open" / "LOGO.PCX", picture(logo_data));
    const run_result r = run_tool(dir, {"open/LOGO.PCX"}, unprivileged);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "open" / "LOGO.c"), logo_source);
  }
  EXPECT_EQ(read_file(dir / "LOGO.c"), "older output");
}

// The file-size limit stops the write one byte short of the whole output,
// or at the declarations of a picture with no data.
TEST_F(tool_test, a_write_one_byte_short_fails) {
  write_file(dir / "LOGO.PCX", picture(screen_data));
  write_file(dir / "LOGO.c", std::string("older output"));
  const std::string whole = expected_source("LOGO", screen_data);
  run_options short_by_one;
  short_by_one.file_size_limit = whole.size() - 1;
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: File too large", short_by_one);
  EXPECT_TRUE(read_file(dir / "LOGO.c") == "older output");
  run_options exact;
  exact.file_size_limit = whole.size();
  ASSERT_EQ(run_tool(dir, {"LOGO.PCX"}, exact).status, 0);
  EXPECT_TRUE(read_file(dir / "LOGO.c") == whole);

  write_file(dir / "BARE.PCX", valid_header());
  write_file(dir / "BARE.c", std::string("older output"));
  const std::string bare = expected_source("BARE", {});
  short_by_one.file_size_limit = bare.size() - 1;
  expect_failure({"BARE.PCX"}, "pcxarray: BARE.c: File too large", short_by_one);
  EXPECT_EQ(read_file(dir / "BARE.c"), "older output");
  exact.file_size_limit = bare.size();
  ASSERT_EQ(run_tool(dir, {"BARE.PCX"}, exact).status, 0);
  EXPECT_EQ(read_file(dir / "BARE.c"), bare);
}

// The listing holds the file's bytes, all of them: a file shorter or longer
// at read time than its size said fails.
TEST_F(tool_test, a_picture_that_changes_size_during_the_run_fails) {
  const auto header_size = static_cast<std::uintmax_t>(PCX_HEADER_SIZE);
  const struct {
    const char* what;
    std::uintmax_t new_size;
    const char* reason;
  } cases[] = {
      {"cut at a block boundary", header_size + 2 * STREAM_BLOCK_SIZE, "unexpected end of file"},
      {"cut inside a block", header_size + 2 * STREAM_BLOCK_SIZE + 1000,
       "unexpected end of file"},
      {"grown", header_size + screen_data.size() + 1, "file is longer than its size"},
  };
  for (const auto& c : cases) {
    write_file(dir / "BIG.PCX", picture(screen_data));
    write_file(dir / "BIG.c", std::string("older output"));
    const auto before = entries();
    traced_run run(dir, {"BIG.PCX"});
    ASSERT_TRUE(run.stop_at_first_write()) << c.what;
    fs::resize_file(dir / "BIG.PCX", c.new_size);
    const run_result r = run.finish();
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, std::string("pcxarray: BIG.PCX: ") + c.reason + "\n") << c.what;
    EXPECT_EQ(entries(), before) << c.what;
    EXPECT_TRUE(read_file(dir / "BIG.c") == "older output") << c.what;
  }
}

// A file whose size the file system gives wrongly: the listing is never
// short of what the file holds.
TEST_F(tool_test, a_file_holding_more_than_its_size_is_not_listed_short) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  const struct {
    const char* fault;
    const char* reason;  // nullptr: converted
  } cases[] = {{"size:0", "file is longer than its size"},
               {"size:128", "file is longer than its size"},
               {"size:100", "file is longer than its size"},
               {"size:132", "unexpected end of file"},
               {"size:131", nullptr}};
  for (const auto& c : cases) {
    run_options options;
    options.fault = c.fault;
    if (c.reason != nullptr) {
      expect_failure({"LOGO.PCX"}, std::string("pcxarray: LOGO.PCX: ") + c.reason, options);
    } else {
      ASSERT_EQ(run_tool(dir, {"LOGO.PCX"}, options).status, 0);
      EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
      fs::remove(dir / "LOGO.c");
    }
  }
  // A short accepted file is whole whatever its size says, as it ended
  // inside the header: no data, as with its true size.
  bytes h = valid_header();
  h.resize(100);
  write_file(dir / "BARE.PCX", h);
  for (const char* fault : {"size:0", "size:100"}) {
    run_options options;
    options.fault = fault;
    ASSERT_EQ(run_tool(dir, {"BARE.PCX"}, options).status, 0) << fault;
    EXPECT_EQ(read_file(dir / "BARE.c"), expected_source("BARE", {})) << fault;
  }
  // A file of just the header, whatever its size says, has no data.
  write_file(dir / "HEAD.PCX", valid_header());
  for (const char* fault : {"size:0", "size:100", "size:128"}) {
    run_options options;
    options.fault = fault;
    ASSERT_EQ(run_tool(dir, {"HEAD.PCX"}, options).status, 0) << fault;
    EXPECT_EQ(read_file(dir / "HEAD.c"), expected_source("HEAD", {})) << fault;
  }
  run_options larger;
  larger.fault = "size:101";
  expect_failure({"BARE.PCX"}, "pcxarray: BARE.PCX: unexpected end of file", larger);
}

TEST_F(tool_test, reads_that_come_in_short_pieces_give_the_same_source) {
  write_file(dir / "BIG.PCX", picture(screen_data));
  for (const char* fault : {"short-read:1", "short-read:7", "short-read:1000"}) {
    run_options options;
    options.fault = fault;
    ASSERT_EQ(run_tool(dir, {"BIG.PCX"}, options).status, 0) << fault;
    EXPECT_TRUE(read_file(dir / "BIG.c") == expected_source("BIG", screen_data)) << fault;
    fs::remove(dir / "BIG.c");
  }
}

TEST_F(tool_test, works_with_standard_input_closed) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  run_options options;
  options.close_stdin = true;
  const run_result r = run_tool(dir, {"LOGO.PCX"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
}

// Opens a path below base that may be too long for one call, one directory
// at a time, making the directories first if asked to.
int open_below(const fs::path& base, const std::string& path, int flags,
               bool make_directories = false) {
  int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  std::size_t from = 0;
  for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    if (make_directories) ::mkdirat(at, path.substr(from, slash - from).c_str(), 0755);
    const int next = ::openat(at, path.substr(from, slash - from).c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = next;
  }
  const int fd = ::openat(at, path.substr(from).c_str(), flags, 0644);
  ::close(at);
  return fd;
}

// The temporary file's name is made in the output's directory, so a run
// works wherever the output's own path fits, up to the longest path.
TEST_F(tool_test, works_wherever_the_output_name_fits) {
  const long path_max = ::pathconf(dir.c_str(), _PC_PATH_MAX);
  ASSERT_GT(path_max, 100);
  // Relative paths of path_max - 1 bytes, "p.c" in directories of at most
  // 200 bytes: the temporary file's name is longer than "p.c".
  const std::string file = "p";
  const std::size_t directories = static_cast<std::size_t>(path_max) - 1 - 3;
  std::string path;
  while (path.size() < directories) {
    const std::size_t left = directories - path.size();
    const std::size_t length = left > 300 ? 200 : left > 200 ? left - 101 : left - 1;
    path += std::string(length, 'd') + "/";
  }
  ASSERT_EQ(path.size(), directories);
  path += file;
  // The picture's name and the output's are both as long as a path can be.
  ASSERT_EQ((path + ".c").size(), static_cast<std::size_t>(path_max) - 1);
  const bytes pic = picture(logo_data);
  const int in = open_below(dir, path + ".p", O_WRONLY | O_CREAT | O_TRUNC, true);
  ASSERT_GE(in, 0);
  ASSERT_EQ(::write(in, pic.data(), pic.size()), static_cast<ssize_t>(pic.size()));
  ::close(in);
  const run_result r = run_tool(dir, {path + ".p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const int output = open_below(dir, path + ".c", O_RDONLY);
  ASSERT_GE(output, 0) << "no output";
  char text[512];
  const ssize_t got = ::read(output, text, sizeof text);
  ::close(output);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(got < 0 ? 0 : got)),
            expected_source(file, logo_data));
}

TEST_F(tool_test, converts_a_picture_directly_under_the_root) {
  if (::geteuid() != 0 || !PCXARRAY_STATIC_BINARY)
    GTEST_SKIP() << "needs root for chroot and the statically linked tool";
  write_file(dir / "LOGO.PCX", picture(logo_data));
  run_options options;
  options.root = dir.string();
  const run_result r = run_tool(dir, {"/LOGO.PCX"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
  EXPECT_EQ(entries(), (std::vector<std::string>{"LOGO.PCX", "LOGO.c"}));
}

// Memory that runs out ends the run with its message, as any failure does,
// never with std::terminate. Each allocation of the run fails in turn, by
// the shim (an address-space limit cannot do it to the static tool: one that
// lets it start lets it finish).
TEST_F(tool_test, running_out_of_memory_ends_in_a_message) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer has a malloc of its own";
#endif
  write_file(dir / "LOGO.PCX", picture(logo_data));
  write_file(dir / "LOGO.c", std::string("older output"));
  int messages = 0;
  for (int n = 1; n <= 40; ++n) {
    run_options options;
    options.fault = "malloc:" + std::to_string(n) + ":" + std::to_string(ENOMEM);
    const run_result r = run_tool(dir, {"LOGO.PCX"}, options);
    EXPECT_EQ(entries(), (std::vector<std::string>{"LOGO.PCX", "LOGO.c"})) << n;
    if (r.status == 0) {
      // An allocation that the run can do without, or none at all.
      EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source) << n;
      write_file(dir / "LOGO.c", std::string("older output"));
      continue;
    }
    EXPECT_EQ(r.status, 1) << n << ": " << r.err;
    EXPECT_EQ(r.err, "pcxarray: LOGO.PCX: Cannot allocate memory\n") << n;
    EXPECT_EQ(read_file(dir / "LOGO.c"), "older output") << n;
    ++messages;
  }
  EXPECT_GT(messages, 0) << "no allocation failed";
}

// A call interrupted by a signal (EINTR), a write that takes only part of
// its bytes, and errno left set by calls that succeeded: none changes the
// source, and none makes the run loop for ever.
TEST_F(tool_test, interrupted_short_and_noisy_calls_give_the_same_source) {
  write_file(dir / "BIG.PCX", picture(screen_data));
  bytes short_header = valid_header();
  short_header.resize(100);
  write_file(dir / "BARE.PCX", short_header);
  const std::string eintr = std::to_string(EINTR);
  const struct {
    const char* picture;
    std::string fault;
  } cases[] = {{"BIG.PCX", "read:1:" + eintr},  {"BIG.PCX", "read:2:" + eintr},
               {"BIG.PCX", "read:6:" + eintr},  {"BIG.PCX", "write:1:" + eintr},
               {"BIG.PCX", "write:3:" + eintr}, {"BARE.PCX", "read:1:" + eintr},
               {"BARE.PCX", "write:1:" + eintr}, {"BIG.PCX", "short-write:7"},
               {"BIG.PCX", "short-write:4096"}, {"BIG.PCX", "noise:1"},
               {"BARE.PCX", "noise:1"}};
  for (const auto& c : cases) {
    run_options options;
    options.fault = c.fault;
    const run_result r =
        finish_within(dir, start_tool(dir, {c.picture}, options), std::chrono::seconds(30));
    EXPECT_EQ(r.status, 0) << c.fault << ": " << r.err;
    const std::string symbol = std::string(c.picture).substr(0, std::strlen(c.picture) - 4);
    const bytes data = symbol == "BIG" ? screen_data : bytes{};
    EXPECT_TRUE(read_file(dir / (symbol + ".c")) == expected_source(symbol, data))
        << c.picture << " " << c.fault;
    fs::remove(dir / (symbol + ".c"));
  }
}

// Stops a traced run at the entry of the system call that creates its
// temporary file, and gives the name it is about to take.
std::string stop_at_temp_creation(pid_t pid) {
  std::string name;
  trace_until(pid, [&](const syscall_stop& s) {
    if (!s.entry || s.number != SYS_openat) return false;
    name = traced_string(pid, s.args[1]);
    return name.rfind(".pcxarray-", 0) == 0;
  });
  return name;
}

// The file and its record for the signal handler come into being together:
// a signal that arrives while the file is being made still removes it.
TEST_F(tool_test, a_signal_while_the_temporary_file_is_made_still_removes_it) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  write_file(dir / "LOGO.c", std::string("older output"));
  const auto before = entries();
  traced_run run(dir, {"LOGO.PCX"});
  ASSERT_NE(stop_at_temp_creation(run.pid()), "");
  ::kill(run.pid(), SIGTERM);
  const run_result r = run.finish();
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file(dir / "LOGO.c"), "older output");
}

// A temporary name that another file has taken meanwhile is not used: the
// run takes another, and the other file is left alone.
TEST_F(tool_test, a_temporary_name_that_is_taken_is_left_alone) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  traced_run run(dir, {"LOGO.PCX"});
  const std::string taken = stop_at_temp_creation(run.pid());
  ASSERT_NE(taken, "");
  write_file(dir / taken, std::string("another run's file"));
  const run_result r = run.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
  EXPECT_EQ(read_file(dir / taken), "another run's file");
  EXPECT_EQ(entries(), (std::vector<std::string>{taken, "LOGO.PCX", "LOGO.c"}));
}

// Two files are the same file only on the same device: an output name that
// links to a file with the picture's inode number on another device is
// replaced like any other output.
TEST_F(tool_test, a_file_is_the_picture_only_on_the_pictures_device) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  fs::create_symlink("LOGO.PCX", dir / "LOGO.c");
  run_options elsewhere;
  elsewhere.fault = "dev:12345";  // what fstatat says, not fstat
  const run_result r = run_tool(dir, {"LOGO.PCX"}, elsewhere);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::is_symlink(dir / "LOGO.c"));
  EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
  const bytes pic = picture(logo_data);
  EXPECT_EQ(read_file(dir / "LOGO.PCX"), std::string(pic.begin(), pic.end()));
}

// The output's directory is only searched and written, never listed, so it
// need not be readable.
TEST_F(tool_test, works_in_a_directory_it_cannot_list) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  fs::permissions(dir, fs::perms(0755));
  fs::create_directory(dir / "drop");
  write_file(dir / "drop" / "LOGO.PCX", picture(logo_data));
  fs::permissions(dir / "drop", fs::perms(0333));
  run_options unprivileged;
  unprivileged.as_nobody = true;
  const run_result r = run_tool(dir, {"drop/LOGO.PCX"}, unprivileged);
  fs::permissions(dir / "drop", fs::perms(0755));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "drop" / "LOGO.c"), logo_source);
}

}  // namespace
