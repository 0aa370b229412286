// Included first into every source of the fuzzing copy of the core: the
// fatal status path's abort() returns control to the fuzz harness. The C
// library headers come first, so that their own declarations stay intact.
#pragma once

#ifdef __cplusplus
#include <cstdlib>
extern "C" [[noreturn]] void tm_fuzz_abort() noexcept;
#else
#include <stdlib.h>
_Noreturn void tm_fuzz_abort(void);
#endif
#define abort tm_fuzz_abort
