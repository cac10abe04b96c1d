#include "testing/loopback_server.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(LoopbackServerTest, ServesRegisteredHandlersOnLoopback) {
  LoopbackServer server;
  server.HTTP().Get("/hello",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
  server.Start();
  httplib::Client client("127.0.0.1", server.Port());
  auto res = client.Get("/hello");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "hi");
  EXPECT_EQ(server.URL("/x"), "http://127.0.0.1:" + std::to_string(server.Port()) + "/x");
}

}  // namespace
}  // namespace qm
