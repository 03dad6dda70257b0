/*
 * Filters the whole application's events and acts on those sent to one window or its widgets. A
 * pointer move near the border picks a resize cursor, and a left press there hands the drag to the
 * window system. Both use the same edge test, so cursor and resize agree.
 */
#include "qt_window_frame.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

namespace qv::fw::qt {

namespace {
// How far inside the window an edge can be grabbed, in logical pixels.
constexpr int kGrip = 5;

// Corners come first, since they would also match the single-edge tests. Callers pass at least one
// edge; an empty set would end as the vertical cursor.
Qt::CursorShape cursor_for(Qt::Edges edges) {
  const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
  const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
  if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
  if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
  if (left || right) return Qt::SizeHorCursor;
  return Qt::SizeVerCursor;
}
}  // namespace

WindowFrameInput::WindowFrameInput(QWidget* window, bool resizable, bool zoom_allowed)
    : QObject(window), window_(window), resizable_(resizable), zoom_allowed_(zoom_allowed) {
  // The web view creates its input widgets lazily, so watch at the application.
  qApp->installEventFilter(this);
}

// Climbs the receiver's parents. An object that is no widget gives false, as does any widget once
// window_ is cleared.
bool WindowFrameInput::belongs_to_window(QObject* object) const {
  for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget())
    if (w == window_) return true;
  return false;
}

Qt::Edges WindowFrameInput::edges_at(const QPoint& global) const {
  Qt::Edges edges;
  if (!window_ || window_->isMaximized() || window_->isFullScreen()) return edges;
  const QPoint p = window_->mapFromGlobal(global);
  const QRect r = window_->rect();
  if (!r.contains(p)) return edges;
  if (p.x() < kGrip) edges |= Qt::LeftEdge;
  // At a width of 800 this takes x 795 to 799, five pixels like 0 to 4 on the left.
  if (p.x() >= r.width() - kGrip) edges |= Qt::RightEdge;
  if (p.y() < kGrip) edges |= Qt::TopEdge;
  if (p.y() >= r.height() - kGrip) edges |= Qt::BottomEdge;
  return edges;
}

bool WindowFrameInput::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel:
      if (!zoom_allowed_ && (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) &&
          belongs_to_window(watched))
        return true;
      break;
    case QEvent::MouseMove: {
      if (!resizable_ || !belongs_to_window(watched)) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      // With a button held no edge counts, so a drag inside the page does not bring up a resize
      // cursor.
      const Qt::Edges edges = mouse->buttons() == Qt::NoButton ? edges_at(mouse->globalPosition().toPoint()) : Qt::Edges();
      // Override cursors form a stack: the flag keeps it to one push, changed in place and popped
      // once.
      if (edges && !cursor_overridden_) {
        QApplication::setOverrideCursor(cursor_for(edges));
        cursor_overridden_ = true;
      } else if (edges && cursor_overridden_) {
        QApplication::changeOverrideCursor(cursor_for(edges));
      } else if (!edges && cursor_overridden_) {
        QApplication::restoreOverrideCursor();
        cursor_overridden_ = false;
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      if (!resizable_ || !belongs_to_window(watched)) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      const Qt::Edges edges = edges_at(mouse->globalPosition().toPoint());
      // A started resize swallows the press; if the system declines, the press goes on to the
      // widget.
      if (edges && window_->windowHandle() && window_->windowHandle()->startSystemResize(edges)) return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qv::fw::qt
