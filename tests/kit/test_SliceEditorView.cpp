// The widget: Qt events in, the editor's behaviour out.
#include "kit/SliceEditorView.h"

#include "SliceTestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace slicetest;

namespace {
// Stands in for the button that hosts the ring. It is on and has a view controller at all times,
// so whether it runs, which a test sets through the field, is what varies. Requests are only
// counted and do not change that state.
class FakeHost : public SliceEditorHost {
public:
    int starts = 0;
    int pauses = 0;
    bool running = false;
    void startOrResume() override { ++starts; }
    bool isOn() const override { return true; }
    bool isRunning() const override { return running; }
    bool hasViewController() const override { return true; }
    void requestPause() override { ++pauses; }
};

// Counts what reaches the parent.
class Parent : public QWidget {
public:
    // Qt passes a mouse or key event that a child ignores on to its parent, so a nonzero count
    // means the view did not accept the event.
    int presses = 0, releases = 0, keys = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Puts a 200 by 200 view inside a counting parent. The parent owns the view and deletes it, which
// is why the view is a plain pointer. It is shown through the parent, so hiding the parent hides
// it too.
class SliceEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = new SliceEditorView(&parent);
        view->setGeometry(0, 0, 200, 200);
        parent.resize(200, 200);
        a = slice(0, 30, QStringLiteral("A"));
        b = slice(60, 90, QStringLiteral("B"));
        view->editor().setSlices({ a, b });
        parent.show();
        // Paint once so the crown exists for hit tests.
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view->editor().paint(painter, QSizeF(200, 200));
    }
    // Gives whole widget pixels, as mouse events carry them. The default radius is the middle of
    // the ring: 89.5 less half the thickness, 25, is 64.5.
    QPoint at(double degrees, double radius = 64.5) const
    {
        return widgetPoint(view->editor(), degrees, radius).toPoint();
    }
    // What a real double click delivers: press, release, double-click, release.
    void doubleClick(const QPoint& p)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, p);
        QTest::mouseRelease(view, Qt::LeftButton, {}, p);
        QTest::mouseDClick(view, Qt::LeftButton, {}, p);
        QTest::mouseRelease(view, Qt::LeftButton, {}, p);
    }

    Parent parent;
    SliceEditorView* view = nullptr;
    SlicePtr a, b;
};
} // namespace

TEST_F(SliceEditorViewTest, ClickSelectsTheSliceUnderThePointer)
{
    QTest::mouseClick(view, Qt::LeftButton, {}, at(75));
    EXPECT_EQ(view->editor().selectedSlice(), b);
    EXPECT_EQ(parent.presses, 0);
    EXPECT_EQ(view->editor().size(), QSizeF(200, 200));
}

// A ring that cannot be edited takes neither keyboard focus nor hover, yet it must accept the
// press: Qt sends the release to the widget that took the press, so an ignored one would carry the
// rest of the click to the parent.
TEST_F(SliceEditorViewTest, NonEditableRingStillReceivesTheReleaseAndTheDoubleClick)
{
    FakeHost host;
    view->editor().setEditable(false);
    view->editor().setTavrinButton(&host);
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(view->hasMouseTracking());
    doubleClick(at(15));
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(parent.presses, 0);
    EXPECT_EQ(parent.releases, 0);
    // The same ring now pauses on a single click, because the host is running. The count of one
    // also shows that the earlier double click requested no pause.
    host.running = true;
    QTest::mouseClick(view, Qt::LeftButton, {}, at(15));
    EXPECT_EQ(host.pauses, 1);
}

// The drag starts from the second press of a double click, which Qt delivers as a double-click
// event and not as a press. Its release must still end the drag, otherwise the delegate would hear
// of a beginning without an end.
TEST_F(SliceEditorViewTest, HandleDragEndedByADoubleClickReleaseIsAnnounced)
{
    RecordingDelegate delegate;
    FakeHost host;
    view->editor().setDelegate(&delegate);
    view->editor().setTavrinButton(&host);
    // Selects A first, before the pointer goes to its end handle.
    QTest::mouseClick(view, Qt::LeftButton, {}, at(15));
    const QPoint handle = at(28.5, 87);
    QTest::mouseMove(view, handle);
    view->editor().mouseMoved(mouseAt(handle)); // hover needs an active window
    ASSERT_EQ(view->editor().focusedHandle(), Slice::Handle::end);
    QTest::mousePress(view, Qt::LeftButton, {}, handle);
    QTest::mouseRelease(view, Qt::LeftButton, {}, handle);
    QTest::mouseDClick(view, Qt::LeftButton, {}, handle);
    // Built by hand because QTest::mouseMove has no argument for held buttons. A move event names
    // no button of its own and lists the left one as held. Right and down is clockwise at this
    // spot, so the slice's end grows past 30.
    QMouseEvent drag(QEvent::MouseMove, QPointF(handle + QPoint(6, 6)),
        view->mapToGlobal(QPointF(handle + QPoint(6, 6))), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    QTest::mouseRelease(view, Qt::LeftButton, {}, handle + QPoint(6, 6));
    EXPECT_GT(a->end(), 30);
    EXPECT_FALSE(view->editor().draggingHandle());
    const Log log = delegate.take();
    // Exactly one pair is expected: the plain press and release before the double click moved
    // nothing and must announce no drag.
    EXPECT_EQ(std::count(log.begin(), log.end(), "dragBegan A"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "dragEnded A"), 1);
    EXPECT_EQ(host.starts, 1);
}

// A key is consumed only if it has an effect. Up with nothing selected takes the first slice and
// Right moves on to B. A second Right finds no further slice, so it reaches the parent, as Delete
// did without a selection.
TEST_F(SliceEditorViewTest, KeysTheEditorDoesNotUseGoToTheParent)
{
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(parent.keys, 1) << "nothing selected";
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->editor().selectedSlice(), a);
    EXPECT_EQ(parent.keys, 1);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->editor().selectedSlice(), b);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(parent.keys, 2) << "nothing after B";
}

TEST_F(SliceEditorViewTest, TooltipAndVisibilityFollowTheEditor)
{
    view->editor().setToolTip(QStringLiteral("hello"));
    EXPECT_EQ(view->toolTip(), QStringLiteral("hello"));
    EXPECT_TRUE(view->editor().isShown());
    parent.hide();
    EXPECT_FALSE(view->editor().isShown());
    parent.show();
    EXPECT_TRUE(view->editor().isShown());
}

// The comparison catches a missing flip between y-up editor points and y-down widget points: 75
// degrees is about 16.7 points above the centre (64.5 times cos 75), so an unflipped result would
// be some 33 points off.
TEST_F(SliceEditorViewTest, RightClickReportsThePointInWidgetCoordinates)
{
    QPointF reported;
    view->editor().controlClickedSliceInPointAtDegrees
        = [&](const SlicePtr&, const QPointF& p, double) { reported = p; };
    QTest::mouseClick(view, Qt::RightButton, {}, at(75));
    EXPECT_EQ(reported, QPointF(at(75)));
}
