// The ticker's one way to end, whoever asks: the save, who hears of its
// failure, and the window's going.
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/ticker_fixture.hpp"

// Last: Xlib's macros (None, Status) would break the headers above.
#include <X11/Xlib.h>
#include <tk.h>

namespace orv::test {
namespace {

struct EndingCase {
  Ending how;
  const char* name;
  bool box;          // the failure is shown in an "Error" box as well
  bool window_goes;  // the ticker window is destroyed
};

class Closing : public TickerTest, public ::testing::WithParamInterface<EndingCase> {};

// The user who asked to close sees the console's line in an "Error" box,
// over the strip, which goes once the box is closed; a session's end and a
// lost display have nobody to answer a box. Only with the display gone does
// the window stay (nothing can reach it).
TEST_P(Closing, AFailedSaveIsReportedToWhoAskedAndTheWindowGoesAsItShould) {
  const auto path = dir / "gone" / "settings.txt";
  ticker = std::make_unique<TextTicker>(*tk, TickerOptions{path, &questions});
  bool strip_under_box = false;
  questions.on_message = [&](const ScriptedQuestions::Message&) { strip_under_box = !root_destroyed(); };
  testing::internal::CaptureStdout();
  ticker->close_ticker(GetParam().how);
  const std::string out = testing::internal::GetCapturedStdout();

  const std::string line = "Error saving settings: cannot write " + path.string() + ": No such file or directory";
  // The preferences beside the settings cannot be written either: one box
  // says both.
  const std::filesystem::path prefs = dir / "gone" / "preferences.json";
  const std::string prefs_line =
      "Error saving preferences: cannot write " + prefs.string() + ": No such file or directory";
  EXPECT_NE(out.find(line + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(prefs_line + "\n"), std::string::npos) << out;
  if (GetParam().box) {
    ASSERT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(questions.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(questions.messages[0].title, "Error");
    EXPECT_EQ(questions.messages[0].text, line + "\n" + prefs_line);
    EXPECT_TRUE(strip_under_box);
  } else {
    EXPECT_TRUE(questions.messages.empty());
  }
  EXPECT_EQ(root_destroyed(), GetParam().window_goes);
}

INSTANTIATE_TEST_SUITE_P(Endings, Closing,
                         ::testing::Values(EndingCase{Ending::user_close, "user_close", true, true},
                                           EndingCase{Ending::session_end, "session_end", false, true},
                                           EndingCase{Ending::display_lost, "display_lost", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

using CloseRequest = TickerTest;

// A window manager's close request (WM_DELETE_WINDOW: Alt+F4, a taskbar's
// "Close window") saves and closes as Escape does, without a box when the
// save works.
TEST_F(CloseRequest, SavesAndClosesAsEscapeDoes) {
  TextTicker& t = make_ticker(R"({"scroll_speed": 10})");
  t.settings().strip.scroll_speed = 42;
  Display* d = Tk_Display(Tk_MainWindow(tk->raw()));
  const ::Window wrapper = std::stoul(tk->call({"wm", "frame", "."}).str(), nullptr, 0);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = wrapper;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, wrapper, False, NoEventMask, &ev);
  XFlush(d);
  ASSERT_TRUE(pump_until([&] { return root_destroyed(); }));
  EXPECT_NE(read_file(settings_file()).find(R"("scroll_speed": 42)"), std::string::npos);
  EXPECT_TRUE(questions.messages.empty());
}

}  // namespace
}  // namespace orv::test
