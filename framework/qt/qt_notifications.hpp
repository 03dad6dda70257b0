// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus).
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <mutex>

#include "framework/core/notification_service.hpp"

namespace qv::fw::qt {

// Needs a running event loop, since replies and signals are delivered through it. The signals are
// connected by slot name and signature, so a change to the private slots has to be repeated in the
// constructor's SLOT strings.
class QtNotifications final : public QObject, public NotificationService {
  Q_OBJECT
 public:
  explicit QtNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  void server_info(InfoCallback done) override;
  void show(const NotificationRequest& request, ShowCallback done) override;
  void set_listener(Listener listener) override;

 private Q_SLOTS:
  void action_invoked(uint id, const QString& action_key);
  void notification_closed(uint id, uint reason);

 private:
  QDBusConnection bus_;
  bool connected_ = false;
  // Guards listener_ alone, so it can be replaced while a signal is being handled.
  std::mutex mutex_;
  Listener listener_;
};

}  // namespace qv::fw::qt
