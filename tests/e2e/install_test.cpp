// An installation made with cmake --install runs and keeps its settings
// beside the program.
#include <gtest/gtest.h>

#include "settings/settings_codec.hpp"
#include "support/e2e.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// Installs the build into a temporary prefix, checks the layout, then runs the program through its
// bin link with an edited settings file. The text saved at exit is kept and compared after a
// second install into the same prefix, so the steps depend on their order.
TEST(Install, AnInstalledOrvantaRunsFromItsPrefix) {
  // Sets DISPLAY if it has to start a display, so it comes before the program that inherits it.
  ensure_display();
  TempDir prefix;
  RunResult r = run({"cmake", "--install", ORVANTA_BUILD_LIBDIR, "--prefix", prefix.path().string()}, 60s);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto app = prefix.path() / "lib" / "orvanta";
  for (const auto& p :
       {prefix / "bin/orvanta", app / "orvanta", app / "liborvanta-images.so", app / "liborvanta-http.so",
        app / "settings.txt", app / "settings.default.txt", prefix / "share/applications/orvanta.desktop",
        prefix / "share/icons/hicolor/scalable/apps/orvanta.svg"})
    EXPECT_TRUE(std::filesystem::exists(p)) << p;
  EXPECT_EQ(read_file(app / "settings.txt"), settings::encode(Settings{}));
  EXPECT_NE(read_file(prefix / "share/applications/orvanta.desktop").find("Exec=" + (prefix / "bin/orvanta").string()),
            std::string::npos);

  // Started through the link, from elsewhere: the settings beside the program count.
  write_file(app / "settings.txt", R"({"font_size": 40, "text_content": "installed"})");
  // A working directory outside the prefix: settings looked up relative to it would miss the
  // edited file, and the height check below would fail.
  TempDir elsewhere;
  Process proc({(prefix / "bin/orvanta").string()}, elsewhere.path());
  ASSERT_TRUE(proc.wait_for_output("Starting main loop...", 10s)) << proc.out() << proc.err();
  auto w = wait_for_window("Text Ticker");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->height, 68);
  click_strip_and_escape();
  // The file is read only after the exit, when the save is complete.
  ASSERT_EQ(proc.wait(5s), 0);
  std::string saved = read_file(app / "settings.txt");
  EXPECT_NE(saved.find(R"("text_content": "installed")"), std::string::npos) << saved;
  // The two-key file must come back as a full one, as long as the defaults encoded with these two
  // values changed.
  EXPECT_EQ(saved.size(), settings::encode([] {
                            Settings s;
                            s.strip.font_size = 40;
                            s.strip.text_content = "installed";
                            return s;
                          }())
                              .size());

  // Installing again, as an update does: the user's settings stay, beside
  // the defaults.
  r = run({"cmake", "--install", ORVANTA_BUILD_LIBDIR, "--prefix", prefix.path().string()}, 60s);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The saved text differs from the defaults, so an install that overwrote it would show here.
  EXPECT_EQ(read_file(app / "settings.txt"), saved);
  EXPECT_EQ(read_file(app / "settings.default.txt"), settings::encode(Settings{}));
}

}  // namespace
}  // namespace orv::test
