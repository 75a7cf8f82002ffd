#pragma once

#include "kit/GradientFill.h"
#include "kit/Slice.h"
#include "kit/SliceEditorAnimationSteps.h"
#include "kit/SliceEditorDelegate.h"
#include "kit/SliceEditorGeometry.h"
#include "kit/SliceEditorHost.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class Timer;

// A mouse event as the editor sees it: the position in widget coordinates (y down), as the
// widget received it. Clients get it back with their click reports.
struct SliceMouseEvent {
    QPointF position;
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int clickCount = 1;
};

// What the editor needs of the widget that shows it.
class SliceEditorSurface {
public:
    virtual ~SliceEditorSurface() = default;
    virtual void sliceEditorNeedsDisplay() = 0;
    virtual void sliceEditorToolTipChanged(const QString& toolTip) = 0;
    virtual void sliceEditorEditableChanged(bool editable) = 0;
};

// The circular slice editor without its widget: a 24-hour clock face with a crown ring on which
// angular slices lie; selection and hover, mouse and keyboard editing, drawing, and animated
// adding, removing and re-ranging of slices. SliceEditorView shows it on screen; tests drive it
// directly and paint it into images.
//
// Geometry is in unflipped view coordinates (y up, origin at the bottom left of the bounds);
// events come in widget coordinates and points handed to clients go back to them. Animations run
// on RunLoop::main(), so the editor must be owned by a std::shared_ptr (make it with
// std::make_shared); their callbacks hold it weakly.
class SliceEditor : public std::enable_shared_from_this<SliceEditor> {
public:
    using Quadrant = SliceEditorGeometry::Quadrant;
    using DragDirection = SliceEditorGeometry::DragDirection;
    using Handle = Slice::Handle;
    // Draws the clock face into the rectangle inside the ring; the painter is set up for
    // unflipped coordinates.
    using Ticks = std::function<void(QPainter&, const QRectF&)>;
    using Completion = std::function<void(const SlicePtr&)>;
    struct BoundedSlice {
        SlicePtr slice;
        QRectF bounds;
    };

    SliceEditor();
    virtual ~SliceEditor();
    SliceEditor(const SliceEditor&) = delete;
    SliceEditor& operator=(const SliceEditor&) = delete;

    // --- Geometry -------------------------------------------------------------------------
    // The view's size; painting also sets it to the size painted.
    void setSize(const QSizeF& size);
    QSizeF size() const { return m_size; }
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_size); }
    QRectF dialRect() const { return SliceEditorGeometry::dialRect(bounds()); }
    QPointF dialCentre() const { return SliceEditorGeometry::centre(dialRect()); }
    double angleOfPoint(const QPointF& point) const;
    QPointF toUnflipped(const QPointF& widgetPoint) const;
    QPointF toWidget(const QPointF& unflippedPoint) const;

    // --- Fields ---------------------------------------------------------------------------
    SliceEditorDelegate* delegate() const;
    void setDelegate(SliceEditorDelegate* delegate);
    // The control hosting the editor as its progress ring (weak).
    SliceEditorHost* tavrinButton() const;
    void setTavrinButton(SliceEditorHost* host);

    // Degrees kept free between neighbours when a handle is dragged.
    double sliceGap() const { return m_sliceGap; }
    void setSliceGap(double gap) { m_sliceGap = gap; }

    // Their order is the order of navigation and hover and settles ties.
    const std::vector<SlicePtr>& slices() const { return m_slices; }
    void setSlices(std::vector<SlicePtr> slices);
    bool containsSlice(const SlicePtr& slice) const;

    // Width of the crown ring; read through this overridable accessor everywhere.
    virtual double thickness() const { return m_thickness; }
    virtual void setThickness(double thickness);

    const std::optional<QColor>& crownColor() const { return m_crownColor; }
    void setCrownColor(std::optional<QColor> color);
    const std::optional<SliceGradient>& crownGradient() const { return m_crownGradient; }
    void setCrownGradient(std::optional<SliceGradient> gradient);
    GradientStyle crownGradientStyle() const { return m_crownGradientStyle; }
    void setCrownGradientStyle(GradientStyle style);
    bool drawCrownInnerCircle() const { return m_drawCrownInnerCircle; }
    void setDrawCrownInnerCircle(bool draw);
    const std::optional<QColor>& foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(std::optional<QColor> color);
    const std::optional<QColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<QColor> color);
    // A null image is none. Drawn at its own size in the middle of the disc.
    const QImage& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage& image);
    const std::optional<QColor>& backgroundImageTint() const { return m_backgroundImageTint; }
    void setBackgroundImageTint(std::optional<QColor> tint)
    {
        m_backgroundImageTint = std::move(tint);
    }
    const Ticks& ticks() const { return m_ticks; }
    void setTicks(Ticks ticks) { m_ticks = std::move(ticks); }

    // Hover tracking, mouse-down handling and keyboard focus.
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool acceptsFirstResponder() const { return m_editable; }

    // Client callbacks, called directly.
    // After every handle-drag step.
    std::function<void(const SlicePtr&)> sliceChanged;
    // At mouse-down over a slice or the empty crown, and again at mouse-up over a slice.
    std::function<void(const SlicePtr&, double degrees, const SliceMouseEvent&)>
        clickedSliceAtDegreesWithEvent;
    // At a right-button press or a Control-press; the point is in widget coordinates.
    std::function<void(const SlicePtr&, const QPointF& point, double degrees)>
        controlClickedSliceInPointAtDegrees;

    // Hover state.
    std::optional<double> frameFocusDegrees() const { return m_frameFocusDegrees; }
    std::optional<Handle> focusedHandle() const { return m_focusedHandle; }
    // The ring of the last drawing, for hit tests.
    const std::optional<QPainterPath>& crownPath() const { return m_crownPath; }

    // Gesture state.
    const std::optional<std::vector<BoundedSlice>>& sortedboundedSlices() const
    {
        return m_sortedboundedSlices;
    }
    void clearSortedboundedSlices() { m_sortedboundedSlices.reset(); }
    const DragDirection& cachedDragDirection() const { return m_cachedDragDirection; }
    std::optional<QPointF> mouseDownPoint() const { return m_mouseDownPoint; }
    std::optional<QRectF> selectionRect() const { return m_selectionRect; }
    bool draggingHandle() const { return m_draggingHandle; }

    // The tooltip of the view (the delegate sets it on hover; the editor clears it when the
    // pointer leaves the ring or a slice).
    const QString& toolTip() const { return m_toolTip; }
    void setToolTip(const QString& toolTip);

    // --- Selection and hover ----------------------------------------------------------------
    SlicePtr selectedSlice() const;
    virtual void setSelectedSlice(const SlicePtr& slice);
    SlicePtr focusedSlice() const;
    virtual void setFocusedSlice(const SlicePtr& slice);
    SlicePtr firstSelectableSlice();
    SlicePtr lastSelectableSlice();
    SlicePtr previousSelectableSlice();
    SlicePtr nextSelectableSlice();
    bool canSelect(const SlicePtr& slice);
    // Marks one slice selected if the delegate allows; clears no other selection.
    bool select(const SlicePtr& slice);
    // The hover update for a point in unflipped coordinates.
    virtual void updateFocus(const QPointF& point);
    // Focuses the first selectable slice the rectangle meets, in rubber-band order.
    virtual void updateRubberBand(const QRectF& rect);
    // The largest end the slice's end handle may be dragged to.
    virtual double maximumEnd(const SlicePtr& slice);

    // --- Input (widget coordinates) ---------------------------------------------------------
    void mouseMoved(const SliceMouseEvent& event);
    virtual void mouseDown(const SliceMouseEvent& event);
    virtual void rightMouseDown(const SliceMouseEvent& event);
    virtual void mouseDragged(const SliceMouseEvent& event);
    virtual void mouseUp(const SliceMouseEvent& event);
    // A Qt::Key; returns false when the key is not the editor's (pass it on).
    virtual bool keyDown(int key);

    // --- Adding, removing, re-ranging -------------------------------------------------------
    virtual void addSlice(const SlicePtr& slice, bool animated, Completion completion = {});
    virtual void removeSlice(const SlicePtr& slice, bool animated);
    virtual void setSliceRange(const SlicePtr& slice, bool animated, double start, double end);
    // Ends every running animation at once, as it would have ended (adds complete, removals
    // take their slice out and tell the delegate), for an editor that is going away.
    void finishAnimations();
    bool hasAnimations() const { return !m_animations.empty(); }

    // --- Drawing ----------------------------------------------------------------------------
    // Draws the whole editor for a view of `size` with the painter in widget coordinates.
    virtual void paint(QPainter& painter, const QSizeF& size);
    // An editor redrawn on its own many times a second (the pulsing ring) fills a linear crown
    // and its plain linear slices from cached gradient pictures (GradientFill): no worker
    // thread wakes for its frames. Off by default.
    bool fillsFromGradientPictures() const { return m_fillsFromGradientPictures; }
    void setFillsFromGradientPictures(bool on) { m_fillsFromGradientPictures = on; }
    void setNeedsDisplay();
    // How often the editor asked to be redrawn (tests read it).
    int displayRequests() const { return m_displayRequests; }

    // --- Visibility -------------------------------------------------------------------------
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    void setSurface(SliceEditorSurface* surface) { m_surface = surface; }

    // The six sample slices of a freshly placed editor: Red, Orange, Purple, Light Blue, Green,
    // Blue.
    static std::vector<SlicePtr> sampleSlices();
    void prepareForInterfaceBuilder() { setSlices(sampleSlices()); }

protected:
    // Called when the view is shown or hidden (a pulsing subclass stops its frames).
    virtual void shownChanged(bool shown) { (void)shown; }
    // The ring width a drawing uses on a device of that pixel ratio: thickness().
    virtual double paintedThickness(double devicePixelRatio) const
    {
        (void)devicePixelRatio;
        return thickness();
    }

private:
    struct Picture {
        QImage image;
        QPointF centre; // unflipped
        double scale = 1;
        double alpha = 1;
    };
    enum class Phase { zoom, grow, shrink, fade, move };
    struct Animation {
        Phase phase = Phase::move;
        SlicePtr slice;
        SliceEditorAnimationSteps::Range target;
        Completion completion;
        std::shared_ptr<Timer> timer;
        double phaseStart = 0;
        Picture picture;
        bool hasPicture = false;
    };

    void slicesChanged();
    void clearToolTip();
    // No slice and no frame hovered any more (the delegate hears of a frame focus that ends).
    void endHover();
    void eraseSlice(const SlicePtr& slice);
    void buildSortedboundedSlices(const DragDirection& direction);
    void paintBackgroundImage(QPainter& painter, const QPainterPath& disc);
    const QPainterPath& ringPath(const QRectF& dial, double thickness, double outerRadius);
    int startAnimation(Animation animation);
    std::shared_ptr<Timer> makeTimer(int id, double interval);
    void animationTick(int id);
    void tickZoom(int id, Animation& animation);
    void tickGrow(int id, Animation& animation);
    void tickShrink(int id, Animation& animation);
    void tickFade(int id, Animation& animation);
    void tickMove(int id, Animation& animation);
    Picture pictureOf(const SlicePtr& slice);
    void stopAnimation(int id);
    void cancelMoves(const SlicePtr& slice);
    void completeAdd(Animation& animation);

    SliceEditorSurface* m_surface = nullptr;
    QSizeF m_size;
    std::weak_ptr<SliceEditorDelegate*> m_delegate;
    std::weak_ptr<SliceEditorHost*> m_host;
    double m_sliceGap = 0.01;
    std::vector<SlicePtr> m_slices;
    double m_thickness = 50;
    std::optional<QColor> m_crownColor;
    std::optional<SliceGradient> m_crownGradient;
    GradientStyle m_crownGradientStyle = GradientStyle::radial;
    bool m_drawCrownInnerCircle = false;
    std::optional<QColor> m_foregroundColor;
    std::optional<QColor> m_backgroundColor;
    QImage m_backgroundImage;
    std::optional<QColor> m_backgroundImageTint;
    Ticks m_ticks;
    bool m_editable = true;
    std::optional<double> m_frameFocusDegrees;
    std::optional<Handle> m_focusedHandle;
    std::optional<QPainterPath> m_crownPath;
    std::optional<std::vector<BoundedSlice>> m_sortedboundedSlices;
    DragDirection m_cachedDragDirection
        = DragDirection::make(QRectF(), QPointF(), Quadrant::upperHalf);
    std::optional<QPointF> m_mouseDownPoint;
    std::optional<QRectF> m_selectionRect;
    bool m_draggingHandle = false;
    QString m_toolTip;
    int m_displayRequests = 0;
    bool m_shown = true;

    std::map<int, Animation> m_animations;
    int m_nextAnimationId = 1;

    // Ring of the last drawing, kept for its key.
    struct RingKey {
        QRectF dial;
        double thickness = -1;
        double outerRadius = -1;
    } m_ringKey;

    // Each slice's picture at device resolution, made at the second drawing of an unchanged look
    // and reused while nothing that shows in it changes: a hover or an animation then redraws
    // one slice, not all of them.
    struct RasterKey {
        std::shared_ptr<const Slice::Bezier> outline;
        QColor color;
        std::optional<SliceGradient> gradient;
        GradientStyle gradientStyle = GradientStyle::radial;
        double gradientAngle = 0;
        bool selected = false;
        Slice::HandleSet handles;
        std::optional<Handle> focusedHandle;
        qint64 palette = 0;
        double devicePixelRatio = 1;
        double height = 0;
        bool operator==(const RasterKey&) const = default;
    };
    struct Raster {
        std::weak_ptr<Slice> slice;
        RasterKey key;
        QImage image;
        QPoint origin; // widget coordinates
        bool used = false;
    };
    std::map<const Slice*, Raster> m_rasters;
    bool m_fillsFromGradientPictures = false;
    GradientFill m_crownFill;
    struct SliceFill {
        std::weak_ptr<Slice> slice;
        GradientFill fill;
        bool used = false;
        // The wedge of the slice's angles last drawn, and what it was made for.
        QPainterPath wedge;
        QPointF wedgeCentre;
        double wedgeReach = 0;
        double wedgeStart = 0;
        double wedgeSweep = 0;
    };
    std::map<const Slice*, SliceFill> m_sliceFills;
    // Plain slices drawn directly (at their first sight) are filled through masks too: the
    // raster engine would hand each of their gradient fills to its worker threads. Their
    // shapes rarely come back, so few are kept.
    GradientFill m_directFill { 2 };
    bool fillPlainSlice(QPainter& painter, const SlicePtr& slice, const QPainterPath& body);
    // Fills a plain slice (linear gradient, no pattern, no selection, no handles) through its
    // gradient picture; false when it is not plain or the painter cannot take the picture.
    bool fillFromGradientPicture(QPainter& painter, const SlicePtr& slice, const QPainterPath& body,
        const QPainterPath& ring);
    // The slice's picture, or null when it should be drawn directly this time.
    const Raster* raster(const SlicePtr& slice, RasterKey key, const QTransform& flip);
};
