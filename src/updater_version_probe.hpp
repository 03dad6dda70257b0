// The version probe: a staged package is started on its own with --version
// and must answer with the version its manifest names before it may replace
// the program.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "framework/core/result.hpp"

namespace qv::shell {

// The argument that makes the program print its version and end at once,
// before any window or engine exists.
inline constexpr const char* kVersionProbe = "--version";
inline constexpr std::chrono::seconds kProbeLimit{10};
bool is_version_probe(const std::vector<std::string>& argv);
struct ProbeOutcome {
  fw::Status status;
  // The package itself is at fault (it crashed, failed, hung, reported
  // another version or is no program the system starts): it is remembered as
  // failed. A file still busy or a system out of processes may pass another time.
  bool lasting = false;
  explicit operator bool() const { return status.ok(); }
  const fw::Error& error() const { return status.error(); }
};
// Runs `program --version` on its own and succeeds only when it ends with
// exit code 0 within `limit` and printed exactly `version`: a package that
// crashes, hangs or is another release never replaces the program.
ProbeOutcome probe_program(const std::filesystem::path& program, std::string_view version,
                           std::chrono::milliseconds limit = kProbeLimit);
// Whether a program that could not be started (`error` from the start) can
// never be: the system does not know its format. Others (a file still open
// for writing, no memory or processes left) may pass another time.
bool start_error_is_lasting(int error);

}  // namespace qv::shell
