// Renders every screen and shared visual offscreen into PNG files under the build folder's "gallery"
// folder, for a person to look at. Each case also checks that the picture is not blank.

#include "App/AppState.h"
#include "UI/CardFrame.h"
#include "UI/ContentView.h"
#include "UI/DashboardView.h"
#include "UI/ModuleCard.h"
#include "UI/ModuleHeroIcon.h"
#include "UI/ScanningPulse.h"
#include "UI/Symbols.h"
#include "UI/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest/QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

QString galleryDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}

// Paints the window background behind what it holds, as a screen would.
class Backdrop final : public QWidget {
public:
    explicit Backdrop(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Theme::paintWindowBackground(painter, rect(), palette());
    }
};

// Saves the widget's picture and fails when it is a single flat colour.
void save(QWidget& widget, const QString& name)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied) << name.toStdString() << " is blank";
}

} // namespace

TEST(Gallery, SharedVisuals)
{
    Theme::applyApplicationLook();
    Backdrop host;
    host.resize(980, 520);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(48);

    auto* heroes = new QHBoxLayout;
    heroes->setSpacing(40);
    for (CleanerModule module : allCleanerModules)
        heroes->addWidget(new ModuleHeroIcon(module));
    heroes->addStretch();
    column->addLayout(heroes);

    auto* second = new QHBoxLayout;
    second->setSpacing(80);
    auto* card = new CardFrame(20);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 18, 18, 18);
    auto* cardText = new QLabel(QStringLiteral("A card: material, hairline border, soft shadow"));
    cardText->setFont(Theme::font(Theme::TextStyle::Headline));
    cardLayout->addWidget(cardText);
    second->addWidget(card, 0, Qt::AlignTop);
    for (const QColor& color : {Theme::cyan(), Theme::orange(), Theme::purple()}) {
        auto* pulse = new ScanningPulse(color);
        second->addWidget(pulse);
    }
    second->addStretch();
    column->addLayout(second);

    auto* symbols = new QHBoxLayout;
    for (const char* name : {"sparkles", "internaldrive.fill", "checkmark.seal.fill", "checkmark.circle.fill",
                             "exclamationmark.shield", "exclamationmark.triangle.fill", "folder.fill",
                             "lock.shield.fill", "magnifyingglass", "trash"}) {
        auto* label = new QLabel;
        label->setPixmap(Symbols::pixmap(QString::fromLatin1(name), 22, Theme::primary(host.palette())));
        symbols->addWidget(label);
    }
    symbols->addStretch();
    column->addLayout(symbols);
    column->addStretch();

    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Pose the three pings at different moments of their cycle.
    int step = 0;
    for (ScanningPulse* pulse : host.findChildren<ScanningPulse*>()) {
        pulse->ping().pause();
        pulse->ping().setCurrentTime(200 + 450 * step++);
    }
    save(host, QStringLiteral("shared-visuals"));
}

namespace {

VolumeQuery fixedVolume(qint64 total, qint64 available)
{
    return [=] { return VolumeCapacity{total, available}; };
}

} // namespace

TEST(Gallery, MainWindowOnTheDashboard)
{
    Theme::applyApplicationLook();
    AppState state;
    ContentView view(state);
    view.resize(1100, 720);
    save(view, QStringLiteral("window-dashboard"));
    state.setSelectedModule(CleanerModule::maintenance);
    save(view, QStringLiteral("window-placeholder"));
}

TEST(Gallery, Dashboard)
{
    Theme::applyApplicationLook();
    struct Shot {
        const char* name;
        QSize size;
        qint64 total;
        qint64 available;
        bool hover;
    };
    const Shot shots[] = {
        {"dashboard-narrow", QSize(740, 620), 494'384'795'648, 201'234'567'890, false},
        {"dashboard-wide", QSize(1400, 820), 994'662'584'320, 612'345'678'901, false},
        {"dashboard-nearly-full", QSize(900, 700), 494'384'795'648, 21'474'836'480, false},
        {"dashboard-hovered-card", QSize(900, 700), 494'384'795'648, 201'234'567'890, true},
    };
    for (const Shot& shot : shots) {
        AppState state;
        DashboardView dashboard(state, fixedVolume(shot.total, shot.available));
        dashboard.resize(shot.size);
        dashboard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
        if (shot.hover) {
            ModuleCard* card = dashboard.moduleCards().at(1);
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QCoreApplication::sendEvent(card, &enter);
            ASSERT_TRUE(QTest::qWaitFor([card] { return card->hoverProgress() >= 1.0; }));
        }
        save(dashboard, QString::fromLatin1(shot.name));
    }
}
