// Loaded first into a program under test (LD_PRELOAD, see
// testsupport::memory_limit_env): its operator new throws std::bad_alloc,
// as it does when memory runs out, whenever the bytes the program holds
// through operator new would pass VELUMORA_TEST_NEW_LIMIT. Memory given back
// counts again, so that a program that lets go of a large block after the
// failure goes on, as under a real limit. Without the variable nothing
// changes. Built without the sanitizers: the ones of the program keep their
// own allocator underneath (the program then runs with
// ASAN_OPTIONS=verify_asan_link_order=0, since this library comes first).
#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

using new_fn = void* (*)(std::size_t);
using delete_fn = void (*)(void*);

// -2: not read yet; -1: no limit.
long long limit = -2;
long long held = 0;

long long the_limit() {
  if (limit == -2) {
    const char* v = std::getenv("VELUMORA_TEST_NEW_LIMIT");
    limit = v != nullptr && *v != '\0' ? std::atoll(v) : -1;
  }
  return limit;
}

template <typename FN>
FN next(const char* name) {
  return reinterpret_cast<FN>(dlsym(RTLD_NEXT, name));
}

void* take(std::size_t n, new_fn real) {
  const long long l = the_limit();
  if (l >= 0 && held + static_cast<long long>(n) > l) throw std::bad_alloc();
  void* p = real(n);
  if (p != nullptr) held += static_cast<long long>(malloc_usable_size(p));
  return p;
}

void give(void* p, delete_fn real) {
  if (p == nullptr) return;
  held -= static_cast<long long>(malloc_usable_size(p));
  if (held < 0) held = 0;
  real(p);
}

}  // namespace

void* operator new(std::size_t n) {
  static const new_fn real = next<new_fn>("_Znwm");
  return take(n, real);
}

void* operator new[](std::size_t n) {
  static const new_fn real = next<new_fn>("_Znam");
  return take(n, real);
}

void operator delete(void* p) noexcept {
  static const delete_fn real = next<delete_fn>("_ZdlPv");
  give(p, real);
}

void operator delete[](void* p) noexcept {
  static const delete_fn real = next<delete_fn>("_ZdaPv");
  give(p, real);
}

void operator delete(void* p, std::size_t) noexcept {
  static const delete_fn real = next<delete_fn>("_ZdlPv");
  give(p, real);
}

void operator delete[](void* p, std::size_t) noexcept {
  static const delete_fn real = next<delete_fn>("_ZdaPv");
  give(p, real);
}
