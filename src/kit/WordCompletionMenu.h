#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QLineEdit;

// The completion command of a text field, as the desktop's text fields take it from Escape
// and F5: the words offered for the partial word before the caret pop up under the field, and
// the one chosen replaces the partial word.
namespace WordCompletionMenu {

// The words for the partial word [location, location + length) of `text` (UTF-16 positions).
using Completions = std::function<QStringList(const QString& text, int location, int length)>;

// Escape or F5.
bool isCompletionKey(const QKeyEvent& event);
// Where the partial word before `caret` begins: after the last white space before it.
int partialWordStart(const QString& text, int caret);
// Shows the menu for the field's partial word and waits for the choice; false, and nothing
// shown, when no word is offered.
bool show(QLineEdit& field, const Completions& completions);

} // namespace WordCompletionMenu
