// The process-wide state record and the spare status word.
#include "tm_vext.h"

tm_defref_var_rec_t tm_vext{};

STATUS_T Rstatus{};
STATUS_T* status = &Rstatus;
