/*
 * Keeps a rectangle as corner and size, so QRect's right and bottom edges, which count the last
 * pixel, never enter.
 */
#include "common/RectClass.h"

#include <QScreen>

RectClass::RectClass(qint64 left, qint64 top, qint64 width, qint64 height)
    : mLeft(left), mTop(top), mWidth(width), mHeight(height)
{
}

RectClass::RectClass(const QScreen& screen) : RectClass(screen.availableGeometry()) {}

RectClass::RectClass(const QRect& rect)
    : mLeft(rect.left()), mTop(rect.top()), mWidth(rect.width()), mHeight(rect.height())
{
}
