#pragma once

// A control that selects one of several tagged items (a pop-up button, a row of switch
// buttons), read without caring which kind of control it is.
class SelectionTagProvider {
public:
    virtual ~SelectionTagProvider() = default;

    // The tag of the selected item; -1 when no item is selected.
    virtual int selectedTag() const = 0;
    // Selects the item tagged `tag` and returns true; returns false and changes nothing when
    // no item carries it.
    virtual bool selectItemWithTag(int tag) = 0;
};
