#pragma once

#include <QWidget>

class QIcon;

// A transparent area that draws one of the program's pictures stretched over its whole
// rectangle (proportions not kept), greyed while disabled, and reports mouse presses. It takes
// no focus.
class PictureCanvas : public QWidget {
    Q_OBJECT

  public:
    // The picture is looked up at every paint, so a picture that loads later still shows.
    using PictureSource = const QIcon* (*)();
    PictureCanvas(PictureSource picture, QWidget* parent = nullptr);

  signals:
    void Pressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    PictureSource mPicture;
};
