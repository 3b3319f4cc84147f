/*
 * Checks that debug output reaches every live capture exactly as written, and that headless
 * message boxes are recorded and answered from a scripted list.
 */
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"

namespace {

TEST(Diagnostics, CaptureSeesTextExactlyAndNests) {
  platform::DiagnosticsCapture outer;
  platform::DebugWrite("no line end");
  {
    platform::DiagnosticsCapture inner;
    platform::DebugPrintf("%s: %d\n", "F", 7);
    EXPECT_EQ(inner.Text(), "F: 7\n");
  }
  // The outer capture holds both writes in order, so an inner capture shares text with the outer
  // one rather than taking it away.
  EXPECT_EQ(outer.Text(), "no line endF: 7\n");
  outer.Clear();
  EXPECT_EQ(outer.Text(), "");
}

TEST(MessageBox, HeadlessRecordsAndAnswersFromScript) {
  // Draining first discards boxes left by earlier tests, so the size check below counts only the
  // two shown here.
  platform::TakeRecordedMessageBoxes();
  platform::ScriptMessageBoxAnswers({platform::MessageBoxAnswer::No});
  EXPECT_EQ(platform::ShowMessageBox("q?", "T", platform::MessageBoxButtons::YesNo),
            platform::MessageBoxAnswer::No);
  // Script exhausted: the first button answers.
  EXPECT_EQ(platform::ShowMessageBox("again", "T", platform::MessageBoxButtons::YesNo),
            platform::MessageBoxAnswer::Yes);
  auto boxes = platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "T");
  EXPECT_EQ(boxes[0].text, "q?");
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

}  // namespace
