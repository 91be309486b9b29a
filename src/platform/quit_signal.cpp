/*
 * Defines the quit flag, in a type signal handlers may write.
 */
#include "platform/quit_signal.h"

volatile std::sig_atomic_t quitSignalReceived = 0;
