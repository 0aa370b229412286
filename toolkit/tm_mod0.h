// Chief header of the toolkit, for programs: the shared records, the
// process-wide state record `tm_vext` and the public headers of the base,
// database, files and sheet layers. Toolkit sources include the narrow
// headers they use instead (see README.md).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sys/time.h>
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "tm_records.h"
#include "tm_vext.h"
#include "tm_status.h"
#include "tm_strings.h"
#include "tm_convert.h"
#include "tm_platform.h"
#include "tm_objects.h"
#include "tm_undo.h"
#include "tm_primitives.h"
#include "tm_buckets.h"
#include "tm_files.h"
#include "tm_navigation.h"
#include "tm_lookup.h"
