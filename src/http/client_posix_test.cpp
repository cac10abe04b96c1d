#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "http/client_test_fixture.h"
#include "testing/raw_server.h"

namespace qm::http {
namespace {

// The system's proxy on Linux: the proxy environment variables, as libcurl reads them.
TEST_F(ClientTest, ProxyEnvironmentCountsOnlyWhenTheSystemsProxyIsAsked) {
  site_.File("/", "from the site", "text/plain");
  std::string proxied;
  RawServer proxy([&](RawConnection& connection) {
    proxied = connection.ReadRequestHead();
    connection.Send(rawResponse("HTTP/1.1 200 OK", "", "from the proxy"));
  });
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::setenv(name, proxy.URL().c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  Request direct = manual(site_.URL("/"));
  Request system = direct;
  system.Proxy = ProxyUse::System;
  std::string directBody = get(*client_, direct).Body;
  std::string systemBody = get(*client_, system).Body;
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) ::unsetenv(name);
  EXPECT_EQ(directBody, "from the site");
  EXPECT_EQ(systemBody, "from the proxy");
  proxy.Stop();
  EXPECT_TRUE(proxied.starts_with("GET " + site_.URL("/") + " HTTP/1.1\r\n")) << proxied;
}

// libcurl takes a status line with more than one blank before its code (WinHTTP refuses it): the head keeps that code.
TEST_F(ClientTest, AStatusLineWithBlanksBeforeItsCodeKeepsItsCode) {
  RawServer odd([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Send(rawResponse("HTTP/1.1  404 Not Found", "Connection: close\r\n", "gone"));
  });
  Fetched fetched = get(*client_, manual(odd.URL("/")));
  ASSERT_TRUE(fetched.Exchange.Head.has_value());
  EXPECT_EQ(fetched.Exchange.Head->Status, 404);
  EXPECT_EQ(fetched.Body, "gone");
}

// libcurl keeps each client's connections to the client (Wine's WinHTTP pools them for the whole process).
TEST_F(ClientTest, ClientsShareNoConnections) {
  PortNotingServer server;
  std::unique_ptr<Client> first = makeClient();
  std::unique_ptr<Client> second = makeClient();
  for (Client* client : {first.get(), second.get(), first.get(), second.get()}) {
    EXPECT_EQ(get(*client, manual(server.URL())).Body, "ok");
  }
  EXPECT_EQ(server.Connections(), 2u);
}

}  // namespace
}  // namespace qm::http
