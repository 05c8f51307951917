/*
 * Splits a modal settings dialog into a preparation call and a call that runs it, each returning
 * an int.
 */
#ifndef X2SDK_MODALSETTINGSDIALOGINTERFACE_H
#define X2SDK_MODALSETTINGSDIALOGINTERFACE_H

#define ModalSettingsDialogInterface_Name "com.bisque.TheSkyX.ModalSettingsDialogInterface/1.0"

class ModalSettingsDialogInterface
{
public:
    virtual ~ModalSettingsDialogInterface() {}

    virtual int initModalSettingsDialog(void) = 0;
    virtual int execModalSettingsDialog(void) = 0;
};

#endif
