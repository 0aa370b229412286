/*
 * The device table of LANVO: the generated lanvoitf.h, which defines
 * LANVOinfo when the device is built in (DEV_lanvo).
 */
#include "spice.h"
#include "devdefs.h"
#include "lanvoitf.h"
