/*
 * Lays out a vertically centred column of badge, product name, version and tagline, and keeps the
 * version text current. The information dictionary comes through a function given to the
 * constructor, so a caller can put another source in place of the bundle. version() calls that
 * function anew on each use: the constructor needs it for the first text and showEvent() for a
 * fresh one at every showing.
 */
#include "UI/Shell/AboutSettingsView.h"

#include "Platform/Bundle.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvora {
namespace {

// The product's badge: "sparkles" in white on the hero gradient, in a rounded square.
class Badge final : public QWidget {
public:
    Badge() { setFixedSize(76, 76); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Theme::roundedRect(QRectF(rect()), 18), Theme::heroGradient());
        const qreal extent = Symbols::glyphExtent(40);
        // Centres the glyph's square in the badge. An extent of 40, for example, would start at 38
        // - 20 = 18 on both axes.
        const QRectF glyph(width() / 2.0 - extent / 2, height() / 2.0 - extent / 2, extent, extent);
        Symbols::paint(painter, u"sparkles", glyph, Qt::white);
    }
};

} // namespace

AboutSettingsView::InfoDictionary AboutSettingsView::defaultInfoDictionary()
{
    return [] { return Bundle::infoDictionary(); };
}

AboutSettingsView::AboutSettingsView(InfoDictionary infoDictionary, QWidget* parent)
    : QWidget(parent), m_infoDictionary(std::move(infoDictionary))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new Badge, 0, Qt::AlignHCenter);
    QFont nameFont = Theme::font(Theme::TextStyle::Title);
    nameFont.setWeight(QFont::Bold);
    layout->addWidget(Theme::makeLabel(QStringLiteral("Kelvora"), nameFont, Theme::primary(palette())), 0,
                      Qt::AlignHCenter);
    m_version = Theme::makeLabel(tr("Version %1").arg(version()), Theme::font(Theme::TextStyle::Caption),
                                 Theme::secondary(palette()));
    layout->addWidget(m_version, 0, Qt::AlignHCenter);
    QLabel* tagline = Theme::makeLabel(tr("Keep your Mac and iOS devices clean and fast."),
                                       Theme::font(Theme::TextStyle::Callout), Theme::secondary(palette()));
    tagline->setWordWrap(true);
    tagline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(tagline);
    layout->addStretch(1);
}

QString AboutSettingsView::version() const
{
    const QVariant value = m_infoDictionary().value(QStringLiteral("CFBundleShortVersionString"));
    // The type is tested because toString() would also turn a number into text. A missing key
    // gives an invalid QVariant, which fails the same test and ends in the dash.
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("—");
}

void AboutSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_version->setText(tr("Version %1").arg(version()));
}

} // namespace kelvora
