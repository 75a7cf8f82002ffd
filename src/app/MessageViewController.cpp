/*
 * Shows a built-in HTML document in a text browser with a Close button. The static helpers turn a
 * command's tag into a Message, and that into a title and a resource address; setMessageUrl() then
 * loads whatever address it is given. setMessage() merely records the choice and loads nothing.
 * Link clicks go to openLink() instead of the browser's own navigation, and both the button and
 * Escape end in closeAction().
 */
#include "app/MessageViewController.h"

#include "platform/Localization.h"
#include "desktop/SceneRegistry.h"
#include "desktop/UrlOpener.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

void MessageViewController::registerScene(SceneRegistry& registry)
{
    // The factory makes a new view without a parent on each call; the unique_ptr passes its
    // ownership to whoever asked for the scene.
    registry.registerScene(
        sceneIdentifier(), [] { return std::unique_ptr<QObject>(new MessageViewController); });
}

std::optional<Message> MessageViewController::messageFromTag(int tag)
{
    switch (tag) {
    case 0:
        return Message::acknowledgments;
    case 1:
        return Message::licenseAgreement;
    default:
        return std::nullopt;
    }
}

QString MessageViewController::resourceName(Message message)
{
    // Anything but acknowledgments takes the licence's name, so a new Message value needs its own
    // branch here, in localizedTitle() and in messageFromTag().
    return message == Message::acknowledgments ? QStringLiteral("Acknowledgments")
                                               : QStringLiteral("End User License Agreement");
}

QUrl MessageViewController::resourceUrl(Message message)
{
    const QString file = resourceName(message) + QStringLiteral(".html");
    // The order is the fallback: with language "de" and just an English file,
    // /documents/de/Acknowledgments.html is missing and /documents/en/Acknowledgments.html is
    // returned.
    for (const QString& language : { Localization::language(), QStringLiteral("en") }) {
        const QString path = QStringLiteral("/documents/") + language + QLatin1Char('/') + file;
        // QFile finds a resource by a leading colon while QUrl names the same path with the qrc
        // scheme, so the prefix is added for this test alone.
        if (QFile::exists(QLatin1Char(':') + path)) {
            QUrl url;
            url.setScheme(QStringLiteral("qrc"));
            url.setPath(path);
            return url;
        }
    }
    return {};
}

QString MessageViewController::localizedTitle(Message message)
{
    return message == Message::acknowledgments
        ? localized("Acknowledgments", "Acknowledgments title")
        : localized("LicenseTitle", "License Agreement title");
}

MessageViewController::MessageViewController(QWidget* parent)
    : QWidget(parent)
{
    m_textView = new QTextBrowser(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setReadOnly(!m_editable);
    // With this off the browser still emits anchorClicked but does not load the target itself,
    // which would replace the document shown.
    m_textView->setOpenLinks(false);
    m_textView->document()->setDocumentMargin(12);
    connect(
        m_textView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)
        ->setText(localized("Close", "Button: closes the window"));
    // Close has the reject role in a button box, so its click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { closeAction(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { closeAction(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textView, 1);
    layout->addWidget(buttons);
    resize(620, 520);
}

MessageViewController::~MessageViewController() = default;

void MessageViewController::setMessageUrl(const QUrl& url)
{
    m_messageUrl = url;
    if (url.isEmpty())
        m_textView->clear();
    else
        m_textView->setSource(url, QTextDocument::HtmlResource);
}

void MessageViewController::closeAction()
{
    // window() is the top-level ancestor, or this view itself when it has no parent, so closing
    // works both embedded and alone.
    window()->close();
}

void MessageViewController::openLink(const QUrl& url)
{
    // A link within the document moves to its anchor; any other goes to the browser.
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        m_textView->scrollToAnchor(url.fragment());
        return;
    }
    UrlOpener::shared().open(url);
}
