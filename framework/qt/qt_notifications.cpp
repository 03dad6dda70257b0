/*
 * Talks to the desktop's notification server over D-Bus without blocking. Each request sends one
 * call and hands the reply or an error to its callback from the event loop; without a bus
 * connection the callback gets the error at once, inside the call. Clicks and closings arrive
 * separately as signals, which the constructor subscribes to, and go to the current listener with
 * the notification's id, the same id that show() reported.
 */
#include "qt_notifications.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace qv::fw::qt {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

Error bus_error(const QDBusError& error) {
  return make_error("no notification server: " + error.message().toStdString());
}
}  // namespace

QtNotifications::QtNotifications(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  // Without a bus the object still exists, and each request then reports the error itself.
  if (!bus_.isConnected()) return;
  connected_ = bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                            SLOT(action_invoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(notification_closed(uint, uint)));
}

void QtNotifications::server_info(InfoCallback done) {
  if (!bus_.isConnected()) return done(make_error("no notification server: no session bus"));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
  // The watcher belongs to this object: if the object is destroyed before the reply, `done` is not
  // called.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<QStringList> reply = *w;
    w->deleteLater();
    if (reply.isError()) return done(bus_error(reply.error()));
    const QStringList capabilities = reply.value();
    done(NotificationServerInfo{capabilities.contains(QStringLiteral("body-markup")),
                                capabilities.contains(QStringLiteral("actions"))});
  });
}

void QtNotifications::show(const NotificationRequest& request, ShowCallback done) {
  if (!bus_.isConnected()) return done(make_error("no notification server: no session bus"));
  // The protocol wants one flat list of keys and labels in turn: buttons ok/OK and no/Cancel go
  // out as "ok", "OK", "no", "Cancel".
  QStringList actions;
  for (const auto& button : request.buttons)
    actions << QString::fromStdString(button.key) << QString::fromStdString(button.label);
  QVariantMap hints;
  // Asks the server to keep the notification after one of its actions was invoked.
  if (request.resident) hints.insert(QStringLiteral("resident"), true);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The order and types of the arguments have to match Notify's signature. The 0 means that no
  // earlier notification is replaced, and -1 leaves the expiry time to the server.
  call << QString::fromStdString(request.app_name) << uint(0) << QString() << QString::fromStdString(request.title)
       << QString::fromStdString(request.body) << actions << hints << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    w->deleteLater();
    if (reply.isError()) return done(make_error("the notification server refused it: " + reply.error().message().toStdString()));
    done(static_cast<std::uint32_t>(reply.value()));
  });
}

void QtNotifications::set_listener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void QtNotifications::action_invoked(uint id, const QString& action_key) {
  // The listener is copied under the lock and called outside it, so it may call set_listener()
  // without deadlocking on the mutex.
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener.action) listener.action(id, action_key.toStdString());
}

// The server's reason for closing is not passed on.
void QtNotifications::notification_closed(uint id, uint) {
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener.closed) listener.closed(id);
}

}  // namespace qv::fw::qt
