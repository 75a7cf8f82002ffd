#pragma once

#include "kit/Slice.h"

#include <memory>
#include <optional>

class SliceEditor;

// What a SliceEditor asks its client and tells it. Every requirement has a default, the
// behaviour the editor shows without a delegate. The editor holds its delegate weakly: when the
// delegate object is destroyed the editor simply has none.
class SliceEditorDelegate {
public:
    SliceEditorDelegate()
        : m_anchor(std::make_shared<SliceEditorDelegate*>(this))
    {
    }
    SliceEditorDelegate(const SliceEditorDelegate&)
        : SliceEditorDelegate()
    {
    }
    SliceEditorDelegate& operator=(const SliceEditorDelegate&) { return *this; }
    virtual ~SliceEditorDelegate() = default;

    // Before a slice is selected, removed, offered to the keys or focused by the rubber band.
    virtual bool canSelectSlice(SliceEditor&, const SlicePtr&) { return true; }
    virtual void sliceSelected(SliceEditor&, const SlicePtr&) { }
    virtual void sliceWillBeDeselected(SliceEditor&, const SlicePtr&) { }
    virtual void sliceDeselected(SliceEditor&, const SlicePtr&) { }
    // At the end of every effective write of selectedSlice; read it from the editor.
    virtual void selectedSliceChanged(SliceEditor&) { }
    // A slice gained the hover (the slice) or lost it (null).
    virtual void focusedSliceChanged(SliceEditor&, const SlicePtr&) { }
    // The pointer is over the empty crown at an angle, or left it (nullopt).
    virtual void frameFocusChanged(SliceEditor&, std::optional<double>) { }
    // The handles the slice shows and that the pointer may focus and drag.
    virtual Slice::HandleSet handlesForSlice(SliceEditor&, const SlicePtr&)
    {
        return Slice::HandleSet::all();
    }
    // How far the end of a dragged slice may go when no slice starts after it; nullopt is 360.
    virtual std::optional<double> endLimit(SliceEditor&) { return std::nullopt; }
    virtual void sliceDragBegan(SliceEditor&, const SlicePtr&) { }
    virtual void sliceDragEnded(SliceEditor&, const SlicePtr&) { }
    // After a slice left the editor's slices (once per removal).
    virtual void sliceRemoved(SliceEditor&, const SlicePtr&) { }

    std::weak_ptr<SliceEditorDelegate*> weakHandle() const { return m_anchor; }

private:
    std::shared_ptr<SliceEditorDelegate*> m_anchor;
};
