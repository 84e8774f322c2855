#pragma once
// The local time zone, read once.

// Call once at start, before any thread is made. Qt has the C library look up the local zone for
// every local date and time it converts, and with TZ unset the library checks /etc/localtime on
// disk each time: one file status per stored time a report prints, a tenth of its time. TZ naming
// that same file tells the library the zone it read is still the one; summer and winter time keep
// coming from the zone's rules. A change of the system's zone is then seen on the next start. A
// TZ the user set is left as it is.
void ReadLocalZoneOnce();
