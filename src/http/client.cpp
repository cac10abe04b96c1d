#include "http/client.h"

namespace qm::http {

Client::~Client() = default;

BodySink stopReading() {
  return [](std::string_view) { return false; };
}

}  // namespace qm::http
