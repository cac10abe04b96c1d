#include "http/client.h"

#include "http/exchange_client.h"

namespace qm::http {

Client::~Client() = default;

BodySink stopReading() {
  return [](std::string_view) { return false; };
}

Exchange ExchangeClient::Get(const Request& request, const CancelToken& cancel, const HeadHandler& onHead) {
  // Cancelled already: nothing is sent.
  if (cancel.stop_requested())
    return Exchange{.Ended = Outcome::Cancelled, .Head = std::nullopt, .Failure = "request cancelled"};
  return perform(request, nullptr, cancel, onHead);
}

Result<int64_t> ExchangeClient::Post(const Request& request, std::string_view contentType, std::string_view body) {
  Upload upload{.ContentType = contentType, .Body = body};
  Exchange exchange = perform(request, &upload, CancelToken{}, HeadHandler{});
  if (exchange.Ended != Outcome::Completed || !exchange.Head) return std::unexpected(Error(exchange.Failure));
  return exchange.Head->Status;
}

}  // namespace qm::http
