// The day dial photographed offscreen for a person to look at, in English and in Italian: a
// day of work and breaks of the edited task, another task's session, a running session, the
// legend and the Totals pop-up opened over it. The pictures go to artefacts/ in the build
// folder; the test checks the colours of a few slices and that the texts are drawn.
#include "Artefacts.h"
#include "DialTestSupport.h"

#include "editors/SessionColors.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

class RunSliceEditorScreenshot : public DialTest {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        Localization::setLanguage(QString());
        DialTest::TearDown();
    }

    // A day of the edited task with a break, another task's hour and a session still running.
    void aDay()
    {
        work(task, at(8), at(10, 30));
        pause(task, at(10, 35), at(10, 50));
        auto chosen = work(task, at(11), at(12, 30));
        chosen->setRunDescription(QStringLiteral("Release notes"));
        work(other, at(13), at(14, 15));
        pause(task, at(14, 30), at(14, 45));
        running(task, at(15));
        setNow(at(16, 10));
    }

    // The dial's view as it is, saved as `name`; then with the Totals pop-up open over it,
    // saved as `totalsName`.
    QImage photograph(const QString& name, const QString& totalsName)
    {
        QApplication::processEvents();
        QWidget* view = dial->view();
        const QImage image = view->grab().toImage();
        EXPECT_TRUE(image.save(artefactPath(name))) << artefactPath(name).toStdString();

        dial->totalsPopup()->showPopup();
        QApplication::processEvents();
        QWidget* list = dial->totalsPopup()->view()->window();
        EXPECT_TRUE(list && list->isVisible());
        if (list && list->isVisible()) {
            const QPoint at = list->mapToGlobal(QPoint(0, 0)) - view->mapToGlobal(QPoint(0, 0));
            const QRect canvas = image.rect().united(QRect(at, list->size()));
            QImage both(canvas.size(), QImage::Format_ARGB32);
            both.fill(Qt::white);
            QPainter painter(&both);
            painter.drawImage(-canvas.topLeft(), image);
            painter.drawImage(at - canvas.topLeft(), list->grab().toImage());
            painter.end();
            EXPECT_TRUE(both.save(artefactPath(totalsName)))
                << artefactPath(totalsName).toStdString();
        }
        dial->totalsPopup()->hidePopup();
        return image;
    }

    // Whether a pixel near the middle of the ring at the time `when` passes `test`.
    bool ringAt(const QImage& image, Date when, const std::function<bool(QColor)>& test)
    {
        const SliceEditorView* dialView = dial->sliceEditorView();
        const QPointF centre = QPointF(dialView->mapTo(dial->view(), QPoint(0, 0)))
            + QPointF(dialView->width() / 2.0, dialView->height() / 2.0);
        const double radius = std::min(dialView->width(), dialView->height()) / 2.0;
        const double angle = (when - at(0)) / 86400 * 2 * std::numbers::pi;
        for (double r = radius * 0.55; r < radius; r += 1) {
            const QPoint p(
                int(centre.x() + r * std::sin(angle)), int(centre.y() - r * std::cos(angle)));
            if (image.rect().contains(p) && test(image.pixelColor(p)))
                return true;
        }
        return false;
    }

    void checkColours(const QImage& image)
    {
        const QColor blue = SessionColors::sessionGradient(false, false).endColor();
        const QColor violet = SessionColors::sessionGradient(false, true).startColor();
        EXPECT_TRUE(ringAt(image, at(9), [&](QColor c) { return near(c, blue, 40); }))
            << "a work session in blue";
        EXPECT_TRUE(ringAt(image, at(10, 42), [&](QColor c) { return near(c, violet, 50); }))
            << "a break in violet";
        // Another task's session: a faded pink, lighter than the blue and reddish.
        EXPECT_TRUE(ringAt(image, at(13, 40), [&](QColor c) {
            return c.red() > c.blue() && c.red() > 200 && c.green() > 180;
        })) << "another task's session in faded pink";
        // Night: the empty ring, none of the session colours.
        EXPECT_FALSE(ringAt(image, at(3), [&](QColor c) { return near(c, blue, 40); }));
    }
    // Whether the area of `widget` in the picture holds some text: pixels clearly darker than
    // the background at its corner.
    bool hasText(const QImage& image, const QWidget* widget)
    {
        const QRect area(widget->mapTo(dial->view(), QPoint(0, 0)), widget->size());
        const int background = image.pixelColor(area.topLeft()).lightness();
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.rect().contains(x, y)
                    && image.pixelColor(x, y).lightness() < background - 80)
                    ++dark;
        return dark > 20;
    }
};

TEST_F(RunSliceEditorScreenshot, ADayOfWorkBreaksAndAnotherTaskInEnglishAndItalian)
{
    aDay();
    for (const auto& [language, locale] :
        { std::pair { QStringLiteral("en"), QLocale(QLocale::English, QLocale::UnitedKingdom) },
            std::pair { QStringLiteral("it"), QLocale(QLocale::Italian, QLocale::Italy) } }) {
        Localization::setLanguage(language);
        QLocale::setDefault(locale);
        dial.reset();
        window.reset();
        RunSliceEditor& d = open(groupsOf(task));
        window->resize(window->sizeHint());
        QApplication::processEvents();
        d.sliceEditor().setSelectedSlice(d.sliceEditor().slices()[2]);
        ASSERT_TRUE(d.selectedRun());
        const QImage image
            = photograph(QStringLiteral("day-dial-") + language + QStringLiteral(".png"),
                QStringLiteral("day-dial-totals-") + language + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        checkColours(image);
        EXPECT_TRUE(hasText(image, d.dateLabel()));
        EXPECT_TRUE(hasText(image, d.oneRunningLabel()));
        EXPECT_TRUE(d.otherWorkLegendaStackView()->isVisible());
        EXPECT_TRUE(d.breakLegendaStackView()->isVisible());
        if (language == QLatin1String("it")) {
            EXPECT_EQ(d.dateLabel()->text(), QStringLiteral("Oggi - Modifica sessioni"));
            EXPECT_EQ(
                d.oneRunningLabel()->text(), QStringLiteral("Una sessione di lavoro è in corso"));
            EXPECT_EQ(d.totalsPopup()->itemText(0),
                QStringLiteral("Tempo del giorno su questa attività: 5h 40min"));
        } else {
            EXPECT_EQ(d.dateLabel()->text(), QStringLiteral("Today - Edit sessions"));
            EXPECT_EQ(
                d.totalsPopup()->itemText(0), QStringLiteral("Day activity on this task: 5h 40m"));
        }
        EXPECT_EQ(d.totalsPopup()->count(), 7);
    }
}

} // namespace
