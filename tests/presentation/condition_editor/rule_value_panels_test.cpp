// The value panels of the condition editor and the attributes panel of the action editor: how
// each reads a stored value and what it reports for each control.
#include "presentation/condition_editor/content_keyword_panel_state.h"
#include "presentation/action_editor/file_attributes_action_panel_state.h"
#include "presentation/condition_editor/file_attributes_panel_state.h"
#include "presentation/condition_editor/size_input_panel_state.h"
#include "presentation/condition_editor/time_input_panel_state.h"

#include <QSignalSpy>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// The reports of one panel, each handed back as its owner does.
template <typename Panel> struct PanelHost {
    Panel panel;
    QStringList reports;

    // The value is set before the signal is connected, so reports holds only what an edit causes.
    // Handing each report back through setValue is the real test: a panel has to recognise its own
    // value coming home and not rebuild the box the user is typing in.
    explicit PanelHost(const QString &value) {
        panel.setValue(value);
        QObject::connect(&panel, &Panel::valueReported, [this](const QString &value) {
            reports.append(value);
            panel.setValue(value);
        });
    }
    // A marker for "nothing reported" is needed because an empty string is a value that some
    // panels do report.
    QString last() const { return reports.isEmpty() ? QStringLiteral("<none>") : reports.last(); }
};

// A preset's shown text and its value can differ: "0B" is shown for the value "0".
QVariantMap preset(const QString &display, const QString &value) {
    return {{"display", display}, {"value", value}};
}

TEST(SizeInputPanel, ReadsStoredValues) {
    struct Case {
        const char *value, *number, *unit;
    };
    // Case and a blank before the unit do not matter. Units are powers of 1024, so 3145728 is 3 ×
    // 1024 × 1024 and shows as 3 MB, while 1536B is 1.5 KB and rounds to 2. TB has no chip either,
    // so 2TB becomes 2048 GB. Text that cannot be read falls back to 0 MB.
    const Case cases[] = {
        {"", "0", "MB"},        {"10MB", "10", "MB"},    {"2 gb", "2", "GB"},     {"7kb", "7", "KB"},
        // Without a chip's unit: the largest unit holding it whole, else KB rounded.
        {"1024", "1", "KB"},    {"0", "0", "MB"},        {"3145728", "3", "MB"},  {"1536B", "2", "KB"},
        {"2TB", "2048", "GB"},  {"abc", "0", "MB"},      {"12 parsecs", "0", "MB"},
    };
    for (const Case &c : cases) {
        SizeInputPanelState panel;
        panel.setValue(c.value);
        EXPECT_EQ(panel.numberText(), c.number) << c.value;
        EXPECT_EQ(panel.unit(), c.unit) << c.value;
    }
}

TEST(SizeInputPanel, EditsReportTheNumberWithTheUnitAndKeepWhatWasTyped) {
    // "1024" is shown as 1 KB, and opening the panel must not rewrite it as "1KB". The unit worked
    // out for display is then the one the first edit uses.
    PanelHost<SizeInputPanelState> host("1024");
    EXPECT_TRUE(host.reports.isEmpty()) << "a stored value stays as it is until edited";
    host.panel.editNumber("25");
    EXPECT_EQ(host.last(), "25KB");
    // An empty or unreadable number is reported as 0. That "0KB" comes back through setValue, and
    // the box must not turn it into a visible 0 while the user is between two numbers.
    host.panel.editNumber("");
    EXPECT_EQ(host.last(), "0KB");
    EXPECT_EQ(host.panel.numberText(), "") << "the box keeps its cleared text";
    host.panel.editNumber("x9");
    EXPECT_EQ(host.last(), "0KB");
    host.panel.editNumber("4");
    host.panel.pickUnit("GB");
    EXPECT_EQ(host.last(), "4GB");
    // Six reports: four number edits and two unit picks, the second for a unit that was already
    // chosen.
    host.panel.pickUnit("GB");
    EXPECT_EQ(host.reports.size(), 6) << "the chosen unit reports again";
    EXPECT_EQ(host.panel.unit(), "GB");
}

TEST(SizeInputPanel, APresetReportsItsValueCommitsAndShowsIt) {
    PanelHost<SizeInputPanelState> host("");
    host.panel.setPresets({preset("0B", "0"), preset("10MB", "10MB")});
    QSignalSpy commits(&host.panel, &SizeInputPanelState::commitRequested);
    // A preset both reports and asks for a commit, where typing only reports. The panel shows 10
    // and MB after the report has come back to it.
    host.panel.pickPreset(1);
    EXPECT_EQ(host.last(), "10MB");
    EXPECT_EQ(commits.size(), 1);
    EXPECT_EQ(host.panel.numberText(), "10");
    EXPECT_EQ(host.panel.unit(), "MB");
    // Only indexes 0 and 1 exist. One past the end is ignored rather than read out of the list.
    host.panel.pickPreset(5);
    EXPECT_EQ(commits.size(), 1);
}

TEST(TimeInputPanel, ModesFromTheValueAndTheTabs) {
    struct Case {
        const char *value;
        bool relative;
    };
    // Only a plain whole number is taken as a count of days. "7 days" and the empty text open as a
    // date, and text() gives back each value unchanged, even one that fits neither form.
    for (const Case &c : {Case{"", false}, Case{"2026-04-01", false}, Case{"30", true}, Case{"7 days", false}}) {
        TimeInputPanelState panel;
        panel.setValue(c.value);
        EXPECT_EQ(panel.isRelative(), c.relative) << c.value;
        EXPECT_EQ(panel.text(), c.value);
    }
    PanelHost<TimeInputPanelState> host("");
    host.panel.pickSpecificDate(QDate(2026, 4, 1));
    EXPECT_TRUE(host.reports.isEmpty()) << "the current mode's tab does nothing";
    // Changing the mode must replace the value, since a date makes no sense as a number of days.
    // The relative tab starts at 7. The date tab writes the date passed in as year-month-day, so
    // the result does not depend on today.
    host.panel.pickRelative();
    EXPECT_EQ(host.last(), "7");
    EXPECT_TRUE(host.panel.isRelative());
    EXPECT_EQ(host.panel.text(), "7");
    host.panel.pickSpecificDate(QDate(2026, 4, 1));
    EXPECT_EQ(host.last(), "2026-04-01");
    EXPECT_FALSE(host.panel.isRelative());
}

TEST(TimeInputPanel, TypedTextIsReportedAsTypedAndTheModeStays) {
    PanelHost<TimeInputPanelState> host("30");
    // An empty value read afresh means date mode. Here it is the panel's own report coming back,
    // so the days box stays. Otherwise clearing "30" to type another number would swap the control
    // under the cursor.
    host.panel.editText("");
    EXPECT_EQ(host.last(), "");
    EXPECT_TRUE(host.panel.isRelative()) << "an emptied days box stays a days box";
    host.panel.editText("3x");
    EXPECT_EQ(host.last(), "3x");
    EXPECT_TRUE(host.panel.isRelative());
    // This text differs from the last report, so it comes from outside and the mode is worked out
    // again.
    host.panel.setValue("2025-01-01");
    EXPECT_FALSE(host.panel.isRelative()) << "another value is read afresh";
}

TEST(TimeInputPanel, OperatorLabels) {
    // Stored rules may name an operator in English or in Chinese, and both give the same label
    // key. An operator outside this set is returned as it came.
    const std::pair<const char *, const char *> cases[] = {
        {"before", "opBefore"}, {"早于", "opBefore"}, {"after", "opAfter"},     {"晚于", "opAfter"},
        {"equals", "opEquals"}, {"等于", "opEquals"}, {"notEquals", "opNotEquals"}, {"不等于", "opNotEquals"},
        {"greaterThan", "greaterThan"},
    };
    for (const auto &[op, label] : cases) {
        EXPECT_EQ(TimeInputPanelState::operatorLabel(op), label) << op;
    }
}

TEST(ContentKeywordPanel, ReadsKeywordsAndKeepsTheAllMark) {
    // Keywords are trimmed and the empty piece between the two commas is dropped. The mark is kept
    // aside from the list, so it never shows up as part of the first keyword.
    PanelHost<ContentKeywordPanelState> host("[ALL]a, b,,c ");
    EXPECT_EQ(host.panel.keywords(), (QStringList{"a", "b", "c"}));
    host.panel.removeKeyword(1);
    EXPECT_EQ(host.last(), "[ALL]a,c");
    // The list closes up after each removal, so index 0 is first "a" and then "c". Removing the
    // last keyword also drops the mark, since a mark alone would stand for no condition.
    host.panel.removeKeyword(0);
    host.panel.removeKeyword(0);
    EXPECT_EQ(host.last(), "") << "no keyword left: no mark either";

    PanelHost<ContentKeywordPanelState> plain("x");
    plain.panel.removeKeyword(0);
    EXPECT_EQ(plain.last(), "");
}

TEST(ContentKeywordPanel, AddingSplitsAtCommasAndBlanksUpToFive) {
    PanelHost<ContentKeywordPanelState> host("a,b,c,d");
    host.panel.setInputText("  \t ");
    EXPECT_FALSE(host.panel.canAdd()) << "blank";
    // The comma makes the box more than blank, but splitting it gives no keyword. The add does
    // nothing and leaves the text there to be corrected.
    host.panel.setInputText("  ,\t ");
    host.panel.addKeyword();
    EXPECT_TRUE(host.reports.isEmpty());
    EXPECT_EQ(host.panel.inputText(), "  ,\t ") << "a failed add keeps the box";

    // Four are listed, so there is room for one: "e" is taken, "f" is dropped without a message,
    // and the box is cleared as after a full success.
    host.panel.setInputText("e f");
    EXPECT_TRUE(host.panel.canAdd());
    host.panel.addKeyword();
    EXPECT_EQ(host.last(), "a,b,c,d,e");
    EXPECT_TRUE(host.panel.isFull());
    EXPECT_EQ(host.panel.inputText(), "");
    host.panel.setInputText("g");
    EXPECT_FALSE(host.panel.canAdd());
    // canAdd is false, but addKeyword can still be reached by the Enter key. It reports the same
    // five again and clears the box.
    host.panel.addKeyword();
    EXPECT_EQ(host.reports.size(), 2) << "Enter with five listed still reports";
    EXPECT_EQ(host.last(), "a,b,c,d,e");
    EXPECT_EQ(host.panel.inputText(), "");

    PanelHost<ContentKeywordPanelState> pasted("");
    // A line break separates as well, and runs of separators give no empty keywords.
    pasted.panel.setInputText("x,,y\nz  w");
    pasted.panel.addKeyword();
    EXPECT_EQ(pasted.last(), "x,y,z,w");
}

TEST(FileAttributesPanel, ReadsEachStateLeniently) {
    struct Case {
        const char *value, *readOnly, *hidden;
    };
    // Only a fully empty value means ignore for both. Once there is text, a missing key or an
    // unknown word reads as "false", and letter case is overlooked. In the fourth row the first
    // readOnly counts: "yes" gives "false" although "true" follows.
    const Case cases[] = {
        {"", "ignore", "ignore"},
        {R"({"readOnly":"TRUE","hidden":"ignore"})", "true", "ignore"},
        {R"({"hidden" : "true"})", "false", "true"},
        {R"({"readOnly":"yes","readOnly":"true"})", "false", "false"},
        {"garbage", "false", "false"},
    };
    for (const Case &c : cases) {
        FileAttributesPanelState panel;
        panel.setValue(c.value);
        EXPECT_EQ(panel.readOnly(), c.readOnly) << c.value;
        EXPECT_EQ(panel.hidden(), c.hidden) << c.value;
    }
}

TEST(FileAttributesPanel, TickSwitchAndClearReportTheWholeObject) {
    PanelHost<FileAttributesPanelState> host("");
    // Ticking moves a state from "ignore" to "false", and setRequired then chooses between true
    // and false. Reports are compared as text, so both keys must be present with readOnly first
    // and no blanks.
    host.panel.setChecked("readOnly", true);
    EXPECT_EQ(host.last(), R"({"readOnly":"false","hidden":"ignore"})");
    host.panel.setRequired("readOnly", true);
    EXPECT_EQ(host.last(), R"({"readOnly":"true","hidden":"ignore"})");
    host.panel.setChecked("hidden", true);
    // Unticking goes back to "ignore" and forgets the earlier "true", while the other attribute
    // keeps its state.
    host.panel.setChecked("readOnly", false);
    EXPECT_EQ(host.last(), R"({"readOnly":"ignore","hidden":"false"})");
}

TEST(FileAttributesActionPanel, ModesFromTheValueAndWhatEachTapReports) {
    struct Case {
        const char *value, *readOnly, *hidden;
    };
    // Here an empty mode means that the attribute is left alone, and text that is not JSON gives
    // that too, unlike in the condition panel where it reads as "false". An unknown word such as
    // "flip" is passed through.
    const Case cases[] = {
        {"", "", ""},
        {R"({"readOnly":"add","hidden":"ignore"})", "add", ""},
        {R"({"readOnly":"flip","hidden":"remove"})", "flip", "remove"},
        {"not json", "", ""},
    };
    for (const Case &c : cases) {
        FileAttributesActionPanelState panel;
        panel.setValue(c.value);
        EXPECT_EQ(panel.readOnlyMode(), c.readOnly) << c.value;
        EXPECT_EQ(panel.hiddenMode(), c.hidden) << c.value;
    }
    PanelHost<FileAttributesActionPanelState> host("");
    // A tick starts with "remove", the action panel's counterpart of "false". setMode then works
    // on an attribute that was not ticked first, and unticking writes "ignore".
    host.panel.setChecked("readOnly", true);
    EXPECT_EQ(host.last(), R"({"readOnly":"remove","hidden":"ignore"})");
    host.panel.setMode("hidden", "add");
    EXPECT_EQ(host.last(), R"({"readOnly":"remove","hidden":"add"})");
    host.panel.setChecked("readOnly", false);
    EXPECT_EQ(host.last(), R"({"readOnly":"ignore","hidden":"add"})");
}

} // namespace
