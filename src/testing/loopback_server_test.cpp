#include "testing/loopback_server.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(LoopbackServerTest, ServesRegisteredHandlersOnLoopback) {
  LoopbackServer server;
  server.http().Get("/hello",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
  server.start();
  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Get("/hello");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "hi");
  EXPECT_EQ(server.url("/x"), "http://127.0.0.1:" + std::to_string(server.port()) + "/x");
}

}  // namespace
}  // namespace qm
