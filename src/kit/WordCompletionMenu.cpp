/*
 * Finds the partial word before a text field's caret, asks a callback for replacements and offers
 * them in a menu. One snapshot of text and caret serves the whole of show, which blocks in the
 * menu's own event loop until the menu closes.
 */
#include "kit/WordCompletionMenu.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace WordCompletionMenu {

bool isCompletionKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Escape || event.key() == Qt::Key_F5;
}

int partialWordStart(const QString& text, int caret)
{
    // The clamp keeps at(begin - 1) inside the text. For "run fast" with the caret at 8 the walk
    // stops at 4; right after a space it stops at once and the partial word is empty.
    int begin = std::clamp(caret, 0, int(text.size()));
    while (begin > 0 && !text.at(begin - 1).isSpace())
        --begin;
    return begin;
}

bool show(QLineEdit& field, const Completions& completions)
{
    const QString text = field.text();
    const int end = field.cursorPosition();
    const int begin = partialWordStart(text, end);
    const QStringList words = completions(text, begin, end - begin);
    if (words.isEmpty())
        return false;
    QMenu menu(&field);
    QPointer<QLineEdit> target(&field);
    for (const QString& word : words) {
        QAction* action = menu.addAction(word);
        QObject::connect(action, &QAction::triggered, &field, [target, text, begin, end, word] {
            if (!target)
                return;
            // The captured text is used because begin and end are positions in it: "run fa" with
            // begin 4, end 6 and the word "fast" gives "run fast", caret at 8.
            target->setText(text.left(begin) + word + text.mid(end));
            target->setCursorPosition(int(begin + word.size()));
        });
    }
    menu.exec(field.mapToGlobal(field.rect().bottomLeft()));
    // True means that a menu was shown, even if it was closed without a choice.
    return true;
}

} // namespace WordCompletionMenu
