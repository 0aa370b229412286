// COPy: the selection of the edited or the context sheet copied into the
// edited sheet at the target point.
#pragma once

#include "kolv5.h"

void kv_copy_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// The wiring check of the pins of the placed instances (named procedure for
// DODIRectbin).
void kv_check_pin_wiring(INTEGER16* nbarg, tm_string_record_t* args);
