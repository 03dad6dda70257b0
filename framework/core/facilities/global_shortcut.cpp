/*
 * Lets the page hold system-wide shortcuts and hear their presses and releases through a channel.
 * Registration parses the whole list first, then grabs the shortcuts one by one, each answer
 * starting the next. Platform events come back through deliver, which looks the shortcut up in a
 * shared table and sends a message to its channel. The table is guarded by a mutex that is
 * released before any call to the platform service or a channel.
 */
#include "global_shortcut.hpp"

#include <functional>

#include "arg_lists.hpp"
#include "framework/core/app.hpp"
#include "framework/core/channel.hpp"
#include "framework/core/global_shortcut_service.hpp"

namespace qv::fw {

// Held by shared pointer so pending grabs can keep it alive, while event callbacks hold it weakly
// and do nothing once it is gone.
struct GlobalShortcutFacility::State {
  struct Entry {
    Accelerator accelerator;
    std::string text;  // as the page wrote it, echoed in its messages
    // Decides which entries are dropped when a window's page reloads.
    std::string window_label;
    std::shared_ptr<Channel> channel;
    bool pressed = false;
  };
  mutable std::mutex mutex;
  // Keyed by canonical form so that different spellings of one shortcut share an entry.
  std::map<std::string, Entry> held;  // by canonical form
};

namespace {

// One press and one release per hold, whatever the platform reports.
void deliver(const std::shared_ptr<GlobalShortcutFacility::State>& state, const std::string& canonical,
             ShortcutState event) {
  // Channel and text are copied out under the lock, so the send below runs without it and a change
  // to the entry cannot affect it.
  std::shared_ptr<Channel> channel;
  std::string text;
  {
    std::lock_guard lock(state->mutex);
    auto it = state->held.find(canonical);
    // An event may still arrive after the shortcut was given up; it is dropped.
    if (it == state->held.end()) return;
    const bool pressed = event == ShortcutState::Pressed;
    // Only a change of state passes. Pressed, Pressed, Released, Released yields two messages, and
    // a release without a press before it yields none.
    if (it->second.pressed == pressed) return;
    it->second.pressed = pressed;
    channel = it->second.channel;
    text = it->second.text;
  }
  Json message = Json::object();
  message["shortcut"] = text;
  message["state"] = event == ShortcutState::Pressed ? "Pressed" : "Released";
  (void)channel->send(message);
}

struct Parsed {
  std::string text;
  Accelerator accelerator;
};

// Stops at the first text that does not parse and rejects the invocation, so callers change
// nothing unless the entire list is good. Order and duplicates are kept.
std::optional<std::vector<Parsed>> parse_all(Invocation& invocation, const std::vector<std::string>& texts,
                                             std::string_view key) {
  std::vector<Parsed> out;
  for (const auto& text : texts) {
    auto accelerator = parse_accelerator(text);
    if (!accelerator) {
      reject_arg(invocation, key, accelerator.error().message);
      return std::nullopt;
    }
    out.push_back({text, accelerator.value()});
  }
  return out;
}

}  // namespace

GlobalShortcutFacility::GlobalShortcutFacility() : state_(std::make_shared<State>()) {}

Status GlobalShortcutFacility::init(App& app, const Json&) {
  app_ = &app;
  return {};
}

std::vector<std::string> GlobalShortcutFacility::registered_shortcuts() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& [canonical, entry] : state_->held) out.push_back(canonical);
  return out;
}

bool GlobalShortcutFacility::handle(std::string_view command, Invocation& invocation) {
  if (command == "register") register_shortcuts(invocation);
  else if (command == "unregister") unregister_shortcuts(invocation);
  else if (command == "is_registered") is_registered(invocation);
  else return false;
  return true;
}

void GlobalShortcutFacility::register_shortcuts(Invocation& invocation) {
  ArgReader args(invocation);
  auto texts = read_text_list(args, invocation, "shortcuts");
  if (!texts) return;
  auto handler = args.channel("handler");
  if (!handler) return;
  auto parsed = parse_all(invocation, *texts, "shortcuts");
  if (!parsed) return;

  auto channel = std::make_shared<Channel>(*handler);
  // The callbacks below capture this copy and not the facility, so they do not depend on its
  // lifetime.
  auto state = state_;
  // Captured by reference below, so the service must outlive the answers still pending.
  GlobalShortcutService& service = app_->backend().global_shortcuts();
  const std::string label = invocation.window_label;
  auto responder = invocation.responder;

  // Taken one after another, since a platform may answer later; on a refusal
  // the ones taken by this call are given back.
  struct Run {
    std::vector<Parsed> todo;
    std::size_t next = 0;
    // Canonical forms grabbed by this call. Shortcuts that were held before are not listed, so a
    // refusal does not release them.
    std::vector<std::string> taken;
    std::function<void()> step;
  };
  // The step holds its run weakly and each pending answer strongly, so the run
  // lives exactly as long as something may still continue it.
  auto run = std::make_shared<Run>();
  run->todo = std::move(*parsed);
  std::weak_ptr<Run> weak_run = run;
  run->step = [weak_run, state, &service, channel, label, responder] {
    auto run = weak_run.lock();
    if (!run) return;
    // Goes round again only for shortcuts already held; a new one leaves the loop after its grab
    // and the answer calls step again. An empty list falls straight through to the resolve.
    while (run->next < run->todo.size()) {
      const Parsed& item = run->todo[run->next];
      const std::string canonical = item.accelerator.canonical();
      {
        std::lock_guard lock(state->mutex);
        // No second grab is made for a held shortcut; its events just move to the new channel. A
        // duplicate within one list ends here too, since the first one put it in the table. The
        // pressed flag is kept, so a key that is down still reports its release.
        if (auto it = state->held.find(canonical); it != state->held.end()) {
          it->second.channel = channel;
          it->second.text = item.text;
          it->second.window_label = label;
          ++run->next;
          continue;
        }
      }
      // A weak reference, because the platform keeps this callback for as long as it holds the
      // shortcut and should not keep the table alive.
      auto on_event = [weak_state = std::weak_ptr<State>(state), canonical](ShortcutState event) {
        if (auto state = weak_state.lock()) deliver(state, canonical, event);
      };
      {
        // Held before the platform answers, so an early press is not lost.
        std::lock_guard lock(state->mutex);
        state->held[canonical] = {item.accelerator, item.text, label, channel, false};
      }
      service.grab(item.accelerator, on_event, [run, state, &service, canonical, text = item.text, responder](Status status) {
        if (!status) {
          {
            std::lock_guard lock(state->mutex);
            // The refused shortcut was entered before its grab, so it goes along with those taken
            // earlier. It needs no release, as the platform never granted it.
            state->held.erase(canonical);
            for (const auto& taken : run->taken) state->held.erase(taken);
          }
          for (const auto& taken : run->taken) {
            // The run keeps canonical texts, so each is parsed back into the accelerator that
            // release needs.
            auto accelerator = parse_accelerator(taken);
            if (accelerator) service.release(accelerator.value());
          }
          responder->reject("Failed to register shortcut \"" + text + "\": " + status.error().message);
          return;
        }
        // Recorded before the next step starts, so that a refusal there also gives this one back.
        // If A and B are granted and C refused, both A and B are released.
        run->taken.push_back(canonical);
        ++run->next;
        run->step();
      });
      return;
    }
    responder->resolve(nullptr);
  };
  run->step();
}

void GlobalShortcutFacility::unregister_shortcuts(Invocation& invocation) {
  ArgReader args(invocation);
  auto texts = read_text_list(args, invocation, "shortcuts");
  if (!texts) return;
  auto parsed = parse_all(invocation, *texts, "shortcuts");
  if (!parsed) return;
  GlobalShortcutService& service = app_->backend().global_shortcuts();
  for (const auto& item : *parsed) {
    bool held = false;
    {
      std::lock_guard lock(state_->mutex);
      // Erasing and testing in one step under the lock means a shortcut is released only if this
      // call removed it, so a duplicate in the list is not released twice.
      held = state_->held.erase(item.accelerator.canonical()) > 0;
    }
    if (held) service.release(item.accelerator);
  }
  invocation.responder->resolve(nullptr);
}

void GlobalShortcutFacility::is_registered(Invocation& invocation) {
  ArgReader args(invocation);
  auto text = args.text("shortcut");
  if (!text) return;
  auto accelerator = parse_accelerator(*text);
  if (!accelerator) {
    reject_arg(invocation, "shortcut", accelerator.error().message);
    return;
  }
  std::lock_guard lock(state_->mutex);
  // Looks at this process's own table, not the platform. A shortcut whose grab is still pending
  // already counts as registered.
  invocation.responder->resolve(state_->held.count(accelerator.value().canonical()) > 0);
}

void GlobalShortcutFacility::page_reloaded(std::string_view window_label) {
  // The new page numbers its callbacks afresh and registers what it wants again.
  std::vector<Accelerator> released;
  {
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->held.begin(); it != state_->held.end();) {
      if (it->second.window_label == window_label) {
        released.push_back(it->second.accelerator);
        it = state_->held.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& accelerator : released) app_->backend().global_shortcuts().release(accelerator);
}

}  // namespace qv::fw
