// One running process per user and application: a later process hands its
// command line to the running one instead of opening the same web profile twice
// (which would lose the first one's storage).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "result.hpp"

namespace qv::fw {

class InstanceService {
 public:
  using Receiver = std::function<void(std::vector<std::string> argv)>;
  virtual ~InstanceService() = default;
  // Hands `argv` to the running process of `identifier`. When it took them the
  // real service ends this process with exit code 0 and does not return; test
  // fakes return true. False when none runs or the hand-over failed.
  virtual bool hand_over(const std::string& identifier, const std::vector<std::string>& argv) = 0;
  // Becomes the running process: later processes' command lines reach
  // `receive` on the event loop.
  virtual Status accept(const std::string& identifier, Receiver receive) = 0;
};

}  // namespace qv::fw
