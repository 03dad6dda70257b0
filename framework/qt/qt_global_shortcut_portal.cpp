// Wayland: the desktop portal's GlobalShortcuts interface. The portal binds a
// session's whole list at once and has no unbind, so every change closes the
// session and binds the remaining shortcuts in a new one. The desktop may ask
// the user; a refusal there fails the registration.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QUuid>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "qt_global_shortcut.hpp"

namespace {
// One entry of the list handed to BindShortcuts: the id the portal sends back in its signals, and
// the options for it.
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;
}  // namespace
// The macro specialises a Qt template, so it has to stand at global scope; the unnamed namespace
// is closed before it and reopened after.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {
// The order of the fields is the wire format, a structure of a string and a string-to-variant map
// (sa{sv}). The reading operator has to keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}
// Nothing here reads such a list, but qDBusRegisterMetaType needs both operators to register the
// type.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}
}  // namespace

namespace qv::fw::qt {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

class PortalShortcuts final : public QObject, public GlobalShortcutService {
  Q_OBJECT
 public:
  explicit PortalShortcuts(QDBusConnection bus) : bus_(std::move(bus)) {
    // Without these registrations QtDBus cannot marshal the list that rebind() wraps in a
    // QVariant.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
  }

  // Only records the wish and starts a bind; `done` runs later, from finish(), once the desktop
  // has answered. It runs at once only when the portal is unavailable, and then nothing is
  // recorded.
  void grab(const Accelerator& accelerator, Handler handler, std::function<void(fw::Status)> done) override {
    if (auto missing = unavailable()) return done(*missing);
    wanted_[accelerator.canonical()] = {accelerator, std::move(handler), false};
    waiting_.push_back({accelerator.canonical(), std::move(done)});
    rebind();
  }

  void release(const Accelerator& accelerator) override {
    // An accelerator that was not grabbed leaves the session alone, so the other shortcuts are not
    // bound again for nothing.
    if (wanted_.erase(accelerator.canonical())) rebind();
  }

 private Q_SLOTS:
  void activated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
    deliver(session, id, ShortcutState::Pressed);
  }
  void deactivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
    deliver(session, id, ShortcutState::Released);
  }
  // Answers one request: finds the continuation stored by request_options() under the request's
  // path and runs it once. A path that is not in the map is ignored.
  void response(const QDBusMessage& message) {
    auto it = requests_.find(message.path());
    if (it == requests_.end()) return;
    auto then = std::move(it->second);
    // Taken out before it runs, because a continuation may start the next request and so change
    // the map.
    requests_.erase(it);
    bus_.disconnect(kPortal, message.path(), kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(response(QDBusMessage)));
    const auto args = message.arguments();
    const uint code = args.value(0).toUInt();
    QVariantMap results;
    // A map inside a D-Bus message arrives as a raw QDBusArgument, which has to be demarshalled
    // before its keys can be read.
    if (args.size() > 1) results = qdbus_cast<QVariantMap>(args.at(1));
    then(code, results);
  }

 private:
  struct Wanted {
    Accelerator accelerator;
    Handler handler;
    bool held;
  };
  struct Waiting {
    std::string canonical;
    std::function<void(fw::Status)> done;
  };
  using Then = std::function<void(uint code, const QVariantMap& results)>;

  // Probes the portal once, by reading the interface's version property, and keeps the verdict for
  // the life of the object. The first grab may therefore block for up to five seconds, and a
  // portal that appears later is not noticed. The activation signals are connected only when the
  // probe succeeds.
  std::optional<Error> unavailable() {
    if (!checked_) {
      checked_ = true;
      QDBusMessage get = QDBusMessage::createMethodCall(kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
      get << kShortcutsInterface << QStringLiteral("version");
      // A default-constructed message is not a ReplyMessage, so a missing bus counts as
      // unavailable.
      QDBusMessage reply = bus_.isConnected() ? bus_.call(get, QDBus::Block, 5000) : QDBusMessage();
      available_ = reply.type() == QDBusMessage::ReplyMessage;
      if (available_) {
        bus_.connect(kPortal, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        bus_.connect(kPortal, kPortalPath, kShortcutsInterface, QStringLiteral("Deactivated"), this,
                     SLOT(deactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
      }
    }
    if (available_) return std::nullopt;
    return make_error(
        "global shortcuts need an X11 session or the desktop portal's GlobalShortcuts interface, and this session "
        "has neither");
  }

  void deliver(const QDBusObjectPath& session, const QString& id, ShortcutState state) {
    // Drops signals of a session that rebind() has already closed, which may still be on their
    // way.
    if (session.path() != session_) return;
    auto it = wanted_.find(id.toStdString());
    if (it == wanted_.end()) return;
    // Called through a copy: the handler may release its own shortcut, which destroys the map
    // entry.
    Handler handler = it->second.handler;
    handler(state);
  }

  // The request object the portal answers on is known before the call, so we
  // listen first and cannot miss a fast answer.
  QVariantMap request_options(const Then& then) {
    // Id128 gives bare hex digits; the dashes and braces of other formats are not allowed in an
    // object path.
    const QString token = "quorvel" + QUuid::createUuid().toString(QUuid::Id128);
    // The portal builds the path from the caller's unique name without its colon and with dots as
    // underscores: ":1.42" becomes "1_42", and the path ends in "/request/1_42/" and the token.
    QString sender = bus_.baseService().mid(1);
    sender.replace('.', '_');
    const QString path = kPortalPath + "/request/" + sender + "/" + token;
    requests_[path] = then;
    bus_.connect(kPortal, path, kRequestInterface, QStringLiteral("Response"), this, SLOT(response(QDBusMessage)));
    return {{QStringLiteral("handle_token"), token}};
  }

  // Sends the call without blocking. A successful reply is not acted on here, since the outcome
  // comes with the Response signal; an error goes to `then` as code 2, which finish() ends up
  // reporting as a refusal.
  void call(const QString& method, const QVariantList& args, const Then& then) {
    QDBusMessage message = QDBusMessage::createMethodCall(kPortal, kPortalPath, kShortcutsInterface, method);
    message.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [then](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      if (w->isError()) then(2, {});  // the call itself failed: no answer will come
    });
  }

  // Replaces the session in steps: close the old one, CreateSession, BindShortcuts, then finish().
  // One round runs at a time; a change during a round only sets again_, and finish() starts
  // another.
  void rebind() {
    if (binding_) {
      again_ = true;
      return;
    }
    binding_ = true;
    again_ = false;
    if (!session_.isEmpty()) {
      bus_.call(QDBusMessage::createMethodCall(kPortal, session_, kSessionInterface, QStringLiteral("Close")),
                QDBus::NoBlock);
      // Cleared without waiting for the Close, so deliver() ignores the old session from here on.
      session_.clear();
    }
    // The accelerators this round answers for. A grab of another one made meanwhile waits for the
    // next round, even if it still gets into this round's list.
    std::vector<std::string> covered;
    for (const auto& w : waiting_) covered.push_back(w.canonical);
    // With nothing left to bind, the closed session is not replaced.
    if (wanted_.empty()) return finish(true, covered, "");
    Then bind_then = [this, covered](uint code, const QVariantMap&) {
      finish(code == 0, covered, code == 1 ? "the user declined the shortcut" : "the desktop refused the shortcut");
    };
    Then session_then = [this, covered, bind_then](uint code, const QVariantMap& results) {
      if (code != 0) return finish(false, covered, "the desktop refused a shortcut session");
      const QVariant handle = results.value(QStringLiteral("session_handle"));
      // The handle is accepted either as an object path or as a plain string.
      session_ = handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                       : handle.toString();
      PortalShortcutList list;
      // Read only now, not when the round began, so shortcuts released while the session was being
      // created are left out.
      for (const auto& [canonical, wanted] : wanted_) {
        QVariantMap properties{{QStringLiteral("description"), QStringLiteral("Push to talk")},
                               {QStringLiteral("preferred_trigger"), QString::fromStdString(portal_trigger(wanted.accelerator))}};
        // The canonical form serves as the id, which lets deliver() look up the signal's id in
        // wanted_ directly.
        list.append({QString::fromStdString(canonical), properties});
      }
      call(QStringLiteral("BindShortcuts"),
           {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(list), QString(),
            request_options(bind_then)},
           bind_then);
    };
    QVariantMap options = request_options(session_then);
    // Names the session object, apart from the handle_token that names the request.
    options.insert(QStringLiteral("session_handle_token"), "quorvel" + QUuid::createUuid().toString(QUuid::Id128));
    call(QStringLiteral("CreateSession"), {options}, session_then);
  }

  // Ends a round: settles the covered grabs, forgets them if they were refused, tells their
  // callers, and starts another round if there is reason to.
  void finish(bool ok, const std::vector<std::string>& covered, const std::string& why) {
    binding_ = false;
    // Moved out of waiting_ before any callback runs, because `done` may call grab() or release()
    // and change both containers.
    std::vector<Waiting> answered;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (std::find(covered.begin(), covered.end(), it->canonical) != covered.end()) {
        answered.push_back(std::move(*it));
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
    if (!ok) {
      for (const auto& w : answered) wanted_.erase(w.canonical);
    }
    for (auto& w : answered) w.done(ok ? fw::Status() : fw::Status(make_error(why)));
    // A refused bind also dropped the session of the shortcuts held before it:
    // bind those once more, but never loop on a portal that refuses everything.
    const bool restore = !ok && !answered.empty() && !wanted_.empty();
    // Say A was bound and B is refused: B is dropped and A is bound again in a round that covers
    // no grab. If that fails too, `answered` is empty, restore is false and the rounds stop.
    if (again_ || !waiting_.empty() || restore) rebind();
  }

  QDBusConnection bus_;
  bool checked_ = false, available_ = false;
  // binding_ is true from the start of a round until finish(); again_ records a change made in
  // between.
  bool binding_ = false, again_ = false;
  // Object path of the current session; empty from the Close until CreateSession has been
  // answered.
  QString session_;
  // What should be bound, by canonical form, including grabs the desktop has not answered yet.
  std::map<std::string, Wanted> wanted_;
  std::vector<Waiting> waiting_;
  // Continuations of open requests, by the object path their Response will come from.
  std::map<QString, Then> requests_;
};

}  // namespace

// Does not contact the portal yet; the first grab does.
std::unique_ptr<GlobalShortcutService> make_portal_shortcuts(QDBusConnection bus) {
  return std::make_unique<PortalShortcuts>(std::move(bus));
}

}  // namespace qv::fw::qt

#include "qt_global_shortcut_portal.moc"
