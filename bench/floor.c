/* The floor for any one-picture process: a static C program that only
 * creates a file and writes as many bytes as pcxarray's output holds.
 * bench/compare.py builds it with `cc -O2 -static` and measures pcxarray's
 * start-up against it.
 *
 * usage: floor OUTPUT BYTES */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

static char block[64 * 1024];

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  long left = atol(argv[2]);
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  while (left > 0) {
    const ssize_t put = write(fd, block, left < (long)sizeof block ? (size_t)left : sizeof block);
    if (put <= 0) return 1;
    left -= put;
  }
  return close(fd) != 0;
}
