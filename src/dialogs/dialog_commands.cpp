#include "dialogs/dialog_commands.hpp"

namespace orv {

DialogCommands::~DialogCommands() {
  // The commands stay until the windows are gone; each window's <Destroy>
  // then finds nothing left to forget.
  auto open = std::move(open_);
  open_.clear();
  for (const auto& entry : open) tk_.try_call({"destroy", entry.first});
}

void DialogCommands::watch(const std::string& window) {
  auto [slot, added] = open_.try_emplace(window);
  if (!added) return;
  // Children carry the toplevel's binding tag too: only the window's own
  // <Destroy> (%W) ends the dialog. A running command stays alive until it
  // returns (tk::Command), so this one may erase itself.
  slot->second.push_back(tk_.command([this, window](const tk::Args& a) {
    if (a.str(0) == window) open_.erase(window);
  }));
  try {
    tk_.call({"bind", window, "<Destroy>", slot->second.back().with({"%W"})});
  } catch (...) {
    open_.erase(slot);
    throw;
  }
}

tk::Obj DialogCommands::add(const std::string& window, tk::Callback fn) {
  watch(window);
  std::vector<tk::Command>& commands = open_[window];
  commands.push_back(tk_.command(std::move(fn)));
  return commands.back().name();
}

}  // namespace orv
