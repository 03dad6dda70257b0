// One running process per user, application and web profile on Linux: the first process
// listens on a local socket in the user's runtime folder; a later one sends it
// its command line, waits for the answer, and ends with exit code 0.
#pragma once

#include <QLockFile>
#include <QLocalServer>
#include <functional>
#include <memory>

#include "framework/core/instance_service.hpp"

namespace qv::fw::qt {

class QtInstanceService final : public InstanceService {
 public:
  // `end_process` ends this process after a hand-over; tests replace it.
  explicit QtInstanceService(std::function<void(int)> end_process = {});
  ~QtInstanceService() override;

  bool hand_over(const std::string& identifier, const std::vector<std::string>& argv) override;
  Status accept(const std::string& identifier, Receiver receive) override;
  // Stops being the running process: a program an update starts next must
  // not hand its command line to this one, which no longer answers.
  void close();

  // <runtime folder>/<identifier>-<uid>-<profile tag>.instance
  static QString socket_path(const std::string& identifier);

 private:
  std::function<void(int)> end_process_;
  std::unique_ptr<QLockFile> lock_;  // held from the failed hand-over until listening
  std::unique_ptr<QLocalServer> server_;
  Receiver receive_;
};

}  // namespace qv::fw::qt
