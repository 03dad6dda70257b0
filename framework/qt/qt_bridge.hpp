// The QWebChannel object behind the page-side runtime: text messages in both
// directions, one JSON object each.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <string_view>

namespace qv::fw::qt {

class QtWindow;

// Scripts installed into every page of a window, before its own scripts run.
extern const std::string_view kTransportScript;
extern const std::string_view kFetchFallbackScript;

class PageBridge final : public QObject {
  Q_OBJECT
 public:
  explicit PageBridge(QtWindow& window, QObject* parent) : QObject(parent), window_(window) {}

  // From the page: {"id": n, "cmd": name, "args": {...}}, with byte values
  // as base64 attachments that the args name as {"$bytes": index}.
  Q_INVOKABLE void post(const QString& message, const QStringList& attachments);
  // From the page's transport: a frame was painted after the page loaded.
  Q_INVOKABLE void painted();

 Q_SIGNALS:
  // To the page: {"reply": n, "ok": bool, "value": v} or {"callback": id, "payload": p};
  // {"unreadable": reason} for a message that was dropped unanswered.
  void deliver(const QString& message);

 private:
  QtWindow& window_;
};

}  // namespace qv::fw::qt
