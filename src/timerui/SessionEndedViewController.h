#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;

// The panel shown when a work session or a break has run to its end: what has ended, the next
// step on two buttons and, when the user wants suggestions, a hint for the break or the rest.
//
// It chooses its set-up from the manager's timer settings when it is made (the mode is still
// that of the session that ended, a completed work session already counted):
//   break over         a break ended: start work / start another break;
//   work ended         the rest is not due yet: start a break / more work;
//   all sessions over  the count reached the rest frequency: take the rest (the count goes
//                      back to 0, nothing starts) / start work.
// Each button runs its action, then closes the panel; the pause button and Escape only close.
class SessionEndedViewController : public QDialog {
    Q_OBJECT

public:
    explicit SessionEndedViewController(QWidget* parent = nullptr);
    ~SessionEndedViewController() override;

    // Shows a new panel through presentPanel().
    static SessionEndedViewController* present(QWidget* mainWindow);
    // Shows `panel` (this class's, or a stand-in) above `parent`'s window while that is
    // visible, else in a window of its own titled "BreakAdviceTitle" in the middle of the
    // screen. Modeless, and the call returns at once: whoever ends the session goes on (and
    // saves) while the panel waits, and the rest of the program, Quit included, stays usable.
    // The panel deletes itself when it closes.
    static void presentPanel(QWidget* panel, QWidget* parent);

    // The hint lines of the break (or the rest) in the current language: the resource
    // "<folder>/<language>/HintsForBreak.txt" (or HintsForRest.txt), English when the language
    // has none. A missing file or one that is not UTF-8 is the fatal stop "No hints in the
    // bundle".
    static QStringList loadHints(bool rest, const QString& folder = hintsFolder());
    // Where the panel reads its hints: ":/hints" unless set (tests); empty restores it.
    static QString hintsFolder();
    static void setHintsFolder(const QString& folder);
    // The lines of `text`, split at line feeds, without the empty ones.
    static QStringList hintLines(const QString& text);

    std::function<void()> primaryAction;
    std::function<void()> secondaryAction;

    QLabel* messageIconView() const { return m_messageIconView; }
    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* subTitleTextField() const { return m_subTitleTextField; }
    QLabel* informativeTextField() const { return m_informativeTextField; }
    QPushButton* primaryActionButton() const { return m_primaryActionButton; }
    QPushButton* secondaryActionButton() const { return m_secondaryActionButton; }
    QPushButton* pauseButton() const { return m_pauseButton; }

    // Which set-up the panel shows: "breakOver", "workEnded" or "allSessionsOver".
    const QString& setUpName() const { return m_setUpName; }

public slots:
    void primaryButtonAction(QObject* sender = nullptr);
    void secondaryButtonAction(QObject* sender = nullptr);
    void closeAction(QObject* sender = nullptr);
    void pauseButtonAction(QObject* sender = nullptr);

public:
    void setUpBreakOver();
    void setUpWorkEnded();
    void setUpAllSessionsOver();

private:
    void viewDidLoad();
    void closePanel();
    void setIcon(const QString& imageName);
    static QString randomHint(bool rest);

    QLabel* m_messageIconView = nullptr;
    QLabel* m_titleTextField = nullptr;
    QLabel* m_subTitleTextField = nullptr;
    QLabel* m_informativeTextField = nullptr;
    QPushButton* m_primaryActionButton = nullptr;
    QPushButton* m_secondaryActionButton = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QString m_setUpName;
};
