#pragma once

// Small pieces the device screen and the camera-roll section share. GUI thread only.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>

class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace kelvora::DeviceWidgets {

// A text style with a weight (title 3 semibold, callout medium, ...).
QFont weighted(QFont font, QFont::Weight weight);
// The platform's default button with a symbol before its text ("Refresh" with "arrow.clockwise").
QPushButton* button(const QString& text, QStringView symbol = {},
                    const QColor& labelColor = QColor(0, 0, 0, 217));
// A row of a spinner of small control size and a secondary text, padded 16: the "working on it" row.
QWidget* progressRow(const QString& text);
// A text in secondary style, padded 16: an empty state.
QWidget* paddedNote(const QString& text);
// A plain full-width hairline.
QWidget* divider();
// Removes and deletes every item of the layout, widgets included.
void clear(QLayout* layout);

} // namespace kelvora::DeviceWidgets
