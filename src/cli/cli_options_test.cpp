/*
 * Checks parseOptions with a full run command, the defaults, the help word, and a table of refused
 * argument lists, each with the exact error it must give.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace qm::cli {
namespace {

// Takes a vector so tests can write brace lists; the vector converts to the span parseOptions
// reads and lives for the whole call.
Result<Options> parse(std::vector<std::string_view> args) { return parseOptions(args); }

TEST(CliOptionsTest, CommandsTakeTheirOwnArguments) {
  auto run = parse({"run", "My site", "--format", "json", "--fail-on", "new", "--data-dir", "/d"});
  ASSERT_TRUE(run) << run.error().Message();
  EXPECT_EQ(run->Cmd, Command::Run);
  EXPECT_EQ(run->Profile, "My site");
  EXPECT_EQ(run->Format, OutputFormat::Json);
  EXPECT_EQ(run->Fail, FailOn::New);
  EXPECT_EQ(run->DataDir, "/d");

  auto defaults = parse({"run", "x"});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->Format, OutputFormat::Text);
  EXPECT_EQ(defaults->Fail, FailOn::Problems);
  EXPECT_FALSE(defaults->DataDir);
  // --help parses to the default Options, so the result is read without an ASSERT first.
  EXPECT_EQ(parse({"--help"})->Cmd, Command::Help);

  // {arguments, what the error says}
  const std::pair<std::vector<std::string_view>, std::string> refused[] = {
      {{}, "no command given"},
      {{"start", "x"}, "unknown command: start"},
      {{"run"}, "no PROFILE given"},
      {{"run", "a", "b"}, "unexpected argument: b"},
      {{"list", "a"}, "unexpected argument: a"},
      {{"history", "a", "--format", "json"}, "unexpected argument: --format"},
      {{"run", "a", "--fail-on"}, "--fail-on needs a value"},
      {{"run", "a", "--fail-on", "always"}, "unknown value for --fail-on: always"},
      {{"run", "a", "--data-dir", ""}, "--data-dir is empty"},
  };
  // Each refused list must fail with exactly its message. The message also labels the failure when
  // a list is wrongly accepted.
  for (const auto& [args, message] : refused) {
    auto parsed = parse(args);
    ASSERT_FALSE(parsed) << message;
    EXPECT_EQ(parsed.error().Message(), message);
  }
}

}  // namespace
}  // namespace qm::cli
