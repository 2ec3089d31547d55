#pragma once

#include <QRect>
#include <QtGlobal>

class QScreen;

// A plain rectangle in screen coordinates (x to the right, y downwards).
class RectClass {
  public:
    RectClass() = default;
    RectClass(qint64 left, qint64 top, qint64 width, qint64 height);
    // The screen's available area: without task bars and the like.
    explicit RectClass(const QScreen& screen);
    explicit RectClass(const QRect& rect);
    virtual ~RectClass() = default;

    qint64 Left() const { return mLeft; }
    void SetLeft(qint64 value) { mLeft = value; }
    qint64 Top() const { return mTop; }
    void SetTop(qint64 value) { mTop = value; }
    qint64 Width() const { return mWidth; }
    void SetWidth(qint64 value) { mWidth = value; }
    qint64 Height() const { return mHeight; }
    void SetHeight(qint64 value) { mHeight = value; }

  protected:
    qint64 mLeft = 0;
    qint64 mTop = 0;
    qint64 mWidth = 0;
    qint64 mHeight = 0;
};
