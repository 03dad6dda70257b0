/*
 * Unpacks a ZIP held in memory to disk and picks the installer to run. One libarchive handle reads
 * entries in archive order and a second writes them; each name is checked and joined to the folder
 * before its data is written. The first fault ends the run with an error, and entries already
 * written stay in the folder.
 */
#include "updater_zip.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>
#include <string>

namespace qv::shell {

namespace {

bool has_extension(const std::string& name, const char* extension) {
  auto dot = name.rfind('.');
  // The test for npos matters: npos + 1 wraps to 0, so a file named just exe would otherwise
  // match.
  return dot != std::string::npos && name.substr(dot + 1) == extension;
}

}  // namespace

fw::Result<std::filesystem::path> unpack_installer_zip(std::span<const std::uint8_t> zip, const std::filesystem::path& folder) {
  std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_disk_new(), archive_write_free);
  if (!reader || !writer) return fw::Error{"no archive reader"};
  archive_read_support_format_zip(reader.get());
  // Entry names are checked above and joined to the folder, so the target is
  // absolute by design; ".." and links out of the folder stay refused.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_memory(reader.get(), zip.data(), zip.size()) != ARCHIVE_OK)
    return fw::Error{"the package is not a readable ZIP archive"};
  std::optional<std::filesystem::path> chosen;
  archive_entry* entry = nullptr;
  for (;;) {
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK) return fw::Error{"the ZIP archive is damaged"};
    // Copied out, because the entry's own path is replaced below while the tests at the end of the
    // loop need the archive's name.
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    const std::filesystem::path relative(name);
    // On Linux a backslash is an ordinary character, so ..\x.exe would be a single part and slip
    // past the ".." test below.
    bool unsafe = name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos;
    for (const auto& part : relative)
      if (part == "..") unsafe = true;
    // Links could point the installer, or later entries, anywhere.
    if (archive_entry_filetype(entry) == AE_IFLNK || archive_entry_hardlink(entry)) unsafe = true;
    if (unsafe) return fw::Error{"the ZIP archive has an entry outside its folder: " + name};
    const std::filesystem::path target = folder / relative;
    archive_entry_set_pathname(entry, target.c_str());
    // Libarchive's codes fall as the trouble grows, so less than ARCHIVE_WARN lets warnings
    // through and stops at real failures.
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) return fw::Error{"an entry could not be unpacked"};
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (int r; (r = archive_read_data_block(reader.get(), &block, &size, &offset)) != ARCHIVE_EOF;) {
      if (r < ARCHIVE_WARN || archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
        return fw::Error{"an entry could not be unpacked"};
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return fw::Error{"an entry could not be unpacked"};
    // setup.exe qualifies, tools/setup.exe does not.
    const bool top_level_file = archive_entry_filetype(entry) == AE_IFREG && name.find('/') == std::string::npos;
    // The loop goes on after a pick, so files the installer may need beside it are unpacked as
    // well.
    if (!chosen && top_level_file && (has_extension(name, "exe") || has_extension(name, "msi"))) chosen = target;
  }
  if (!chosen) return fw::Error{"the ZIP archive holds no .exe or .msi installer"};
  return *chosen;
}

}  // namespace qv::shell
