#pragma once

// Pictures of screens for a person to look at: every gallery case saves PNG files into the "gallery"
// folder beside the test executable.

#include <QString>
#include <QWidget>

namespace kelvora::test {

QString galleryDir();

// Shows the widget, saves its picture as <name>.png and fails the test when the picture is blank (one flat
// colour). `settle` lets pending events (layouts, posted updates) run first; without it the widget is drawn
// exactly as it stands.
void saveToGallery(QWidget& widget, const QString& name, bool settle = true);

// Paints the window background behind what it holds, as a screen would.
class Backdrop final : public QWidget {
public:
    explicit Backdrop(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kelvora::test
