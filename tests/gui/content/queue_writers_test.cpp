// The queue file between the ticker's menu and other programs: a change of
// the menu acts on the file as it stands, never loses another writer's
// update, never replaces a file it could not read, and says when it fails;
// the Show Queue dialog acts on the item the user picked and follows the
// file; Clear Queue asks first.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "content/content_queue.hpp"
#include "content/queue_dialog.hpp"
#include "support/process.hpp"
#include "support/ticker_fixture.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using content::ContentItem;
using content::ContentKind;

ContentItem marker(const std::string& text) {
  ContentItem i;
  i.type = ContentKind::Marker;
  i.text = text;
  return i;
}

class QueueWriters : public TickerTest {
 protected:
  TextTicker& make() { return make_ticker(R"({"scroll_speed": 100000})"); }
  content::ContentQueue& q() { return ticker->content_queue(); }
  std::filesystem::path file() const { return dir / "content_queue.json"; }
  void write_queue(const std::vector<std::string>& texts) {
    std::vector<ContentItem> items;
    items.reserve(texts.size());
    for (const std::string& t : texts) items.push_back(marker(t));
    write_file(file(), content::encode_queue(items));
  }
  // The markers' texts, one letter or word each, in the file's order.
  std::vector<std::string> in_file() {
    std::vector<std::string> out;
    for (const ContentItem& i : content::read_queue_file(file(), {}).items) out.push_back(i.text);
    return out;
  }
  std::vector<std::string> in_queue() {
    std::vector<std::string> out;
    for (const ContentItem& i : q().rich_content_queue()) out.push_back(i.text);
    return out;
  }
};

using Texts = std::vector<std::string>;

// Another program rewrote the file while the dialog showed A, B, C; the
// button acts on the row the user picked, found again in the file.
struct PickCase {
  const char* name;
  Texts other;  // what the other program wrote
  const char* button;
  int row;  // as the dialog showed it: 0 A, 1 B, 2 C
  Texts after;
  int selected;  // the row selected afterwards; -1: none
};

class QueueDialogPicks : public QueueWriters, public testing::WithParamInterface<PickCase> {};

TEST_P(QueueDialogPicks, ActOnThePickedItemInTheFileAsItStands) {
  const PickCase& c = GetParam();
  write_queue({"A", "B", "C"});
  TextTicker& t = make();
  const std::string w = t.queue_dialogs().show_queue();
  const std::string list = t.queue_dialogs().list_path();
  write_queue(c.other);
  tk->call({list, "selection", "set", c.row});
  tk->call({w + ".buttons." + c.button, "invoke"});
  EXPECT_EQ(in_file(), c.after);
  EXPECT_EQ(in_queue(), c.after);
  // The list shows the file as it now stands.
  std::vector<tk::Obj> rows = tk->call({list, "get", 0, "end"}).elements();
  ASSERT_EQ(rows.size(), c.after.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].str().back(), c.after[i].back());
  std::vector<tk::Obj> sel = tk->call({list, "curselection"}).elements();
  if (c.selected < 0) {
    EXPECT_TRUE(sel.empty());
  } else {
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].as_int(), c.selected);
  }
  EXPECT_TRUE(questions.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueueDialogPicks,
    testing::Values(PickCase{"RemoveAfterAnInsertBefore", {"X", "A", "B", "C"}, "remove", 1, {"X", "A", "C"}, -1},
                    PickCase{"UpAfterAnInsertBefore", {"X", "A", "B", "C"}, "up", 1, {"X", "B", "A", "C"}, 1},
                    PickCase{"DownAfterAnInsertBefore", {"X", "A", "B", "C"}, "down", 1, {"X", "A", "C", "B"}, 3},
                    PickCase{"RemoveAfterAReorder", {"C", "B", "A"}, "remove", 0, {"C", "B"}, -1},
                    // Gone: nothing changes, and the list shows what is there.
                    PickCase{"RemoveOfAnItemAnotherRemoved", {"A", "C"}, "remove", 1, {"A", "C"}, -1},
                    PickCase{"MoveOfAnItemAnotherRemoved", {"A", "C"}, "up", 1, {"A", "C"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueueWriters, AnOpenDialogFollowsTheFile) {
  write_queue({"A", "B"});
  TextTicker& t = make();
  t.queue_dialogs().show_queue();
  const std::string list = t.queue_dialogs().list_path();
  tk->call({list, "selection", "set", 1});
  write_queue({"X", "A", "B"});
  auto rows = [&] { return tk->call({list, "size"}).as_int(); };
  ASSERT_TRUE(pump_until([&] { return rows() == 3; }, 10 * content::QueueDialogs::kFollowMs)) << rows();
  EXPECT_EQ(tk->call({list, "get", 0}).str(), "1.  marker: X");
  // The row picked before stays picked where it now stands.
  std::vector<tk::Obj> sel = tk->call({list, "curselection"}).elements();
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].as_int(), 2);
}

// A rewrite that fails (here the file size limit: as a full disk, every write
// of the new file fails) shows its console line in an error box, and the
// strip keeps what the file holds.
TEST_F(QueueWriters, AFailedRewriteIsShownAndChangesNothing) {
  write_queue({"A", "B"});
  make();
  const std::string before = read_file(file());
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  tiny.rlim_cur = 2;  // less than any queue file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool removed = q().remove_item(0);
  const bool cleared = q().clear_queue();
  const bool added = q().add_item(marker("C"));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(removed || cleared || added);
  EXPECT_EQ(read_file(file()), before);
  EXPECT_EQ(in_queue(), (Texts{"A", "B"}));
  ASSERT_EQ(questions.messages.size(), 3u);
  for (const auto& m : questions.messages) {
    EXPECT_EQ(m.kind, MessageKind::Error);
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.text.rfind("Error saving content queue: " + file().string() + ": ", 0), 0u) << m.text;
  }
  // No temporary file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// A file that cannot be read is never replaced: the change is refused with
// the reader's line, the queue as it was.
TEST_F(QueueWriters, AFileThatCannotBeReadIsNeverReplaced) {
  write_queue({"A"});
  make();
  const std::string broken = "[{\"type\": \"marker\", \"text\": \"A\"}, {\"type\": ";
  write_file(file(), broken);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(q().add_item(marker("B")));
  EXPECT_FALSE(q().clear_queue());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_file(file()), broken);
  EXPECT_EQ(in_queue(), (Texts{"A"}));
  ASSERT_EQ(questions.messages.size(), 2u);
  const std::string line = "Error reading content queue: " + file().string() + ": parse error";
  EXPECT_EQ(questions.messages[0].title, "Error");
  EXPECT_EQ(questions.messages[0].text.rfind(line, 0), 0u) << questions.messages[0].text;
  EXPECT_NE(out.find(questions.messages[0].text + "\n"), std::string::npos) << out;
}

TEST_F(QueueWriters, ClearQueueAsksFirstAndKeepsWhatItCannotRead) {
  write_file(file(), R"([{"type": "marker", "text": "A"}, {"type": "video", "path": "v.mp4"},
    {"type": "marker", "text": "B", "priority": 3}, {"type": "marker", "text": "C"}])");
  testing::internal::CaptureStdout();
  TextTicker& t = make();
  questions.yes_no = {false, true};
  t.queue_dialogs().clear_queue();
  EXPECT_EQ(questions.asked_yes_no, (Texts{"Remove all 3 items from the queue?"}));
  EXPECT_EQ(in_file(), (Texts{"A", "B", "C"}));
  t.queue_dialogs().clear_queue();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(questions.asked_yes_no.size(), 2u);
  EXPECT_TRUE(in_queue().empty());
  // The item the ticker cannot show is another program's: it stays.
  EXPECT_EQ(read_file(file()), "[\n  {\"type\": \"video\", \"path\": \"v.mp4\"}\n]\n");
  // Nothing to clear: no question.
  t.queue_dialogs().clear_queue();
  EXPECT_EQ(questions.asked_yes_no.size(), 2u);
}

// An item another program adds while the question is open was not among
// those the user agreed to remove: it stays.
TEST_F(QueueWriters, ClearQueueRemovesOnlyTheItemsItAskedAbout) {
  write_queue({"A", "B"});
  TextTicker& t = make();
  questions.yes_no = {true};
  questions.on_yes_no = [&] { write_queue({"A", "B", "late"}); };
  t.queue_dialogs().clear_queue();
  EXPECT_EQ(questions.asked_yes_no, (Texts{"Remove all 2 items from the queue?"}));
  EXPECT_EQ(in_file(), (Texts{"late"}));
  EXPECT_EQ(in_queue(), (Texts{"late"}));
}

TEST_F(QueueWriters, StartRemovesTheTemporariesOfKilledRewrites) {
  write_queue({"A"});
  const std::vector<std::string> stale{"content_queue.json.tmp-a1B2c3", "content_queue.json.tmp-zzzzzz"};
  for (const std::string& name : stale) write_file(dir / name, "[");
  write_file(dir / "content_queue.json.tmp-keep", "not one of ours");
  make();
  for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(dir / "content_queue.json.tmp-keep"));
  EXPECT_EQ(in_queue(), (Texts{"A"}));
}

// The ticker follows the writing protocol: a change of the menu waits for
// another writer's lock and keeps that writer's update.
TEST_F(QueueWriters, AMenuChangeWaitsForAnotherWritersLock) {
  write_queue({"A"});
  make();
  Process other({ORVANTA_QUEUE_WRITER, "hold", dir.path().string(), "300"});
  ASSERT_TRUE(other.wait_for_output("locked", std::chrono::seconds(20))) << other.err();
  EXPECT_TRUE(q().add_item(marker("B")));
  EXPECT_EQ(other.wait(std::chrono::seconds(20)), 0) << other.err();
  EXPECT_EQ(in_file(), (Texts{"A", "held", "B"}));
  EXPECT_EQ(in_queue(), (Texts{"A", "held", "B"}));
}

// Both at work at once, each waiting for the other in turn: no update of
// either is lost.
TEST_F(QueueWriters, NoUpdateIsLostBetweenTheMenuAndAnotherWriter) {
  write_queue({"A", "B"});
  make();
  const int appends = 150;
  Process other({ORVANTA_QUEUE_WRITER, "append", dir.path().string(), std::to_string(appends)});
  int added = 0;
  ASSERT_TRUE(wait_until(
      [&] {
        if (!other.running()) return true;
        q().move_item(0, +1);
        q().add_item(marker("t" + std::to_string(added++)));
        q().move_item(q().rich_content_queue().size() - 1, -1);
        return false;
      },
      std::chrono::seconds(120)));
  EXPECT_EQ(other.wait(std::chrono::seconds(20)), 0) << other.err();
  EXPECT_TRUE(questions.messages.empty());
  const Texts texts = in_file();
  std::multiset<std::string> got(texts.begin(), texts.end());
  std::multiset<std::string> expected{"A", "B"};
  for (int i = 0; i < appends; ++i) expected.insert("w" + std::to_string(i));
  for (int i = 0; i < added; ++i) expected.insert("t" + std::to_string(i));
  EXPECT_EQ(got, expected);
  EXPECT_GT(added, 0);
  q().check_queue_file();
  EXPECT_EQ(in_queue(), texts);
}

}  // namespace
}  // namespace orv::test
