// Opens a web link with the desktop's default handler for its scheme through
// GIO, which starts the handler with an argument vector, never through a shell.
#pragma once

#include "framework/core/transfer_services.hpp"

namespace qv::fw::qt {

class GioUrlLauncher final : public UrlLauncher {
 public:
  Status open(const std::string& url) override;
};

}  // namespace qv::fw::qt
