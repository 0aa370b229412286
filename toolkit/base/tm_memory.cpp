// Memory that cannot be had: what the program was doing, told in one line,
// and the way out with its temporary files removed.
#include "tm_memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "tm_output.h"

namespace toolkit::memory {

namespace {

char program_name[64] = "";
char current[kDoingMax + 1] = "";
std::terminate_handler runtime_terminate = nullptr;

// An exception that nothing caught: an allocation failure takes the
// program's way out; anything else goes to the runtime's handler.
[[noreturn]] void on_terminate() {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      stop();
    } catch (...) {
    }
  }
  if (runtime_terminate != nullptr) runtime_terminate();
  std::abort();
}

}  // namespace

Doing::Doing(const char* format, ...) : unwinding_(std::uncaught_exceptions()) {
  std::memcpy(outer_, current, sizeof outer_);
  // Formatted aside first: the arguments may be the text in force.
  char text[kDoingMax + 1];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::memcpy(current, text, sizeof current);
}

Doing::~Doing() {
  if (std::uncaught_exceptions() > unwinding_) return;
  std::memcpy(current, outer_, sizeof current);
}

const char* doing() {
  return current[0] != '\0' ? current : "running";
}

void install(const char* program) {
  std::snprintf(program_name, sizeof program_name, "%s", program);
  std::terminate_handler before = std::set_terminate(on_terminate);
  if (before != on_terminate) runtime_terminate = before;
}

void tell() {
  std::fflush(stdout);
  std::fprintf(stderr, "!! Error : %s : out of memory while %s ??\n",
               program_name[0] != '\0' ? program_name : "the program", doing());
  std::fflush(stderr);
}

void stop() {
  tell();
  toolkit::output::discard_all();
  std::exit(1);
}

}  // namespace toolkit::memory
