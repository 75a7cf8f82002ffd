/*
 * Hands the parent to QObject, which deletes the controller along with it.
 */
#include "editors/RunEditor.h"

RunEditor::RunEditor(QObject* parent)
    : QObject(parent)
{
}
