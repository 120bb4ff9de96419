#include "memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "message.h"
#include "platform.h"

namespace {

const char* run_program = nullptr;
const char* run_file = nullptr;

}  // namespace

namespace memory {

void name_run(const char* program, const char* file) {
  run_program = program;
  run_file = file;
}

void out_of_memory() {
  platform::discard_temp_now();
  if (run_program != nullptr) message::set_program(run_program);
  if (run_file != nullptr)
    message::report(stderr, run_file, std::strerror(ENOMEM));
  else
    message::report_plain(stderr, std::strerror(ENOMEM));
  std::_Exit(1);
}

}  // namespace memory

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  memory::out_of_memory();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The forms that may fail give back null, as their callers expect (the
// standard library's temporary buffers ask for less); they come from the
// same heap as the rest, so that any delete frees them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
