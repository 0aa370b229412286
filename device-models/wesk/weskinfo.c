/*
 * The device table of WESK: the generated weskitf.h, which defines WESKinfo
 * when the device is built in (DEV_wesk).
 */
#include "spice.h"
#include "devdefs.h"
#include "weskitf.h"
