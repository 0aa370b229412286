/* Device-source view of the host interface: everything is in spice3_host.h. */
#include "spice3_host.h"
