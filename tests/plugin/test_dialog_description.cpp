// The host draws the settings dialog from ui/VORK.ui and finds its controls by
// name; a control missing from the X2Form frame silently does nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef VORK_UI_FILE
#error "VORK_UI_FILE must name the dialog description"
#endif

namespace
{
// One element of the dialog description; a widget without a name attribute keeps an empty name.
struct Widget
{
    std::string className;
    std::string name;
    std::vector<std::string> ancestors; // names, outermost first
};

// Reads every <widget> element with its enclosing widgets; enough XML for a
// Designer file, which has no widget tags inside comments or attributes.
std::vector<Widget> readWidgets(const std::string& xml)
{
    std::vector<Widget> widgets;
    // The names of the widgets opened and not yet closed, outermost first. For a frame "X2Form"
    // holding a label "siteName", the label is read while this is {"X2Form"}, which becomes its
    // ancestors.
    std::vector<std::string> open;
    // Group 1 is the slash of a closing tag, group 2 the attributes, group 3 the slash of a
    // self-closing tag. Group 2 matches as little as it can, so that a final slash falls to group
    // 3.
    const std::regex tag(R"(<(/?)widget\b([^>]*?)(/?)>)");
    // The pattern contains a parenthesis followed by a quote, which would end a plain raw string
    // early; hence the delimiter.
    const std::regex attribute(R"re((\w+)="([^"]*)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& match = *it;
        if (match[1] == "/")
        {
            // A closing tag with nothing open is skipped, as pop_back on an empty vector is
            // undefined.
            if (!open.empty())
                open.pop_back();
            continue;
        }
        Widget widget;
        // The iterators of the loop below point into this string, so it has to outlive them.
        const std::string attributes = match[2];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             a != std::sregex_iterator(); ++a)
        {
            if ((*a)[1] == "class")
                widget.className = (*a)[2];
            else if ((*a)[1] == "name")
                widget.name = (*a)[2];
        }
        // Taken before the widget's own name is pushed, so that no widget counts as its own
        // ancestor.
        widget.ancestors = open;
        widgets.push_back(widget);
        // A self-closing widget has no closing tag to take its name off again; pushed, it would
        // become an ancestor of what follows.
        if (match[3] != "/")
            open.push_back(widget.name);
    }
    return widgets;
}

class DialogDescription : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ifstream file(VORK_UI_FILE);
        // A fatal failure here keeps GoogleTest from running the test body, which would otherwise
        // search an empty text.
        ASSERT_TRUE(file) << "cannot read " << VORK_UI_FILE;
        std::stringstream content;
        content << file.rdbuf();
        xml = content.str();
        for (const Widget& widget : readWidgets(xml))
            byName[widget.name] = widget;
    }

    std::string xml;
    // When a name occurs twice the later widget replaces the earlier one, so duplicates can't be
    // seen here.
    std::map<std::string, Widget> byName;
};

TEST_F(DialogDescription, FrameIsThePromotedX2Form)
{
    // Checked first because operator[] on the next line would insert an empty widget for a missing
    // name.
    ASSERT_EQ(byName.count("X2Form"), 1u);
    EXPECT_EQ(byName["X2Form"].className, "X2Form");
    EXPECT_NE(xml.find("<class>X2Form</class>"), std::string::npos);
    EXPECT_NE(xml.find("<extends>QFrame</extends>"), std::string::npos);
    EXPECT_NE(xml.find("<header>x2form.h</header>"), std::string::npos);
    EXPECT_NE(xml.find("<container>1</container>"), std::string::npos);
}

TEST_F(DialogDescription, EveryControlTheDriverTouchesIsInsideTheFrame)
{
    const std::map<std::string, std::string> controls = {
        {"pushButton", "QPushButton"},   {"pushButton_2", "QPushButton"}, {"pushButton_3", "QPushButton"},
        {"pushButton_4", "QPushButton"}, {"alignmentType", "QLabel"},     {"siteName", "QLabel"},
        {"longitude", "QLabel"},         {"latitude", "QLabel"},          {"timezone", "QLabel"},
        {"time_date", "QLabel"},         {"activeFault", "QLabel"},       {"traceExchanges", "QCheckBox"},
        {"tracePath", "QLabel"},
    };
    for (const auto& [name, className] : controls)
    {
        SCOPED_TRACE(name);
        // Ends the test at the first missing control; the trace above adds its name to the
        // message.
        ASSERT_EQ(byName.count(name), 1u) << "missing control";
        const Widget& widget = byName[name];
        EXPECT_EQ(widget.className, className);
        // The frame may be at any depth above the control, not just its direct parent.
        EXPECT_NE(std::find(widget.ancestors.begin(), widget.ancestors.end(), "X2Form"), widget.ancestors.end())
            << "outside the X2Form frame";
    }
}

TEST_F(DialogDescription, HasOkAndCancel)
{
    ASSERT_EQ(byName.count("buttonBox"), 1u);
    EXPECT_EQ(byName["buttonBox"].className, "QDialogButtonBox");
    // Compares the text as written, so the same two buttons listed in the other order would fail.
    EXPECT_NE(xml.find("QDialogButtonBox::Cancel|QDialogButtonBox::Ok"), std::string::npos);
}

// Reads the widgets again rather than using byName, which merges equal names. Two widgets without
// a name also fail, as both count under the empty one.
TEST_F(DialogDescription, ControlNamesAreUnique)
{
    std::map<std::string, int> count;
    for (const Widget& widget : readWidgets(xml))
        ++count[widget.name];
    for (const auto& [name, n] : count)
        EXPECT_EQ(n, 1) << name;
}
} // namespace
