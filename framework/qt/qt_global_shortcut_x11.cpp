// X11: a passive grab of the key with its modifiers on the root window, once for
// every combination of the lock modifiers (Caps Lock, Num Lock), so the shortcut
// works whatever locks are on. Key events reach us through Qt's xcb event stream.
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <map>
#include <optional>
#include <vector>

#include "qt_global_shortcut.hpp"

// Last: Xlib's macros (Status, None, KeyPress...) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#undef Status

namespace qv::fw::qt {

namespace {

constexpr std::uint16_t kRelevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

class X11Shortcuts final : public GlobalShortcutService, public QAbstractNativeEventFilter {
 public:
  X11Shortcuts(Display* display, xcb_connection_t* connection)
      : display_(display), connection_(connection), root_(DefaultRootWindow(display)) {
    num_lock_mask_ = find_num_lock_mask();
    // Without it the server reports a held key as release-press pairs.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    detectable_repeat_ = supported == True;
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  ~X11Shortcuts() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  void grab(const Accelerator& accelerator, Handler handler, std::function<void(fw::Status)> done) override {
    const std::uint32_t keysym = x11_keysym(accelerator.key);
    const KeyCode keycode = keysym ? XKeysymToKeycode(display_, keysym) : 0;
    if (keycode == 0) return done(make_error("the keyboard has no key " + accelerator.key));
    const std::uint16_t modifiers = x11_modifier_mask(accelerator.modifiers);
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t locks : lock_variants())
      cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, modifiers | locks, keycode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (auto cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        refused = true;
        free(error);
      }
    }
    if (refused) {
      // BadAccess: another client holds some variant; give back the ones we got.
      ungrab(keycode, modifiers);
      return done(make_error("another application already uses " + accelerator.canonical()));
    }
    grabs_[accelerator.canonical()] = {keycode, modifiers, std::move(handler), false};
    done({});
  }

  void release(const Accelerator& accelerator) override {
    auto it = grabs_.find(accelerator.canonical());
    if (it == grabs_.end()) return;
    ungrab(it->second.keycode, it->second.modifiers);
    grabs_.erase(it);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != root_) return false;
    const std::uint16_t modifiers = key->state & kRelevantModifiers;
    for (auto& [canonical, grab] : grabs_) {
      if (grab.keycode != key->detail) continue;
      if (kind == XCB_KEY_PRESS) {
        if (grab.modifiers != modifiers) continue;
        // A release and a press at the same moment are the server's auto-repeat.
        if (pending_release_ && pending_release_->keycode == key->detail && pending_release_->time == key->time) {
          pending_release_.reset();
          return true;
        }
        if (grab.held) return true;
        grab.held = true;
        Handler handler = grab.handler;
        handler(ShortcutState::Pressed);
        return true;
      }
      // A release counts whatever modifiers are still down: they may go first.
      if (!grab.held) continue;
      if (detectable_repeat_) {
        grab.held = false;
        Handler handler = grab.handler;
        handler(ShortcutState::Released);
      } else {
        pending_release_ = PendingRelease{key->detail, key->time, canonical};
        QTimer::singleShot(0, [this] { flush_release(); });
      }
      return true;
    }
    return false;
  }

 private:
  struct Grab {
    KeyCode keycode;
    std::uint16_t modifiers;
    Handler handler;
    bool held;
  };
  struct PendingRelease {
    std::uint8_t keycode;
    xcb_timestamp_t time;
    std::string canonical;
  };

  std::vector<std::uint16_t> lock_variants() const {
    return {0, LockMask, num_lock_mask_, static_cast<std::uint16_t>(LockMask | num_lock_mask_)};
  }

  // Waits for the server, so the combination is free for others once this returns.
  void ungrab(KeyCode keycode, std::uint16_t modifiers) {
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t locks : lock_variants())
      cookies.push_back(xcb_ungrab_key_checked(connection_, keycode, root_, modifiers | locks));
    for (auto cookie : cookies) free(xcb_request_check(connection_, cookie));
  }

  void flush_release() {
    if (!pending_release_) return;
    auto it = grabs_.find(pending_release_->canonical);
    pending_release_.reset();
    if (it == grabs_.end() || !it->second.held) return;
    it->second.held = false;
    Handler handler = it->second.handler;
    handler(ShortcutState::Released);
  }

  std::uint16_t find_num_lock_mask() {
    std::uint16_t mask = Mod2Mask;
    const KeyCode num_lock = XKeysymToKeycode(display_, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return mask;
    for (int modifier = 0; modifier < 8 && num_lock; ++modifier)
      for (int k = 0; k < map->max_keypermod; ++k)
        if (map->modifiermap[modifier * map->max_keypermod + k] == num_lock) mask = static_cast<std::uint16_t>(1 << modifier);
    XFreeModifiermap(map);
    return mask;
  }

  Display* display_;
  xcb_connection_t* connection_;
  ::Window root_;
  std::uint16_t num_lock_mask_ = Mod2Mask;
  bool detectable_repeat_ = false;
  std::map<std::string, Grab> grabs_;
  std::optional<PendingRelease> pending_release_;
};

}  // namespace

std::unique_ptr<GlobalShortcutService> make_x11_shortcuts() {
  auto* app = qGuiApp;
  if (!app || QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->display() || !x11->connection()) return nullptr;
  return std::make_unique<X11Shortcuts>(x11->display(), x11->connection());
}

}  // namespace qv::fw::qt
