#pragma once

#include "timer/Mode.h"
#include "timer/TavrinWork.h"

#include <QObject>
#include <QString>

#include <optional>

// What the tray item shows: an image name and a title (the remaining time), and whether the
// item exists. Kept apart from the tray icon so that it can be read where no tray exists.
// Every signal fires only on a real change, so a tick with the same text changes nothing on
// the panel.
class StatusItem : public QObject {
    Q_OBJECT

public:
    struct Content {
        QString imageName;
        QString title;
        bool operator==(const Content&) const = default;
    };

    static QString idleImageName() { return QStringLiteral("StatusBarButtonImageIdle"); }
    static QString workImageName() { return QStringLiteral("StatusBarButtonImage"); }
    static QString breakImageName() { return QStringLiteral("StatusBarButtonImageBreak"); }

    // The image by the engine's state and the session's mode (the work or break image only
    // while running, the idle image when idle or paused); the title is `remaining` as positional
    // hours, minutes and seconds ("25:00", "1:00:00"), or empty without a time.
    static Content contentFor(TavrinWork::State state, Mode mode, std::optional<double> remaining);

    explicit StatusItem(QObject* parent = nullptr);

    QString imageName() const { return m_content.imageName; }
    QString title() const { return m_content.title; }
    Content content() const { return m_content; }
    bool isVisible() const { return m_visible; }

    void setImageName(const QString& imageName);
    void setTitle(const QString& title);
    void setContent(const Content& content);
    void setVisible(bool visible);
    // contentFor(state, mode, remaining) applied.
    void update(TavrinWork::State state, Mode mode, std::optional<double> remaining);
    // A new item: the idle image and no title.
    void reset();

signals:
    void imageNameChanged(const QString& imageName);
    void titleChanged(const QString& title);
    void visibleChanged(bool visible);
    // Once after any of the three above, also when both image and title changed at once.
    void changed();

private:
    bool applyImageName(const QString& imageName);
    bool applyTitle(const QString& title);

    Content m_content { idleImageName(), {} };
    bool m_visible = false;
};
