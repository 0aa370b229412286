/*
 * The device table of HARVIT1: the generated harvit1itf.h, which defines HARVIT1info
 * when the device is built in (DEV_harvit1).
 */
#include "spice.h"
#include "devdefs.h"
#include "harvit1itf.h"
