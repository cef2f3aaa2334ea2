#pragma once

// The platform's keyboard focus ring: a soft accent-coloured outline a few points outside the focused
// button or card, drawn over its surroundings so that the control keeps its own look. Follows the
// application's focus; lists show their focus on the current row instead. GUI thread only.

#include <QPointer>
#include <QWidget>

namespace kelvora {

class FocusRing final : public QWidget {
    Q_OBJECT

public:
    // How far the ring stands outside its control.
    static constexpr int outset = 3;
    // The corner radius a control asks its ring to follow, as a dynamic property (in points).
    static constexpr const char* cornerRadiusProperty = "kelvoraCornerRadius";

    // Starts following the application's focus (once; later calls do nothing).
    static void install();
    // The ring shown now, or null while the focused widget shows none.
    static FocusRing* current();

    QWidget* target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QWidget* target);
    static void follow(QWidget* focused);
    void place();

    QPointer<QWidget> m_target;
};

} // namespace kelvora
