#pragma once

#include <QLabel>

// A label that claims every mouse press on it, so the release comes back to it wherever
// the pointer is then, and reports that release.
class ClickLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

  signals:
    void Released();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool mPressed = false;
};
