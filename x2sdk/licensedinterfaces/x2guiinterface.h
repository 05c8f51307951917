/*
 * Lets a driver borrow a dialog from the host, work on its controls by object name and receive its
 * events. X2ModalUIUtil ties the parts together: its constructor asks the caller for an event
 * receiver, the first X2UI or X2DX call fetches the dialog with that receiver, and the destructor
 * hands the dialog back. The dialog pointer is the shared state, so later calls reach the same
 * dialog.
 */
#ifndef X2SDK_X2GUIINTERFACE_H
#define X2SDK_X2GUIINTERFACE_H

#include <cstddef>

#include "../licensedinterfaces/driverrootinterface.h"
#include "../licensedinterfaces/theskyxfacadefordriversinterface.h"

#define X2GUIEventInterface_Name "com.bisque.TheSkyX.X2GUIEventInterface/1.0"
#define X2GUIInterface_Name "com.bisque.TheSkyX.X2GUIInterface/1.0"

// The controls of a dialog the host is showing.
class X2GUIExchangeInterface
{
public:
    virtual ~X2GUIExchangeInterface() {}

    virtual void setText(const char* pszObjectName, const char* pszValue) = 0;
    // The caller owns the buffer and gives its size in nOutMaxSize.
    virtual void text(const char* pszObjectName, char* pszOut, const int& nOutMaxSize) = 0;
    virtual void setEnabled(const char* pszObjectName, const bool& bEnabled) = 0;
    virtual bool isEnabled(const char* pszObjectName) = 0;
    virtual void setCurrentIndex(const char* pszObjectName, const int& nValue) = 0;
    virtual int currentIndex(const char* pszObjectName) = 0;
    virtual void setChecked(const char* pszObjectName, const int& nValue) = 0;
    virtual int isChecked(const char* pszObjectName) = 0;
    virtual void comboBoxAppendString(const char* pszControlName, const char* pszValue) = 0;
    virtual void tableWidgetSetItem(const char* pszControlName, const int& nRow, const int& nCol,
                                    const char* pszValue) = 0;
    virtual void tableWidgetGetItem(const char* pszControlName, const int& nRow, const int& nCol, char* pszValue,
                                    const int& nOutMaxSize) = 0;
    virtual void tableWidgetCurrentRow(const char* pszControlName, int& nRow) = 0;
    virtual void tableWidgetCurrentCol(const char* pszControlName, int& nCol) = 0;
    virtual void tableWidgetRemoveRow(const char* pszControlName, const int& nRow) = 0;
    virtual void tableWidgetRemoveCol(const char* pszControlName, const int& nCol) = 0;
    virtual void messageBox(const char* pszTitle, const char* pszMessage) = 0;
    // With the defaults there is no return buffer, so a caller that wants the result must pass
    // both pszReturn and nReturnMaxSize.
    virtual bool invokeMethod(const char* pszObjectName, const char* pszMethodName, char* pszReturn = NULL,
                              const int& nReturnMaxSize = 0, const char* pszArg1 = NULL) = 0;
    virtual void setPropertyString(const char* pszObjectName, const char* pszPropertyName, const char* pszValue) = 0;
    virtual void propertyString(const char* pszObjectName, const char* pszPropertyName, char* pszOut,
                                const int& nOutMaxSize) = 0;
    virtual void setPropertyInt(const char* pszObjectName, const char* pszPropertyName, const int& nValue) = 0;
    virtual void propertyInt(const char* pszObjectName, const char* pszPropertyName, int& nValue) = 0;
    virtual void setPropertyDouble(const char* pszObjectName, const char* pszPropertyName, const double& dValue) = 0;
    virtual void propertyDouble(const char* pszObjectName, const char* pszPropertyName, double& dValue) = 0;
};

// Receives the events of a dialog. It has no virtual destructor: uiEvent is
// its only slot.
class X2GUIEventInterface
{
public:
    // Do not delete a receiver through this type: without a virtual destructor that is undefined
    // for a derived object.
    virtual void uiEvent(X2GUIExchangeInterface* uiex, const char* pszEvent) = 0;
};

// A dialog the host builds from a description file.
class X2GUIInterface
{
public:
    virtual ~X2GUIInterface() {}

    virtual int loadUserInterface(const char* pszFileName, const int& dt, const int& nISIndex) = 0;
    virtual X2GUIExchangeInterface* X2DX() = 0;
    virtual int exec(bool& bPressedOK) = 0;
};

// Obtains a dialog from the host for one modal run and gives it back when
// destroyed.
class X2ModalUIUtil
{
public:
    // Both pointers are borrowed, and pTheSkyX must outlive this object because the destructor
    // still calls it.
    X2ModalUIUtil(DriverRootInterface* pCaller, TheSkyXFacadeForDriversInterface* pTheSkyX)
        : theSkyX(pTheSkyX), eventReceiver(NULL), dialog(NULL)
    {
        // With a null pCaller, eventReceiver stays NULL and X2UI passes that NULL to the host.
        if (pCaller)
            pCaller->queryAbstraction(X2GUIEventInterface_Name, reinterpret_cast<void**>(&eventReceiver));
    }

    ~X2ModalUIUtil()
    {
        // Pointers obtained from X2UI or X2DX must not be used after this point.
        if (theSkyX && dialog)
            theSkyX->doCommand(TheSkyXFacadeForDriversInterface::UNGET_X2UI, NULL, &dialog);
    }

    X2GUIInterface* X2UI()
    {
        // Reusing the dialog keeps one fetch to one return: X2UI followed by X2DX sends a single
        // GET_X2UI.
        if (dialog)
            return dialog;
        if (!theSkyX)
            return NULL;
        // A nonzero result counts as failure; if dialog is still NULL then, the next call asks the
        // host again.
        if (theSkyX->doCommand(TheSkyXFacadeForDriversInterface::GET_X2UI, eventReceiver, &dialog) != 0)
            return NULL;
        return dialog;
    }

    X2GUIExchangeInterface* X2DX()
    {
        // Going through X2UI means this call can itself fetch the dialog, so no earlier X2UI call
        // is needed.
        X2GUIInterface* ui = X2UI();
        return ui ? ui->X2DX() : NULL;
    }

private:
    // Copying is blocked because two objects holding one dialog would each send UNGET_X2UI for it.
    X2ModalUIUtil(const X2ModalUIUtil&);
    X2ModalUIUtil& operator=(const X2ModalUIUtil&);

    TheSkyXFacadeForDriversInterface* theSkyX;
    X2GUIEventInterface* eventReceiver;
    // Non-null also tells the destructor that there is a dialog to return.
    X2GUIInterface* dialog;
};

#endif
