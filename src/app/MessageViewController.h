#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QTextBrowser;
class SceneRegistry;

// The documents the program shows in a window of their own, by the tag of the command.
enum class Message {
    acknowledgments = 0,
    licenseAgreement = 1,
};

// A read-only document window's content: the document at `messageUrl` in a text browser that
// follows the palette (dark themes included: the documents set no colours of their own).
// Links in a document open in the default browser through the UrlOpener (so only https
// addresses), never inside the window.
class MessageViewController : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QUrl messageUrl READ messageUrl WRITE setMessageUrl)
    Q_PROPERTY(bool editable READ editable CONSTANT)

public:
    static QString sceneIdentifier() { return QStringLiteral("MessageViewController"); }
    static void registerScene(SceneRegistry& registry);

    // The document of a command's tag; none for any tag other than 0 and 1.
    static std::optional<Message> messageFromTag(int tag);
    // "Acknowledgments" or "End User License Agreement".
    static QString resourceName(Message message);
    // The document in the program's language, else the English one; empty when neither is
    // in the program.
    static QUrl resourceUrl(Message message);
    // "Acknowledgments" or "LicenseTitle", localized.
    static QString localizedTitle(Message message);

    explicit MessageViewController(QWidget* parent = nullptr);
    ~MessageViewController() override;

    Message message() const { return m_message; }
    void setMessage(Message message) { m_message = message; }
    QUrl messageUrl() const { return m_messageUrl; }
    // Shows the document there; an empty address leaves the view blank.
    void setMessageUrl(const QUrl& url);
    bool editable() const { return m_editable; }
    QTextBrowser* textView() const { return m_textView; }

    // Closes the window.
    void closeAction();

private:
    void openLink(const QUrl& url);

    Message m_message = Message::acknowledgments;
    QUrl m_messageUrl;
    const bool m_editable = false;
    QTextBrowser* m_textView = nullptr;
};
