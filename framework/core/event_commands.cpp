/*
 * Answers the page's event commands by turning JSON arguments into calls on the app's event bus.
 * The dispatcher picks a handler by command name, and that handler reads its arguments, calls the
 * bus and settles the invocation's responder. A listener registered here forwards what the bus
 * delivers into the page's channel. When an ArgReader read comes back empty, the handlers return
 * without answering, leaving the rejection to the reader.
 */
#include "event_commands.hpp"

#include "app.hpp"
#include "args.hpp"

namespace qv::fw {

namespace {

// Any other shape gives nullopt, including a Window without a text label, so callers can reject
// before touching the bus. The kind is matched with its exact case: "window" is refused.
std::optional<EventTarget> read_target(const Json& value) {
  if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) return std::nullopt;
  const auto& kind = value["kind"].get_ref<const std::string&>();
  if (kind == "Any") return EventTarget{EventTarget::Kind::Any, {}};
  if (kind == "Window" && value.contains("label") && value["label"].is_string())
    return EventTarget{EventTarget::Kind::Window, value["label"].get<std::string>()};
  return std::nullopt;
}

void listen(App& app, Invocation& invocation) {
  ArgReader args(invocation);
  auto event = args.text("event");
  if (!event) return;
  const Json* target_value = args.value("target");
  if (!target_value) return;
  auto target = read_target(*target_value);
  if (!target) {
    invocation.responder->reject("invalid args `target` for command `" + invocation.command +
                                 "`: expected {kind: \"Any\"} or {kind: \"Window\", label}");
    return;
  }
  auto handler = args.channel("handler");
  if (!handler) return;
  // The id is only known once listening, and the page wants it in every event.
  auto id_cell = std::make_shared<std::uint64_t>(0);
  // The bus copies handlers when it delivers, so the id sits behind a shared pointer: each copy
  // then sees the value stored after listen returns. A plain captured number would stay 0.
  auto id = app.events().listen(*event, *target, [handler = *handler, id_cell](std::string_view name, const Json& payload) {
    Json message = Json::object();
    message["event"] = name;
    message["id"] = *id_cell;
    message["payload"] = payload;
    (void)handler.send(message);
  });
  if (!id) {
    invocation.responder->reject(id.error().message);
    return;
  }
  *id_cell = id.value();
  // Runs after a successful listen, as it passes on the new id. Event name and id are the pair
  // that unlisten matches on.
  app.track_page_listener(invocation.window_label, *event, id.value());
  invocation.responder->resolve(id.value());
}

void unlisten(App& app, Invocation& invocation) {
  ArgReader args(invocation);
  auto event = args.text("event");
  if (!event) return;
  const Json* id = args.value("eventId");
  if (!id) return;
  // Fractional numbers and texts are refused here, before the conversion to an unsigned id.
  if (!id->is_number_unsigned() && !id->is_number_integer()) {
    invocation.responder->reject("invalid args `eventId` for command `" + invocation.command +
                                 "`: expected a number");
    return;
  }
  // The bus reports nothing back, so an id that is not registered also resolves with null.
  app.events().unlisten(*event, id->get<std::uint64_t>());
  invocation.responder->resolve(nullptr);
}

void emit(App& app, Invocation& invocation, bool to_window) {
  ArgReader args(invocation);
  std::optional<EventTarget> target;
  if (to_window) {
    const Json* target_value = args.value("target");
    if (!target_value) return;
    target = read_target(*target_value);
    if (!target) {
      invocation.responder->reject("invalid args `target` for command `" + invocation.command + "`");
      return;
    }
  }
  auto event = args.text("event");
  if (!event) return;
  // A missing payload is delivered as JSON null and is not an error.
  const Json payload = invocation.args.contains("payload") ? invocation.args["payload"] : Json();
  // A target of kind Any takes the same path as a plain emit, so emit_to with Any reaches
  // listeners of all targets, window ones included.
  Status status = target && target->kind == EventTarget::Kind::Window
                      ? app.events().emit_to(target->label, *event, payload)
                      : app.events().emit(*event, payload);
  if (!status) invocation.responder->reject(status.error().message);
  else invocation.responder->resolve(nullptr);
}

}  // namespace

bool handle_event_command(App& app, std::string_view command, Invocation& invocation) {
  if (command == "listen") listen(app, invocation);
  else if (command == "unlisten") unlisten(app, invocation);
  else if (command == "emit") emit(app, invocation, false);
  else if (command == "emit_to") emit(app, invocation, true);
  else return false;
  return true;
}

}  // namespace qv::fw
