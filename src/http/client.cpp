#include "http/client.h"

#include "http/exchange_client.h"

namespace qm::http {

Client::~Client() = default;

namespace {

struct NoBody {
  bool operator()(std::string_view /*chunk*/) const { return false; }
};

}  // namespace

BodySink stopReading() { return NoBody{}; }

bool wantsNoBody(const BodySink& sink) { return sink.target<NoBody>() != nullptr; }

namespace {

// A head whose status line could not be read (Status 0) is no response: the
// caller is not told of it and its body is not read.
HeadHandler skippingUnreadHeads(const HeadHandler& onHead) {
  return [onHead](const ResponseHead& head) -> BodySink {
    if (head.Status == 0) return stopReading();
    return onHead ? onHead(head) : BodySink{};
  };
}

Exchange withoutUnreadHead(Exchange exchange) {
  if (!exchange.Head || exchange.Head->Status != 0) return exchange;
  exchange.Head.reset();
  if (exchange.Ended == Outcome::Cancelled) return exchange;
  return failed(exchange, Outcome::NoResponse, "the response's status line could not be read");
}

}  // namespace

Exchange ExchangeClient::Get(const Request& request, const CancelToken& cancel, const HeadHandler& onHead) {
  // Cancelled already: nothing is sent.
  if (cancel.stop_requested())
    return Exchange{.Ended = Outcome::Cancelled, .Head = std::nullopt, .Failure = "request cancelled"};
  HeadHandler readHeadsOnly = skippingUnreadHeads(onHead);
  return withoutUnreadHead(perform(request, nullptr, cancel, readHeadsOnly));
}

Result<int64_t> ExchangeClient::Post(const Request& request, std::string_view contentType, std::string_view body) {
  Upload upload{.ContentType = contentType, .Body = body};
  HeadHandler readHeadsOnly = skippingUnreadHeads(HeadHandler{});
  Exchange exchange = withoutUnreadHead(perform(request, &upload, CancelToken{}, readHeadsOnly));
  if (exchange.Ended != Outcome::Completed || !exchange.Head) return std::unexpected(Error(exchange.Failure));
  return exchange.Head->Status;
}

}  // namespace qm::http
