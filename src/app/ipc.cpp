/*
 * Builds the JSON envelopes that the commands answer with, and maps store errors to their IPC
 * codes.
 */
#include "app/ipc.h"

#include "store/store_errors.h"

namespace qm {

Json toJson(const IpcError& error) {
  Json json = Json::object();
  json["code"] = error.Code;
  json["message"] = error.Message;
  return json;
}

Json errorEnvelope(const std::string& code, const std::string& message) {
  return errorEnvelope(IpcError{code, message});
}

Json errorEnvelope(const IpcError& error) {
  Json envelope = Json::object();
  envelope["error"] = toJson(error);
  return envelope;
}

Json dataEnvelope(Json data) {
  Json envelope = Json::object();
  // So both dataEnvelope(Json::array()) and a null yield {} with no data key, while an empty
  // object is still kept.
  if (data.is_null() || (data.is_array() && data.empty())) return envelope;
  envelope["data"] = std::move(data);
  return envelope;
}

IpcError storeErrToIpc(const Error& error) {
  // Not-found is tested before conflict, so an error that matches both reports NOT_FOUND.
  if (error.Is(kErrNotFound)) return {kCodeNotFound, error.Message()};
  if (error.Is(kErrConflict)) return {kCodeConflict, error.Message()};
  return {kCodeInternal, error.Message()};
}

}  // namespace qm
