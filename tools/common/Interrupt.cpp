/*
 * Keeps the first SIGINT or SIGTERM in a flag that the work in progress can poll, and lets the
 * second end the process.
 */
#include "tools/common/Interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_signal = 0;

void OnInterrupt(int signal) {
    if (g_signal != 0) {
        // Asked twice: stop now, as without a handler.
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its handler runs, so the raised one takes effect once this
        // returns.
        std::raise(signal);
        return;
    }
    g_signal = signal;
}

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() { return g_signal; }

const char* InterruptName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "a signal";
    }
}
