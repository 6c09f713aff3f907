// Commands that live as long as their dialog window.
#include <gtest/gtest.h>

#include <optional>

#include "dialogs/dialog_commands.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

class DialogCommandsTest : public TickerTest {
 protected:
  size_t our_commands() { return tk->call({"info", "commands", "::orvanta::cmd*"}).elements().size(); }
  // The child frame is there so that a test can destroy something inside the window without
  // destroying the window.
  void open_window(const std::string& w) {
    tk->call({"toplevel", w});
    tk->call({"frame", w + ".child"});
  }
};

TEST_F(DialogCommandsTest, CommandsRunUntilTheirOwnWindowGoesNotAChild) {
  const size_t at_start = our_commands();
  DialogCommands dialogs(*tk);
  open_window(".first");
  open_window(".second");
  int runs = 0;
  // The commands add 1, 10 and 100, so a total of 111 shows that each ran once.
  tk::Obj a = dialogs.add(".first", [&](const tk::Args&) { ++runs; });
  tk::Obj b = dialogs.add(".first", [&](const tk::Args&) { runs += 10; });
  tk::Obj c = dialogs.add(".second", [&](const tk::Args&) { runs += 100; });
  dialogs.watch(".first");  // already watched: no second binding command
  tk->call({a});
  tk->call({b});
  tk->call({c});
  EXPECT_EQ(runs, 111);
  EXPECT_EQ(our_commands(), at_start + 5);  // three, and one <Destroy> command per window

  // A binding on a toplevel also receives the <Destroy> events of its descendants, so the handler
  // has to tell the window's own from a child's.
  tk->call({"destroy", ".first.child"});
  EXPECT_EQ(our_commands(), at_start + 5);
  tk->call({"destroy", ".first"});
  // The window's two commands and its <Destroy> command are gone, 5 - 3 = 2; those of .second
  // remain.
  EXPECT_EQ(our_commands(), at_start + 2);
  EXPECT_THROW(tk->call({a}), tk::TclError);
  tk->call({c});
  EXPECT_EQ(runs, 211);
}

TEST_F(DialogCommandsTest, ACommandMayCloseItsOwnWindowAndTheOwnerClosesTheRest) {
  const size_t at_start = our_commands();
  // Held in an optional so that the test can end the owner's life while a window is still open.
  std::optional<DialogCommands> dialogs(std::in_place, *tk);
  open_window(".closing");
  open_window(".left_open");
  dialogs->watch(".left_open");  // a window with no command of its own
  // Destroying the window removes this command while it is still running, which must do no harm.
  tk::Obj close = dialogs->add(".closing", [&](const tk::Args&) { tk->call({"destroy", ".closing"}); });
  tk->call({close});
  EXPECT_FALSE(window_exists(".closing"));
  // What remains is the <Destroy> command of .left_open.
  EXPECT_EQ(our_commands(), at_start + 1);

  dialogs.reset();
  EXPECT_FALSE(window_exists(".left_open"));
  EXPECT_EQ(our_commands(), at_start);
}

}  // namespace
}  // namespace orv::test
