#include "qt_bridge.hpp"

#include <QPointer>

#include "framework/core/app.hpp"
#include "framework/core/args.hpp"
#include "framework/core/json.hpp"
#include "qt_window.hpp"

namespace qv::fw::qt {

namespace {
QString to_qstring(const Json& message) { return QString::fromStdString(dump_json(message)); }
}  // namespace

void PageBridge::post(const QString& message, const QStringList& attachments) {
  const QByteArray utf8 = message.toUtf8();
  Json request = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
  if (!request.is_object() || !request.contains("id") || !request["id"].is_number_integer() ||
      !request.contains("cmd") || !request["cmd"].is_string())
    return;  // not from our runtime; nothing to answer

  const std::int64_t id = request["id"].get<std::int64_t>();
  App& app = window_.app();
  QPointer<PageBridge> self(this);
  auto responder = std::make_shared<Responder>([self, &app, id](bool ok, Json value) {
    Json reply = Json::object();
    reply["reply"] = id;
    reply["ok"] = ok;
    reply["value"] = std::move(value);
    // Answers may come from worker threads; the page is reached on the loop.
    app.post([self, text = to_qstring(reply)] {
      if (self) Q_EMIT self->deliver(text);
    });
  });

  Invocation invocation;
  invocation.command = request["cmd"].get<std::string>();
  invocation.args = request.contains("args") && request["args"].is_object() ? std::move(request["args"]) : Json::object();
  invocation.window_label = window_.label();
  invocation.origin = window_.page_origin();
  invocation.responder = std::move(responder);
  for (const QString& attachment : attachments) {
    const QByteArray base64 = attachment.toLatin1();
    invocation.attachments.push_back(decode_base64(std::string_view(base64.constData(), static_cast<std::size_t>(base64.size()))));
  }
  app.handle_invoke(std::move(invocation));
}

}  // namespace qv::fw::qt
