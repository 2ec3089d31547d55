#pragma once

#include <QLabel>
#include <QString>

// A label of several lines for a value of any length: the text wraps at word boundaries, and
// a text taller than the label shows only the lines that fit whole, the last of them ending in
// an ellipsis, with the whole text as the tool tip. It fits again whenever its size changes.
class WholeLinesLabel : public QLabel {
  public:
    explicit WholeLinesLabel(QWidget* parent = nullptr);

    void SetWholeText(const QString& text);
    const QString& WholeText() const { return mWhole; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Fit();

    QString mWhole;
};
