// Ctrl-C and SIGTERM as a request to stop: the first one is noted, and the work in progress ends at its next
// boundary (a frame, a line) with everything made so far written; a second one ends the process at once.
#pragma once

// Installs the handlers for SIGINT and SIGTERM. Interrupted system calls are restarted, so that a write in
// progress is never cut; waits that must notice the request poll with a timeout.
void CatchInterrupts();

// The signal that asked to stop, 0 while none has.
int InterruptSignal();

// "SIGINT", "SIGTERM".
const char* InterruptName(int signal);

// The exit status of a run stopped by the signal: 128 + its number.
inline int InterruptedStatus(int signal) { return 128 + signal; }
