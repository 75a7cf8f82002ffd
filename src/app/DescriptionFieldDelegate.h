#pragma once

class QObject;

// The role of a description field's delegate (the task cell, the session editor, the sessions
// log): it handles no text command of the field and does nothing while the text changes; what
// it does when an edit ends is its own.
class DescriptionFieldDelegate {
public:
    virtual ~DescriptionFieldDelegate() = default;

    // Whether the delegate handled a text command (Return, Escape, a completion...): never, so
    // the field does its standard thing.
    virtual bool doCommandBySelector(QObject* field, const char* selector)
    {
        (void)field;
        (void)selector;
        return false;
    }
    // The text of the field changed while being edited.
    virtual void controlTextDidChange(QObject* field) { (void)field; }
    // The edit of the field ended.
    virtual void controlTextDidEndEditing(QObject* field) = 0;
};
