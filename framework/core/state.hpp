// Managed state: one shared value per type, stored once, read by commands and handlers.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace qv::fw {

class StateRegistry {
 public:
  // Stores `value` unless a value of this type is already managed; false then.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace qv::fw
