// The picture file dialogs: every one offers its picture types in any case of
// the extension, and "All files". Tk's own dialog on X11 lists a folder with
// Tcl's glob over a filter's patterns; the same glob, over the -filetypes value
// the dialog is given, shows what each filter lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dialogs/file_patterns.hpp"
#include "dialogs/tk_questions.hpp"
#include "support/process.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {
namespace {

struct PictureDialog {
  const char* name;
  std::function<void(TextTicker&)> open;
};
void PrintTo(const PictureDialog& d, std::ostream* os) { *os << d.name; }

const PictureDialog kDialogs[] = {
    {"Logo", [](TextTicker& t) { t.logo().load_logo(); }},
    {"QueueImage", [](TextTicker& t) { t.add_image(); }},
    {"QueueReport", [](TextTicker& t) { t.add_report(); }},
    {"QueueIcon", [](TextTicker& t) { t.add_text_with_icon(); }},
};

class PictureFileTypes : public TickerTest, public ::testing::WithParamInterface<PictureDialog> {
 protected:
  // The names in `folder` that the filter `type`, as the dialog is given it, lists.
  std::vector<std::string> listed(const FileType& type, const std::filesystem::path& folder) {
    const tk::Obj given = file_types_option({type}).elements().at(0);
    std::vector<tk::Obj> words{"glob", "-nocomplain", "-tails", "-directory", folder.string(), "-types", "f", "--"};
    for (const tk::Obj& p : given.elements().at(1).elements()) words.push_back(p);
    std::vector<std::string> names;
    for (const tk::Obj& n : tk->call(words).elements()) names.push_back(n.str());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_P(PictureFileTypes, ListPicturesInAnyCaseAndOfferAllFiles) {
  TextTicker& t = make_ticker();
  std::filesystem::create_directory(dir / "files");
  for (const char* name : {"IMG_0001.JPG", "UPPER.PNG", "logo.png", "notes.txt", "scan.Bmp"})
    write_file(dir / "files" / name, "x");
  questions.texts = {std::string("with an icon")};  // the icon dialog's text question
  GetParam().open(t);
  ASSERT_EQ(questions.asked_files.size(), 1u);
  const std::vector<FileType>& types = questions.asked_files[0];

  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.back().label, "All files");
  EXPECT_EQ(listed(types.back(), dir / "files"),
            (std::vector<std::string>{"IMG_0001.JPG", "UPPER.PNG", "logo.png", "notes.txt", "scan.Bmp"}));
  // The first filter, the one the dialog opens with, lists every picture.
  EXPECT_EQ(listed(types.front(), dir / "files"),
            (std::vector<std::string>{"IMG_0001.JPG", "UPPER.PNG", "logo.png", "scan.Bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PictureFileTypes, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnyCasePattern, BracketsEachLetterAndKeepsTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"*.png", "*.[pP][nN][gG]"}, {"*.JPG", "*.[jJ][pP][gG]"}, {"*", "*"},
      {"*.mp4", "*.[mM][pP]4"},    {"a_b.c", "[aA]_[bB].[cC]"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(any_case_pattern(in), out) << in;
}

}  // namespace
}  // namespace orv::test
