// Mouse and keyboard editing of the SliceEditor.
#include "kit/SliceEditor.h"

#include <algorithm>

using SliceEditorGeometry::angularChange;
using SliceEditorGeometry::quadrant;

void SliceEditor::mouseMoved(const SliceMouseEvent& event)
{
    if (m_editable)
        updateFocus(toUnflipped(event.position));
}

void SliceEditor::mouseDown(const SliceMouseEvent& event)
{
    if (!m_editable)
        return;
    const QPointF p = toUnflipped(event.position);
    // Focus is refreshed at the press point, since the last move event may have been elsewhere. If
    // neither a slice nor the empty crown is there, no press point is stored and later drags do
    // nothing.
    updateFocus(p);
    if (!m_frameFocusDegrees && !focusedSlice())
        return;
    const double degrees = angleOfPoint(p);
    // On the empty crown focusedSlice() is null, so this clears the selection and a following drag
    // draws a rubber band instead of moving a handle.
    setSelectedSlice(focusedSlice());
    m_mouseDownPoint = p;
    const SlicePtr focused = focusedSlice();
    if (clickedSliceAtDegreesWithEvent)
        clickedSliceAtDegreesWithEvent(focused, degrees, event);
    // The first callback may have changed the focus, so it is read again. The point is passed on
    // in the event's own coordinates, while the angle comes from the unflipped point.
    if ((event.button == Qt::RightButton || event.modifiers.testFlag(Qt::ControlModifier))
        && controlClickedSliceInPointAtDegrees)
        controlClickedSliceInPointAtDegrees(focusedSlice(), event.position, degrees);
}

// Unlike mouseDown this also works when the editor isn't editable, and it neither selects the
// slice nor begins a drag.
void SliceEditor::rightMouseDown(const SliceMouseEvent& event)
{
    const QPointF p = toUnflipped(event.position);
    updateFocus(p);
    if (!m_frameFocusDegrees && !focusedSlice())
        return;
    if (controlClickedSliceInPointAtDegrees)
        controlClickedSliceInPointAtDegrees(focusedSlice(), event.position, angleOfPoint(p));
}

void SliceEditor::mouseDragged(const SliceMouseEvent& event)
{
    if (!m_mouseDownPoint)
        return;
    const QPointF anchor = *m_mouseDownPoint;
    const QPointF p = toUnflipped(event.position);

    if (const SlicePtr s = selectedSlice()) {
        // The anchor follows the pointer, so each event adds only its own small movement. The
        // rubber band below leaves the anchor where the press was.
        m_mouseDownPoint = p;
        if (!m_focusedHandle)
            return;
        const double dx = p.x() - anchor.x();
        // Unflipped y grows upwards, so anchor minus pointer is positive for a downward movement,
        // as angularChange expects.
        const double dd = anchor.y() - p.y();
        const QRectF dial = dialRect();
        if (*m_focusedHandle == Handle::end) {
            // With a start of 30, a gap of 2 and a minimum of 5 the end can't go below 35. The
            // lower limit is applied last and wins if the two limits cross.
            const double lower = s->start() + std::max(m_sliceGap, s->minimumValue());
            const double upper = maximumEnd(s);
            double end = s->end() + angularChange(s->end(), dx, dd, dial);
            end = std::min(end, upper);
            end = std::max(end, lower);
            s->setEnd(end);
        } else {
            std::optional<double> previousEnd;
            for (const SlicePtr& other : m_slices)
                if (other->end() <= s->start() && (!previousEnd || other->end() > *previousEnd))
                    previousEnd = other->end();
            // The start is held back by the nearest slice ending before it and by the maximum
            // length. With a previous end of 80, a gap of 2, an end of 150 and a maximum of 60,
            // the limit is max(82, 90) = 90.
            const double lower = std::max(
                previousEnd ? *previousEnd + m_sliceGap : 0.0, s->end() - s->maximumValue());
            const double upper = s->end() - std::max(m_sliceGap, s->minimumValue());
            double start = s->start() + angularChange(s->start(), dx, dd, dial);
            start = std::min(start, upper);
            start = std::max(start, lower);
            s->setStart(start);
        }
        // The cached outline and the rubber band's sorted bounds both come from the old angles, so
        // they are dropped at each change.
        s->dropCachedPath();
        m_sortedboundedSlices.reset();
        // The begin is announced at the first edit and not at the press, so a plain click on a
        // handle reports no drag. mouseUp sends the matching end when this flag is set.
        if (!m_draggingHandle) {
            if (SliceEditorDelegate* d = delegate())
                d->sliceDragBegan(*this, s);
            m_draggingHandle = true;
        }
        if (sliceChanged)
            sliceChanged(s);
        setNeedsDisplay();
        return;
    }

    // Outside the bounds the band keeps its last rectangle. Min and abs keep its size positive in
    // any direction: from (50, 80) to (20, 100) gives x 20, y 80, width 30 and height 20.
    if (bounds().contains(p)) {
        m_selectionRect = QRectF(std::min(anchor.x(), p.x()), std::min(anchor.y(), p.y()),
            std::abs(p.x() - anchor.x()), std::abs(p.y() - anchor.y()));
        updateRubberBand(*m_selectionRect);
    }
    setNeedsDisplay();
}

// The next slice's start sets the limit; the delegate is asked only when no slice starts at or
// after this one's end. With a next start of 120, a gap of 2, a start of 60 and a maximum of 50,
// the result is min(118, 110) = 110.
double SliceEditor::maximumEnd(const SlicePtr& slice)
{
    std::vector<double> starts;
    starts.reserve(m_slices.size());
    for (const SlicePtr& other : m_slices)
        starts.push_back(other->start());
    std::sort(starts.begin(), starts.end());
    double limit = 360;
    const auto next = std::find_if(
        starts.begin(), starts.end(), [&](double start) { return start >= slice->end(); });
    if (next != starts.end()) {
        limit = *next - m_sliceGap;
    } else if (SliceEditorDelegate* d = delegate()) {
        limit = d->endLimit(*this).value_or(360.0);
    }
    return std::min(limit, slice->start() + slice->maximumValue());
}

// Orders the slices so that those met first by a band growing in this direction come first. The
// second stable sort decides and the first only breaks its ties: vertical position leads in the
// upper and lower quadrants, horizontal in the side ones.
void SliceEditor::buildSortedboundedSlices(const DragDirection& direction)
{
    const QRectF dial = dialRect();
    const double t = thickness();
    std::vector<BoundedSlice> pairs;
    pairs.reserve(m_slices.size());
    for (const SlicePtr& slice : m_slices)
        pairs.push_back({ slice, slice->bezier(dial, t)->body.boundingRect() });

    const auto horizontal = [&](const BoundedSlice& a, const BoundedSlice& b) {
        return direction.horizontal == SliceEditorGeometry::Horizontal::right
            ? a.bounds.left() < b.bounds.left()
            : a.bounds.right() > b.bounds.right();
    };
    const auto vertical = [&](const BoundedSlice& a, const BoundedSlice& b) {
        return direction.vertical == SliceEditorGeometry::Vertical::up
            ? a.bounds.top() < b.bounds.top() // top() is the smallest y
            : a.bounds.bottom() > b.bounds.bottom();
    };
    const bool verticalFirst
        = direction.quadrant == Quadrant::upperHalf || direction.quadrant == Quadrant::lowerHalf;
    if (verticalFirst) {
        std::stable_sort(pairs.begin(), pairs.end(), horizontal);
        std::stable_sort(pairs.begin(), pairs.end(), vertical);
    } else {
        std::stable_sort(pairs.begin(), pairs.end(), vertical);
        std::stable_sort(pairs.begin(), pairs.end(), horizontal);
    }
    // The direction is stored with the order because updateRubberBand reuses the order only while
    // the direction is the same.
    m_cachedDragDirection = direction;
    m_sortedboundedSlices = std::move(pairs);
}

void SliceEditor::updateRubberBand(const QRectF& rect)
{
    // The band focuses slices only when it started on the crown. The crown path is built while
    // painting, so before the first paint this just ends the hover.
    if (!m_mouseDownPoint || !m_crownPath || !m_crownPath->contains(*m_mouseDownPoint)) {
        endHover();
        return;
    }
    const Quadrant q = quadrant(angleOfPoint(*m_mouseDownPoint)).value_or(Quadrant::upperHalf);
    const DragDirection direction = DragDirection::make(rect, *m_mouseDownPoint, q);
    if (!m_sortedboundedSlices || !(m_cachedDragDirection == direction))
        buildSortedboundedSlices(direction);
    // The copy keeps the loop valid if a call inside it resets the cached order. The first
    // selectable slice touching the band gets the focus; if there is none, the focus stays as it
    // was.
    const std::vector<BoundedSlice> pairs = *m_sortedboundedSlices;
    for (const BoundedSlice& pair : pairs) {
        if (pair.bounds.intersects(rect) && canSelect(pair.slice)) {
            setFocusedSlice(pair.slice);
            return;
        }
    }
}

void SliceEditor::mouseUp(const SliceMouseEvent& event)
{
    if (event.clickCount == 2) {
        // The release of a double click still ends whatever gesture is under way, so an edit
        // made during a drag is announced (and becomes undoable) before the host acts.
        m_mouseDownPoint.reset();
        if (m_draggingHandle) {
            // Cleared before the delegate is told, so a nested call doesn't announce the same end
            // twice.
            m_draggingHandle = false;
            if (const SlicePtr s = selectedSlice())
                if (SliceEditorDelegate* d = delegate())
                    d->sliceDragEnded(*this, s);
        }
        if (m_selectionRect) {
            m_selectionRect.reset();
            setNeedsDisplay();
        }
        if (SliceEditorHost* host = tavrinButton())
            host->startOrResume();
        return;
    }

    // A pause request doesn't end the handling: the release still finishes a drag or selects a
    // slice below.
    if (SliceEditorHost* host = tavrinButton())
        if (host->isOn() && host->isRunning() && host->hasViewController())
            host->requestPause();

    m_mouseDownPoint.reset();
    if (m_draggingHandle) {
        m_draggingHandle = false;
        if (const SlicePtr s = selectedSlice())
            if (SliceEditorDelegate* d = delegate())
                d->sliceDragEnded(*this, s);
    }

    const QPointF p = toUnflipped(event.position);
    if (m_selectionRect) {
        // The slice found by the band is selected before updateFocus moves the focus to whatever
        // lies under the pointer.
        setSelectedSlice(focusedSlice());
        updateFocus(p);
        m_selectionRect.reset();
        setNeedsDisplay();
        return;
    }

    const SlicePtr focused = focusedSlice();
    if (!m_frameFocusDegrees && !focused)
        return;
    const double degrees = angleOfPoint(p);
    if (focused) {
        if (canSelect(focused)) {
            setSelectedSlice(focused);
            setNeedsDisplay();
        }
        // mouseDown calls this as well, so a client hears of a click at both press and release and
        // can tell them apart by the event.
        if (clickedSliceAtDegreesWithEvent)
            clickedSliceAtDegreesWithEvent(focused, degrees, event);
    } else if (const SlicePtr selected = selectedSlice()) {
        if (SliceEditorDelegate* d = delegate())
            d->sliceWillBeDeselected(*this, selected);
        selected->setSelected(false);
        if (SliceEditorDelegate* d = delegate())
            d->sliceDeselected(*this, selected);
        setNeedsDisplay();
    }
}

// Returns whether the key was used. Delete and Backspace count as used whenever a slice is
// selected, even if removeSlice declines to remove it.
bool SliceEditor::keyDown(int key)
{
    SlicePtr chosen;
    switch (key) {
    case Qt::Key_Up:
        chosen = firstSelectableSlice();
        break;
    case Qt::Key_Down:
        chosen = lastSelectableSlice();
        break;
    case Qt::Key_Left:
        chosen = previousSelectableSlice();
        break;
    case Qt::Key_Right:
        chosen = nextSelectableSlice();
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        const SlicePtr selected = selectedSlice();
        if (!selected)
            return false;
        removeSlice(selected, true);
        return true;
    }
    default:
        return false;
    }
    if (!chosen)
        return false;
    setSelectedSlice(chosen);
    return true;
}
