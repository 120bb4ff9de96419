// The real pcxarray binary, run in a temporary directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "c_writer.h"
#include "printf_listing.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test puts files in a fresh directory, runs the real program there as a child process and
// checks its exit, its messages and the files it leaves. Starting and finishing a run are separate
// steps, so that a test can act on the process while it works; each start needs its finish, which
// waits for the child, collects its output and deletes the capture files. The expected text comes
// from a plain printf loop or is spelled out by hand. Failing runs share one helper that also
// compares the directory's entries before and after.
struct run_result {
  int status;  // exit status, or -1 when the process did not exit normally
  int signal;  // the signal that ended the process, or 0
  std::string out;
  std::string err;
};

struct run_options {
  rlim_t file_size_limit = RLIM_INFINITY;
  mode_t umask = 022;
  // An ignored signal stays ignored across exec, while a handler would not, so this setting
  // reaches the tool.
  bool ignore_sigxfsz = true;
};

// Where a run's standard output and error go: beside the test directory, so
// that they are not among its entries.
fs::path capture_path(const fs::path& cwd, const char* stream) {
  return cwd.parent_path() / (cwd.filename().string() + "." + stream);
}

// Returns to the caller while the tool is still running. The child never returns from here: it
// either becomes the tool or exits with 127.
pid_t start_tool(const fs::path& cwd, const std::vector<std::string>& args,
                 const run_options& options) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const int out = ::open(capture_path(cwd, "stdout").c_str(), flags, 0600);
    const int err = ::open(capture_path(cwd, "stderr").c_str(), flags, 0600);
    // _exit ends the child without flushing output buffers copied from the test process or running
    // its exit handlers. The 127 then fails the caller's status check.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0)
      ::_exit(127);
    ::umask(options.umask);
    // A full disk, as far as the tool can tell.
    ::signal(SIGXFSZ, options.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
    // The soft and hard limits are equal, and both carry over to the tool. A write past them fails
    // if SIGXFSZ is ignored; by default the signal ends the process.
    const rlimit limit{options.file_size_limit, options.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<char*> argv{const_cast<char*>(PCXARRAY_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(PCXARRAY_BINARY, argv.data());
    ::_exit(127);
  }
  return pid;
}

run_result finish_tool(const fs::path& cwd, pid_t pid) {
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // The wait comes first, so both captures are complete when read. Only one of the first two
  // fields tells something: an exit gives a status and signal 0, a death by signal gives -1 and
  // its number.
  run_result r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1,
               WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0,
               read_file(capture_path(cwd, "stdout")),
               read_file(capture_path(cwd, "stderr"))};
  // The captures lie outside the test's directory, so its teardown would leave them behind.
  fs::remove(capture_path(cwd, "stdout"));
  fs::remove(capture_path(cwd, "stderr"));
  return r;
}

run_result run_tool(const fs::path& cwd, const std::vector<std::string>& args,
                    const run_options& options = {}) {
  return finish_tool(cwd, start_tool(cwd, args, options));
}

// Only the listing is checked against separate code here. The declarations come from
// format_declarations, so their exact text is pinned by the sources spelled out in other tests.
std::string expected_source(const std::string& symbol, const bytes& data) {
  return format_declarations(symbol, static_cast<std::int64_t>(data.size())) +
         printf_listing(data);
}

// 193 would be a run mark to a decoder. It appears as it is in the listing, because the tool lists
// the stored bytes without expanding runs.
const bytes logo_data = {10, 193, 255};
const std::string logo_source =
    "int LOGO_SIZE = 3 ;\r\n\r\nunsigned char far LOGO[3]={\r\n 10, 193, 255};";

class tool_test : public temp_dir_test {
 protected:
  // Runs a conversion that must fail: exit 1, exactly one message line and
  // nothing else in the directory than before.
  void expect_failure(const std::vector<std::string>& args, const std::string& message,
                      const run_options& options = {}) {
    // Only names are compared, so a test that cares about a file's content must read it back
    // itself.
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
  // The names are sorted by byte value, which puts the capital P before the small c.
  EXPECT_EQ(entries(), (std::vector<std::string>{"LOGO.PCX", "LOGO.c"}));
}

TEST_F(tool_test, lists_a_full_screen_of_either_layout) {
  for (const bool wide : {false, true}) {
    bytes data(32000);
    // The values repeat every 251 and the lines hold 17, so the pattern shifts from line to line.
    // 32000 values make 1882 full lines and one of 6.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
    write_file(dir / "SCREEN.PCX", picture(data, wide));
    ASSERT_EQ(run_tool(dir, {"SCREEN.PCX"}).status, 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of about 160 kB.
    EXPECT_TRUE(read_file(dir / "SCREEN.c") == expected_source("SCREEN", data)) << wide;
  }
}

TEST_F(tool_test, other_argument_counts_do_nothing) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  // No argument and two arguments: both must end with status 0, in silence and without an output.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"LOGO.PCX", "LOGO.PCX"}}) {
    const run_result r = run_tool(dir, args);
    EXPECT_EQ(r.status, 0) << args.size();
    EXPECT_EQ(r.out + r.err, "") << args.size();
    EXPECT_EQ(entries(), std::vector<std::string>{"LOGO.PCX"}) << args.size();
  }
}

TEST_F(tool_test, refused_pictures_are_silent_and_change_nothing) {
  bytes refused = picture(logo_data);
  // Four planes where the valid header has one makes the picture one the tool refuses.
  refused[65] = 4;
  write_file(dir / "PLANES.PCX", refused);
  write_file(dir / "PLANES.c", std::string("older output"));
  write_file(dir / "EMPTY.PCX", bytes{});
  // An empty file, a missing one and a directory are treated like a refused picture: status 0 and
  // no message, unlike the failures with status 1.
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
  // The older file is far longer than the new text, so a tail left over from it would show.
  write_file(dir / "LOGO.c", std::string(10000, 'x'));
  ASSERT_EQ(run_tool(dir, {"LOGO.PCX"}).status, 0);
  EXPECT_EQ(read_file(dir / "LOGO.c"), logo_source);
}

TEST_F(tool_test, short_accepted_files_declare_no_data) {
  // The last field of the valid header ends at byte 67, so 68 bytes are enough to be accepted. At
  // 128 the header is whole, but there is still no data.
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

// The output name ends at the first dot or space of the file name, though a leading dot is kept;
// dots in directories don't count. In the symbol, other characters become underscores and a
// leading digit gets one in front: 9lives.pcx gives 9lives.c and _9lives.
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
  };
  for (const auto& c : cases) {
    write_file(dir / c.argument, picture(logo_data));
    const run_result r = run_tool(dir, {c.argument});
    EXPECT_EQ(r.status, 0) << c.argument;
    EXPECT_EQ(read_file(dir / c.output), expected_source(c.symbol, logo_data)) << c.argument;
    // Removed so that each case finds only the output it made itself.
    fs::remove(dir / c.output);
  }
}

TEST_F(tool_test, takes_an_absolute_path_and_long_names) {
  // The name with its extension has 204 characters and occurs twice in the path, so the path
  // passes 400 while each part stays within the usual limit of 255.
  const std::string long_name(200, 'n');
  fs::create_directories(dir / long_name);
  const fs::path picture_path = dir / long_name / (long_name + ".pcx");
  write_file(picture_path, picture(logo_data));
  ASSERT_EQ(run_tool(dir, {picture_path.string()}).status, 0);
  EXPECT_EQ(read_file(dir / long_name / (long_name + ".c")),
            expected_source(long_name, logo_data));
}

// The output can be the picture in three ways: by the same name, through a symbolic link and
// through a hard link. The last two have different names, so comparing names would not find them.
TEST_F(tool_test, never_overwrites_the_picture) {
  const bytes pic = picture(logo_data);
  write_file(dir / "X.c", pic);
  expect_failure({"X.c"}, "pcxarray: X.c: output would overwrite the picture");
  EXPECT_EQ(read_file(dir / "X.c"), std::string(pic.begin(), pic.end()));

  write_file(dir / "LOGO.PCX", pic);
  fs::create_symlink("LOGO.PCX", dir / "LOGO.c");
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: output would overwrite the picture");
  EXPECT_TRUE(fs::is_symlink(dir / "LOGO.c"));
  // The name must be free, since creating the hard link fails if it exists.
  fs::remove(dir / "LOGO.c");

  fs::create_hard_link(dir / "LOGO.PCX", dir / "LOGO.c");
  expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: output would overwrite the picture");
  EXPECT_EQ(read_file(dir / "LOGO.PCX"), std::string(pic.begin(), pic.end()));
  // A new file renamed over LOGO.c would bring the count down to 1, even with the picture itself
  // unharmed.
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
    // 4000 values at five characters each make about 20000 bytes, well past the limit. The picture
    // was written by the test process, which the limit doesn't touch.
    small.file_size_limit = 4096;
    small.ignore_sigxfsz = ignored;
    expect_failure({"LOGO.PCX"}, "pcxarray: LOGO.c: File too large", small);
    EXPECT_EQ(read_file(dir / "LOGO.c"), "older output");
  }
}

TEST_F(tool_test, an_interrupted_run_leaves_no_temporary_file) {
  // A sparse gigabyte takes seconds to list, so the run is stopped while its
  // temporary file is there.
  write_file(dir / "BIG.PCX", valid_header());
  fs::resize_file(dir / "BIG.PCX", std::uintmax_t{1} << 30);
  write_file(dir / "BIG.c", std::string("older output"));
  const auto before = entries();
  const pid_t pid = start_tool(dir, {"BIG.PCX"}, {});
  bool temp_seen = false;
  for (int tries = 0; tries < 5000 && !temp_seen; ++tries) {
    // The captures lie outside the directory, so one more entry can only come from the tool.
    temp_seen = entries().size() > before.size();
    if (!temp_seen) ::usleep(1000);
  }
  ::kill(pid, SIGTERM);
  // The child is waited for before the checks, so it is reaped even if no temporary file was seen.
  const run_result r = finish_tool(dir, pid);
  EXPECT_TRUE(temp_seen) << "the run never made its temporary file";
  // The tool must die of the signal itself, not clean up and exit with a status of its own.
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file(dir / "BIG.c"), "older output");
}

TEST_F(tool_test, output_gets_the_permissions_of_a_new_file) {
  write_file(dir / "LOGO.PCX", picture(logo_data));
  // Each run after the first replaces an existing output, so the mode must come from the current
  // mask and not from the older file: 0644 from the first run, then 0600, 0666 and 0640.
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
    run_options options;
    options.umask = mask;
    ASSERT_EQ(run_tool(dir, {"LOGO.PCX"}, options).status, 0);
    EXPECT_EQ(fs::status(dir / "LOGO.c").permissions(),
              static_cast<fs::perms>(0666 & ~mask))
        << std::oct << mask;
  }
}

}  // namespace
