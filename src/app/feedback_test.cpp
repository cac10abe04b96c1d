/*
 * Tests the feedback helpers against real files in temporary folders and a loopback HTTP service.
 * It covers how the instance identifier is created, reused, trimmed and replaced, and the exact
 * key order and escaping of the request body. It also covers which envelope Submit answers for
 * each service status, for an unreachable service and for a data folder that cannot be made.
 */
#include "app/feedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/build_info.h"
#include "base/file_io.h"
#include "testing/file_mode.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(FeedbackTest, InstanceIdIsCreatedOnceWithMode0600AndReusedTrimmed) {
  TempDir temp;
  std::string dataDir = (temp.Path() / "nested" / "data").string();
  auto first = getOrCreateInstanceID(dataDir);
  ASSERT_TRUE(first);
  // A lowercase version-4 UUID: the 4 fixes the version nibble and [89ab] fixes the variant.
  EXPECT_TRUE(
      std::regex_match(*first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  std::string file = dataDir + "/instance_id.txt";
  EXPECT_EQ(*readWholeFile(file), *first);
  EXPECT_TRUE(hasFileMode(file, 0600));
  // A second call reads the file back instead of making a new identifier.
  EXPECT_EQ(*getOrCreateInstanceID(dataDir), *first);

  struct Case {
    const char* Content;
    const char* ID;  // nullptr: a new identifier replaces the file
  };
  // Whitespace around the text is trimmed, but any printable text inside is taken; whitespace
  // alone trims to empty and is replaced.
  for (const Case& c :
       {Case{"abc\n", "abc"}, Case{"  any form at all \t", "any form at all"}, Case{" \n\t", nullptr}}) {
    std::ofstream(file, std::ios::trunc | std::ios::binary) << c.Content;
    auto id = getOrCreateInstanceID(dataDir);
    ASSERT_TRUE(id);
    if (c.ID != nullptr) {
      EXPECT_EQ(*id, c.ID);
      EXPECT_EQ(*readWholeFile(file), c.Content);  // not rewritten
    } else {
      EXPECT_EQ(id->size(), 36u);
      EXPECT_EQ(*readWholeFile(file), *id);
    }
  }
}

// A damaged identifier file (64 MiB, too long an identifier, control characters) is not
// read whole and sent: a new identifier replaces it. 64 characters are still taken.
TEST(FeedbackTest, AHugeInstanceIdFileIsNotTakenAsTheIdentifier) {
  TempDir temp;
  std::string dataDir = temp.Path().string();
  std::string file = dataDir + "/instance_id.txt";
  // 64 MiB is over the read limit and 65 bytes is over the identifier limit; \001 and \n fall
  // outside printable ASCII.
  for (const std::string& damaged :
       {std::string(size_t{64} << 20, 'x'), std::string(65, 'x'), std::string("ab\001cd"), std::string("ab\ncd")}) {
    ASSERT_TRUE(writeFileAtomically(file, damaged, 0600));
    auto id = getOrCreateInstanceID(dataDir);
    ASSERT_TRUE(id) << id.error().Message();
    EXPECT_EQ(id->size(), 36u) << id->size() << " bytes taken as the identifier";
    EXPECT_EQ(*readWholeFile(file), *id);
  }
  // The trailing newline is trimmed, which leaves exactly the 64-byte limit, and that is still
  // accepted.
  ASSERT_TRUE(writeFileAtomically(file, std::string(64, 'x') + "\n", 0600));
  EXPECT_EQ(*getOrCreateInstanceID(dataDir), std::string(64, 'x'));
}

TEST(FeedbackTest, InstanceIdFailsWhenTheDataFolderCannotBeMade) {
  TempDir temp;
  // A plain file in the place of the folder makes creating the data folder fail.
  std::ofstream(temp.Path() / "data") << "a file where the folder must be";
  EXPECT_FALSE(getOrCreateInstanceID((temp.Path() / "data").string()));
}

TEST(FeedbackTest, BodyKeysInOrderAndTimestampWithWholeSeconds) {
  EXPECT_EQ(writeJson(feedbackBody("id-1", "2026-03-03T09:05:07+09:00", "リンク<切れ>"), JsonStyle::Compact),
            R"({"appInstanceId":"id-1","appVersion":")" + std::string(build::kVersion) +
                R"(","timestamp":"2026-03-03T09:05:07+09:00",)"
                R"("payload":{"product":"quillmarsh","message":"リンク\u003c切れ\u003e"}})");
}

TEST(FeedbackTest, SubmitAnswersByTheServiceStatus) {
  TempDir temp;
  std::string dataDir = temp.Path().string();
  LoopbackServer service;
  int status = 200;
  std::string received, contentType;
  service.Post("/feedback", [&](const LoopbackServer::Request& req, LoopbackServer::Response& res) {
    received = req.Body;
    contentType = req.Header("Content-Type");
    // The handler answers with whatever status is set at the time of the request, so the loop
    // below can change it between calls.
    res.Status = status;
  });
  service.Start();
  FeedbackSender sender(service.URL("/feedback"), [&] { return dataDir; });

  EXPECT_EQ(writeJson(sender.Submit("壊れたリンク"), JsonStyle::Compact), "{}");
  EXPECT_EQ(contentType, "application/json");
  Json body = Json::parse(received);
  // The identifier sent is the one now stored in the data folder.
  EXPECT_EQ(body["appInstanceId"], *getOrCreateInstanceID(dataDir));
  EXPECT_EQ(body["payload"]["message"], "壊れたリンク");

  // Only 200 counts as success: 201 and 204, although they are success codes in HTTP, are answered
  // as server errors.
  for (int failing : {201, 204, 500}) {
    status = failing;
    EXPECT_EQ(writeJson(sender.Submit("x"), JsonStyle::Compact),
              R"({"error":{"code":"INTERNAL","message":"サーバーエラー（)" + std::to_string(failing) + R"(）"}})");
  }
  service.Stop();
  // With the service stopped, the post itself fails, which gives the network message.
  EXPECT_EQ(writeJson(sender.Submit("x"), JsonStyle::Compact),
            R"({"error":{"code":"INTERNAL","message":"送信に失敗しました。ネットワーク接続を確認してください。"}})");
}

TEST(FeedbackTest, SubmitWithoutAnIdentifierAnswersItsMessage) {
  TempDir temp;
  std::ofstream(temp.Path() / "data") << "x";
  // Port 1 is never reached, because getting the identifier fails first, so its message is the one
  // answered.
  FeedbackSender sender("http://127.0.0.1:1/feedback", [&] { return (temp.Path() / "data").string(); });
  EXPECT_EQ(writeJson(sender.Submit("x"), JsonStyle::Compact),
            R"({"error":{"code":"INTERNAL","message":"端末IDの取得に失敗しました"}})");
}

}  // namespace
}  // namespace qm
