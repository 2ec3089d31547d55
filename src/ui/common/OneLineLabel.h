#pragma once

#include <QLabel>
#include <QString>

// A label of one line for a value of any length: line ends show as " / ", and a text wider
// than the label is shortened with an ellipsis and kept whole as the tool tip. It fits again
// whenever the label changes its width.
class OneLineLabel : public QLabel {
  public:
    explicit OneLineLabel(QWidget* parent = nullptr);

    void SetWholeText(const QString& text);
    const QString& WholeText() const { return mWhole; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Fit();

    QString mWhole;
};
