// The two passes whose pointers have no static type: what crosses is decided by hand here.
#include "plugin/windows/bridge.h"

#include "bridge_slots.h"

namespace vork::bridge
{
// The interface comes from the name; an unknown name gives nothing, whatever the object answered.
int crossQueryAbstraction(Abi callee, QueryCall call, void* target, void* self, const char* name, void** found)
{
    if (!found)
        return call(target, name, nullptr);
    void* answer = nullptr;
    const int result = call(target, name, &answer);
    const int id = interfaceNamed(name);
    // Wrappers of what an object hands out live as long as the wrapper asked.
    *found = id < 0 ? nullptr : bringOwnedBy(otherAbi(callee), id, answer, self);
    return result;
}

// GET_X2UI: in is the dialog's X2GUIEventInterface*, out an X2GUIInterface** for the dialog;
// UNGET_X2UI gives that dialog back. Their wrappers live from the one to the other. Any other
// command passes its pointers unchanged.
int crossDoCommand(Abi callee, CommandCall call, void* target, const int& command, void* in, void* out)
{
    const bool get = command == TheSkyXFacadeForDriversInterface::GET_X2UI;
    if (!get && command != TheSkyXFacadeForDriversInterface::UNGET_X2UI)
        return call(target, command, in, out);
    const Abi caller = otherAbi(callee);
    void** dialogOut = static_cast<void**>(out);
    Crossing receiver(callee, vork_bridge::id_X2GUIEventInterface, in);
    if (get)
    {
        void* dialog = nullptr;
        const int result = call(target, command, receiver.pointer(), dialogOut ? &dialog : nullptr);
        if (!dialogOut)
            return result;
        *dialogOut = bringOwnedBy(caller, vork_bridge::id_X2GUIInterface, dialog, nullptr);
        if (*dialogOut)
            receiver.handTo(*dialogOut);
        return result;
    }
    void* const given = dialogOut ? *dialogOut : nullptr;
    const Crossing dialog(callee, vork_bridge::id_X2GUIInterface, given);
    void* calleeDialog = dialog.pointer();
    const int result = call(target, command, receiver.pointer(), dialogOut ? &calleeDialog : nullptr);
    if (given && !dialog.madeWrapper())
        release(given);
    if (dialogOut && !calleeDialog)
        *dialogOut = nullptr;
    return result;
}
} // namespace vork::bridge
