// The 23 device-source writers run after the equation source. They are
// written by their own part of the program; until then a run produces the
// equation source only.
#include "zelt4th.h"

void zeltWriteDeviceSources() {
  zeltDebug(" Debug : zeltWriteDeviceSources : module '%s' (%d charge elements)\n",
            ZeltModuleNameLc.c_str(), ZeltQelemNbArg);
}
