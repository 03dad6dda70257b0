// Logging facade. The shipped program installs no sink, so warnings go nowhere;
// tests install one to see what would have been written.
#pragma once

#include <functional>
#include <string_view>

namespace qv::fw::log {

enum class Level { Debug, Warn };

using Sink = std::function<void(Level, std::string_view target, std::string_view text)>;

void set_sink(Sink sink);
void warn(std::string_view target, std::string_view text);
void debug(std::string_view target, std::string_view text);

}  // namespace qv::fw::log
