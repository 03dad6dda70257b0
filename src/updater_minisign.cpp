/*
 * Checks a package, or its digest, against a minisign signature and key that arrive as base64 of
 * whole files. Both verify functions start in parse_signature, which unwraps the outer base64,
 * splits the lines, decodes them and compares key ids before any signature is checked. The package
 * signature is then verified over the bytes or their BLAKE2b-512 digest, and verify_comment
 * finally checks the trusted comment, so success needs both. The remaining functions supply the
 * values a release is remembered by and verify nothing.
 */
#include "updater_minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qv::shell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
// The trailing space belongs to the prefix, so cutting off the prefix's length leaves exactly the
// comment text.
constexpr std::string_view kTrusted = "trusted comment: ";

// Refuses the whole text on any stray character, line ends included, because no characters are set
// to be ignored.
std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
  // An upper bound on the decoded size: 56 characters give room for 45 bytes, of which a 42-byte
  // key line uses 42. The vector is cut to the real length afterwards.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first invalid character and still reports
  // success. Comparing that pointer with the end of the text is what refuses trailing data.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The file's lines without their line ends; a final line end is optional.
std::vector<std::string> lines_of(const std::vector<std::uint8_t>& file) {
  std::vector<std::string> lines;
  std::string current;
  for (auto b : file) {
    if (b == '\n') {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      lines.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next line is
      // collected. Blank lines are kept and count towards the line totals checked by the callers.
      current.clear();
    } else {
      current.push_back(static_cast<char>(b));
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

fw::Error fail(const char* why) { return fw::Error{std::string("signature check failed: ") + why}; }

}  // namespace

namespace {

// The decoded key and signature with their headers still on. The two accessors point into these
// vectors, so their results last no longer than the struct. The global signature has no header and
// is used from its first byte.
struct ParsedSignature {
  std::vector<std::uint8_t> key, sig, global;  // whole decoded lines
  std::string comment;
  bool hashed = false;
  // Skips 2 algorithm bytes and 8 key id bytes. The length checks in parse_signature guarantee
  // that 32 bytes follow here and 64 in the signature.
  const std::uint8_t* public_key() const { return key.data() + 10; }
  const std::uint8_t* signature() const { return sig.data() + 10; }
};

// Checks form and key id only; a returned value still has to be verified by the caller. Lengths
// are tested before bytes are indexed, so short input ends in an error.
fw::Result<ParsedSignature> parse_signature(std::string_view signature_b64, std::string_view public_key_b64) {
  // A repeated call returns 1, which is not a failure, so each entry point may initialise again.
  if (sodium_init() < 0) return fail("no crypto library");

  auto key_file = base64(public_key_b64);
  if (!key_file) return fail("the key is not base64");
  auto key_lines = lines_of(*key_file);
  if (key_lines.size() != 2 || !key_lines[0].starts_with(kUntrusted)) return fail("the key file is malformed");
  auto key = base64(key_lines[1]);
  // Algorithm "Ed", key id (8), Ed25519 public key (32).
  if (!key || key->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' || (*key)[1] != 'd')
    return fail("the key is malformed");

  auto sig_file = base64(signature_b64);
  if (!sig_file) return fail("the signature is not base64");
  auto sig_lines = lines_of(*sig_file);
  if (sig_lines.size() != 4 || !sig_lines[0].starts_with(kUntrusted) || !sig_lines[2].starts_with(kTrusted))
    return fail("the signature file is malformed");
  auto sig = base64(sig_lines[1]);
  // Algorithm, key id (8), Ed25519 signature (64).
  if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || (*sig)[0] != 'E') return fail("the signature is malformed");
  // The second algorithm byte decides what was signed: 'D' means the digest of the package, 'd'
  // the package itself.
  const bool hashed = (*sig)[1] == 'D';
  if (!hashed && (*sig)[1] != 'd') return fail("unknown signature algorithm");
  auto global = base64(sig_lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return fail("the global signature is malformed");

  // Bytes 2 to 9 hold the key id in both lines. Comparing them first gives a mismatched key its
  // own message instead of a failed package check.
  if (!std::equal(sig->begin() + 2, sig->begin() + 10, key->begin() + 2)) return fail("signed with another key");
  return ParsedSignature{std::move(*key), std::move(*sig), std::move(*global), sig_lines[2].substr(kTrusted.size()),
                         hashed};
}

// The global signature covers the 64 signature bytes followed by the comment text without its
// prefix, so a 20-character comment means 84 signed bytes. This ties the comment to one package
// signature.
fw::Status verify_comment(const ParsedSignature& p) {
  std::vector<std::uint8_t> signed_comment(p.signature(), p.signature() + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), p.comment.begin(), p.comment.end());
  if (crypto_sign_verify_detached(p.global.data(), signed_comment.data(), signed_comment.size(), p.public_key()) != 0)
    return fail("the trusted comment does not match its signature");
  return {};
}

}  // namespace

fw::Status verify_minisign(std::span<const std::uint8_t> message, std::string_view signature_b64,
                           std::string_view public_key_b64) {
  auto parsed = parse_signature(signature_b64, public_key_b64);
  if (!parsed) return parsed.error();
  const auto& p = parsed.value();
  int verified;
  if (p.hashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    // The digest length is an input to BLAKE2b, so all 64 bytes must be requested: a shorter
    // digest would not be a prefix of this one and would not verify.
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(p.signature(), digest.data(), digest.size(), p.public_key());
  } else {
    verified = crypto_sign_verify_detached(p.signature(), message.data(), message.size(), p.public_key());
  }
  if (verified != 0) return fail("the package does not match its signature");
  return verify_comment(p);
}

fw::Status verify_minisign_digest(std::span<const std::uint8_t> blake2b512, std::string_view signature_b64,
                                  std::string_view public_key_b64) {
  auto parsed = parse_signature(signature_b64, public_key_b64);
  if (!parsed) return parsed.error();
  const auto& p = parsed.value();
  if (!p.hashed) return fail("a legacy signature covers the whole package, not its digest");
  // The length is tested first, so a digest that is not 64 bytes long fails as a mismatch without
  // reaching the signature check.
  if (blake2b512.size() != crypto_generichash_BYTES_MAX ||
      crypto_sign_verify_detached(p.signature(), blake2b512.data(), blake2b512.size(), p.public_key()) != 0)
    return fail("the package does not match its signature");
  return verify_comment(p);
}

std::string blake2b512_hex(std::span<const std::uint8_t> bytes) {
  if (sodium_init() < 0) return "";  // no digest kept: the release is then known by its signature only
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
  // Two digits for each of the 64 bytes and the terminating zero: 129 characters.
  char text[2 * crypto_generichash_BYTES_MAX + 1];
  return sodium_bin2hex(text, sizeof text, digest.data(), digest.size());
}

std::optional<std::string> package_signature(std::string_view signature_b64) {
  auto sig_file = base64(signature_b64);
  if (!sig_file) return std::nullopt;
  auto sig_lines = lines_of(*sig_file);
  if (sig_lines.size() != 4) return std::nullopt;
  // Still in its base64 form, so it is compared as text. The checks before it cover the outer
  // base64 and the count of four lines.
  return sig_lines[1];
}

}  // namespace qv::shell
