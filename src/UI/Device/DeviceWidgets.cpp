/*
 * Builds the small rows, buttons and lines of the device screen and takes layouts apart again. The
 * builders return widgets without a parent, so the caller owns each one until a layout or parent
 * widget takes it.
 */
#include "UI/Device/DeviceWidgets.h"

#include "UI/Theme/Spinner.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace kelvora::DeviceWidgets {

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

QPushButton* button(const QString& text, QStringView symbol, const QColor& labelColor)
{
    auto* result = new QPushButton(text);
    Theme::styleBorderedButton(result, Theme::ControlSize::Regular, labelColor);
    // The symbol's size is read after styling, so it follows the font the button then has.
    if (!symbol.isEmpty())
        Theme::setButtonSymbol(result, symbol, labelColor, result->font().pixelSize());
    return result;
}

QWidget* progressRow(const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(new Spinner(16), 0, Qt::AlignVCenter);
    layout->addWidget(
        Theme::makeLabel(text, Theme::font(Theme::TextStyle::Body), Theme::secondary(row->palette())), 0,
        Qt::AlignVCenter);
    layout->addStretch();
    return row;
}

QWidget* paddedNote(const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 16, 16, 16);
    QLabel* label =
        Theme::makeLabel(text, Theme::font(Theme::TextStyle::Body), Theme::secondary(row->palette()));
    label->setObjectName(QStringLiteral("note"));
    layout->addWidget(label);
    layout->addStretch();
    return row;
}

QWidget* divider()
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,0.1); border: none;"));
    return line;
}

// Widgets are deleted at once, not with deleteLater(), so this must not run from a signal handler
// of a widget inside the layout.
void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* inner = item->layout())
            clear(inner);
        // takeAt() hands over the item. For a nested layout the item is that layout itself, so it
        // is emptied first and freed here.
        delete item;
    }
}

} // namespace kelvora::DeviceWidgets
