// Platform services of the transfer commands: the native save dialog and the
// launcher that opens a web link in the default browser. Both block their
// caller and are only ever called from the task runtime's blocking pool.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "result.hpp"

namespace qv::fw {

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Asks where to save a file, suggesting `suggested_name`: a plain file name,
  // which the dialog puts in a folder of its own choosing and never reads as a
  // path. The chosen path, nullopt when the user cancelled, or an error when no
  // dialog could be shown.
  virtual Result<std::optional<std::filesystem::path>> choose(const std::string& suggested_name) = 0;
};

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Hands an http(s) URL to the default browser as one argument, never through a shell.
  virtual Status open(const std::string& url) = 0;
};

}  // namespace qv::fw
