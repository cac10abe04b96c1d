/*
 * Shuts the socket down in both directions so that blocked reads and writes return.
 */
#include <sys/socket.h>

#include "testing/blocked_socket.h"

namespace qm {

void wakeBlockedSocket(std::uintptr_t nativeSocket) { ::shutdown(static_cast<int>(nativeSocket), SHUT_RDWR); }

}  // namespace qm
