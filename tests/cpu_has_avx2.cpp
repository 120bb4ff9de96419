// Prints whether the CPU it runs on has AVX2, as the writer's own check
// sees it: the qemu test makes sure that its emulated CPU has none, so that
// the portable path is the one that runs there.
#include <cstdio>

int main() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  std::puts(__builtin_cpu_supports("avx2") ? "avx2" : "no avx2");
#else
  std::puts("no avx2");
#endif
  return 0;
}
