// Ending the engine so that what the page stored last is kept. The engine
// writes web storage on threads of its own, some time after the page wrote:
// a write still on its way when the profile closes, or a commit still queued
// when the engine's own threads stop, is lost. So the page is asked to end
// first (its writes then have all reached the profile), and once the profile
// is closed the loop runs on until the engine has closed its local-storage
// database, which it does only after its last commit. Each wait has a bound
// of its own, so an ending is never held up for long.
#pragma once

#include <chrono>
#include <functional>

#include <QString>

namespace qv::fw::qt {

inline constexpr std::chrono::milliseconds kPageEndLimit{2000};
inline constexpr std::chrono::milliseconds kStorageWriteLimit{3000};

// Runs the loop's events until `done` or until `limit` has passed; whether done.
bool run_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Whether this process still holds a file of the local-storage database kept
// under `storage_path` (the profile's persistent storage path).
bool local_storage_open(const QString& storage_path);

}  // namespace qv::fw::qt
