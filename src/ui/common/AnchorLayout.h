#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>
#include <Qt>

// Places child widgets as a fixed design does: each widget has its rectangle at the
// container's design size and the edges it is anchored to. Anchored to two opposite edges a
// widget stretches with the container; anchored to one it keeps its distance to that edge;
// anchored to neither it keeps its design position.
class AnchorLayout : public QLayout {
  public:
    AnchorLayout(QWidget* container, QSize designSize);
    ~AnchorLayout() override;

    // Adds the widget (made a child of the container) at its design rectangle.
    void Add(QWidget* widget, const QRect& design, Qt::Edges anchors);

    // Where a design rectangle goes when the container has the given size.
    static QRect Place(const QRect& design, Qt::Edges anchors, QSize designSize, QSize size);

    QSize DesignSize() const { return mDesignSize; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(mEntries.size()); }
    QSize sizeHint() const override { return mDesignSize; }
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override;

  private:
    struct Entry {
        QLayoutItem* item;
        QRect design;
        Qt::Edges anchors;
    };
    QList<Entry> mEntries;
    QSize mDesignSize;
};
