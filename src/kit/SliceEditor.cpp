/*
 * Keeps the editor's slice list, look, selection and hover state, and reports changes to two
 * listeners: the delegate hears of selection and hover, the surface of redraws, tooltip and
 * editability. Selection and focus are flags on the slices themselves, so the editor finds the
 * current one by searching its list. Changes to the look end in setNeedsDisplay. updateFocus turns
 * a pointer position into handle, slice or empty-crown focus, using the crown path of the last
 * drawing. Delegate callbacks may change the editor, so loops that call out run over copies of the
 * list.
 */
#include "kit/SliceEditor.h"

#include "kit/SliceEditorTicks.h"
#include "platform/RunLoop.h"

#include <algorithm>

// The foreground colour is taken from the palette once, here; a later palette change does not
// reach it until setForegroundColor is called.
SliceEditor::SliceEditor()
    : m_foregroundColor(SliceColors::secondaryLabelColor())
    , m_ticks(SliceEditorTicks::makeDefault())
{
}

SliceEditor::~SliceEditor()
{
    // Stops the timers of animations still running, so that none goes on firing for an editor that
    // no longer exists.
    for (auto& [id, animation] : m_animations)
        if (animation.timer)
            animation.timer->invalidate();
}

// --- Geometry ---------------------------------------------------------------------------------

void SliceEditor::setSize(const QSizeF& size)
{
    m_size = size;
}

// Expects unflipped coordinates; a mouse position has to go through toUnflipped first.
double SliceEditor::angleOfPoint(const QPointF& point) const
{
    return SliceEditorGeometry::angleOfPoint(point, bounds());
}

// Depends on the current height, so a converted point goes stale when the size changes. toWidget
// applies the same mirroring and undoes this one.
QPointF SliceEditor::toUnflipped(const QPointF& widgetPoint) const
{
    return SliceEditorGeometry::flipped(widgetPoint, m_size.height());
}

QPointF SliceEditor::toWidget(const QPointF& unflippedPoint) const
{
    return SliceEditorGeometry::flipped(unflippedPoint, m_size.height());
}

// --- Fields -----------------------------------------------------------------------------------

SliceEditorDelegate* SliceEditor::delegate() const
{
    // The handle points to a pointer, not to the delegate itself. Locking it only tells whether
    // the delegate still exists; the raw pointer returned does not keep it alive, so callers fetch
    // it anew for each use.
    const auto anchor = m_delegate.lock();
    return anchor ? *anchor : nullptr;
}

void SliceEditor::setDelegate(SliceEditorDelegate* delegate)
{
    m_delegate = delegate ? delegate->weakHandle() : std::weak_ptr<SliceEditorDelegate*>();
}

SliceEditorHost* SliceEditor::tavrinButton() const
{
    const auto anchor = m_host.lock();
    return anchor ? *anchor : nullptr;
}

void SliceEditor::setTavrinButton(SliceEditorHost* host)
{
    m_host = host ? host->weakHandle() : std::weak_ptr<SliceEditorHost*>();
}

void SliceEditor::setSlices(std::vector<SlicePtr> slices)
{
    m_slices = std::move(slices);
    slicesChanged();
}

bool SliceEditor::containsSlice(const SlicePtr& slice) const
{
    return slice && std::find(m_slices.begin(), m_slices.end(), slice) != m_slices.end();
}

void SliceEditor::slicesChanged()
{
    // The sorted list is derived from the slices and would otherwise still hold ones that were
    // removed or replaced.
    m_sortedboundedSlices.reset();
    setNeedsDisplay();
}

void SliceEditor::eraseSlice(const SlicePtr& slice)
{
    // By identity: the owner may have replaced or reordered the list since the caller looked.
    const auto it = std::find(m_slices.begin(), m_slices.end(), slice);
    // A slice that is no longer listed is not an error: nothing is erased, yet the sorted list is
    // still dropped and a redraw requested.
    if (it != m_slices.end())
        m_slices.erase(it);
    slicesChanged();
}

void SliceEditor::setThickness(double thickness)
{
    m_thickness = thickness;
    setNeedsDisplay();
}

void SliceEditor::setCrownColor(std::optional<QColor> color)
{
    m_crownColor = std::move(color);
    setNeedsDisplay();
}

void SliceEditor::setCrownGradient(std::optional<SliceGradient> gradient)
{
    m_crownGradient = std::move(gradient);
    setNeedsDisplay();
}

void SliceEditor::setCrownGradientStyle(GradientStyle style)
{
    m_crownGradientStyle = style;
    setNeedsDisplay();
}

void SliceEditor::setDrawCrownInnerCircle(bool draw)
{
    m_drawCrownInnerCircle = draw;
    setNeedsDisplay();
}

void SliceEditor::setForegroundColor(std::optional<QColor> color)
{
    m_foregroundColor = std::move(color);
    setNeedsDisplay();
}

void SliceEditor::setBackgroundColor(std::optional<QColor> color)
{
    m_backgroundColor = std::move(color);
    setNeedsDisplay();
}

void SliceEditor::setBackgroundImage(const QImage& image)
{
    m_backgroundImage = image;
    setNeedsDisplay();
}

void SliceEditor::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    if (m_surface)
        m_surface->sliceEditorEditableChanged(editable);
}

void SliceEditor::setToolTip(const QString& toolTip)
{
    // QString treats null and empty as equal, so nullness is compared separately; otherwise going
    // from an empty tooltip to none would never reach the surface.
    if (m_toolTip == toolTip && m_toolTip.isNull() == toolTip.isNull())
        return;
    m_toolTip = toolTip;
    if (m_surface)
        m_surface->sliceEditorToolTipChanged(m_toolTip);
}

void SliceEditor::clearToolTip()
{
    setToolTip(QString());
}

void SliceEditor::setNeedsDisplay()
{
    // Counted even without a surface, so requests can be checked on an editor that is not on
    // screen.
    ++m_displayRequests;
    if (m_surface)
        m_surface->sliceEditorNeedsDisplay();
}

void SliceEditor::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // Stored before the hook runs, so an override of shownChanged already sees the new value from
    // isShown.
    m_shown = shown;
    shownChanged(shown);
}

// --- Selection --------------------------------------------------------------------------------

SlicePtr SliceEditor::selectedSlice() const
{
    // Several slices can carry the flag, since select clears no others; the first in list order
    // counts as the selected one.
    for (const SlicePtr& slice : m_slices)
        if (slice->isSelected())
            return slice;
    return nullptr;
}

SlicePtr SliceEditor::focusedSlice() const
{
    for (const SlicePtr& slice : m_slices)
        if (slice->isFocused())
            return slice;
    return nullptr;
}

bool SliceEditor::canSelect(const SlicePtr& slice)
{
    // Without a delegate every slice may be selected.
    SliceEditorDelegate* d = delegate();
    return !d || d->canSelectSlice(*this, slice);
}

// The slice must not be null. A refusal returns false before anything has changed. The delegate is
// looked up again after the flag is set because it may have gone away in the meantime.
bool SliceEditor::select(const SlicePtr& slice)
{
    if (SliceEditorDelegate* d = delegate(); d && !d->canSelectSlice(*this, slice))
        return false;
    slice->setSelected(true);
    if (SliceEditorDelegate* d = delegate())
        d->sliceSelected(*this, slice);
    setNeedsDisplay();
    return true;
}

// Deselects the old slice completely before asking about the new one. If the delegate then
// refuses, the selection ends up empty, and selectedSliceChanged is still sent. Passing null just
// clears the selection; passing the slice already selected does nothing.
void SliceEditor::setSelectedSlice(const SlicePtr& slice)
{
    const SlicePtr old = selectedSlice();
    if (slice == old)
        return;
    if (old) {
        if (SliceEditorDelegate* d = delegate())
            d->sliceWillBeDeselected(*this, old);
        old->setSelected(false);
        if (SliceEditorDelegate* d = delegate())
            d->sliceDeselected(*this, old);
        setNeedsDisplay();
    }
    if (slice)
        select(slice);
    setNeedsDisplay();
    if (SliceEditorDelegate* d = delegate())
        d->selectedSliceChanged(*this);
}

// Moving from one slice to another sends two reports: first null, then the new slice. The tooltip
// is cleared before either, so one the delegate sets in response stays.
void SliceEditor::setFocusedSlice(const SlicePtr& slice)
{
    const SlicePtr old = focusedSlice();
    if (slice == old)
        return;
    if (old) {
        old->setFocused(false);
        clearToolTip();
        if (SliceEditorDelegate* d = delegate())
            d->focusedSliceChanged(*this, nullptr);
        setNeedsDisplay();
    }
    if (slice) {
        slice->setFocused(true);
        if (SliceEditorDelegate* d = delegate())
            d->focusedSliceChanged(*this, slice);
        setNeedsDisplay();
    }
}

SlicePtr SliceEditor::firstSelectableSlice()
{
    // Iterates over a copy because canSelect calls the delegate, which could change the list and
    // invalidate the iterators.
    for (const SlicePtr& slice : std::vector<SlicePtr>(m_slices))
        if (canSelect(slice))
            return slice;
    return nullptr;
}

SlicePtr SliceEditor::lastSelectableSlice()
{
    const std::vector<SlicePtr> slices = m_slices;
    for (auto it = slices.rbegin(); it != slices.rend(); ++it)
        if (canSelect(*it))
            return *it;
    return nullptr;
}

SlicePtr SliceEditor::previousSelectableSlice()
{
    const SlicePtr selected = selectedSlice();
    if (!selected)
        return firstSelectableSlice();
    const std::vector<SlicePtr> slices = m_slices;
    // Walks the list backwards and takes the first slice that ends at or before the start of the
    // selected one. With 90 to 110 selected, a slice from 60 to 90 qualifies because touching
    // counts. Nothing wraps around: if no slice lies before, the result is null.
    for (auto it = slices.rbegin(); it != slices.rend(); ++it)
        if ((*it)->end() <= selected->start() && canSelect(*it))
            return *it;
    return nullptr;
}

SlicePtr SliceEditor::nextSelectableSlice()
{
    const SlicePtr selected = selectedSlice();
    if (!selected)
        return lastSelectableSlice();
    // The mirror of the backward search: the first slice in list order that starts at or after the
    // selected end, which is the nearest by angle only if the list is sorted by angle.
    for (const SlicePtr& slice : std::vector<SlicePtr>(m_slices))
        if (slice->start() >= selected->end() && canSelect(slice))
            return slice;
    return nullptr;
}

// --- Hover ------------------------------------------------------------------------------------

void SliceEditor::endHover()
{
    // The delegate hears of the end only if a frame focus was set, so repeated moves outside the
    // ring stay silent.
    if (m_frameFocusDegrees) {
        clearToolTip();
        if (SliceEditorDelegate* d = delegate())
            d->frameFocusChanged(*this, std::nullopt);
    }
    m_frameFocusDegrees.reset();
    setFocusedSlice(nullptr);
}

void SliceEditor::updateFocus(const QPointF& point)
{
    // Outside the crown and on no handle: the hover ends.
    if (!m_focusedHandle && (!m_crownPath || !m_crownPath->contains(point))) {
        // Before the first drawing there is no crown path, so every point counts as outside. A
        // focused handle skips this exit, which lets the handle check below release it and request
        // the redraw.
        endHover();
        return;
    }

    const QRectF dial = dialRect();
    const double t = thickness();

    // The handles of the focused slice win over everything under them.
    if (const SlicePtr focused = focusedSlice()) {
        SliceEditorDelegate* d = delegate();
        // Without a delegate both handles are offered.
        const Slice::HandleSet handles
            = d ? d->handlesForSlice(*this, focused) : Slice::HandleSet::all();
        if (!handles.isEmpty()) {
            const auto outline = focused->bezier(dial, t);
            // Start is tested before end, so it wins where the two handles overlap.
            for (Handle h : { Handle::start, Handle::end }) {
                if (handles.contains(h) && outline->handles.path(h).contains(point)) {
                    // Redraws only when the handle changes, not on each move within it.
                    if (m_focusedHandle != h) {
                        m_focusedHandle = h;
                        setNeedsDisplay();
                    }
                    return;
                }
            }
        }
        if (m_focusedHandle) {
            m_focusedHandle.reset();
            setNeedsDisplay();
        }
    }

    // Slices under the point. Losses go first, so that a tooltip set for a newly entered slice
    // is not cleared by the slice just left.
    const std::vector<SlicePtr> slices = m_slices;
    // All hits are worked out before any delegate call, so a callback that changes the slices
    // cannot alter which ones gain or lose focus in this pass.
    std::vector<bool> inside;
    inside.reserve(slices.size());
    bool anyInside = false;
    for (const SlicePtr& slice : slices) {
        const bool contains = slice->bezier(dial, t)->body.contains(point);
        inside.push_back(contains);
        anyInside = anyInside || contains;
    }
    for (size_t i = 0; i < slices.size(); ++i) {
        if (!inside[i] && slices[i]->isFocused()) {
            slices[i]->setFocused(false);
            clearToolTip();
            if (SliceEditorDelegate* d = delegate())
                d->focusedSliceChanged(*this, nullptr);
            setNeedsDisplay();
        }
    }
    // Where slices overlap, each one under the point gains focus and is reported in list order;
    // focusedSlice then returns the first of them.
    for (size_t i = 0; i < slices.size(); ++i) {
        if (inside[i] && !slices[i]->isFocused()) {
            slices[i]->setFocused(true);
            if (SliceEditorDelegate* d = delegate())
                d->focusedSliceChanged(*this, slices[i]);
            setNeedsDisplay();
        }
    }

    // Over the empty crown the angle is reported on every move, even if it has not changed.
    if (!anyInside) {
        m_frameFocusDegrees = angleOfPoint(point);
        if (SliceEditorDelegate* d = delegate())
            d->frameFocusChanged(*this, m_frameFocusDegrees);
    }
}

// --- Sample -----------------------------------------------------------------------------------

std::vector<SlicePtr> SliceEditor::sampleSlices()
{
    struct Sample {
        const char* name;
        double start, end;
        int r, g, b;
    };
    // Covers both touching neighbours, such as Orange and Purple at 90, and gaps, such as 110.15
    // to 130. The last slice ends at 360, the full turn, where the first begins at 0.
    static constexpr Sample samples[] = {
        { "Red", 0, 57.56, 255, 31, 73 },
        { "Orange", 60, 90, 255, 138, 0 },
        { "Purple", 90, 110.15, 122, 108, 255 },
        { "Light Blue", 130, 145.5, 0, 222, 255 },
        { "Green", 145.5, 190, 100, 241, 183 },
        { "Blue", 200, 360, 0, 100, 255 },
    };
    std::vector<SlicePtr> slices;
    for (const Sample& s : samples)
        slices.push_back(std::make_shared<Slice>(
            s.start, s.end, QColor(s.r, s.g, s.b), QString::fromLatin1(s.name)));
    return slices;
}
