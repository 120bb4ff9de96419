/*
 * Checks write_c_array on real files: data is written to a file, listed from one descriptor to
 * another, and the text compared with format_declarations followed by printf_listing as the
 * reference. The first fixture wraps these steps in stream(); tests that need a particular
 * descriptor, errno or symbol open the files themselves. Failures are judged by the returned
 * failure kind and error number.
 */
#include "listing_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "printf_listing.h"
#include "test_support.h"

namespace {

class write_c_array_test : public temp_dir_test {
 protected:
  // Streams data_length bytes of a file holding `data` into a file and
  // returns the text, or the failure.
  write_result stream(const bytes& data, std::int64_t data_length, std::string& text) {
    write_file(dir / "in", data);
    const int in = ::open((dir / "in").string().c_str(), O_RDONLY);
    const int out = ::open((dir / "out").string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const write_result r = write_c_array(out, in, "PIC", data_length);
    ::close(in);
    ::close(out);
    text = read_file(dir / "out");
    return r;
  }
};

TEST_F(write_c_array_test, streams_across_block_boundaries) {
  // No data, a single byte, a block less one, exactly a block, a block and one, then three full
  // blocks with 17 bytes left over.
  for (const std::size_t n :
       {std::size_t{0}, std::size_t{1}, STREAM_BLOCK_SIZE - 1, STREAM_BLOCK_SIZE,
        STREAM_BLOCK_SIZE + 1, 3 * STREAM_BLOCK_SIZE + 17}) {
    const bytes data = random_bytes(n, static_cast<unsigned>(n));
    std::string text;
    const write_result r = stream(data, static_cast<std::int64_t>(n), text);
    EXPECT_EQ(r.failure, write_failure::none) << n;
    const std::string expected =
        format_declarations("PIC", static_cast<std::int64_t>(n)) + printf_listing(data);
    EXPECT_TRUE(text == expected) << n << " bytes: the text differs";
  }
}

TEST_F(write_c_array_test, lists_no_more_than_the_given_length) {
  std::string text;
  const write_result r = stream({1, 2, 3, 4, 5}, 3, text);
  EXPECT_EQ(r.failure, write_failure::none);
  EXPECT_EQ(text, format_declarations("PIC", 3) + "  1,   2,   3};");
}

TEST_F(write_c_array_test, reports_an_input_that_ends_early) {
  std::string text;
  // The file holds one byte less than is asked for, and the gap comes only after a full block has
  // been there to read.
  const write_result r = stream(bytes(STREAM_BLOCK_SIZE + 10, 7), STREAM_BLOCK_SIZE + 11, text);
  EXPECT_EQ(r.failure, write_failure::input_ended);
}

TEST_F(write_c_array_test, reports_failed_reads_and_writes) {
  write_file(dir / "in", bytes(100, 1));
  const int in = ::open((dir / "in").string().c_str(), O_RDONLY);
  const int write_only = ::open((dir / "out").string().c_str(), O_WRONLY | O_CREAT, 0600);

  // A descriptor open only for writing cannot be read, and the other way round.
  const write_result bad_read = write_c_array(write_only, write_only, "PIC", 100);
  // The one descriptor serves as both ends, so this result also shows that the read is tried
  // before the write.
  EXPECT_EQ(bad_read.failure, write_failure::input_read);
  EXPECT_EQ(bad_read.error, EBADF);

  // The call before did not use this descriptor, so it still stands at the file's start and its
  // 100 bytes can be read; what fails is the write.
  const write_result bad_write = write_c_array(in, in, "PIC", 100);
  EXPECT_EQ(bad_write.failure, write_failure::output_write);
  EXPECT_EQ(bad_write.error, EBADF);
  ::close(in);
  ::close(write_only);
}

class write_edges_test : public temp_dir_test {};

TEST_F(write_edges_test, results_that_are_not_failures_have_no_error) {
  const bytes data(100, 9);
  write_file(dir / "in", data);
  for (const std::int64_t length : {std::int64_t{0}, std::int64_t{100}, std::int64_t{101}}) {
    const int in = ::open((dir / "in").c_str(), O_RDONLY);
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A stale errno: a result that copied it without a failed call would show EIO below. Length
    // 101 is one more than the file holds, so the input ends early, yet no call has failed.
    errno = EIO;
    const write_result r = write_c_array(out, in, "X", length);
    ::close(in);
    ::close(out);
    EXPECT_EQ(r.failure, length > 100 ? write_failure::input_ended : write_failure::none)
        << length;
    EXPECT_EQ(r.error, 0) << length;
  }
}

TEST_F(write_edges_test, writes_declarations_longer_than_the_head_room) {
  // The declarations hold the symbol twice, in the size's name and the array's, so 3000 letters
  // make them over 6000 bytes long.
  for (const std::size_t length : {0, 1, 500, 1000, 3000}) {
    const std::string symbol(length, 'S');
    const bytes data = {1, 2, 3, 250};
    write_file(dir / "in", data);
    const int in = ::open((dir / "in").c_str(), O_RDONLY);
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const write_result r = write_c_array(out, in, symbol, 4);
    ::close(in);
    ::close(out);
    EXPECT_EQ(r.failure, write_failure::none);
    EXPECT_EQ(read_file(dir / "out"), format_declarations(symbol, 4) + printf_listing(data))
        << length;
  }
}

}  // namespace
