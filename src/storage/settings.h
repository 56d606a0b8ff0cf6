// Values the system is built with that must stay out of the code itself:
// each has the system's own value as default and can be set for a build
// (e.g. -DTESSALY_SCRAMBLE_KEY_HALF=\"...\"). The main program and the
// updater link the same library, so they always agree.
#pragma once

// The fixed half of the key of every scrambled container: printable ASCII,
// no NUL, 1..16 characters (8 in the system's own files). Changing it makes
// every existing container unreadable.
const char* ScrambleKeyHalf();

// The collaboration access code a new "service.cfg" starts with.
const char* DefaultAccessCode();
