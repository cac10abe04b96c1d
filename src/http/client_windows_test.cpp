#include <windows.h>
// After windows.h.
#include <gtest/gtest.h>
#include <winhttp.h>

#include <string>

#include "base/utf8.h"
#include "http/client_test_fixture.h"
#include "testing/raw_server.h"

namespace qm::http {
namespace {

std::wstring wide(const std::string& text) {
  std::u16string utf16 = utf8ToUtf16(text).value_or(u"");
  return {utf16.begin(), utf16.end()};
}

// The machine's WinHTTP proxy (what "netsh winhttp set proxy" sets) for as long as it lives.
class ScopedMachineProxy {
 public:
  explicit ScopedMachineProxy(const std::string& hostPort) {
    WINHTTP_PROXY_INFO earlier{};
    saved_ = ::WinHttpGetDefaultProxyConfiguration(&earlier) != FALSE;
    if (saved_) {
      access_ = earlier.dwAccessType;
      if (earlier.lpszProxy != nullptr) proxy_ = earlier.lpszProxy;
      if (earlier.lpszProxyBypass != nullptr) bypass_ = earlier.lpszProxyBypass;
      ::GlobalFree(earlier.lpszProxy);
      ::GlobalFree(earlier.lpszProxyBypass);
    }
    std::wstring server = wide(hostPort);
    std::wstring bypass = L"<-loopback>";  // loopback addresses through the proxy too
    WINHTTP_PROXY_INFO info{
        .dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY, .lpszProxy = server.data(), .lpszProxyBypass = bypass.data()};
    Set = ::WinHttpSetDefaultProxyConfiguration(&info) != FALSE;
  }
  ~ScopedMachineProxy() {
    if (!saved_) return;
    WINHTTP_PROXY_INFO info{.dwAccessType = access_,
                            .lpszProxy = proxy_.empty() ? nullptr : proxy_.data(),
                            .lpszProxyBypass = bypass_.empty() ? nullptr : bypass_.data()};
    ::WinHttpSetDefaultProxyConfiguration(&info);
  }
  ScopedMachineProxy(const ScopedMachineProxy&) = delete;
  ScopedMachineProxy& operator=(const ScopedMachineProxy&) = delete;

  bool Set = false;

 private:
  bool saved_ = false;
  DWORD access_ = WINHTTP_ACCESS_TYPE_NO_PROXY;
  std::wstring proxy_;
  std::wstring bypass_;
};

// The system's proxy on Windows: the machine's WinHTTP proxy, for requests that ask for it only.
TEST_F(ClientTest, MachineProxyCountsOnlyWhenTheSystemsProxyIsAsked) {
  site_.File("/", "from the site", "text/plain");
  std::string proxied;
  RawServer proxy([&](RawConnection& connection) {
    proxied = connection.ReadRequestHead();
    connection.Send(rawResponse("HTTP/1.1 200 OK", "", "from the proxy"));
  });
  ScopedMachineProxy machineProxy("127.0.0.1:" + std::to_string(proxy.Port()));
  if (!machineProxy.Set) GTEST_SKIP() << "setting WinHTTP's proxy needs an administrator";
  std::unique_ptr<Client> client = makeClient();  // made after the setting: its sessions read it
  Request direct = manual(site_.URL("/"));
  Request system = direct;
  system.Proxy = ProxyUse::System;
  EXPECT_EQ(get(*client, direct).Body, "from the site");
  EXPECT_EQ(get(*client, system).Body, "from the proxy");
  client.reset();
  proxy.Stop();
  // For the site (Wine's WinHTTP writes the request line in origin form even to a proxy).
  EXPECT_EQ("http://" + headerValue(proxied, "Host"), site_.URL()) << proxied;
}

}  // namespace
}  // namespace qm::http
