// minisign signatures of update packages: the key and the signature arrive as
// base64 of their whole files; both the hashed ("ED") and the legacy ("Ed")
// algorithm verify.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/core/result.hpp"

namespace qv::shell {

// `signature_b64` and `public_key_b64`: standard padded base64 of a .minisig
// file and of a minisign public-key file. Fails with the cause.
fw::Status verify_minisign(std::span<const std::uint8_t> message, std::string_view signature_b64,
                           std::string_view public_key_b64);

// The same check for a hashed ("ED") signature, given only the package's
// BLAKE2b-512 digest: a package once seen can be recognised under a new
// signature without downloading it again. A legacy signature cannot be checked
// this way and fails.
fw::Status verify_minisign_digest(std::span<const std::uint8_t> blake2b512, std::string_view signature_b64,
                                  std::string_view public_key_b64);
std::string blake2b512_hex(std::span<const std::uint8_t> bytes);

// The part of a signature that depends only on the key and the package's bytes
// (the line with the algorithm, key id and Ed25519 signature, which is
// deterministic): a release signed anew with another trusted comment keeps
// it. Nothing when `signature_b64` is no signature file.
std::optional<std::string> package_signature(std::string_view signature_b64);

}  // namespace qv::shell
