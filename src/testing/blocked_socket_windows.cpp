/*
 * Shuts the socket down both ways, then cancels every I/O call still pending on its handle, from
 * whichever thread issued it.
 */
#include <winsock2.h>
// After winsock2.h.
#include <windows.h>

#include "testing/blocked_socket.h"

namespace qm {

void wakeBlockedSocket(std::uintptr_t nativeSocket) {
  auto socket = static_cast<SOCKET>(nativeSocket);
  ::shutdown(socket, SD_BOTH);
  ::CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
}

}  // namespace qm
