/*
 * Measures the texts of a window's visible widgets against the room their controls give them and
 * lists what doesn't fit. In() walks the window and its descendants and picks a check by widget
 * type; unwrapped labels, buttons, cue texts and header sections end in CheckLine(), while wrapped
 * labels are measured in CheckLabel() itself. Both hand the needed and the available size to
 * Report(), which adds a line only if it finds a reason. Nothing is kept between calls: the
 * findings travel in the list that In() passes along.
 */
#pragma once

// For the tests of windows only (it needs widgets).

#include "ui/common/ProgramFont.h"
#include "ui/common/TextRoom.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QWidget>

namespace vt::test {

// Every text a user reads in a shown window that is not whole: a caption, label, cue text or
// column header wider or taller than the room its control gives it, shortened with an
// ellipsis, or set smaller than the layout's sizes. One line per finding, naming the control.
// `small` names the controls the layout sets in the small system font.
class CutTexts {
  public:
    static QStringList In(const QWidget* window, const QSet<QString>& small = {})
    {
        QStringList out;
        QList<const QWidget*> widgets{window};
        for (const QWidget* w : window->findChildren<QWidget*>())
            widgets.append(w);
        for (const QWidget* w : widgets) {
            // In a window that isn't shown no widget is visible, so the result is empty whatever
            // its texts.
            if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
                continue;
            const QString name = Name(w);
            if (const auto* label = qobject_cast<const QLabel*>(w))
                CheckLabel(out, name, label);
            else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
                CheckLine(out, name, Plain(button->text()), TextRoom::Of(button), button->font());
            else if (const auto* field = qobject_cast<const QLineEdit*>(w); field && field->text().isEmpty())
                CheckLine(out, name + " (cue)", field->placeholderText(), TextRoom::Of(field), field->font());
            else if (const auto* header = qobject_cast<const QHeaderView*>(w))
                CheckHeader(out, name, header);
            // QFontInfo gives the size of the font really used, which can differ from the one
            // asked for. The exemption goes by the plain object name, not by the path from Name().
            if (!small.contains(w->objectName()) && HasText(w) &&
                QFontInfo(w->font()).pixelSize() < ProgramFont::DefaultSize)
                out << QStringLiteral("%1: set at %2 px, below the layout's %3")
                           .arg(name)
                           .arg(QFontInfo(w->font()).pixelSize())
                           .arg(ProgramFont::DefaultSize);
        }
        return out;
    }

  private:
    // Walks up from the widget and puts each parent in front, stopping at the window. Unnamed
    // widgets appear by class: a button "ok" in an unnamed QFrame of the window "main" gives
    // "main/QFrame/ok".
    static QString Name(const QWidget* w)
    {
        QString path;
        for (const QWidget* p = w; p; p = p->parentWidget()) {
            const QString part = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                           : p->objectName();
            path = path.isEmpty() ? part : part + QLatin1Char('/') + path;
            if (p->isWindow())
                break;
        }
        return path;
    }

    // Limits the font size check to labels and buttons; fields and headers answer false here.
    static bool HasText(const QWidget* w)
    {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return !label->text().isEmpty();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            return !button->text().isEmpty();
        return false;
    }

    // A button's "&" marks its mnemonic and is not drawn.
    static QString Plain(QString text)
    {
        // A doubled "&" is drawn as one, so it is parked as \x01 while the single ones are
        // removed: "Cut && &Paste" becomes "Cut & Paste".
        text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QChar(0x01), QLatin1Char('&'));
        return text;
    }

    static void CheckLine(QStringList& out, const QString& name, const QString& text, const QRect& room,
                          const QFont& font)
    {
        if (text.isEmpty())
            return;
        const QFontMetrics metrics(font);
        const QStringList lines = text.split(QLatin1Char('\n'));
        int width = 0;
        for (const QString& line : lines)
            width = qMax(width, metrics.horizontalAdvance(line));
        // The first line counts with its full height, each further one with the line spacing: at
        // height 15 and spacing 18, three lines need 15 + 2 * 18 = 51 px.
        const int height = metrics.height() + int(lines.size() - 1) * metrics.lineSpacing();
        Report(out, name, text, QSize(width, height), room.size());
    }

    static void CheckLabel(QStringList& out, const QString& name, const QLabel* label)
    {
        const QString text = label->text();
        // Rich text is left out because its tags would be measured as if they were drawn.
        if (text.isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return;
        const QRect room = TextRoom::Of(label);
        if (!label->wordWrap()) {
            CheckLine(out, name, text, room, label->font());
            return;
        }
        const QFontMetrics metrics(label->font());
        // The text is wrapped at the room's width, under a height so large that it sets no limit,
        // so the result's height is what the wrapped lines need.
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                                  int(label->alignment()) | Qt::TextWordWrap, text);
        // Wrapping breaks only between words, so a single word wider than the room still sticks
        // out: a 120 px word in a 100 px room is reported with those numbers.
        int widest = 0;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = qMax(widest, metrics.horizontalAdvance(word));
        Report(out, name, text, QSize(widest, needed.height()), room.size());
    }

    static void CheckHeader(QStringList& out, const QString& name, const QHeaderView* header)
    {
        const QAbstractItemModel* model = header->model();
        if (!model)
            return;
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
                continue;
            // The style works out the label's room from this option, so it must describe the
            // section as the header paints it; with the sort arrow left out, the room would look
            // too wide.
            QStyleOptionHeader option;
            option.initFrom(header);
            option.orientation = header->orientation();
            if (option.orientation == Qt::Horizontal)
                option.state |= QStyle::State_Horizontal;
            option.section = logical;
            option.text = model->headerData(logical, header->orientation()).toString();
            option.rect = QRect(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                                header->height());
            option.textAlignment = header->defaultAlignment();
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                           ? QStyleOptionHeader::SortDown
                                           : QStyleOptionHeader::SortUp;
            // The header shortens a text to its label's room less four pixels.
            const QRect room = header->style()
                                   ->subElementRect(QStyle::SE_HeaderLabel, &option, header)
                                   .adjusted(0, 0, -4, 0);
            const QString where = QStringLiteral("%1 section %2%3")
                                      .arg(name)
                                      .arg(logical)
                                      .arg(option.sortIndicator ? QStringLiteral(" (sorted)") : QString());
            CheckLine(out, where, option.text, room, header->font());
        }
    }

    static void Report(QStringList& out, const QString& name, const QString& text, QSize needed, QSize room)
    {
        QStringList why;
        // A caption that is only the ellipsis is designed so ("more").
        if (text.contains(QChar(0x2026)) && text != QString(QChar(0x2026)))
            why << QStringLiteral("shortened");
        // A text exactly as large as its room fits. Width and height are judged separately, so one
        // finding can carry several reasons.
        if (needed.width() > room.width())
            why << QStringLiteral("needs %1 px across, has %2").arg(needed.width()).arg(room.width());
        if (needed.height() > room.height())
            why << QStringLiteral("needs %1 px down, has %2").arg(needed.height()).arg(room.height());
        if (!why.isEmpty())
            out << QStringLiteral("%1 \"%2\": %3").arg(name, text, why.join(QStringLiteral(", ")));
    }
};

} // namespace vt::test
