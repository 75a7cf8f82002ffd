/*
 * Checks binders, which join a model value to a control through get, set and update closures, and
 * the adapters that read and write integer tags on Qt combo boxes and actions. The binder tests
 * record what reaches each side, because set may touch only the model and update only the control.
 * The adapter tests also delete the Qt object while its adapter is alive, after which reads must
 * fall back to a default and writes must do nothing.
 */
#include "platform/Binder.h"

#include "kit/ActionTagHolder.h"
#include "kit/ComboBoxTagProvider.h"

#include <QAction>
#include <QComboBox>

#include <gtest/gtest.h>

#include <vector>

namespace {
// A model value and a control that shows it, each recording what reached it.
struct Model {
    // Differs from the control's initial 0, so a test can tell whether an update arrived.
    int value = 7;
    std::vector<int> written;
};
struct Control {
    int shown = 0;
    std::vector<int> updates;
};

// The closures hold references, so the model and the control must outlive the binder and all its
// copies.
RequiredBinder<int> makeBinder(Model& model, Control& control)
{
    return RequiredBinder<int>([&model] { return model.value; },
        [&model](const int& v) {
            model.value = v;
            model.written.push_back(v);
        },
        [&control](const int& v) {
            control.shown = v;
            control.updates.push_back(v);
        });
}
} // namespace

TEST(RequiredBinder, UpdateOfGetShowsTheModelValue)
{
    Model model;
    Control control;
    const auto binder = makeBinder(model, control);
    binder.update(binder.get());
    EXPECT_EQ(control.shown, 7);
    // Neither reading nor updating may write back to the model.
    EXPECT_TRUE(model.written.empty());
}

TEST(RequiredBinder, SetWritesTheModelWithoutUpdatingTheControl)
{
    Model model;
    Control control;
    const auto binder = makeBinder(model, control);
    binder.set(3);
    EXPECT_EQ(model.value, 3);
    EXPECT_EQ(binder.get(), 3);
    EXPECT_TRUE(control.updates.empty());
}

TEST(RequiredBinder, ResetPutsTheValueIntoBothSides)
{
    Model model;
    Control control;
    const auto binder = makeBinder(model, control);
    // The caller makes both calls itself. One entry on each side shows that neither call triggers
    // the other, which would record 50 twice.
    binder.update(50);
    binder.set(50);
    // Braces make a vector with the single element 50, not one of 50 elements.
    EXPECT_EQ(control.updates, std::vector<int> { 50 });
    EXPECT_EQ(model.written, std::vector<int> { 50 });
}

TEST(RequiredBinder, CopiesShareTheCapturedState)
{
    int calls = 0;
    // The counter lives inside the get closure. Had the copy its own closure, its first get()
    // would return 1; the sequence 1, 2, 3 across both binders shows that they share one.
    RequiredBinder<int> original(
        [n = 0]() mutable { return ++n; }, [&calls](const int&) { ++calls; }, [](const int&) {});
    const RequiredBinder<int> copy = original;
    EXPECT_EQ(original.get(), 1);
    EXPECT_EQ(copy.get(), 2);
    EXPECT_EQ(original.get(), 3);
    copy.set(0);
    EXPECT_EQ(calls, 1);
}

TEST(RequiredBinder, AnOwnerCanDropAndRemakeItsBinder)
{
    Model model;
    Control control;
    std::optional<RequiredBinder<int>> field;
    field = makeBinder(model, control);
    field->update(field->get());
    field.reset();
    EXPECT_FALSE(field.has_value());
    // The value lives in the model, not in the binder, so the new binder still reads 7.
    field = makeBinder(model, control);
    EXPECT_EQ(field->get(), 7);
}

TEST(Binder, PassesAbsenceThroughSetAndUpdate)
{
    std::optional<QString> sound = QStringLiteral("Temple");
    std::vector<std::optional<QString>> shown;
    const Binder<QString> binder([&] { return sound; },
        [&](const std::optional<QString>& v) { sound = v; },
        [&](const std::optional<QString>& v) { shown.push_back(v); });
    binder.set(std::nullopt);
    EXPECT_EQ(sound, std::nullopt);
    EXPECT_EQ(binder.get(), std::nullopt);
    binder.update(binder.get());
    // Just the explicit update counts; the set(nullopt) before it must not have reached the
    // control.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::nullopt);
    binder.set(QStringLiteral("Coin"));
    EXPECT_EQ(binder.get(), QStringLiteral("Coin"));
}

// Each call leaves out a different closure. The constructor itself must abort, so a missing
// closure is found where the binder is made and not at its first use.
TEST(BinderDeathTest, AMissingClosureIsABrokenContract)
{
    EXPECT_DEATH(RequiredBinder<int>(
                     nullptr, [](const int&) {}, [](const int&) {}),
        "binder without get, set or update closure");
    EXPECT_DEATH(RequiredBinder<int>([] { return 0; }, nullptr, [](const int&) {}),
        "binder without get, set or update closure");
    EXPECT_DEATH(
        Binder<int>([] { return std::optional<int>(); }, [](const std::optional<int>&) {}, nullptr),
        "binder without get, set or update closure");
}

// The tag protocols over plain Qt controls.

TEST(ComboBoxTagProvider, ReadsAndSelectsByTag)
{
    QComboBox combo;
    ComboBoxTagProvider::addItem(&combo, QStringLiteral("All"), 1);
    ComboBoxTagProvider::addItem(&combo, QStringLiteral("In Progress"), 2);
    ComboBoxTagProvider::addItem(&combo, QStringLiteral("Completed"), 3);
    ComboBoxTagProvider provider(&combo);
    SelectionTagProvider& tags = provider;

    // No item was selected explicitly: Qt makes the first item added to an empty combo box
    // current.
    EXPECT_EQ(tags.selectedTag(), 1);
    EXPECT_TRUE(tags.selectItemWithTag(3));
    // Tag 3 sits at index 2, so the lookup goes by tag and not by position.
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(tags.selectedTag(), 3);
}

TEST(ComboBoxTagProvider, AnUnknownTagSelectsNothingAndChangesNothing)
{
    QComboBox combo;
    ComboBoxTagProvider::addItem(&combo, QStringLiteral("One"), 10);
    ComboBoxTagProvider::addItem(&combo, QStringLiteral("Two"), 20);
    combo.setCurrentIndex(1);
    ComboBoxTagProvider provider(&combo);
    EXPECT_FALSE(provider.selectItemWithTag(30));
    // The old selection must survive a failed lookup; it is neither cleared nor moved.
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(provider.selectedTag(), 20);
}

TEST(ComboBoxTagProvider, NoSelectionOrNoControlReadsMinusOne)
{
    // On the heap so that it can be deleted while the provider still exists.
    auto* combo = new QComboBox;
    ComboBoxTagProvider provider(combo);
    EXPECT_EQ(provider.selectedTag(), -1);
    ComboBoxTagProvider::addItem(combo, QStringLiteral("One"), 4);
    // Adding the first item made it current, so the selection has to be cleared again to test a
    // filled box without one.
    combo->setCurrentIndex(-1);
    EXPECT_EQ(provider.selectedTag(), -1);
    // From here on the provider has no control: reading gives -1, and selecting fails even for tag
    // 4, which the box contained.
    delete combo;
    EXPECT_EQ(provider.selectedTag(), -1);
    EXPECT_FALSE(provider.selectItemWithTag(4));
}

TEST(ActionTagHolder, TagIsTheActionsData)
{
    auto* action = new QAction(QStringLiteral("Help"));
    ActionTagHolder holder(action);
    TagHolder& tagged = holder;
    // An action without data reads as 0, the same as one tagged 0 or one already deleted, so 0
    // cannot tell these apart.
    EXPECT_EQ(tagged.tag(), 0);
    tagged.setTag(5);
    EXPECT_EQ(tagged.tag(), 5);
    EXPECT_EQ(action->data().toInt(), 5);
    delete action;
    EXPECT_EQ(tagged.tag(), 0);
    // Nothing is left to check afterwards; the test passes if writing a tag without an action does
    // not crash.
    tagged.setTag(6);
}
