// The multipart/form-data body of a presigned upload, written by hand so that
// the part headers have exactly the form object storage expects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/transfer_client.hpp"

namespace qv::shell {

// Four fresh pseudo-random 64-bit numbers as 16 hex digits each, joined by '-'.
std::string make_boundary();

// type "/" subtype *( ";" parameter ), tokens as in HTTP. Control characters
// (CR and LF among them) never pass, so a type cannot add header lines.
bool is_valid_media_type(std::string_view text);

struct FilePart {
  std::string file_name;
  std::optional<std::string> media_type;
  std::vector<std::uint8_t> bytes;
};

class MultipartForm {
 public:
  explicit MultipartForm(std::string boundary)
      : boundary_(std::move(boundary)), tail_("--" + boundary_ + "--\r\n") {}

  // False (and nothing added) when a name holds CR or LF.
  bool add_text(const std::string& name, const std::string& value);
  bool add_file(const std::string& name, FilePart file);

  const std::string& boundary() const { return boundary_; }
  std::string content_type() const { return "multipart/form-data; boundary=" + boundary_; }
  // The body as pieces that refer to this form; the file's bytes are not copied.
  RequestBody body() const;

 private:
  std::string part_head(const std::string& name, const std::string* file_name, const std::string* media_type) const;
  std::string boundary_;
  // Text before the file content, the content itself, and text after it.
  std::vector<std::string> texts_;
  std::optional<FilePart> file_;
  std::string file_head_;
  std::string tail_;
};

}  // namespace qv::shell
