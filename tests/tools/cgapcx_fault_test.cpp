// The real cgapcx against what could cost a user a file or the machine's
// memory: outputs that are no regular file, memory that runs out, inputs
// whose headers ask for much, and damaged pictures. Every refusal is one
// line, and every file is left as it was.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include "images.h"
#include "png.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

run_result cgapcx(const fs::path& cwd, const std::vector<std::string>& args,
                  rlim_t address_space = RLIM_INFINITY) {
  return run(CGAPCX_BINARY, cwd, args, RLIM_INFINITY, address_space);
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
  write_file(dir / "old.pcx", std::string("an older picture"));
  fs::create_symlink("old.pcx", dir / "link.pcx");
  const run_result r = cgapcx(dir, {"make", "art.png", "link.pcx"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kind(dir / "link.pcx"), 'f');
  EXPECT_EQ(read_file(dir / "old.pcx"), "an older picture");
}

}  // namespace
