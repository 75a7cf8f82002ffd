// Both preference panes and a document window, in English and Italian, photographed offscreen
// into artefacts/ in the build folder (preferences-general-en.png, preferences-updates-it.png,
// document-en.png, …) for a person to look at.
#include "Artefacts.h"
#include "TestSupport.h"

#include "app/MessageViewController.h"
#include "app/PreferencesController.h"
#include "platform/Localization.h"
#include "store/Settings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// The suffix added here also picks the format, because QImage::save goes by the file extension.
// Callers pass a bare name.
QString artefact(const QString& name)
{
    return artefactPath(name + QStringLiteral(".png"));
}

// Pixels clearly darker than the background: text and frames.
int inkPixels(const QImage& image)
{
    // The background is read three pixels in from the bottom right corner, so that spot must be
    // blank and the image at least 3 by 3. With a ground of grey 240, a pixel counts as ink when
    // its grey is below 140.
    const int background = qGray(image.pixel(image.width() - 3, image.height() - 3));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += background - qGray(image.pixel(x, y)) > 100;
    return ink;
}

class ShellWindowsScreenshot : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The parameter is the language code. It picks the translation and the default locale, and
        // ends the picture names, so the English and Italian runs do not overwrite each other.
        m_language = QString::fromLatin1(GetParam());
        Localization::setLanguage(m_language);
        QLocale::setDefault(QLocale(
            m_language == QLatin1String("it") ? QStringLiteral("it_IT") : QStringLiteral("en_GB")));
    }
    void TearDown() override
    {
        // Both settings are process-wide and would otherwise leak into later tests.
        Localization::setLanguage(QString());
        QLocale::setDefault(QLocale::c());
    }
    QString name(const char* what) const
    {
        return QString::fromLatin1(what) + QLatin1Char('-') + m_language;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it spans all the
    // settings a test writes.
    ScopedDefaults defaults;
    QString m_language;
};

TEST_P(ShellWindowsScreenshot, BothPanes)
{
    UserDefaults& d = UserDefaults::standard();
    d.setBool(Settings::Key::showStatusItem, true);
    d.setBool(Settings::Key::suggestBreakActivities, true);
    d.setBool(Settings::Key::showTotalWorkedTime, false);
    d.setBool(Settings::Key::autoCheckForUpdates, true);
    // A fixed date keeps the picture the same from run to run.
    d.setDate(Settings::Key::lastUpdatesCheck, 1'741'776'900.0);

    PreferencesController preferences;
    preferences.resize(480, 220);
    preferences.show();
    QImage shots[2];
    for (int pane = 0; pane < 2; ++pane) {
        preferences.setCurrentIndex(pane);
        // The pane just chosen is laid out and painted by pending events, so they have to run
        // before the grab.
        QApplication::processEvents();
        shots[pane] = preferences.grab().toImage();
        ASSERT_FALSE(shots[pane].isNull());
        EXPECT_TRUE(shots[pane].save(
            artefact(name(pane == 0 ? "preferences-general" : "preferences-updates"))));
        EXPECT_GT(inkPixels(shots[pane]), 300) << pane;
    }
    // Without this, a pane switch that did nothing would pass: the same picture twice holds enough
    // ink both times.
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_EQ(preferences.tabText(0),
        m_language == QLatin1String("it") ? QStringLiteral("Generale") : QStringLiteral("General"));
}

TEST_P(ShellWindowsScreenshot, ADocumentWindow)
{
    MessageViewController document;
    document.setMessageUrl(MessageViewController::resourceUrl(Message::acknowledgments));
    document.setWindowTitle(MessageViewController::localizedTitle(Message::acknowledgments));
    document.resize(620, 520);
    document.show();
    QApplication::processEvents();
    const QImage shot = document.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(artefact(name("document"))));
    EXPECT_GT(inkPixels(shot), 1000);
    // The pixel count cannot tell one language from the other, so the heading is checked as text.
    const QString text = document.textView()->toPlainText();
    EXPECT_TRUE(
        text.startsWith(m_language == QLatin1String("it") ? QStringLiteral("Riconoscimenti")
                                                          : QStringLiteral("Acknowledgments")));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellWindowsScreenshot, ::testing::Values("en", "it"));

} // namespace
