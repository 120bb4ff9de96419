#include "picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "test_support.h"

namespace {

class header_file_test : public temp_dir_test {};

TEST_F(header_file_test, short_files_read_as_padded_with_255) {
  // A file that ends before offset 68 loses the high byte of bytes_per_line
  // at least; from 68 bytes on every tested field is present.
  const struct {
    std::size_t size;
    int expected;
  } cases[] = {{0, -1}, {1, -1}, {66, -1}, {67, -1}, {68, 0}, {127, 0}, {128, 0}};
  for (const auto& c : cases) {
    bytes h = valid_header();
    h.resize(c.size);
    const auto path = dir / ("short" + std::to_string(c.size) + ".pcx");
    write_file(path, h);
    EXPECT_EQ(check_pcx_header(path.string().c_str()), c.expected) << c.size << " bytes";
  }
}

TEST_F(header_file_test, reads_only_the_header_of_a_picture) {
  const auto path = dir / "LOGO.PCX";
  write_file(path, picture(bytes(5000, 0xFF)));
  EXPECT_EQ(check_pcx_header(path.string().c_str()), 0);

  bytes refused = picture(bytes(5000, 0));
  refused[66] = 40;
  write_file(path, refused);
  EXPECT_EQ(check_pcx_header(path.string().c_str()), -1);
}

TEST_F(header_file_test, refuses_what_cannot_be_read) {
  EXPECT_EQ(check_pcx_header((dir / "missing.pcx").string().c_str()), -1);
  EXPECT_EQ(check_pcx_header(dir.string().c_str()), -1);
}

class header_fd_test : public temp_dir_test {};

bytes logo_bytes() { return {10, 193, 255}; }

TEST_F(header_fd_test, reads_at_most_the_header_and_says_how_much) {
  for (const std::size_t size : {0, 67, 68, 127, 128, 129, 5000}) {
    bytes content = picture(bytes(5000, 0x42));
    content.resize(size);
    write_file(dir / "P.PCX", content);
    const int fd = ::open((dir / "P.PCX").c_str(), O_RDONLY);
    const header_check check = check_pcx_header_fd(fd);
    EXPECT_EQ(check.accepted, size >= 68) << size;
    EXPECT_EQ(check.length, std::min<std::size_t>(size, PCX_HEADER_SIZE)) << size;
    EXPECT_EQ(check.error, 0) << size;
    // The descriptor stands just past what was read.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(check.length)) << size;
    ::close(fd);
  }
}

TEST_F(header_fd_test, gathers_a_header_that_comes_in_pieces) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const bytes header = valid_header();
  std::thread writer([&] {
    for (std::size_t at = 0; at < header.size(); at += 10) {
      const std::size_t n = std::min<std::size_t>(10, header.size() - at);
      if (::write(ends[1], header.data() + at, n) != static_cast<ssize_t>(n)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(ends[1]);
  });
  const header_check check = check_pcx_header_fd(ends[0]);
  writer.join();
  ::close(ends[0]);
  EXPECT_TRUE(check.accepted);
  EXPECT_EQ(check.length, PCX_HEADER_SIZE);
  EXPECT_EQ(check.error, 0);
}

TEST_F(header_fd_test, the_named_check_closes_what_it_opens) {
  write_file(dir / "P.PCX", picture(logo_bytes()));
  const int before = ::open("/dev/null", O_RDONLY);
  ::close(before);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(check_pcx_header((dir / "P.PCX").c_str()), 0);
    EXPECT_EQ(check_pcx_header((dir / "missing").c_str()), -1);
  }
  const int after = ::open("/dev/null", O_RDONLY);
  ::close(after);
  EXPECT_EQ(after, before) << "a descriptor was left open";
}

// With standard input closed the picture gets descriptor 0, which is a
// descriptor like any other.
TEST_F(header_fd_test, the_named_check_takes_descriptor_0) {
  write_file(dir / "P.PCX", picture(logo_bytes()));
  const int saved = ::dup(0);
  ::close(0);
  const int result = check_pcx_header((dir / "P.PCX").c_str());
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(result, 0);
}

TEST_F(header_fd_test, reports_a_failed_read) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  const header_check check = check_pcx_header_fd(fd);
  ::close(fd);
  EXPECT_FALSE(check.accepted);
  EXPECT_EQ(check.length, 0u);
  EXPECT_EQ(check.error, EISDIR);
  const header_check closed = check_pcx_header_fd(-1);
  EXPECT_FALSE(closed.accepted);
  EXPECT_EQ(closed.error, EBADF);
}

// A FIFO is refused unread: opening it for reading would wait for a writer,
// reading it take bytes meant for another reader.
TEST_F(header_fd_test, the_named_check_refuses_a_fifo_without_waiting) {
  const std::filesystem::path fifo = dir / "P.PCX";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(check_pcx_header(fifo.c_str()), -1);
}

// Even one that holds a whole valid header: its bytes stay for their reader.
TEST_F(header_fd_test, the_named_check_leaves_a_fifos_header_unread) {
  const std::filesystem::path fifo = dir / "P.PCX";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Open for both ends (Linux), so that neither this open nor the check's waits.
  const int ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(ends, 0);
  const bytes header = valid_header();
  ASSERT_EQ(::write(ends, header.data(), header.size()), static_cast<ssize_t>(header.size()));
  EXPECT_EQ(check_pcx_header(fifo.c_str()), -1);
  bytes left(header.size() + 1);
  EXPECT_EQ(::read(ends, left.data(), left.size()), static_cast<ssize_t>(header.size()));
  ::close(ends);
}

}  // namespace
