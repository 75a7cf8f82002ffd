#pragma once

// Anything that carries an integer tag for the choice it stands for (a menu item, a button).
class TagHolder {
public:
    virtual ~TagHolder() = default;

    virtual int tag() const = 0;
    virtual void setTag(int tag) = 0;
};
