/*
 * Checks dialogs that run without a screen, from the .ui text to the events a driver receives.
 * parseUiText turns the XML into a UiForm with a flat list of controls. HeadlessDialog finds a
 * file by name in its folders, keeps the controls' texts and states as the driver sets them, and
 * in exec passes queued events to the receiver, which may change the dialog in turn. DialogTest
 * loads the sample before each of its tests, so they all start from the same controls.
 */
#include <gtest/gtest.h>

#include <set>

#include "dialog.h"
#include "temp_folder.h"

namespace
{
// Holds the cases the parser has to tell apart: outsideButton lies outside the X2Form frame,
// siteName is nested in a group box, pushButton_2 starts disabled and choice has items of its own.
const char* const sampleUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Settings</class>
 <widget class="QDialog" name="Settings">
  <property name="windowTitle"><string>Mount &amp; site</string></property>
  <widget class="QPushButton" name="outsideButton"/>
  <widget class="X2Form" name="X2Form">
   <layout class="QVBoxLayout" name="layout">
    <item>
     <widget class="QGroupBox" name="group">
      <property name="title"><string>Site</string></property>
      <widget class="QLabel" name="siteName">
       <property name="text"><string>unknown</string></property>
      </widget>
     </widget>
    </item>
    <item>
     <widget class="QPushButton" name="pushButton">
      <property name="text"><string>Send</string></property>
     </widget>
    </item>
    <item>
     <widget class="QPushButton" name="pushButton_2">
      <property name="enabled"><bool>false</bool></property>
     </widget>
    </item>
    <item>
     <widget class="QComboBox" name="choice">
      <item><property name="text"><string>One</string></property></item>
      <item><property name="text"><string>Two</string></property></item>
     </widget>
    </item>
   </layout>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>X2Form</class><extends>QFrame</extends><header>x2form.h</header><container>1</container></customwidget>
 </customwidgets>
</ui>
)";

class RecordingReceiver : public X2GUIEventInterface
{
public:
    void uiEvent(X2GUIExchangeInterface* uiex, const char* pszEvent) override
    {
        events.push_back(pszEvent);
        // Changes the dialog from within the event, as a driver would, so a test can see that the
        // receiver gets a dialog it can work on.
        if (std::string(pszEvent) == "on_pushButton_clicked")
            uiex->setText("siteName", "Home");
    }
    std::vector<std::string> events;
};

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.write("Settings.ui", sampleUi);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may use the
        // controls without checking that the form was loaded.
        ASSERT_EQ(dialog.loadUserInterface("Settings.ui", 1, 0), 0) << dialog.loadError();
    }

    // The order of these members matters: dialog takes the folder's path and the receiver's
    // address, so both must be built before it and destroyed after it.
    TempFolder folder;
    RecordingReceiver receiver;
    HeadlessDialog dialog{{folder.path}, &receiver};
};
} // namespace

TEST(UiFile, ControlsAreThoseInsideTheX2FormFrame)
{
    UiForm form;
    std::string error;
    ASSERT_TRUE(parseUiText(sampleUi, form, error)) << error;
    EXPECT_EQ(form.title, "Mount & site");
    std::vector<std::string> names;
    for (const UiControl& control : form.controls)
        names.push_back(control.name);
    // Controls come in document order, a container before what it holds. outsideButton is absent,
    // and so are the items of the combo box.
    EXPECT_EQ(names, (std::vector<std::string>{"group", "siteName", "pushButton", "pushButton_2", "choice"}));
    EXPECT_EQ(form.controls[0].text, "Site");
    EXPECT_EQ(form.controls[1].text, "unknown");
    // pushButton has no "enabled" property, and that counts as enabled.
    EXPECT_TRUE(form.controls[2].enabled);
    EXPECT_FALSE(form.controls[3].enabled);
    EXPECT_EQ(form.controls[4].items, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(form.controls[4].currentIndex, 0);
}

TEST(UiFile, FilesThatAreNoDialogAreRefusedWithAReason)
{
    // The last two cases have the class or the name X2Form but not both, and both are needed. An
    // empty text counts as malformed XML.
    const struct
    {
        const char* xml;
        const char* reason;
    } cases[] = {
        {"<ui><widget class=\"QDialog\" name=\"d\">", "not well-formed"},
        {"", "not well-formed"},
        {"<html/>", "no <ui> root"},
        {"<ui><widget class=\"QFrame\" name=\"X2Form\"/></ui>", "X2Form"},
        {"<ui><widget class=\"X2Form\" name=\"Other\"/></ui>", "X2Form"},
    };
    for (const auto& c : cases)
    {
        UiForm form;
        std::string error;
        EXPECT_FALSE(parseUiText(c.xml, form, error)) << c.xml;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.xml << ": " << error;
    }
}

TEST(UiFile, TheDriversDialogHasEveryControlItUses)
{
    UiForm form;
    std::string error;
    ASSERT_TRUE(parseUiFile(VORK_UI_FILE, form, error)) << error;
    std::set<std::string> names;
    for (const UiControl& control : form.controls)
        names.insert(control.name);
    for (const char* name : {"pushButton", "pushButton_2", "pushButton_3", "pushButton_4", "alignmentType", "siteName",
                             "longitude", "latitude", "timezone", "time_date", "activeFault"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(HeadlessDialogLoad, OnlyBareFileNamesFromTheFoldersInOrder)
{
    TempFolder first, second;
    second.write("Settings.ui", sampleUi);
    // 16 is the length of the title as it stands in the XML, where the ampersand takes the five
    // characters of &amp;.
    first.write("Settings.ui",
                std::string(sampleUi).replace(std::string(sampleUi).find("Mount &amp; site"), 16, "First"));
    // The absent folder is passed over, and the first folder that has the file wins although the
    // second has it too.
    HeadlessDialog dialog({first.path + "/absent", first.path, second.path}, nullptr);
    EXPECT_EQ(dialog.loadUserInterface("Settings.ui", 1, 0), 0);
    EXPECT_EQ(dialog.form().title, "First");
    EXPECT_EQ(dialog.loadedPath(), first.file("Settings.ui"));

    for (const char* name : {"../Settings.ui", "/etc/passwd", "", ".."})
    {
        // The folders alone decide where a file is looked for, so a name with a path in it, an
        // empty name and ".." are refused.
        EXPECT_EQ(dialog.loadUserInterface(name, 1, 0), HeadlessDialog::loadFailed) << name;
        EXPECT_NE(dialog.loadError().find("bare file name"), std::string::npos) << name;
    }
    EXPECT_EQ(dialog.loadUserInterface("Missing.ui", 1, 0), HeadlessDialog::loadFailed);
    EXPECT_NE(dialog.loadError().find("not found"), std::string::npos);
    EXPECT_NE(dialog.loadError().find(second.path), std::string::npos);
}

TEST_F(DialogTest, RecordsTextsAndEnabledStatesTheDriverSets)
{
    dialog.setText("siteName", "Observatory");
    dialog.setEnabled("pushButton", false);
    // Setting the property "text" has the same effect as setText.
    dialog.setPropertyString("pushButton_2", "text", "Clock");
    EXPECT_EQ(dialog.control("siteName")->text, "Observatory");
    EXPECT_FALSE(dialog.isEnabled("pushButton"));
    EXPECT_EQ(dialog.control("pushButton_2")->text, "Clock");

    char small[4];
    dialog.text("siteName", small, sizeof small);
    // Three characters and the terminating zero fill the four bytes, so the rest of "Observatory"
    // is cut off.
    EXPECT_STREQ(small, "Obs");
}

TEST_F(DialogTest, UnknownControlsAreNotedAndAnswerEmpty)
{
    dialog.setText("nosuch", "x");
    // Filled beforehand, so a buffer that was left untouched would show up as "junk".
    char buffer[8] = "junk";
    dialog.text("nosuch", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(dialog.isEnabled("nosuch"));
    // setText, text and isEnabled leave one note each.
    ASSERT_EQ(dialog.notes().size(), 3u);
    EXPECT_NE(dialog.notes()[0].find("setText on unknown control \"nosuch\""), std::string::npos);
}

TEST_F(DialogTest, ExecDeliversQueuedEventsAndClicksOnlyEnabledButtons)
{
    // on_timer is passed on as it stands, and the enabled pushButton becomes
    // on_pushButton_clicked. The other three are refused: pushButton_2 is disabled, and the sample
    // has no nosuch or pushButton_4.
    dialog.queueEvents({"on_timer", "pushButton", "pushButton_2", "nosuch", "pushButton_4"});
    dialog.setAccept(false);
    // Starts as true, so that the false below can come from exec alone.
    bool pressedOk = true;
    EXPECT_EQ(dialog.exec(pressedOk), 0);
    EXPECT_FALSE(pressedOk);
    EXPECT_EQ(receiver.events, (std::vector<std::string>{"on_timer", "on_pushButton_clicked"}));
    EXPECT_EQ(dialog.refusedClicks(), 3);
    EXPECT_EQ(dialog.control("siteName")->text, "Home");
}

TEST_F(DialogTest, PrintsEachControlWithItsStateAndText)
{
    dialog.setText("siteName", "Home");
    const std::string text = dialog.render();
    EXPECT_NE(text.find("Mount & site"), std::string::npos) << text;
    // The columns line up: siteName with six spaces is as wide as pushButton_2 with two.
    EXPECT_NE(text.find("siteName      QLabel       enabled   \"Home\""), std::string::npos) << text;
    EXPECT_NE(text.find("pushButton_2  QPushButton  disabled  \"\""), std::string::npos) << text;
    // For the combo box the current item is shown in brackets.
    EXPECT_NE(text.find("[\"One\"]"), std::string::npos) << text;
}
