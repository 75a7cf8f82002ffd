/*
 * Shows the result of an update check in a window and passes the user's choice on. The texts are
 * read from the delegate's dictionary on every showWindow(), so the delegate must be set before
 * that call for them to appear. The button for the automatic check takes another path: a click
 * changes the setting, and the observation of that setting relabels the button. Download and Later
 * both end by closing the window.
 */
#include "app/VersionCheckWindowController.h"

#include "app/BundleInfo.h"
#include "app/ShellText.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "store/Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives an empty string when the key is absent or its value is not a QString; the pointer form of
// any_cast returns null on a wrong type where the reference form would throw.
QString stringOf(const VersionDictionary& dictionary, const QString& key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end())
        return {};
    const QString* text = std::any_cast<QString>(&it->second);
    return text ? *text : QString();
}

QLabel* plainLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // The feed's texts come from the network: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

VersionCheckWindowController::VersionCheckWindowController(QWidget* parent)
    : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("VersionCheckWindow"));
    m_titleLabel = plainLabel(this, QStringLiteral("titleLabel"));
    QFont big = m_titleLabel->font();
    big.setBold(true);
    // The title is a quarter larger than the label's own font: 12 points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    m_titleLabel->setFont(big);
    m_detailsLabel = plainLabel(this, QStringLiteral("detailsLabel"));
    m_messageTextField = plainLabel(this, QStringLiteral("messageTextField"));

    m_checkButton = new QPushButton(this);
    m_checkButton->setObjectName(QStringLiteral("checkButton"));
    // Buttons in a dialog are auto-default and would take over Return when focused. Turning that
    // off here and for Later leaves Download as the default.
    m_checkButton->setAutoDefault(false);
    m_laterButton = new QPushButton(localized("&Later", "Update window: closes it"), this);
    m_laterButton->setAutoDefault(false);
    m_downloadButton
        = new QPushButton(localized("&Download", "Update window: opens the download page"), this);
    m_downloadButton->setDefault(true);
    connect(m_checkButton, &QPushButton::clicked, this, [this] { toggleVersionCheck(); });
    connect(m_laterButton, &QPushButton::clicked, this, [this] { laterAction(); });
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { downloadAction(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkButton);
    buttons->addStretch(1);
    buttons->addWidget(m_laterButton);
    buttons->addWidget(m_downloadButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(10);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_detailsLabel);
    layout->addWidget(m_messageTextField, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(460);
    // This comes last because it labels m_checkButton. The call is made during construction, so
    // updateCheckButton() runs in this class's version even for a subclass; an override is reached
    // from the first observed change on.
    windowDidLoad();
}

VersionCheckWindowController::~VersionCheckWindowController() = default;

void VersionCheckWindowController::windowDidLoad()
{
    updateCheckButton(Settings::autoCheckForUpdates());
    m_autoCheckObservation
        = UserDefaults::standard().observe(Settings::Key::autoCheckForUpdates, [this] {
              const QVariant value
                  = UserDefaults::standard().object(Settings::Key::autoCheckForUpdates);
              // A removed value or one of another type, such as the string "1", leaves the button
              // as it is.
              if (value.typeId() == QMetaType::Bool)
                  updateCheckButton(value.toBool());
          });
}

void VersionCheckWindowController::fillTexts()
{
    // Stands in for the result while there is no delegate; being static, it gives the reference
    // below something lasting to bind to.
    static const VersionDictionary none;
    const VersionDictionary& result = m_delegate ? m_delegate->versionDictionary() : none;
    m_titleLabel->setText(stringOf(result, VersionCheck::titleTextKey()));
    const auto last = result.find(VersionCheck::lastVersionKey());
    const QString* feedVersion
        = last == result.end() ? nullptr : std::any_cast<QString>(&last->second);
    const std::optional<QString> running
        = BundleInfo::string(QStringLiteral("CFBundleShortVersionString"));
    // The sentence needs both numbers: 2.1 from the feed and 2.0 from the bundle are passed in
    // that order, the new one first.
    if (feedVersion && running) {
        m_detailsLabel->setText(
            shellText(ShellTextKind::newVersionDescription, { *feedVersion, *running }));
        m_messageTextField->setText(stringOf(result, VersionCheck::infoTextKey()));
        setWindowTitle(shellText(ShellTextKind::newVersionAvailable, { *feedVersion }));
    }
}

void VersionCheckWindowController::showWindow()
{
    fillTexts();
    // The size depends on the texts, so they are filled in first. show() alone would not lift a
    // window that is already open behind others, hence the two calls after it.
    adjustSize();
    show();
    raise();
    activateWindow();
}

void VersionCheckWindowController::updateCheckButton(bool autoCheck)
{
    m_checkButton->setText(
        shellText(autoCheck ? ShellTextKind::disableChecking : ShellTextKind::enableChecking));
    m_checkButton->setToolTip(shellText(
        autoCheck ? ShellTextKind::disableAutomaticCheck : ShellTextKind::enableAutomaticCheck));
}

void VersionCheckWindowController::toggleVersionCheck()
{
    // Just the setting is written; the observation from windowDidLoad() then changes the button,
    // so a change made elsewhere looks the same here.
    Settings::setAutoCheckForUpdates(!Settings::autoCheckForUpdates());
}

void VersionCheckWindowController::laterAction()
{
    close();
}

void VersionCheckWindowController::downloadAction()
{
    if (m_delegate)
        m_delegate->openDownloadPage();
    close();
}
