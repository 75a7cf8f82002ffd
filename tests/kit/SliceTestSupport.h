/*
 * Builds slice editors for tests, drives them with points and mouse events, and reads back pixels
 * and delegate calls. makeEditor fills an editor and paints it once into a throwaway image; the
 * point helpers then work from that editor's dial, and widgetPoint converts their result for
 * mouseAt. Dial points and pixelAt use unflipped coordinates, with y growing upward, while events
 * carry widget coordinates. RecordingDelegate turns notifications into strings in one log, so a
 * test can compare their order as well as their content.
 */
#pragma once

// Helpers shared by the slice editor tests: an editor painted once (so its crown path exists),
// points on the dial, mouse events and a delegate that records what it is told.

#include "kit/SliceEditor.h"
#include "kit/SliceEditorGeometry.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <string>
#include <vector>

#include <functional>
#include <memory>
#include <optional>

namespace slicetest {

inline QImage paintEditor(SliceEditor& editor, QSize size = { 200, 200 })
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without the fill, whatever the editor leaves
    // unpainted would read as garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    editor.paint(painter, QSizeF(size));
    painter.end();
    return image;
}

inline std::shared_ptr<SliceEditor> makeEditor(
    std::vector<SlicePtr> slices = {}, QSize size = { 200, 200 })
{
    auto editor = std::make_shared<SliceEditor>();
    // The slices go in before the paint, so the single paint already sees them.
    editor->setSlices(std::move(slices));
    paintEditor(*editor, size);
    return editor;
}

inline SlicePtr slice(double start, double end, const QString& name = {})
{
    return std::make_shared<Slice>(start, end, SliceColors::systemRed(), name);
}

// A point at `degrees` on the dial, `radius` from its centre, unflipped.
inline QPointF dialPoint(const SliceEditor& editor, double degrees, double radius)
{
    return SliceEditorGeometry::pointAt(editor.dialCentre(), radius, degrees);
}

// Radius of the middle of the ring.
inline double midRing(const SliceEditor& editor)
{
    return SliceEditorGeometry::halfSide(editor.dialRect()) - editor.thickness() / 2;
}

// The same point in widget coordinates (as events carry it).
inline QPointF widgetPoint(const SliceEditor& editor, double degrees, double radius)
{
    return editor.toWidget(dialPoint(editor, degrees, radius));
}

inline SliceMouseEvent mouseAt(const QPointF& widget, int clickCount = 1,
    Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event's fields are in a different order from the parameters: the click count comes last
    // here.
    return { widget, button, modifiers, clickCount };
}

// Colour of the image at an unflipped point.
inline QColor pixelAt(const QImage& image, const QPointF& unflipped)
{
    // Rows count from the top, so y is flipped: in an image 200 high, y = 150 reads row 50. A y of
    // 0 would give row 200, just outside the image.
    return image.pixelColor(
        static_cast<int>(unflipped.x()), static_cast<int>(image.height() - unflipped.y()));
}

// A null slice logs as "none", an unnamed one as an empty string, so the two stay distinguishable.
inline std::string name(const SlicePtr& s)
{
    return s ? s->name().toStdString() : std::string("none");
}

using Log = std::vector<std::string>;

// Only notifications reach the log. The questions canSelectSlice, handlesForSlice and endLimit are
// answered silently, so how often they are asked does not alter an expected log.
class RecordingDelegate : public SliceEditorDelegate {
public:
    Log log;
    // While this is empty every slice may be selected; an empty handles function likewise grants
    // all handles.
    std::function<bool(const SlicePtr&)> allow;
    std::function<Slice::HandleSet(const SlicePtr&)> handles;
    std::optional<double> limit;
    // Counts over the delegate's whole life; take() does not reset it.
    int removed = 0;

    bool canSelectSlice(SliceEditor&, const SlicePtr& s) override
    {
        return allow ? allow(s) : true;
    }
    void sliceSelected(SliceEditor&, const SlicePtr& s) override
    {
        log.push_back("selected " + name(s));
    }
    void sliceWillBeDeselected(SliceEditor&, const SlicePtr& s) override
    {
        log.push_back("willDeselect " + name(s));
    }
    void sliceDeselected(SliceEditor&, const SlicePtr& s) override
    {
        log.push_back("deselected " + name(s));
    }
    void selectedSliceChanged(SliceEditor& e) override
    {
        // The name comes from the editor at the time of the call, so the entry shows which
        // selection was already in place when the notification arrived.
        log.push_back("selectedChanged " + name(e.selectedSlice()));
    }
    void focusedSliceChanged(SliceEditor&, const SlicePtr& s) override
    {
        log.push_back("focus " + name(s));
    }
    void frameFocusChanged(SliceEditor&, std::optional<double> degrees) override
    {
        // One decimal is always written: 90 degrees logs as "frame 90.0".
        log.push_back(degrees ? QStringLiteral("frame %1").arg(*degrees, 0, 'f', 1).toStdString()
                              : std::string("frame none"));
    }
    Slice::HandleSet handlesForSlice(SliceEditor&, const SlicePtr& s) override
    {
        return handles ? handles(s) : Slice::HandleSet::all();
    }
    std::optional<double> endLimit(SliceEditor&) override { return limit; }
    void sliceDragBegan(SliceEditor&, const SlicePtr& s) override
    {
        log.push_back("dragBegan " + name(s));
    }
    void sliceDragEnded(SliceEditor&, const SlicePtr& s) override
    {
        log.push_back("dragEnded " + name(s));
    }
    void sliceRemoved(SliceEditor&, const SlicePtr& s) override
    {
        ++removed;
        log.push_back("removed " + name(s));
    }

    // Returns the entries since the previous take() and empties the log, so each step of a test
    // can be checked by itself.
    Log take()
    {
        Log out = log;
        log.clear();
        return out;
    }
};

} // namespace slicetest
