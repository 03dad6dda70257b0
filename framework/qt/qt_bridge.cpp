/*
 * Carries calls from the page into the application and answers back to it. A message is parsed
 * into either a refusal, answered at once, or a request, which goes to the app with a responder
 * that remembers its id. Answers of both kinds take the same route: turned into text, posted to
 * the loop and emitted as a signal.
 */
#include "qt_bridge.hpp"

#include <QPointer>

#include "framework/core/app.hpp"
#include "framework/core/args.hpp"
#include "framework/core/json.hpp"
#include "framework/core/log.hpp"
#include "framework/core/page_message.hpp"
#include "qt_window.hpp"

namespace qv::fw::qt {

namespace {
QString to_qstring(const Json& message) { return QString::fromStdString(dump_json(message)); }
}  // namespace

void PageBridge::post(const QString& message, const QStringList& attachments) {
  const QByteArray utf8 = message.toUtf8();
  auto read = read_page_message(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  App& app = window_.app();
  // An answer can come after the bridge is gone; the pointer then reads null and the answer is
  // dropped.
  QPointer<PageBridge> self(this);
  auto send = [self, &app](const Json& message) {
    // Answers may come from worker threads; the page is reached on the loop.
    app.post([self, text = to_qstring(message)] {
      // Checked inside the posted job, not before posting, because the bridge may be destroyed
      // while the job waits in the queue.
      if (self) Q_EMIT self->deliver(text);
    });
  };

  if (auto* refused = std::get_if<PageRefusal>(&read)) {
    Json answer = Json::object();
    if (refused->id) {
      // The call is answered, so the page does not wait for ever.
      answer["reply"] = *refused->id;
      answer["ok"] = false;
      answer["value"] = "invalid message: " + refused->reason;
    } else {
      log::warn("qv_framework", "a page message was dropped: " + refused->reason);
      answer["unreadable"] = refused->reason;
    }
    send(answer);
    return;
  }
  auto& request = std::get<PageRequest>(read);
  // Copied out by value, since the responder can outlive this call and the request with it.
  const std::int64_t id = request.id;
  auto responder = std::make_shared<Responder>([send, id](bool ok, Json value) {
    Json reply = Json::object();
    reply["reply"] = id;
    reply["ok"] = ok;
    reply["value"] = std::move(value);
    send(reply);
  });

  Invocation invocation;
  invocation.command = std::move(request.command);
  invocation.args = std::move(request.args);
  invocation.window_label = window_.label();
  // Taken from the window, not from the message, so a page cannot state an origin of its own.
  invocation.origin = window_.page_origin();
  invocation.responder = std::move(responder);
  for (const QString& attachment : attachments) {
    const QByteArray base64 = attachment.toLatin1();
    // The order is kept, because the args refer to attachments by index.
    invocation.attachments.push_back(decode_base64(std::string_view(base64.constData(), static_cast<std::size_t>(base64.size()))));
  }
  app.handle_invoke(std::move(invocation));
}

void PageBridge::painted() {
  // Only a page of the application's own origin speaks for the program.
  if (window_.page_origin() != window_.app().application_origin()) return;
  WindowEvent event{WindowEvent::Kind::PagePainted};
  window_.app().dispatch_window_event(window_, event);
}

}  // namespace qv::fw::qt
