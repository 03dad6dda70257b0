// Verification of update packages' minisign signatures.
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>

#include "src/updater_minisign.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

using testing::b64;
using testing::bytes;
using testing::TestKey;

// Runs verify_minisign against signatures from freshly generated keys and against a stored
// signature made by the minisign tool. Packages go in as raw bytes, while signatures and public
// keys go in as base64 of their whole text files. slurp reads in binary mode and returns an empty
// string for a file it cannot open.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
// escape.
const std::string kPackage = "\x7f" "ELF and then the rest of a package";

TEST(MinisignTest, BothAlgorithmsVerify) {
  const TestKey key = TestKey::generate();
  EXPECT_TRUE(verify_minisign(bytes(kPackage), key.sign_b64(kPackage, true), key.public_file_b64()));
  EXPECT_TRUE(verify_minisign(bytes(kPackage), key.sign_b64(kPackage, false), key.public_file_b64()));
  EXPECT_EQ(key.public_file_b64().size() % 4, 0u);
}

TEST(MinisignTest, RefusesTamperingOtherKeysAndMalformedInput) {
  const TestKey key = TestKey::generate();
  TestKey other = TestKey::generate();
  TestKey same_id = TestKey::generate();
  // With equal ids, comparing ids cannot tell the two keys apart, so only the signature check
  // itself can refuse this one.
  same_id.id = key.id;
  const std::string good = key.sign_b64(kPackage);
  std::string tampered = kPackage;
  // Flips the lowest bit of the last byte, turning the final 'e' into 'd' at the same length.
  tampered.back() ^= 1;

  // The trusted comment changed after signing: its global signature fails.
  std::string sig_file;
  {
    // Decoded base64 is shorter than its text, so this size is enough; n receives the real length.
    std::vector<std::uint8_t> raw(good.size());
    size_t n = 0;
    sodium_base642bin(raw.data(), raw.size(), good.data(), good.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    sig_file.assign(raw.begin(), raw.begin() + n);
  }
  std::string comment_changed = sig_file;
  // Both strings have 12 characters, so only the comment's content changes. If the text were not
  // found, replace would throw.
  comment_changed.replace(comment_changed.find("file:package"), 12, "file:another");

  struct Case {
    const char* what;
    std::string message, signature, key;
  };
  // Each row spoils one input and keeps the others valid, so a refusal points to that input.
  const Case cases[] = {
      {"tampered package", tampered, good, key.public_file_b64()},
      {"another key", kPackage, other.sign_b64(kPackage), key.public_file_b64()},
      {"same id, other key bytes", kPackage, same_id.sign_b64(kPackage), key.public_file_b64()},
      {"trusted comment changed", kPackage, b64(comment_changed), key.public_file_b64()},
      {"signature not base64", kPackage, "%%%", key.public_file_b64()},
      {"signature of three lines", kPackage, b64(sig_file.substr(0, sig_file.rfind("trusted"))), key.public_file_b64()},
      {"key not base64", kPackage, good, "not*base64"},
      {"key of one line", kPackage, good, b64("untrusted comment: x\n")},
      {"key too short", kPackage, good, b64("untrusted comment: x\n" + b64("Ed" + key.id) + "\n")},
      {"empty signature", kPackage, "", key.public_file_b64()},
  };
  for (const auto& c : cases) EXPECT_FALSE(verify_minisign(bytes(c.message), c.signature, c.key)) << c.what;
}

TEST(MinisignTest, VerifiesASignatureMadeByTheMinisignTool) {
  const std::string package = slurp(QV_UPDATER_FIXTURES "/tool-signed.bin");
  const std::string signature = b64(slurp(QV_UPDATER_FIXTURES "/tool-signed.bin.minisig"));
  const std::string key = b64(slurp(QV_LOCAL_SERVICE_FIXTURES "/updater-test.pub"));
  ASSERT_FALSE(package.empty());
  EXPECT_TRUE(verify_minisign(bytes(package), signature, key));
  std::string changed = package;
  // One flipped bit must be refused, which shows that the success above depended on the package's
  // content.
  changed[5] ^= 1;
  EXPECT_FALSE(verify_minisign(bytes(changed), signature, key));
}

}  // namespace
}  // namespace qv::shell
