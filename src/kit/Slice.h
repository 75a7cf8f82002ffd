#pragma once

#include "kit/SliceColors.h"
#include "kit/SliceGradient.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

// One angular piece of a SliceEditor's crown ring: from `start` to `end` degrees clockwise from
// 12 o'clock (0 <= start <= end <= 360), drawn as an annular sector with a round handle at each
// end of its outer arc. Slices have identity: the editor finds them by pointer, never by value.
//
// The outline is cached for one circle rectangle and ring thickness. Whoever moves `start` or
// `end` drops the cache (dropCachedPath) in the same step; the slice does not notice by itself.
// All geometry is in unflipped coordinates (y up).
class Slice {
public:
    enum class Handle { start, end };

    // A set of handles (the delegate's answer to which handles a slice shows).
    class HandleSet {
    public:
        constexpr HandleSet() = default;
        constexpr HandleSet(std::initializer_list<Handle> handles)
        {
            for (Handle h : handles)
                insert(h);
        }
        static constexpr HandleSet all() { return { Handle::start, Handle::end }; }
        constexpr void insert(Handle h) { m_bits |= bit(h); }
        constexpr void remove(Handle h) { m_bits &= ~bit(h); }
        constexpr bool contains(Handle h) const { return (m_bits & bit(h)) != 0; }
        constexpr bool isEmpty() const { return m_bits == 0; }
        constexpr bool operator==(const HandleSet&) const = default;

    private:
        static constexpr unsigned bit(Handle h) { return h == Handle::start ? 1u : 2u; }
        unsigned m_bits = 0;
    };

    // The circles of the two handles.
    struct Handles {
        QPainterPath start;
        QPainterPath end;
        const QPainterPath& path(Handle h) const { return h == Handle::start ? start : end; }
    };

    struct Bezier {
        QPainterPath body;
        Handles handles;
    };

    using Pattern = std::function<QPainterPath(const QRectF&)>;

    static constexpr double handleDiameter = 10.0;
    static constexpr double handleLineWidth = 1.5;
    static constexpr double selectedLineWidth = 2.0;

    explicit Slice(double start = 0, double end = 360,
        const QColor& color = SliceColors::systemRed(), const QString& name = {});
    virtual ~Slice();
    Slice(const Slice&) = delete;
    Slice& operator=(const Slice&) = delete;

    double start() const { return m_start; }
    void setStart(double start) { m_start = start; }
    double end() const { return m_end; }
    void setEnd(double end) { m_end = end; }
    // Both ends at once, dropping the cached outline.
    void setRange(double start, double end);
    double length() const { return m_end - m_start; }

    // Smallest and largest length (degrees) a handle drag may leave.
    double minimumValue() const { return m_minimumValue; }
    void setMinimumValue(double value) { m_minimumValue = value; }
    double maximumValue() const { return m_maximumValue; }
    void setMaximumValue(double value) { m_maximumValue = value; }

    // Set and cleared by the editor only.
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isFocused() const { return m_focused; }
    void setFocused(bool focused) { m_focused = focused; }

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The owner's model object (the day dial keeps a std::shared_ptr to the session here).
    const std::any& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::any object) { m_representedObject = std::move(object); }
    template <class T> const T* representedAs() const
    {
        return std::any_cast<T>(&m_representedObject);
    }

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    // Read through these accessors everywhere, so a subclass can make the fill move.
    virtual std::optional<SliceGradient> gradient() const { return m_gradient; }
    virtual void setGradient(std::optional<SliceGradient> gradient)
    {
        m_gradient = std::move(gradient);
    }
    GradientStyle gradientStyle() const { return m_gradientStyle; }
    void setGradientStyle(GradientStyle style) { m_gradientStyle = style; }
    virtual double gradientAngle() const { return m_gradientAngle; }
    void setGradientAngle(double angle) { m_gradientAngle = angle; }
    // Makes a clip path for the slice's fill from the body's bounds grown by 5.
    const Pattern& pattern() const { return m_pattern; }
    void setPattern(Pattern pattern) { m_pattern = std::move(pattern); }

    // The outline last built, for cachedBounds and cachedThickness.
    const std::shared_ptr<const Bezier>& cachedPath() const { return m_cachedPath; }
    void setCachedPath(std::shared_ptr<const Bezier> path) { m_cachedPath = std::move(path); }
    void dropCachedPath() { m_cachedPath.reset(); }
    const QRectF& cachedBounds() const { return m_cachedBounds; }
    double cachedThickness() const { return m_cachedThickness; }

    // The cached outline when it was built for exactly this rectangle and thickness, otherwise
    // a new one, which becomes the cache.
    std::shared_ptr<const Bezier> bezier(const QRectF& circleRect, double thickness);
    // Always builds; leaves the cache alone.
    virtual Bezier makeBezier(const QRectF& circleRect, double thickness) const;

    // Draws with the geometry of the last bezier() call: fill (colour, or gradient through a
    // body clip), the selection outline, then the given handles (the focused one yellow).
    virtual void draw(QPainter& painter, HandleSet handles, std::optional<Handle> focusedHandle,
        const std::optional<QTransform>& transform = std::nullopt);

    // The body, without handles, rendered into an image the size of its bounds (y down, as
    // images are); null before the first outline.
    QImage image(double devicePixelRatio = 1.0);

private:
    double m_start;
    double m_end;
    double m_minimumValue = 0;
    double m_maximumValue = 360;
    bool m_selected = false;
    bool m_focused = false;
    QString m_name;
    QString m_identifier;
    int m_tag = 0;
    std::any m_representedObject;
    QColor m_color;
    std::optional<SliceGradient> m_gradient;
    GradientStyle m_gradientStyle = GradientStyle::radial;
    double m_gradientAngle = 90;
    Pattern m_pattern;
    std::shared_ptr<const Bezier> m_cachedPath;
    QRectF m_cachedBounds;
    double m_cachedThickness = 50;
};

using SlicePtr = std::shared_ptr<Slice>;
