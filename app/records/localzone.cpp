#include "localzone.h"

#include <cstdlib>

void ReadLocalZoneOnce()
{
#if defined(__unix__)
    // The leading colon is the C library's "a zone file follows"; Qt reads ":/etc/localtime" as
    // the system's own zone, as it reads an unset TZ.
    setenv("TZ", ":/etc/localtime", 0);
#endif
}
