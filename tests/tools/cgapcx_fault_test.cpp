// The real cgapcx against what could cost a user a file or the machine's
// memory: outputs that are no regular file, memory that runs out, inputs
// whose headers ask for much, and damaged pictures. Every refusal is one
// line, and every file is left as it was.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>

#include <zlib.h>

#include "images.h"
#include "png.h"
#include "png_bytes.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

// Older outputs of the kind each command writes (make and show replace no
// file of another kind), told apart from new ones by their text.
const std::string OLDER_PCX = std::string("\x0a") + "an older picture";
const std::string OLDER_PNG = std::string("\x89PNG\r\n\x1a\n") + "an older rendering";

std::string older_of(const std::string& output) {
  return output.size() > 4 && output.substr(output.size() - 4) == ".png" ? OLDER_PNG : OLDER_PCX;
}

namespace fs = std::filesystem;

run_result cgapcx(const fs::path& cwd, const std::vector<std::string>& args,
                  rlim_t address_space = RLIM_INFINITY) {
  return run(CGAPCX_BINARY, cwd, args, RLIM_INFINITY, address_space);
}

// A run with the fault shim, in the copy of the tool that takes it.
run_result cgapcx_shimmed(const fs::path& cwd, const std::vector<std::string>& args,
                          const run_options& options) {
  return run(CGAPCX_DYNAMIC_BINARY, cwd, args, options);
}

class cgapcx_fault_test : public temp_dir_test {
 protected:
  void SetUp() override {
    temp_dir_test::SetUp();
    const cga_choice c = cga_choice::four_colours(1, true, 0);
    write_file(dir / "art.png", write_png(pattern_art(c)));
    write_file(dir / "pic.pcx", cga_pcx(pattern_values(c), c));
  }

  // The kind of file at path: 'f' regular, 'd' directory, 'p' FIFO, 's'
  // socket, 'c' character device, '?' none.
  char kind(const fs::path& path) const {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return '?';
    if (S_ISREG(st.st_mode)) return 'f';
    if (S_ISDIR(st.st_mode)) return 'd';
    if (S_ISFIFO(st.st_mode)) return 'p';
    if (S_ISSOCK(st.st_mode)) return 's';
    if (S_ISCHR(st.st_mode)) return 'c';
    return 'l';
  }

  // A socket bound at path, left in place once its descriptor is closed.
  bool make_socket(const fs::path& path) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = fd >= 0 && path.string().size() < sizeof address.sun_path &&
                       ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
  }
};

// A rename over a device, a FIFO or a socket would put a file in its place;
// each is refused, before the input is read (here there is none), and so is
// a directory named with its slash.
TEST_F(cgapcx_fault_test, an_output_that_is_no_regular_file_is_refused_before_the_input_is_read) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_TRUE(make_socket(dir / "sock"));
  // A node of the memory device's numbers, made here: a write to it, were
  // the tool to make one, would go nowhere.
  const bool device = ::mknod((dir / "chr").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
  fs::create_directory(dir / "sub");
  fs::create_symlink("fifo", dir / "to-fifo");
  struct {
    const char* output;
    const char* why;
  } const cases[] = {
      {"fifo", "not a regular file"}, {"sock", "not a regular file"},
      {"chr", "not a regular file"},  {"to-fifo", "not a regular file"},
      {"sub", "Is a directory"},      {"sub/", "Is a directory"},
  };
  for (const auto& c : cases) {
    if (std::string(c.output) == "chr" && !device) continue;  // mknod needs root
    for (const char* command : {"make", "show"}) {
      SCOPED_TRACE(std::string(command) + " " + c.output);
      const auto before = entries();
      const char kind_before = kind(dir / c.output);
      for (const char* input : {"none.pcx", command[0] == 'm' ? "art.png" : "pic.pcx"}) {
        const run_result r = cgapcx(dir, {command, input, c.output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("cgapcx: ") + c.output + ": " + c.why + "\n");
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(kind(dir / c.output), kind_before);
      }
    }
  }
  if (!device) GTEST_SKIP() << "mknod needs root: the device node was not tried";
}

// A link to a regular file is replaced itself, as pcxarray replaces one.
TEST_F(cgapcx_fault_test, an_output_that_links_to_a_regular_file_replaces_the_link) {
  write_file(dir / "old.pcx", OLDER_PCX);
  fs::create_symlink("old.pcx", dir / "link.pcx");
  const run_result r = cgapcx(dir, {"make", "art.png", "link.pcx"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kind(dir / "link.pcx"), 'f');
  EXPECT_EQ(read_file(dir / "old.pcx"), OLDER_PCX);
}

// What the header says is enough to refuse a picture: nothing past it is
// read (here there is nothing past it, or nothing but zeros), so a refusal
// costs the same whatever the file holds.
TEST_F(cgapcx_fault_test, a_picture_refused_for_its_header_is_refused_before_its_data_is_read) {
  write_file(dir / "big.png", png_head(1000, 1000, 8, 2));
  write_file(dir / "huge.png", png_head(8192, 4096, 16, 6));
  bytes zeros_then_nothing(16, 0);
  write_file(dir / "zeros", zeros_then_nothing);
  // 300 MiB of zeros that take no room, more than any picture's bound.
  ASSERT_EQ(::truncate((dir / "zeros").c_str(), off_t{300} << 20), 0);
  bytes wide = valid_header();
  put_word(wide, 8, 1023);  // 1024 x 200, bytes_per_line 256
  put_word(wide, 66, 256);
  write_file(dir / "wide.pcx", wide);
  write_file(dir / "old.pcx", OLDER_PCX);
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"make", "big.png", "old.pcx"},
       "cgapcx: big.png: 1000 x 1000, not the screen's 320 x 200 (--fit scales it)\n"},
      {{"make", "huge.png", "old.pcx", "--fit"},
       "cgapcx: huge.png: too large: 8192 x 4096\n"},
      {{"make", "zeros", "old.pcx"}, "cgapcx: zeros: not a PNG, PCX, BMP, GIF or JPEG picture\n"},
      {{"make", "wide.pcx", "old.pcx"},
       "cgapcx: wide.pcx: 1024 x 200, not the screen's 320 x 200 (--fit scales it)\n"},
      {{"show", "big.png", "old.png"},
       "cgapcx: big.png: not a CGA picture but a PNG; cgapcx make converts it\n"},
      {{"show", "pic.pcx", "old.png", "--scale", "16", "--aspect"},
       "cgapcx: pic.pcx: too large to show: 5120 x 3840 pixels, more than 2560 x 1920 (a smaller "
       "--scale fits)\n"},
      {{"show", "wide.pcx", "old.png", "--scale", "8"},
       "cgapcx: wide.pcx: too large to show: 8192 x 1600 pixels, more than 2560 x 1920 (a smaller "
       "--scale fits)\n"},
  };
  const auto before = entries();
  for (const auto& c : cases) {
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(read_file(dir / "old.pcx"), OLDER_PCX);
  }
}

// A PNG of 127 KB that inflates to 128 MiB, 16-bit RGBA 4096 x 4096 all
// clear, is decoded a row at a time into the picture alone, and fitted.
TEST_F(cgapcx_fault_test, a_small_png_that_inflates_to_much_is_decoded_row_by_row) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer takes the 16-bit 4096 x 4096 picture past the run's 20 s "
                  "alarm on a loaded machine; the Release build runs it";
#endif
  const bytes row(1 + 4096 * 8, 0);
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  bytes compressed(1 << 20);
  z.next_out = compressed.data();
  z.avail_out = static_cast<uInt>(compressed.size());
  for (int y = 0; y < 4096; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    ASSERT_EQ(deflate(&z, y == 4095 ? Z_FINISH : Z_NO_FLUSH), y == 4095 ? Z_STREAM_END : Z_OK);
  }
  compressed.resize(z.total_out);
  ASSERT_EQ(deflateEnd(&z), Z_OK);
  bytes png = png_head(4096, 4096, 16, 6);
  add_chunk(png, "IDAT", compressed);
  add_chunk(png, "IEND", {});
  write_file(dir / "deep.png", png);
  const run_result r = cgapcx(dir, {"make", "deep.png", "out.pcx", "--fit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "cgapcx: out.pcx: mode 4, palette 1, background 0; 1 input colours; mean error 0.0000 "
            "(Oklab)\n");
}

// The largest PNG that show makes, and the least: a picture 1 pixel wide,
// stretched, is 1 pixel high, not 0.
TEST_F(cgapcx_fault_test, show_makes_pngs_from_1_x_1_to_2560_x_1920) {
  bytes narrow = valid_header();
  put_word(narrow, 8, 0);  // 1 x 200, 2 bytes a line
  put_word(narrow, 66, 2);
  for (int y = 0; y < 200; ++y) narrow.insert(narrow.end(), {0xC2, 0xFF});
  write_file(dir / "narrow.pcx", narrow);
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"show", "narrow.pcx", "out.png", "--aspect"},
       "cgapcx: out.png: 1 x 1, mode 4, palette 1 high, background 0\n"},
      {{"show", "narrow.pcx", "out.png"},
       "cgapcx: out.png: 1 x 200, mode 4, palette 1 high, background 0\n"},
      {{"show", "pic.pcx", "out.png", "--scale", "8", "--aspect"},
       "cgapcx: out.png: 2560 x 1920, mode 4, palette 1 high, background 0\n"},
  };
  for (const auto& c : cases) {
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 0) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    const std::string png = read_file(dir / "out.png");
    const image_result shown =
        read_png(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    EXPECT_EQ(shown.error, "");
  }
}

// Smaller faults, each with a message that says what is wrong.
TEST_F(cgapcx_fault_test, says_what_is_wrong_with_a_socket_a_scale_and_a_dashed_name) {
  ASSERT_TRUE(make_socket(dir / "sock"));
  write_file(dir / "-dash.pcx", read_file(dir / "pic.pcx"));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"make", "sock", "out.pcx"}, 1, "cgapcx: sock: not a regular file\n"},
      {{"show", "sock", "out.png"}, 1, "cgapcx: sock: not a regular file\n"},
      {{"check", "sock"}, 1, "cgapcx: sock: not a regular file\n"},
      {{"show", "pic.pcx", "out.png", "--scale", "2.5"}, 2,
       "cgapcx: --scale: 2.5 is not a whole number; it must be one from 1 to 16 (see cgapcx "
       "show --help)\n"},
      {{"show", "pic.pcx", "out.png", "--scale", "17"}, 2,
       "cgapcx: --scale: 17 is not in range 1 to 16 (see cgapcx show --help)\n"},
      {{"make", "-dash.pcx", "out.pcx"}, 2,
       "cgapcx: OUTPUT is required; a name that starts with - goes after --, which ends the "
       "options (see cgapcx make --help)\n"},
  };
  const auto before = entries();
  for (const auto& c : cases) {
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(entries(), before);
  }
  const run_result dashed = cgapcx(dir, {"make", "--", "-dash.pcx", "out.pcx"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
}

// The lowest address-space limit, in steps of 128 KiB, under which the
// tool starts at all.
rlim_t lowest_limit(const fs::path& cwd) {
  for (rlim_t limit = 1 << 20; limit < 256 << 20; limit += 1 << 17)
    if (cgapcx(cwd, {"--version"}, limit).status == 0) return limit;
  return RLIM_INFINITY;
}

// Memory that runs out at any point ends the run with its one line, never
// with a signal, std::terminate or an empty file; older output stays. The
// limit rises from where the tool just starts to where the run succeeds
// (check needs so little that it may never run out).
TEST_F(cgapcx_fault_test, running_out_of_memory_ends_in_a_message_and_leaves_the_older_output) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#endif
  const rlim_t start = lowest_limit(dir);
  ASSERT_NE(start, RLIM_INFINITY);
  write_file(dir / "old.pcx", OLDER_PCX);
  write_file(dir / "old.png", OLDER_PNG);
  const auto before = entries();
  const struct {
    std::vector<std::string> args;
    const char* output;
    const char* err;
  } cases[] = {
      {{"make", "art.png", "old.pcx"}, "old.pcx", "cgapcx: art.png: Cannot allocate memory\n"},
      {{"show", "pic.pcx", "old.png", "--scale", "8", "--aspect"}, "old.png",
       "cgapcx: pic.pcx: Cannot allocate memory\n"},
      {{"check", "pic.pcx"}, nullptr, "cgapcx: pic.pcx: Cannot allocate memory\n"},
  };
  for (const auto& c : cases) {
    int failures = 0;
    bool done = false;
    for (rlim_t limit = start; limit < start + (100 << 20) && !done; limit += 1 << 17) {
      SCOPED_TRACE(c.args[0] + " under " + std::to_string(limit >> 20) + " MiB");
      const run_result r = cgapcx(dir, c.args, limit);
      EXPECT_EQ(r.signal, 0);
      if (r.status == 0) {
        done = true;
        if (c.output) {
          EXPECT_NE(read_file(dir / c.output).substr(1, 3), "old");
          EXPECT_GT(read_file(dir / c.output).size(), 100u);
        }
        continue;
      }
      ++failures;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(entries(), before);
    }
    EXPECT_TRUE(done) << c.args[0] << " never had memory enough";
    if (c.output) {
      EXPECT_GT(failures, 0) << c.args[0] << " never ran out";
    }
    write_file(dir / "old.pcx", OLDER_PCX);
    write_file(dir / "old.png", OLDER_PNG);
  }
}

// cgapcx with the fault shim preloaded: the nth call of `call` fails with
// errno `error`.
run_result cgapcx_with_fault(const fs::path& cwd, const std::vector<std::string>& args,
                             const std::string& fault) {
  run_options options;
  options.fault = fault;
  options.alarm_seconds = 20;
  return cgapcx_shimmed(cwd, args, options);
}

// Every system call of the platform layer that the shim can fail, failing
// at each of its calls in turn until three runs in a row no longer meet the
// fault, and allocations likewise (some 550 in a run, most of them the
// parser's): each run either does all its work, as a run without faults
// does, or ends with one line and exit status 1 and leaves every file as it
// was.
TEST_F(cgapcx_fault_test, a_failing_system_call_or_allocation_at_any_point_loses_nothing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's runtime must come first, before the shim";
#endif
  write_file(dir / "old.pcx", OLDER_PCX);
  write_file(dir / "old.png", OLDER_PNG);
  const struct {
    std::vector<std::string> args;
    const char* output;
  } runs[] = {
      {{"make", "art.png", "old.pcx"}, "old.pcx"},
      {{"show", "pic.pcx", "old.png", "--scale", "2"}, "old.png"},
      {{"check", "pic.pcx"}, nullptr},
  };
  const struct {
    const char* call;
    int error;
  } faults[] = {
      {"open", EACCES},  {"fstat", EIO},     {"fcntl", EIO},    {"read", EIO},
      {"write", ENOSPC}, {"close", EIO},     {"fchmod", EPERM}, {"openat", EMFILE},
      {"fstatat", EIO},  {"renameat", EXDEV}, {"malloc", ENOMEM},
  };
  for (const auto& run : runs) {
    const run_result clean = cgapcx(dir, run.args);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::string made = run.output ? read_file(dir / run.output) : std::string();
    if (run.output) write_file(dir / run.output, older_of(run.output));
    const auto before = entries();
    for (const auto& f : faults) {
      int failed = 0;
      for (int n = 1, clean_runs = 0; clean_runs < 3 && n < 3000; ++n) {
        const std::string fault =
            std::string(f.call) + ":" + std::to_string(n) + ":" + std::to_string(f.error);
        SCOPED_TRACE(run.args[0] + " with " + fault);
        const run_result r = cgapcx_with_fault(dir, run.args, fault);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(entries(), before);
        if (r.status == 0) {
          ++clean_runs;
          EXPECT_EQ(r.out, clean.out);
          if (run.output) {
            EXPECT_EQ(read_file(dir / run.output), made);
            write_file(dir / run.output, older_of(run.output));
          }
          continue;
        }
        clean_runs = 0;
        ++failed;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("cgapcx: ", 0), 0u) << r.err;
        if (run.output) {
          EXPECT_EQ(read_file(dir / run.output), older_of(run.output));
        }
      }
      if (std::string(f.call) == "malloc" || std::string(f.call) == "open") {
        EXPECT_GT(failed, 0) << run.args[0] << " never met a failing " << f.call;
      }
    }
  }
}


// Reads and writes cut short, as a pipe or a network file system gives
// them, a file that is shorter than its size said, and one whose size the
// system does not give (0, as /proc gives): each run's results are those of
// a plain run.
TEST_F(cgapcx_fault_test, short_reads_and_writes_and_a_file_shorter_than_its_size_change_nothing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's runtime must come first, before the shim";
#endif
  bytes long_tail = cga_pcx(pattern_values(cga_choice::four_colours(1, true, 0)),
                            cga_choice::four_colours(1, true, 0));
  // Cut short within its lines: bytes past what the file holds must not be
  // taken for its data when its size says more.
  write_file(dir / "cut.pcx", bytes(long_tail.begin(), long_tail.begin() + 600));
  long_tail.resize(long_tail.size() + 40000, 0x11);
  write_file(dir / "long.pcx", long_tail);
  const struct {
    std::vector<std::string> args;
    const char* output;
    const char* fault;
  } cases[] = {
      {{"check", "pic.pcx"}, nullptr, "short-read:100"},
      {{"check", "long.pcx"}, nullptr, "short-read:1000"},
      // The second read is cut at check's read limit: asking for more would
      // write past the buffer.
      {{"check", "long.pcx"}, nullptr, "short-read:30000"},
      {{"check", "pic.pcx"}, nullptr, "size:30000"},
      {{"check", "pic.pcx"}, nullptr, "size:100000"},
      {{"check", "cut.pcx"}, nullptr, "size:30000"},
      {{"unpack", "pic.pcx", "out.bin"}, "out.bin", "short-read:100"},
      {{"unpack", "pic.pcx", "out.bin"}, "out.bin", "short-write:1000"},
      {{"show", "pic.pcx", "out.png"}, "out.png", "short-write:100"},
      {{"make", "art.png", "out.pcx"}, "out.pcx", "short-read:100,short-write:100"},
      // A byte at a time: one byte read is not the end of the file.
      {{"make", "art.png", "out.pcx"}, "out.pcx", "short-read:1"},
      {{"make", "art.png", "out.pcx"}, "out.pcx", "size:0"},
      {{"make", "pic.pcx", "out.pcx"}, "out.pcx", "size:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " with " + c.fault);
    const run_result clean = cgapcx(dir, c.args);
    // The long picture's tail and the cut one's missing lines make check's
    // verdict 1; the rest are sound.
    ASSERT_EQ(clean.status, c.args[1] == "long.pcx" || c.args[1] == "cut.pcx" ? 1 : 0)
        << clean.err;
    const std::string made = c.output ? read_file(dir / c.output) : std::string();
    if (c.output) fs::remove(dir / c.output);
    run_options options;
    options.fault = c.fault;
    options.alarm_seconds = 20;
    const run_result r = cgapcx_shimmed(dir, c.args, options);
    EXPECT_EQ(r.status, clean.status) << r.err;
    EXPECT_EQ(r.out, clean.out);
    EXPECT_EQ(r.err, clean.err);
    if (c.output) {
      EXPECT_EQ(read_file(dir / c.output), made);
      fs::remove(dir / c.output);
    }
  }
}

// A PNG that holds more than its size said (it grew after it was measured)
// is refused at the first chunk that runs past that size, whatever the size:
// one byte, a hundred, or all but the last.
TEST_F(cgapcx_fault_test, a_png_longer_than_its_size_is_refused_where_the_size_ends) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's runtime must come first, before the shim";
#endif
  const auto all_but_one = std::to_string(fs::file_size(dir / "art.png") - 1);
  const struct {
    std::string fault;
    const char* err;
  } cases[] = {
      {"size:1", "cgapcx: art.png: bad PNG: truncated (its IDAT chunk runs past the end)\n"},
      {"size:100", "cgapcx: art.png: bad PNG: truncated (its IDAT chunk runs past the end)\n"},
      {"size:" + all_but_one,
       "cgapcx: art.png: bad PNG: truncated (its IEND chunk runs past the end)\n"},
  };
  for (const auto& c : cases) {
    run_options options;
    options.fault = c.fault;
    options.alarm_seconds = 20;
    const run_result r = cgapcx_shimmed(dir, {"make", "art.png", "out.pcx"}, options);
    EXPECT_EQ(r.status, 1) << c.fault;
    EXPECT_EQ(r.err, c.err) << c.fault;
    EXPECT_FALSE(fs::exists(dir / "out.pcx")) << c.fault;
  }
}

// Memory that runs out in check, once it reads a picture, names the picture.
TEST_F(cgapcx_fault_test, memory_running_out_in_check_names_the_picture) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's runtime must come first, before the shim";
#endif
  int named = 0;
  for (int n = 1, clean_runs = 0; clean_runs < 3 && n < 3000; ++n) {
    run_options options;
    options.fault = "malloc:" + std::to_string(n) + ":12";
    options.alarm_seconds = 20;
    const run_result r = cgapcx_shimmed(dir, {"check", "pic.pcx"}, options);
    if (r.status == 0) {
      ++clean_runs;
      continue;
    }
    clean_runs = 0;
    EXPECT_EQ(r.status, 1) << n;
    if (r.err == "cgapcx: pic.pcx: Cannot allocate memory\n")
      ++named;
    else
      EXPECT_EQ(r.err, "cgapcx: Cannot allocate memory\n") << n;
  }
  EXPECT_GT(named, 0);
}

// And so in sprites, once the sheet is being read; every 25th allocation is
// enough to meet that part of the run.
TEST_F(cgapcx_fault_test, memory_running_out_in_sprites_names_the_sheet) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's runtime must come first, before the shim";
#endif
  write_file(dir / "sheet.png", write_png(flat(8, 1, rgb{0xFF, 0xFF, 0xFF})));
  int named = 0;
  for (int n = 1; n < 5000; n += 25) {
    run_options options;
    options.fault = "malloc:" + std::to_string(n) + ":12";
    options.alarm_seconds = 20;
    const run_result r =
        cgapcx_shimmed(dir, {"sprites", "sheet.png", "s.c", "--cell", "8x1"}, options);
    if (r.status == 0) break;
    EXPECT_EQ(r.status, 1) << n;
    if (r.err == "cgapcx: sheet.png: Cannot allocate memory\n")
      ++named;
    else
      EXPECT_EQ(r.err, "cgapcx: Cannot allocate memory\n") << n;
  }
  EXPECT_GT(named, 0);
}

// A directory that is gone while the run is in it: the temporary file
// cannot be made there, and the reason is the system's.
TEST_F(cgapcx_fault_test, a_current_directory_that_is_gone_is_no_missing_directory_named) {
  const fs::path gone = dir / "gone";
  fs::create_directory(gone);
  run_options options;
  options.traced = true;  // stopped at its start, until the directory is gone
  const pid_t pid =
      start_tool(CGAPCX_BINARY, gone, {"unpack", (dir / "pic.pcx").string(), "OUT.BIN"},
                 options);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  ASSERT_EQ(::ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0);
  const run_result r = finish_tool(gone, pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cgapcx: OUT.BIN: No such file or directory\n");
}

}  // namespace
