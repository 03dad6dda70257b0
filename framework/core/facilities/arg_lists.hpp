// Argument shapes the facilities read beyond ArgReader's: lists of texts and
// optional values. Rejections use ArgReader's wording.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/args.hpp"

namespace qv::fw {

// A JSON list of texts under `key`; nullopt after rejecting the invocation.
std::optional<std::vector<std::string>> read_text_list(ArgReader& args, Invocation& invocation, std::string_view key);
// Rejects with "invalid args `key` for command `cmd`: reason".
void reject_arg(Invocation& invocation, std::string_view key, const std::string& reason);

}  // namespace qv::fw
