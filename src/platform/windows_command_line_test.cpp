#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(WindowsCommandLineTest, ArgumentsAreQuotedByTheStartUpCodesRules) {
  struct Case {
    const char* Argument;
    const char* Quoted;
  };
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"C:\\data\\edge-profile", "C:\\data\\edge-profile"},  // backslashes alone stay as they are
           Case{"--app=http://127.0.0.1:1/?token=ab&x=1", "--app=http://127.0.0.1:1/?token=ab&x=1"},
           Case{"", "\"\""},
           Case{"two words", "\"two words\""},
           Case{"tab\there", "\"tab\there\""},
           Case{"say \"hi\"", "\"say \\\"hi\\\"\""},
           Case{"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // doubled before the closing quote
           Case{"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},      // two backslashes and a quote: five and the quote
           Case{"データ フォルダ", "\"データ フォルダ\""},
       }) {
    SCOPED_TRACE(c.Argument);
    EXPECT_EQ(quoteWindowsArgument(c.Argument), c.Quoted);
  }
  EXPECT_EQ(windowsCommandLine("C:\\Program Files\\x.exe", {"a b", "c"}), "\"C:\\Program Files\\x.exe\" \"a b\" c");
}

}  // namespace
}  // namespace qm
