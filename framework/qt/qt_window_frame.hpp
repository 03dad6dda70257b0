// What a frameless window needs from us that a system frame would give:
// resizing from its edges, and no page zoom when the window says zoom is off.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qv::fw::qt {

class WindowFrameInput final : public QObject {
 public:
  WindowFrameInput(QWidget* window, bool resizable, bool zoom_allowed);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Qt::Edges edges_at(const QPoint& global) const;
  bool belongs_to_window(QObject* object) const;

  QPointer<QWidget> window_;
  bool resizable_;
  bool zoom_allowed_;
  bool cursor_overridden_ = false;
};

}  // namespace qv::fw::qt
