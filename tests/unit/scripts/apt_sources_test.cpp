// The Windows set-up mirrors the machine's deb entries for Debian's archive
// as deb-src entries, whatever layout the machine's apt folder has: one-line
// files, deb822 files, both, entries mirrored already, or none at all. Each
// layout is built in a temporary folder that stands for /etc/apt, and the
// sourced function runs over it as scripts/windows-deps runs it (set -euo
// pipefail), twice: a second run must find nothing left to do.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/app_dir.hpp"
#include "support/process.hpp"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // path under the apt folder -> content

const std::string kScript = std::string(ORVANTA_SOURCE_DIR) + "/scripts/apt-sources.sh";
const std::string kList = "sources.list.d/orvanta-deb-src.list";
const std::string kSources = "sources.list.d/orvanta-deb-src.sources";

// A stock Debian 12 image's only sources file.
const std::string kStock822 =
    "Types: deb\n"
    "# http://snapshot.debian.org/archive/debian/20250520T000000Z\n"
    "URIs: http://deb.debian.org/debian\n"
    "Suites: bookworm bookworm-updates\n"
    "Components: main\n"
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
    "\n"
    "Types: deb\n"
    "URIs: http://deb.debian.org/debian-security\n"
    "Suites: bookworm-security\n"
    "Components: main\n";
const std::string kStock822Mirrored =
    "Types: deb-src\n"
    "# http://snapshot.debian.org/archive/debian/20250520T000000Z\n"
    "URIs: http://deb.debian.org/debian\n"
    "Suites: bookworm bookworm-updates\n"
    "Components: main\n"
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
    "\n"
    "Types: deb-src\n"
    "URIs: http://deb.debian.org/debian-security\n"
    "Suites: bookworm-security\n"
    "Components: main\n";
// An older machine's sources.list, with a commented-out deb-src line and a
// third-party archive that is not Debian's.
const std::string kOneLine =
    "deb http://deb.debian.org/debian bookworm main contrib\n"
    "# deb-src http://deb.debian.org/debian bookworm main contrib\n"
    "  deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security "
    "bookworm-security main\n"
    "deb https://packages.cloud.google.com/apt cloud-sdk-bookworm main\n";
const std::string kOneLineMirrored =
    "deb-src http://deb.debian.org/debian bookworm main contrib\n"
    "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security "
    "bookworm-security main\n";
const std::string kNodesource =
    "Types: deb deb-src\n"
    "URIs: https://deb.nodesource.com/node_20.x\n"
    "Suites: nodistro\n"
    "Components: main\n";

struct Layout {
  const char* name;
  Files given;
  bool ok;
  Files written;      // the files the function adds (and no others)
  std::string error;  // part of its message when it fails
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

const Layout kLayouts[] = {
    {"Deb822Only", {{"sources.list.d/debian.sources", kStock822}}, true, {{kSources, kStock822Mirrored}}, ""},
    {"OneLineOnly", {{"sources.list", kOneLine}}, true, {{kList, kOneLineMirrored}}, ""},
    {"OneLineInListFolder", {{"sources.list.d/debian.list", kOneLine}}, true, {{kList, kOneLineMirrored}}, ""},
    {"Both",
     {{"sources.list", kOneLine}, {"sources.list.d/debian.sources", kStock822}},
     true,
     {{kList, kOneLineMirrored}, {kSources, kStock822Mirrored}},
     ""},
    {"MirroredInDeb822",
     {{"sources.list.d/debian.sources",
       "Types: deb deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n"}},
     true,
     {},
     ""},
    {"MirroredOneLine",
     {{"sources.list.d/debian.sources", kStock822},
      {"sources.list", "deb-src http://deb.debian.org/debian bookworm main\n"}},
     true,
     {},
     ""},
    // Field names in any case, a disabled stanza left out, a deb-src entry of
    // another archive not taken for Debian's, files apt does not read ignored.
    {"Deb822AsAptReadsIt",
     {{"sources.list.d/debian.sources",
       "types: deb\nuris: http://deb.debian.org/debian\nsuites: bookworm\ncomponents: main\n\n"
       "Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-backports\nComponents: main\n"
       "Enabled: no\n"},
      {"sources.list.d/nodesource.sources", kNodesource},
      {"sources.list.d/debian.sources.disabled", "deb-src http://deb.debian.org/debian bookworm main\n"}},
     true,
     {{kSources, "Types: deb-src\nuris: http://deb.debian.org/debian\nsuites: bookworm\ncomponents: main\n"}},
     ""},
    {"None", {}, false, {}, "found no deb entry for Debian's archive"},
    {"NoDebianArchive",
     {{"sources.list.d/nodesource.sources", kNodesource},
      {"sources.list", "deb https://packages.cloud.google.com/apt cloud-sdk-bookworm main\n"}},
     false,
     {},
     "found no deb entry for Debian's archive"},
};

class AptSourcesLayout : public ::testing::TestWithParam<Layout> {};

// Runs the function over `apt` as windows-deps does; the status, and "added=N"
// on standard output.
RunResult mirror(const fs::path& apt) {
  return run({"bash", "-c", "set -euo pipefail; . \"$0\"; apt_mirror_deb_src \"$1\"; echo added=$APT_SOURCES_ADDED",
              kScript, apt.string()});
}

Files files_under(const fs::path& dir) {
  Files out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = read_file(e.path());
  }
  return out;
}

TEST_P(AptSourcesLayout, MirrorsDebiansDebEntriesOnce) {
  const Layout& l = GetParam();
  TempDir apt("orvanta-apt");
  fs::create_directories(apt / "sources.list.d");
  for (const auto& [path, content] : l.given) write_file(apt / path, content);

  Files expected = l.given;
  expected.insert(l.written.begin(), l.written.end());

  RunResult first = mirror(apt.path());
  if (!l.ok) {
    EXPECT_NE(first.status, 0);
    EXPECT_NE(first.err.find(l.error), std::string::npos) << first.err;
    EXPECT_EQ(files_under(apt.path()), expected);
    return;
  }
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, l.written.empty() ? "added=0\n" : "added=1\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(files_under(apt.path()), expected);

  RunResult second = mirror(apt.path());
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "added=0\n");
  EXPECT_EQ(files_under(apt.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AptSourcesLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that cannot be written is reported, not passed over.
TEST(AptSources, AFailedWriteSaysWhichFile) {
  TempDir apt("orvanta-apt");
  fs::create_directories(apt / "sources.list.d");
  write_file(apt / "sources.list.d/debian.sources", kStock822);
  fs::create_directories(apt / kSources);  // a folder where the file goes
  RunResult r = mirror(apt.path());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot write " + (apt / kSources).string()), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orv::test
