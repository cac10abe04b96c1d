#pragma once

#include <cstdint>

namespace qm {

// Ends a blocking read or write that another thread has under way on a
// connected socket, so that its handler can return (blocked_socket_posix.cpp,
// blocked_socket_windows.cpp). On Windows, where shutting the socket down does
// not end a pending read, the pending calls are cancelled as well.
void wakeBlockedSocket(std::uintptr_t nativeSocket);

}  // namespace qm
