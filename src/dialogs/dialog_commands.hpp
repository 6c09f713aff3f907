#pragma once
// The C++ commands of dialogs that stay open while the event loop runs
// (buttons, bindings): each lives as long as its dialog window, so opening a
// dialog a thousand times leaves nothing behind. UI thread only.
#include <map>
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace orv {

class DialogCommands {
 public:
  explicit DialogCommands(tk::Interp& tk) : tk_(tk) {}
  // Destroys the windows still open (the owner goes while its windows stay,
  // as in tests), then their commands, so that no widget is left naming a
  // deleted command. Never throws.
  ~DialogCommands();
  DialogCommands(const DialogCommands&) = delete;
  DialogCommands& operator=(const DialogCommands&) = delete;

  // Takes `window` (an existing toplevel) on: its <Destroy> binding ends its
  // commands, and the destructor closes it. Adding the same window again does
  // nothing. Throws tk::TclError when the binding cannot be made.
  void watch(const std::string& window);
  // A new command running `fn`, living as long as `window` (watched first if
  // it is not yet). Returns its name, for a -command or a binding.
  tk::Obj add(const std::string& window, tk::Callback fn);

 private:
  tk::Interp& tk_;
  std::map<std::string, std::vector<tk::Command>> open_;
};

}  // namespace orv
