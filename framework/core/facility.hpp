// A facility of the framework: named, initialised in registration order with its
// settings from the context, answering its own "plugin:<name>|<command>" calls.
#pragma once

#include <string_view>

#include "invoke.hpp"
#include "json.hpp"
#include "result.hpp"

namespace qv::fw {

class App;

class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string_view name() const = 0;
  virtual Status init(App& app, const Json& settings) = 0;
  // `command` is the part after "|". Returns false for a command it does not have.
  virtual bool handle(std::string_view command, Invocation& invocation) = 0;
  // A window's page started loading anew; callback handles it gave are dead.
  virtual void page_reloaded(std::string_view /*window_label*/) {}
};

}  // namespace qv::fw
