// minisign signatures of update packages: the key and the signature arrive as
// base64 of their whole files; both the hashed ("ED") and the legacy ("Ed")
// algorithm verify.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/core/result.hpp"

namespace qv::shell {

// `signature_b64` and `public_key_b64`: standard padded base64 of a .minisig
// file and of a minisign public-key file. Fails with the cause.
fw::Status verify_minisign(std::span<const std::uint8_t> message, std::string_view signature_b64,
                           std::string_view public_key_b64);

}  // namespace qv::shell
