/*
 * Reads a Qt Designer XML file into a UiForm with TinyXML-2. parseUiText() checks the root
 * element, searches the whole tree for the X2Form frame, takes the window title from the outermost
 * widget and has readControls() flatten everything below the frame into one list. The form is
 * replaced only once these checks have passed; before that a failure returns false with a reason
 * and leaves it alone.
 */
#include <cstring>
#include <tinyxml2.h>

#include "dialog.h"

namespace
{
// The value sits in a typed child element, such as string or bool, whose type is not looked at. A
// value made of nested elements, such as a rect, has no text of its own and gives an empty string.
std::string propertyValue(const tinyxml2::XMLElement& property)
{
    const tinyxml2::XMLElement* value = property.FirstChildElement();
    if (!value)
        return {};
    const char* text = value->GetText();
    return text ? text : "";
}

// Adds widgets in document order, a parent before its children.
void readControls(const tinyxml2::XMLElement& parent, std::vector<UiControl>& controls)
{
    for (const tinyxml2::XMLElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (std::strcmp(child->Name(), "widget") == 0)
        {
            UiControl control;
            control.className = child->Attribute("class") ? child->Attribute("class") : "";
            control.name = child->Attribute("name") ? child->Attribute("name") : "";
            for (const tinyxml2::XMLElement* property = child->FirstChildElement("property"); property;
                 property = property->NextSiblingElement("property"))
            {
                const char* name = property->Attribute("name");
                if (!name)
                    continue;
                const std::string value = propertyValue(*property);
                if (std::strcmp(name, "text") == 0 || std::strcmp(name, "plainText") == 0 ||
                    std::strcmp(name, "title") == 0)
                    control.text = value;
                else if (std::strcmp(name, "enabled") == 0)
                    control.enabled = value != "false";
                else if (std::strcmp(name, "checked") == 0)
                    control.checked = value == "true";
                else
                    control.properties[name] = value;
            }
            for (const tinyxml2::XMLElement* item = child->FirstChildElement("item"); item;
                 item = item->NextSiblingElement("item"))
                if (const tinyxml2::XMLElement* property = item->FirstChildElement("property"))
                    control.items.push_back(propertyValue(*property));
            // A control with items starts on the first one.
            if (!control.items.empty())
                control.currentIndex = 0;
            // A widget without a name is left out, but its children are still read below.
            if (!control.name.empty())
                controls.push_back(control);
        }
        // Runs for elements that are no widgets too, because layouts and their items stand between
        // a widget and its children.
        readControls(*child, controls);
    }
}

const tinyxml2::XMLElement* findX2Form(const tinyxml2::XMLElement& parent)
{
    for (const tinyxml2::XMLElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* className = child->Attribute("class");
        const char* name = child->Attribute("name");
        // Both attributes may be absent, so they are tested before strcmp sees them.
        if (std::strcmp(child->Name(), "widget") == 0 && className && name && std::strcmp(className, "X2Form") == 0 &&
            std::strcmp(name, "X2Form") == 0)
            return child;
        if (const tinyxml2::XMLElement* found = findX2Form(*child))
            return found;
    }
    return nullptr;
}
} // namespace

bool parseUiText(const std::string& xml, UiForm& form, std::string& error)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS)
    {
        error = std::string("not well-formed XML: ") + (document.ErrorStr() ? document.ErrorStr() : "?");
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::strcmp(root->Name(), "ui") != 0)
    {
        error = "not a Qt Designer file (no <ui> root element)";
        return false;
    }
    const tinyxml2::XMLElement* frame = findX2Form(*root);
    if (!frame)
    {
        error = "no widget of class X2Form named \"X2Form\"";
        return false;
    }
    form = UiForm();
    if (const tinyxml2::XMLElement* top = root->FirstChildElement("widget"))
        for (const tinyxml2::XMLElement* property = top->FirstChildElement("property"); property;
             property = property->NextSiblingElement("property"))
            if (const char* name = property->Attribute("name"); name && std::strcmp(name, "windowTitle") == 0)
                form.title = propertyValue(*property);
    // The frame itself is not listed, only what lies inside it.
    readControls(*frame, form.controls);
    return true;
}
