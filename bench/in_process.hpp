#pragma once
// A ticker built in this process, as the benchmarks that call into it use
// one: a fresh temporary directory for its settings file (and whatever else
// the benchmark puts there), an interpreter with Tk, and the TextTicker on it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "app_dir.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/interp.hpp"

namespace bench {

// A fresh temporary directory, removed with everything in it.
struct TempDir {
  const std::filesystem::path path = make_temp_dir();

  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

class InProcessStrip {
 public:
  // Runs first, on the empty directory; returns the settings file's text
  // (empty: no settings file, the defaults).
  using Prepare = std::function<std::string(const std::filesystem::path& dir)>;

  explicit InProcessStrip(const Prepare& prepare) {
    const std::string settings = prepare ? prepare(dir_.path) : std::string();
    if (!settings.empty()) std::ofstream(settings_file()) << settings;
    tk_ = std::make_unique<tk::Interp>();
    ticker_ = std::make_unique<orv::TextTicker>(*tk_, orv::TickerOptions{settings_file(), nullptr});
  }
  explicit InProcessStrip(const std::string& settings = "")
      : InProcessStrip([&settings](const std::filesystem::path&) { return settings; }) {}
  InProcessStrip(const InProcessStrip&) = delete;
  InProcessStrip& operator=(const InProcessStrip&) = delete;
  ~InProcessStrip() {
    ticker_.reset();  // before its interpreter
    tk_.reset();
  }

  const std::filesystem::path& dir() const { return dir_.path; }
  std::filesystem::path settings_file() const { return dir_.path / "settings.txt"; }
  tk::Interp& tk() { return *tk_; }
  orv::TextTicker& ticker() { return *ticker_; }

 private:
  TempDir dir_;
  std::unique_ptr<tk::Interp> tk_;
  std::unique_ptr<orv::TextTicker> ticker_;
};

}  // namespace bench
